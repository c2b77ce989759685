/*
 * Converts between property list text and a tree of PlistValue nodes. Reading goes from
 * loadPlistFile to parsePlist to a recursive-descent Parser, which moves one cursor through the
 * text and stops at the first error. Writing walks the tree recursively and appends indented XML
 * to one string. A dict is two parallel lists, keys and items, so its order survives a trip
 * through text.
 */
#include "engine/core/plist.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace engine {

PlistValue PlistValue::boolean(bool value) {
    PlistValue v;
    v.type_ = Type::Boolean;
    v.boolean_ = value;
    return v;
}

PlistValue PlistValue::integer(int64_t value) {
    PlistValue v;
    v.type_ = Type::Integer;
    v.integer_ = value;
    return v;
}

PlistValue PlistValue::real(double value) {
    PlistValue v;
    v.type_ = Type::Real;
    v.real_ = value;
    return v;
}

PlistValue PlistValue::string(std::string value) {
    PlistValue v;
    v.type_ = Type::String;
    v.text_ = std::move(value);
    return v;
}

PlistValue PlistValue::array(std::vector<PlistValue> items) {
    PlistValue v;
    v.type_ = Type::Array;
    v.items_ = std::move(items);
    return v;
}

PlistValue PlistValue::dict() {
    // A default-constructed value serves as the empty dict, so set and find depend on that default
    // type.
    return PlistValue{};
}

// Lets callers read either number type as a double. Integers beyond 2 to the power 53 may be
// rounded on the way.
double PlistValue::numberOr(double fallback) const {
    if (type_ == Type::Integer)
        return static_cast<double>(integer_);
    if (type_ == Type::Real)
        return real_;
    return fallback;
}

// The pointer leads into items_, so a later set that adds a key can leave it dangling. A null
// result means either a missing key or a value that is not a dict.
const PlistValue* PlistValue::find(std::string_view key) const {
    if (type_ != Type::Dict)
        return nullptr;
    for (size_t i = keys_.size(); i-- > 0;)
        if (keys_[i] == key)
            return &items_[i];
    return nullptr;
}

void PlistValue::push(PlistValue item) {
    if (type_ == Type::Array)
        items_.push_back(std::move(item));
}

// A repeated key replaces the value but keeps its first position: a=1, b=2, a=3 ends as a=3, b=2.
// The lookup is a linear scan, so filling a dict takes time quadratic in its number of keys.
void PlistValue::set(std::string key, PlistValue item) {
    if (type_ != Type::Dict)
        return;
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i] == key) {
            items_[i] = std::move(item);
            return;
        }
    }
    keys_.push_back(std::move(key));
    items_.push_back(std::move(item));
}

// --- reading

namespace {

// A tag as readTag delivers it, attributes dropped. At most one of the two flags is set, because a
// tag such as </a/> is refused.
struct Tag {
    std::string name;
    bool closing = false;
    bool selfClosing = false;
};

// Each reading step starts at pos_ and leaves it just after what it consumed. A step that fails
// has already recorded the error, so callers simply pass the empty result up.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // The plist wrapper is optional: a bare <dict> as the root element is accepted too. With the
    // wrapper, exactly one value may stand between its tags.
    std::optional<PlistValue> document() {
        if (!skipMisc())
            return std::nullopt;
        auto tag = readTag();
        if (!tag)
            return std::nullopt;
        std::optional<PlistValue> root;
        if (tag->name == "plist" && !tag->closing) {
            if (tag->selfClosing)
                return fail("the plist holds no value");
            if (!skipMisc())
                return std::nullopt;
            auto inner = readTag();
            if (!inner)
                return std::nullopt;
            root = value(*inner, 1);
            if (!root)
                return std::nullopt;
            if (!skipMisc())
                return std::nullopt;
            auto end = readTag();
            if (!end)
                return std::nullopt;
            if (!end->closing || end->name != "plist")
                return fail("expected </plist>");
        } else {
            root = value(*tag, 1);
            if (!root)
                return std::nullopt;
        }
        if (!skipMisc())
            return std::nullopt;
        // skipMisc stops at the first character it does not recognise, so anything but the end
        // here is a second root or stray text.
        if (pos_ != text_.size())
            return fail("unexpected text after the document");
        return root;
    }

    PlistError error() const { return error_; }

  private:
    std::nullopt_t fail(std::string message) {
        if (error_.message.empty()) {
            error_.line = 1;
            for (size_t i = 0; i < pos_ && i < text_.size(); ++i)
                if (text_[i] == '\n')
                    ++error_.line;
            error_.message = std::move(message);
        }
        return std::nullopt;
    }

    // Safe at the end of the text, where substr gives an empty view, but it would throw if pos_
    // ever passed the end. Code that advances pos_ must keep it at or below the size.
    bool startsWith(std::string_view s) const { return text_.substr(pos_, s.size()) == s; }

