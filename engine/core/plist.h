#pragma once
// Property lists: the small XML format of the particle files (and any other settings file that wants it).
//
//   <?xml version="1.0" encoding="UTF-8"?>
//   <plist version="1.0">
//   <dict>
//       <key>maxParticles</key> <integer>40</integer>
//       <key>texture</key>      <string>spark.png</string>
//       <key>gravity</key>      <array><real>0</real><real>-120</real></array>
//       <key>additive</key>     <true/>
//   </dict>
//   </plist>
//
// The subset read here: dict, key, string, real, integer, true, false, array (plus the XML declaration,
// a DOCTYPE line, comments, CDATA inside strings and the five named character entities and numeric ones).
// Anything else (data, date, unknown elements, text where a value belongs, unbalanced tags) makes the
// document malformed: the parser reports where and gives nothing, it never guesses. Nesting is limited to
// kMaxDepth so a hostile file cannot exhaust the stack.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class PlistValue {
  public:
    enum class Type { Boolean, Integer, Real, String, Array, Dict };

    PlistValue() = default;  // an empty dict
    static PlistValue boolean(bool value);
    static PlistValue integer(int64_t value);
    static PlistValue real(double value);
    static PlistValue string(std::string value);
    static PlistValue array(std::vector<PlistValue> items = {});
    static PlistValue dict();

    Type type() const { return type_; }
    bool isNumber() const { return type_ == Type::Integer || type_ == Type::Real; }

    // Scalars; each gives `fallback` when the value has another type. numberOr reads integers and reals.
    bool booleanOr(bool fallback) const { return type_ == Type::Boolean ? boolean_ : fallback; }
    int64_t integerOr(int64_t fallback) const { return type_ == Type::Integer ? integer_ : fallback; }
    double numberOr(double fallback) const;
    const std::string& stringOr(const std::string& fallback) const {
        return type_ == Type::String ? text_ : fallback;
    }

    // Arrays and dicts share the item list; a dict also has one key per item, in file order.
    const std::vector<PlistValue>& items() const { return items_; }
    const std::vector<std::string>& keys() const { return keys_; }
    size_t size() const { return items_.size(); }
    // Dict member by key (the last one when a key repeats); null when absent or not a dict.
    const PlistValue* find(std::string_view key) const;
    // Appends to an array, or sets a dict member (replacing one with the same key).
    void push(PlistValue item);
    void set(std::string key, PlistValue item);

    bool operator==(const PlistValue&) const = default;

  private:
    Type type_ = Type::Dict;
    bool boolean_ = false;
    int64_t integer_ = 0;
    double real_ = 0;
    std::string text_;
    std::vector<PlistValue> items_;
    std::vector<std::string> keys_;
};

struct PlistError {
    int line = 0;  // 1-based line where the problem was found
    std::string message;
};

constexpr int kPlistMaxDepth = 64;

// Parses a whole document: the root value, inside <plist> or on its own. On failure `error` (if given) says
// where and why.
std::optional<PlistValue> parsePlist(std::string_view text, PlistError* error = nullptr);

// Reads an asset through the search paths. Null with one log line ("plist: <name> not found" or
// "plist: <name> line <n>: <why>") when the file is missing or malformed.
std::optional<PlistValue> loadPlistFile(const std::string& name);

// Writes a document that parsePlist reads back to an equal value (reals keep full precision).
std::string writePlist(const PlistValue& root);

}  // namespace engine
