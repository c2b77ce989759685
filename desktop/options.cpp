/*
 * Turns the command line into Options, or into one message for the user. parseOptions() walks the
 * arguments once from left to right, so a repeated option takes its last value. It returns nullopt
 * with error set both for a mistake and for --help, and main() tells them apart by how the text
 * starts. The Java mode's default depends on another option and is settled after the loop.
 */
#include "desktop/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace desktop {

// The text must keep starting with "usage:", which main() takes as a request for help and not as a
// mistake.
std::string usage() {
    return "usage: lullaby [--headless] [--fast] [--window WxH] [--data-dir DIR] [--assets DIR]\n"
           "               [--script FILE] [--trace FILE] [--java simulated|silent] [--promo-base URL]\n"
           "               [--site-base URL] [--open-urls] [--demo DIR] [--start CLASS]\n";
}

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i past the value, so the loop does not read it as an option. Whatever follows is
        // taken, even text that looks like another option.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "lullaby: " + arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--fast") {
            o.fast = true;
        } else if (arg == "--open-urls") {
            o.openUrls = true;
        } else if (arg == "--window") {
            if (!value(text))
                return std::nullopt;
            int w = 0, h = 0;
            char x = 0, rest = 0;
            // The fourth conversion catches text after the height: 960x640 gives 3 matches,
            // 960x640a gives 4 and 960 gives 1, so just the first passes.
            if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X') ||
                w < 16 || h < 16 || w > 8192 || h > 8192) {
                error = "lullaby: --window wants WxH (for example 960x640), not '" + text + "'";
                return std::nullopt;
            }
            o.windowWidth = w, o.windowHeight = h;
        } else if (arg == "--data-dir") {
            if (!value(o.dataDir))
                return std::nullopt;
        } else if (arg == "--assets") {
            if (!value(o.assetsDir))
                return std::nullopt;
        } else if (arg == "--script") {
            if (!value(o.scriptFile))
                return std::nullopt;
        } else if (arg == "--trace") {
            if (!value(o.traceFile))
                return std::nullopt;
        } else if (arg == "--java") {
            if (!value(o.java))
                return std::nullopt;
            if (o.java != "simulated" && o.java != "silent") {
                error = "lullaby: --java is simulated or silent, not '" + o.java + "'";
                return std::nullopt;
            }
        } else if (arg == "--promo-base") {
            if (!value(o.promoBase))
                return std::nullopt;
        } else if (arg == "--site-base") {
            if (!value(o.siteBase))
                return std::nullopt;
        } else if (arg == "--demo") {
            if (!value(o.demoDir))
                return std::nullopt;
        } else if (arg == "--start") {
            if (!value(o.startClass))
                return std::nullopt;
        } else if (arg == "--help" || arg == "-h") {
            error = usage();
            return std::nullopt;
        } else {
            error = "lullaby: unknown option '" + arg + "' (see --help)";
            return std::nullopt;
        }
    }
    // Decided after the loop, since --script may stand anywhere on the line. A script can send its
    // own `java` answers, which simulated ones would mix with.
    if (o.java.empty())
        o.java = o.scriptFile.empty() ? "simulated" : "silent";
    return o;
}

}  // namespace desktop