    // On failure pos_ stays at the opening mark, so the error names the line where the
    // unterminated part began.
    bool skipPast(std::string_view terminator, const char* what) {
        size_t end = text_.find(terminator, pos_);
        if (end == std::string_view::npos) {
            fail(std::string("unterminated ") + what);
            return false;
        }
        pos_ = end + terminator.size();
        return true;
    }

    // Whitespace, comments, the XML declaration and a DOCTYPE line between elements.
    bool skipMisc() {
        for (;;) {
            while (pos_ < text_.size() && isSpace(text_[pos_]))
                ++pos_;
            if (startsWith("<!--")) {
                if (!skipPast("-->", "comment"))
                    return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>", "declaration"))
                    return false;
            } else if (startsWith("<!DOCTYPE")) {
                // A DOCTYPE may carry an internal subset in brackets.
                int brackets = 0;
                // In <!DOCTYPE plist [<!ELEMENT a ANY>]> the first '>' comes while brackets is 1
                // and is passed over; the last one comes at 0 and ends the loop.
                for (; pos_ < text_.size(); ++pos_) {
                    char c = text_[pos_];
                    if (c == '[')
                        ++brackets;
                    if (c == ']')
                        --brackets;
                    if (c == '>' && brackets <= 0)
                        break;
                }
                if (pos_ >= text_.size()) {
                    fail("unterminated DOCTYPE");
                    return false;
                }
                ++pos_;
            } else {
                return true;
            }
        }
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isNameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == ':' || c == '.';
    }

