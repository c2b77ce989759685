#pragma once
// The trace: one place where every observable effect of the engine can be watched.
//
// Modules emit events (scene switch, effect and music calls, settings writes, bridge messages, URLs,
// HTTP requests, downloads, log lines, timeline animations, captures, exit, tree dumps). Registered sinks
// receive each event as it happens, stamped with the game time. The desktop host writes them as JSON Lines;
// tests read them directly.
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// A value already written as JSON text (for nested objects such as a tree dump).
struct RawJson {
    std::string text;
    bool operator==(const RawJson&) const = default;
};

using TraceValue = std::variant<std::nullptr_t, bool, int64_t, double, std::string, RawJson>;

struct TraceEvent {
    double time = 0;   // game seconds since launch
    std::string name;  // the "ev" of the JSON line
    std::vector<std::pair<std::string, TraceValue>> fields;

    const TraceValue* field(const std::string& key) const;
    std::string str(const std::string& key) const;  // "" when absent or not a string
    // {"t":0.4,"ev":"scene","class":"Splash","fade":0.5}: t rounded to milliseconds.
    std::string toJson() const;
};

class Trace {
  public:
    using Sink = std::function<void(const TraceEvent&)>;
    static int addSink(Sink sink);
    static void removeSink(int id);
    static void emit(std::string name, std::vector<std::pair<std::string, TraceValue>> fields = {});
    // The director supplies the game clock.
    static void setClock(std::function<double()> clock);
    static double now();
};

// JSON helpers shared by the trace and its writers.
std::string jsonQuote(const std::string& text);
std::string jsonNumber(double value);  // shortest form, integers without a fraction
std::string toJson(const TraceValue& value);

}  // namespace engine
