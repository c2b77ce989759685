/*
 * Turns the text of a play script into a list of commands in a single pass over its lines. A line
 * is trimmed, split into its first word and the rest, cut into arguments, and checked against the
 * form that its first word demands. The first bad line ends the parse: the commands gathered so
 * far are dropped, and the error names the file, the line and its text. Targets are kept as raw
 * words, so a path that names no node is not noticed here.
 */
#include "desktop/script.h"

#include <cstdlib>
#include <sstream>

namespace desktop {
namespace {

// '\r' counts as blank because getline cuts at '\n' alone; a script with CRLF line ends would
// otherwise carry it into the last argument.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    // A string of blanks has no first character to keep, and substr would throw on npos.
    if (a == std::string::npos)
        return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The word must be used up: for "1.5s" strtod stops at the 's' and the word is refused. An empty
// word leaves `end` on the terminator too, hence its own test. `out` is overwritten even when the
// answer is false.
bool parseNumber(const std::string& word, double& out) {
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return !word.empty() && end && *end == '\0';
}

bool parseCount(const std::string& word, int& out) {
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    // The range is tested while the value is still a long, so the cast below cannot cut it. A
    // number too big for long comes back from strtol as LONG_MAX and fails the upper bound. On
    // failure `out` keeps its old value.
    if (word.empty() || !end || *end != '\0' || v < 1 || v > 100000)
        return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

std::optional<std::vector<ScriptCommand>> parseScript(const std::string& text, const std::string& fileName,
                                                      std::string& error) {
    std::vector<ScriptCommand> commands;
    std::istringstream lines(text);
    std::string raw;
    int lineNumber = 0;
    using Kind = ScriptCommand::Kind;
    while (std::getline(lines, raw)) {
        // Blank and comment lines are counted too, so the number in a message matches the line in
        // an editor.
        ++lineNumber;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#')
            continue;
        // With no white space in the line find_first_of gives npos, and substr then takes the
        // whole line as the verb.
        std::string verb = line.substr(0, line.find_first_of(" \t"));
        std::string rest = line.size() > verb.size() ? trim(line.substr(verb.size())) : "";
        if (verb != "java") {
            // A comment may follow a command after white space.
            for (size_t i = 1; i < rest.size(); ++i)
                if (rest[i] == '#' && (rest[i - 1] == ' ' || rest[i - 1] == '\t')) {
                    // For "tap 3,4 # start" the '#' at index 4 follows a space, so "3,4" is left.
                    // A '#' inside a word, as in "a#b", stays part of that word.
                    rest = trim(rest.substr(0, i));
                    break;
                }
            if (rest.size() == 1 && rest[0] == '#')
                rest.clear();
        }
        std::istringstream words(rest);
        std::vector<std::string> args;
        for (std::string w; words >> w;)
            args.push_back(w);
        ScriptCommand c;
        // A placeholder: each accepted branch below sets its own kind.
        c.kind = Kind::Quit;
        c.line = lineNumber;
        // Returns nullopt itself, so a branch can fill `error` and leave parseScript in one
        // statement.
        auto fail = [&](const std::string& why) {
            error = fileName + ":" + std::to_string(lineNumber) + ": " + why + ": " + line;
            return std::nullopt;
        };
        auto want = [&](size_t lo, size_t hi) { return args.size() >= lo && args.size() <= hi; };
        if (verb == "wait") {
            // The count is tested first, so args[0] is read only when it exists; the other
            // branches keep the same order.
            if (!want(1, 1) || !parseNumber(args[0], c.seconds) || c.seconds < 0)
                return fail("wait wants seconds");
            c.kind = Kind::Wait;
        } else if (verb == "tap" || verb == "down" || verb == "move") {
            if (!want(1, 1))
                return fail(verb + " wants one target");
            c.kind = verb == "tap" ? Kind::Tap : verb == "down" ? Kind::Down : Kind::Move;
            c.target = args[0];
        } else if (verb == "up" || verb == "back" || verb == "background" || verb == "foreground" ||
                   verb == "quit") {
            if (!args.empty())
                return fail(verb + " takes nothing");
            c.kind = verb == "up"           ? Kind::Up
                     : verb == "back"       ? Kind::Back
                     : verb == "background" ? Kind::Background
                     : verb == "foreground" ? Kind::Foreground
                                            : Kind::Quit;
        } else if (verb == "drag") {
            if (!want(2, 3))
                return fail("drag wants two targets and an optional count");
            c.kind = Kind::Drag;
            c.target = args[0];
            c.target2 = args[1];
            // The default must be set before parseCount, which replaces it only when a third word
            // is given and valid.
            c.count = 10;
            if (args.size() == 3 && !parseCount(args[2], c.count))
                return fail("drag's count is a positive number");
        } else if (verb == "rub") {
            if (!want(2, 2) || !parseCount(args[1], c.count))
                return fail("rub wants a target and a count");
            c.kind = Kind::Rub;
            c.target = args[0];
        } else if (verb == "java") {
            // Works on `rest`, not `args`, so inner spacing and '#' reach the command unchanged.
            if (rest.empty())
                return fail("java wants a text");
            c.kind = Kind::Java;
            c.text = rest;
        } else if (verb == "screenshot") {
            if (!want(1, 1))
                return fail("screenshot wants a file");
            c.kind = Kind::Screenshot;
            c.text = args[0];
        } else if (verb == "dump") {
            if (!want(0, 1))
                return fail("dump takes at most a target");
            c.kind = Kind::Dump;
            if (!args.empty())
                c.target = args[0];
        } else {
            return fail("unknown command");
        }
        commands.push_back(std::move(c));
    }
    // A script with no commands gives an empty list, which is a success and differs from nullopt.
    return commands;
}

}  // namespace desktop
