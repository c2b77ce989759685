#pragma once
// The lullaby command line.
#include <optional>
#include <string>

namespace desktop {

struct Options {
    bool headless = false;
    bool fast = false;
    int windowWidth = 960, windowHeight = 640;
    std::string dataDir;    // "" = the user's XDG data directory
    std::string assetsDir;  // "" = the build's own asset folder beside the executable
    std::string scriptFile;
    std::string traceFile;
    std::string java;  // "simulated" | "silent"; "" = silent with a script, simulated otherwise
    std::string promoBase, siteBase;
    bool openUrls = false;
    std::string demoDir;
    std::string startClass;
};

// Parses argv; on a bad option returns nullopt and sets `error` to a one-line message.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
std::string usage();

}  // namespace desktop
