// lullaby: the desktop host of Lullaby Lane.
#include <cstdio>

#include "desktop/host.h"
#include "desktop/options.h"

// Exits with 0 for --help, 2 for a bad command line, and otherwise with the status the host
// returns.
int main(int argc, char** argv) {
    std::string error;
    auto options = desktop::parseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return error.rfind("usage:", 0) == 0 ? 0 : 2;
    }
    desktop::Host host(*options);
    return host.run();
}
