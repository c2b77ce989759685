#pragma once
// Play scripts: one command a line, '#' starts a comment (on a `java` line only at the line's start,
// since the text after `java` is taken whole).
//
//   wait S | tap T | down T | move T | up | drag A B [N] | rub T N | back | java TEXT | background |
//   foreground | screenshot FILE | dump [T] | quit
//
// A target T is "X,Y" in design coordinates or a node path "a/b/c" (see targets.h).
#include <optional>
#include <string>
#include <vector>

namespace desktop {

struct ScriptCommand {
    enum class Kind {
        Wait,
        Tap,
        Down,
        Move,
        Up,
        Drag,
        Rub,
        Back,
        Java,
        Background,
        Foreground,
        Screenshot,
        Dump,
        Quit
    };
    Kind kind = Kind::Quit;
    int line = 0;
    double seconds = 0;           // wait
    std::string target, target2;  // tap/down/move/dump: target; drag: from, to; rub: target
    int count = 0;                // drag moves (default 10), rub moves
    std::string text;             // java text, screenshot file
};

// Parses a script; on an error returns nullopt with a one-line message naming the line.
std::optional<std::vector<ScriptCommand>> parseScript(const std::string& text, const std::string& fileName,
                                                      std::string& error);

}  // namespace desktop