    // Expects pos_ on '<' and leaves it after the matching '>'. Callers skip whitespace and
    // comments first where those are allowed.
    std::optional<Tag> readTag() {
        if (pos_ >= text_.size())
            return fail("unexpected end of the document");
        if (text_[pos_] != '<')
            return fail("expected an element");
        ++pos_;
        Tag tag;
        if (pos_ < text_.size() && text_[pos_] == '/') {
            tag.closing = true;
            ++pos_;
        }
        size_t start = pos_;
        while (pos_ < text_.size() && isNameChar(text_[pos_]))
            ++pos_;
        tag.name = std::string(text_.substr(start, pos_ - start));
        if (tag.name.empty())
            return fail("an element without a name");
        // Attributes are skipped (plist version="1.0"), honouring quotes.
        char quote = 0;
        // A '>' inside quotes does not end the tag. A '<' outside quotes does mean an error, which
        // catches a forgotten '>' close to its place rather than at the next tag's end.
        for (; pos_ < text_.size(); ++pos_) {
            char c = text_[pos_];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '<') {
                return fail("'<' inside the tag <" + tag.name + ">");
            }
        }
        if (pos_ >= text_.size())
            return fail("unterminated tag <" + tag.name + ">");
        // The slash must touch the '>', so <true/> and <true /> both count. For <a b="x/"> the
        // character before '>' is the quote, and the tag stays open.
        tag.selfClosing = pos_ > start && text_[pos_ - 1] == '/';
        ++pos_;
        if (tag.closing && tag.selfClosing)
            return fail("malformed closing tag </" + tag.name + ">");
        return tag;
    }

    // Character data up to the closing tag of `element`, entities decoded, CDATA taken as it is.
    std::optional<std::string> textUntilClose(const std::string& element) {
        std::string out;
        for (;;) {
            if (pos_ >= text_.size())
                return fail("unterminated <" + element + ">");
            char c = text_[pos_];
            if (c == '<') {
                if (startsWith("<![CDATA[")) {
                    // The opening mark is 9 characters long and the closing one 3. The text
                    // between is copied without looking at '&' or '<'.
                    size_t begin = pos_ + 9;
                    size_t end = text_.find("]]>", begin);
                    if (end == std::string_view::npos)
                        return fail("unterminated CDATA");
                    out.append(text_.substr(begin, end - begin));
                    pos_ = end + 3;
                    continue;
                }
                // A comment inside text leaves nothing behind: a<!-- x -->b reads as ab.
                if (startsWith("<!--")) {
                    if (!skipPast("-->", "comment"))
                        return std::nullopt;
                    continue;
                }
                auto tag = readTag();
                if (!tag)
                    return std::nullopt;
                // Text elements cannot contain other elements, so the first tag met must be the
                // right closing one.
                if (!tag->closing || tag->name != element)
                    return fail("expected </" + element + "> but found <" + (tag->closing ? "/" : "") +
                                tag->name + ">");
                return out;
            }
            if (c == '&') {
                if (!entity(out))
                    return std::nullopt;
                continue;
            }
            out.push_back(c);
            ++pos_;
        }
    }

    // Called with pos_ on the '&'; appends the decoded character and moves past the ';'. On
    // failure pos_ stays on the '&', which gives the error its line.
    bool entity(std::string& out) {
        size_t end = text_.find(';', pos_);
        // The limit leaves room for 11 characters of name, enough for #x10FFFF with its 8. Without
        // it, a lone '&' would take everything up to some distant ';' as its name.
        if (end == std::string_view::npos || end - pos_ > 12) {
            fail("a bare '&' (write &amp;)");
            return false;
        }
        std::string_view name = text_.substr(pos_ + 1, end - pos_ - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string_view digits = name.substr(hex ? 2 : 1);
            uint32_t code = 0;
            auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            // The whole digit run must be consumed, so &#12a; fails. Zero, values above the
            // Unicode range and the surrogate halves are refused because they must not reach
            // appendUtf8.
            if (ec != std::errc() || p != digits.data() + digits.size() || digits.empty() || code == 0 ||
                code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
                fail("a bad character reference &" + std::string(name) + ";");
                return false;
            }
            appendUtf8(out, code);
        } else {
            fail("an unknown entity &" + std::string(name) + ";");
            return false;
        }
        pos_ = end + 1;
        return true;
    }

    // Splits the code into groups of 6 bits, with the lead byte telling the length. For 0x20AC the
    // third branch gives 0xE2, 0x82, 0xAC. The caller has checked the range, so four bytes are
    // enough.
    static void appendUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // Returns a view into the argument, so the string behind it must outlive the result.
    static std::string_view trim(std::string_view s) {
        while (!s.empty() && isSpace(s.front()))
            s.remove_prefix(1);
        while (!s.empty() && isSpace(s.back()))
            s.remove_suffix(1);
        return s;
    }

    std::optional<PlistValue> number(const Tag& tag) {
        if (tag.selfClosing)
            return fail("<" + tag.name + "/> holds no number");
        auto text = textUntilClose(tag.name);
        if (!text)
            return std::nullopt;
        std::string_view digits = trim(*text);
        // from_chars does not accept a leading plus sign, so it is taken off here and +5 reads as
        // 5.
        if (!digits.empty() && digits.front() == '+')
            digits.remove_prefix(1);
        const char* first = digits.data();
        const char* last = digits.data() + digits.size();
        if (tag.name == "integer") {
            int64_t value = 0;
            auto [p, ec] = std::from_chars(first, last, value);
            // from_chars stops quietly at the first character it cannot use, so comparing p with
            // last is what refuses 12px. A value too large for 64 bits shows up in ec.
            if (digits.empty() || ec != std::errc() || p != last)
                return fail("<integer> holds '" + std::string(trim(*text)) + "'");
            return PlistValue::integer(value);
        }
        double value = 0;
        auto [p, ec] = std::from_chars(first, last, value);
        // from_chars reads inf and nan as numbers, so the finite test is needed to keep them out
        // of the tree.
        if (digits.empty() || ec != std::errc() || p != last || !std::isfinite(value))
            return fail("<real> holds '" + std::string(trim(*text)) + "'");
        return PlistValue::real(value);
    }

    // The next element inside an array or dict; a closing tag only when it closes that container.
    std::optional<Tag> nextInside(const std::string& container) {
        if (!skipMisc())
            return std::nullopt;
        auto next = readTag();
        if (next && next->closing && next->name != container)
            return fail("expected </" + container + "> but found </" + next->name + ">");
        return next;
    }

    // Takes a tag already read and consumes the rest of that element. Containers call it again
    // with depth + 1, and the root is depth 1, so kPlistMaxDepth bounds the recursion and a deeply
    // nested file fails instead of exhausting the stack.
    std::optional<PlistValue> value(const Tag& tag, int depth) {
        if (tag.closing)
            return fail("unexpected </" + tag.name + ">");
        if (depth > kPlistMaxDepth)
            return fail("nested too deeply");
        const std::string& name = tag.name;
        if (name == "true" || name == "false") {
            // The long form <true></true> is accepted as well, with nothing but whitespace or
            // comments between the tags.
            if (!tag.selfClosing) {
                auto text = textUntilClose(name);
                if (!text)
                    return std::nullopt;
                if (!trim(*text).empty())
                    return fail("<" + name + "> holds text");
            }
            return PlistValue::boolean(name == "true");
        }
        if (name == "string") {
            if (tag.selfClosing)
                return PlistValue::string({});
            auto text = textUntilClose(name);
            if (!text)
                return std::nullopt;
            return PlistValue::string(std::move(*text));
        }
        if (name == "integer" || name == "real")
            return number(tag);
        if (name == "array") {
            PlistValue array = PlistValue::array();
            if (tag.selfClosing)
                return array;
            for (;;) {
                auto next = nextInside("array");
                if (!next)
                    return std::nullopt;
                if (next->closing)
                    return array;
                auto item = value(*next, depth + 1);
                if (!item)
                    return std::nullopt;
                array.push(std::move(*item));
            }
        }
        if (name == "dict") {
            PlistValue dict = PlistValue::dict();
            if (tag.selfClosing)
                return dict;
            for (;;) {
                auto next = nextInside("dict");
                if (!next)
                    return std::nullopt;
                if (next->closing)
                    return dict;
                if (next->name != "key")
                    return fail("expected <key> in a dict but found <" + next->name + ">");
                std::string key;
                // <key/> is a valid empty key and has no text or closing tag to read.
                if (!next->selfClosing) {
                    auto text = textUntilClose("key");
                    if (!text)
                        return std::nullopt;
                    key = std::move(*text);
                }
                if (!skipMisc())
                    return std::nullopt;
                auto valueTag = readTag();
                if (!valueTag)
                    return std::nullopt;
                // value would refuse a closing tag too, but here the message can name the key.
                if (valueTag->closing)
                    return fail("the key '" + key + "' has no value");
                auto item = value(*valueTag, depth + 1);
                if (!item)
                    return std::nullopt;
                // When a file repeats a key, the last value wins.
                dict.set(std::move(key), std::move(*item));
            }
        }
        return fail("unsupported element <" + name + ">");
    }

    // A view, not a copy: the text must outlive the parser. The finished tree holds its own
    // strings and does not depend on it.
    std::string_view text_;
    size_t pos_ = 0;
    PlistError error_;
};

}  // namespace

