/*
 * Delivers each emitted event to the registered callbacks and renders events as single-line JSON.
 * emit() stamps an event through now(), which reads the clock given to setClock(), then passes
 * that one event to the sinks in turn. The sink map, the id counter and the clock are process-wide
 * state. TraceEvent::toJson() builds its line from the free functions jsonQuote, jsonNumber and
 * toJson, which hold no state.
 */
#include "engine/core/trace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace engine {
namespace {
// Built on the first call, so code that runs during static initialisation elsewhere already finds
// a live map.
std::map<int, Trace::Sink>& sinks() {
    static std::map<int, Trace::Sink> all;
    return all;
}
int nextSinkId = 1;
std::function<double()>& clock() {
    static std::function<double()> c;
    return c;
}
}  // namespace

// Ids count up from 1 and are not reused after a removal, so an old id cannot remove a later sink.
// The map sorts by id, which makes delivery follow registration order.
int Trace::addSink(Sink sink) {
    sinks()[nextSinkId] = std::move(sink);
    return nextSinkId++;
}

void Trace::removeSink(int id) {
    sinks().erase(id);
}

void Trace::setClock(std::function<double()> c) {
    clock() = std::move(c);
}

double Trace::now() {
    // Events emitted before a clock is set carry time 0.
    return clock() ? clock()() : 0.0;
}

void Trace::emit(std::string name, std::vector<std::pair<std::string, TraceValue>> fields) {
    if (sinks().empty())
        return;
    TraceEvent event{now(), std::move(name), std::move(fields)};
    // A sink may add or remove sinks; deliver to those registered when the event happened.
    auto snapshot = sinks();
    // A sink removed by an earlier one still gets this event, and a sink added now first hears the
    // next one.
    for (auto& [id, sink] : snapshot)
        sink(event);
}

// With duplicate keys the first wins. The pointer leads into fields and lasts only until that
// vector changes.
const TraceValue* TraceEvent::field(const std::string& key) const {
    for (auto& [k, v] : fields)
        if (k == key)
            return &v;
    return nullptr;
}

std::string TraceEvent::str(const std::string& key) const {
    const TraceValue* v = field(key);
    if (v && std::holds_alternative<std::string>(*v))
        return std::get<std::string>(*v);
    return {};
}

std::string jsonQuote(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned, so UTF-8 bytes from 0x80 up do not turn negative and fall into the
    // control-character branch below.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

std::string jsonNumber(double value) {
    if (!std::isfinite(value))
        return "null";
    // Without this branch 100000 would come out of the loop below as 1e+05. Under 1e15 a double
    // holds whole numbers exactly, so %.0f loses nothing.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", value);
        return buf;
    }
    char buf[40];
    // Tries growing precision until the text reads back as the same double: 0.125 fails at one and
    // two digits and stops at three. Seventeen digits are enough for every finite double.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, value);
        if (std::strtod(buf, nullptr) == value)
            break;
    }
    return buf;
}

std::string toJson(const TraceValue& value) {
    struct Visitor {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return jsonNumber(d); }
        std::string operator()(const std::string& s) const { return jsonQuote(s); }
        // Goes in unquoted and unchecked, so the text must already be valid JSON.
        std::string operator()(const RawJson& r) const { return r.text; }
    };
    return std::visit(Visitor{}, value);
}

std::string TraceEvent::toJson() const {
    double ms = std::round(time * 1000.0) / 1000.0;
    std::string out = "{\"t\":" + jsonNumber(ms) + ",\"ev\":" + jsonQuote(name);
    // Fields keep the order they were emitted in. The engine:: prefix is needed because the member
    // toJson hides the free function.
    for (auto& [key, value] : fields)
        out += "," + jsonQuote(key) + ":" + engine::toJson(value);
    return out + "}";
}

}  // namespace engine