// The error is written only on failure; after success the caller's object is left as it was.
std::optional<PlistValue> parsePlist(std::string_view text, PlistError* error) {
    Parser parser(text);
    auto root = parser.document();
    if (!root && error)
        *error = parser.error();
    return root;
}

// A missing file and a malformed one both give nullopt; the log line tells them apart.
std::optional<PlistValue> loadPlistFile(const std::string& name) {
    auto text = Files::instance().readText(name);
    if (!text) {
        log("plist: %s not found", name.c_str());
        return std::nullopt;
    }
    PlistError error;
    auto root = parsePlist(*text, &error);
    if (!root)
        log("plist: %s line %d: %s", name.c_str(), error.line, error.message.c_str());
    return root;
}

// --- writing

namespace {

// Quotes stay as they are because the result is placed between tags, never inside an attribute.
// Text escaped here comes back unchanged through the parser's entity decoding.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// Writes one element at four spaces per level and ends it with a newline. Calls itself for the
// contents of containers, with no depth limit of its own, so a tree nested deeper than
// kPlistMaxDepth is written but cannot be read back.
void write(const PlistValue& value, int depth, std::string& out) {
    std::string indent(static_cast<size_t>(depth) * 4, ' ');
    out += indent;
    switch (value.type()) {
        case PlistValue::Type::Boolean:
            out += value.booleanOr(false) ? "<true/>\n" : "<false/>\n";
            return;
        case PlistValue::Type::Integer:
            out += "<integer>" + std::to_string(value.integerOr(0)) + "</integer>\n";
            return;
        case PlistValue::Type::Real: {
            char buffer[40];
            // Seventeen significant digits are enough to read back the same double, at the price
            // of forms like 0.10000000000000001 for 0.1. The longest result has 24 characters and
            // fits the buffer. A whole number prints without a point, and the tag alone keeps it a
            // real.
            std::snprintf(buffer, sizeof buffer, "%.17g", value.numberOr(0));
            out += std::string("<real>") + buffer + "</real>\n";
            return;
        }
        case PlistValue::Type::String:
            out += "<string>" + escaped(value.stringOr({})) + "</string>\n";
            return;
        case PlistValue::Type::Array:
        case PlistValue::Type::Dict: {
            const char* name = value.type() == PlistValue::Type::Array ? "array" : "dict";
            // The short form matches the selfClosing branches in the parser, which return an empty
            // container.
            if (value.size() == 0) {
                out += std::string("<") + name + "/>\n";
                return;
            }
            out += std::string("<") + name + ">\n";
            for (size_t i = 0; i < value.size(); ++i) {
                // Keys and items share the index. The key is indented one level deeper than its
                // dict, in line with the value that follows it.
                if (value.type() == PlistValue::Type::Dict)
                    out += indent + "    <key>" + escaped(value.keys()[i]) + "</key>\n";
                write(value.items()[i], depth + 1, out);
            }
            out += indent + "</" + name + ">\n";
            return;
        }
    }
}

}  // namespace

std::string writePlist(const PlistValue& root) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    // The root starts at depth 0, so it is not indented under the plist tag.
    write(root, 0, out);
    out += "</plist>\n";
    return out;
}

}  // namespace engine
