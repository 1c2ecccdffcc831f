/*
 * Builds and inspects JSON values, parses text into them and writes them back out. The
 * Value(Object) constructor keeps objects sorted by key with no duplicates, which lets `find`
 * binary-search and lets the writer emit members in key order. Parsing is a recursive descent over
 * TextReader: each parse function starts at a value and leaves the reader just past it, and
 * `enter` and `leave` bracket every array and object so the nesting limit applies. The describe
 * functions word a value for messages, and the writer produces compact text without white space.
 */
#include "json/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "json/text_reader.h"

namespace montavo::json {

Value::Value(Object o) {
    // The sort must be stable. [b:1, a:2, b:3] sorts to [a:2, b:1, b:3], and the merge below then
    // yields [a:2, b:3].
    std::stable_sort(o.begin(), o.end(), [](const Member& a, const Member& b) { return a.first < b.first; });
    // Of equal keys the last written wins, as a later assignment would.
    Object unique;
    unique.reserve(o.size());
    for (auto& member : o) {
        if (!unique.empty() && unique.back().first == member.first) {
            unique.back().second = std::move(member.second);
        } else {
            unique.push_back(std::move(member));
        }
    }
    data_ = std::move(unique);
}

// Non-numeric kinds give a quiet NaN instead of failing. Integers beyond 2^53 in magnitude may
// round in the conversion.
double Value::as_double() const {
    switch (kind()) {
        case Kind::Unsigned: return static_cast<double>(as_unsigned());
        case Kind::Negative: return static_cast<double>(as_negative());
        case Kind::Float: return as_float();
        default: return std::numeric_limits<double>::quiet_NaN();
    }
}

// Binary search over the sorted, unique keys. A value that is not an object, or a missing key,
// gives nullptr.
const Value* Value::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    const Object& members = as_object();
    auto it = std::lower_bound(members.begin(), members.end(), key,
                               [](const Member& m, std::string_view k) { return m.first < k; });
    if (it == members.end() || it->first != key) return nullptr;
    return &it->second;
}

// ---- parsing -------------------------------------------------------------------------

namespace {

using detail::Number;
using detail::TextReader;

// Parses one value through recursive calls that share one TextReader. The reader's first recorded
// fault becomes the error of the result.
class ValueParser {
public:
    explicit ValueParser(std::string_view text) : in_(text) {}

    Result<Value> run() {
        Value value;
        if (!parse_value(value)) return fail(in_.error());
        // Only white space may follow the top-level value.
        if (in_.peek_ws() != TextReader::eof) {
            in_.fail_peek("trailing characters");
            return fail(in_.error());
        }
        return value;
    }

private:
    bool parse_value(Value& out) {
        int c = in_.peek_ws();
        switch (c) {
            case TextReader::eof: return in_.fail_peek("EOF while parsing a value");
            case 'n': in_.eat(); if (!in_.read_literal("ull")) return false; out = Value(); return true;
            case 't': in_.eat(); if (!in_.read_literal("rue")) return false; out = Value(true); return true;
            case 'f': in_.eat(); if (!in_.read_literal("alse")) return false; out = Value(false); return true;
            case '-': in_.eat(); return parse_number(false, out);
            case '"': {
                in_.eat();
                std::string_view s;
                if (!in_.read_string(s)) return false;
                // The view may point into the reader's scratch buffer, which the next string
                // reuses, so it is copied here.
                out = Value(std::string(s));
                return true;
            }
            case '[': return parse_array(out);
            case '{': return parse_object(out);
            default:
                if (c >= '0' && c <= '9') return parse_number(true, out);
                return in_.fail_peek("expected value");
        }
    }

    bool parse_number(bool positive, Value& out) {
        Number n;
        if (!in_.read_number(positive, n)) return false;
        switch (n.kind) {
            case Number::Kind::Unsigned: out = Value(n.u); break;
            case Number::Kind::Negative: out = Value(n.i); break;
            case Number::Kind::Float: out = Value(n.f); break;
        }
        return true;
    }

    // The level is counted before the bracket is taken, so a depth fault is reported at the
    // bracket itself.
    bool enter() {
        if (!in_.enter()) return false;
        in_.eat();
        return true;
    }

    // `next_item` handles commas, trailing commas and EOF. When `has` comes back false the reader
    // stands at ']', which is then taken before the level is released.
    bool parse_array(Value& out) {
        if (!enter()) return false;
        Array items;
        bool first = true;
        for (;;) {
            bool has = false;
            if (!in_.next_item(']', first, has)) return false;
            if (!has) break;
            items.emplace_back();
            if (!parse_value(items.back())) return false;
        }
        in_.eat();
        in_.leave();
        out = Value(std::move(items));
        return true;
    }

    // Duplicate keys are all collected here and resolved by the Value(Object) constructor.
    bool parse_object(Value& out) {
        if (!enter()) return false;
        Object members;
        bool first = true;
        for (;;) {
            bool has = false;
            if (!in_.next_item('}', first, has)) return false;
            if (!has) break;
            if (in_.peek_ws() != '"') return in_.fail_peek("key must be a string");
            in_.eat();
            std::string_view key;
            if (!in_.read_string(key)) return false;
            // The key is copied before its value is parsed, because reading a string value reuses
            // the buffer the key view points into.
            members.emplace_back(std::string(key), Value());
            int colon = in_.peek_ws();
            if (colon == TextReader::eof) return in_.fail_peek("EOF while parsing an object");
            if (colon != ':') return in_.fail_peek("expected `:`");
            in_.eat();
            if (!parse_value(members.back().second)) return false;
        }
        in_.eat();
        in_.leave();
        out = Value(std::move(members));
        return true;
    }

    TextReader in_;
};

}  // namespace

Result<Value> parse(std::string_view text) { return ValueParser(text).run(); }

// ---- wording of found values -------------------------------------------------------------

std::string describe_string(std::string_view text) {
    // Control characters are shown as escapes so the message stays on one line.
    std::string out = "string \"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", c);
                } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                           static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
                    // C1 control characters (U+0080 to U+009F).
                    fmt::format_to(std::back_inserter(out), "\\u{{{:x}}}", static_cast<unsigned char>(text[i + 1]));
                    ++i;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
    return out;
}

// Words a value for messages by kind. Arrays and objects name only their kind, never their
// contents.
std::string describe(const Value& value) {
    switch (value.kind()) {
        case Kind::Null: return "null";
        case Kind::Bool: return value.as_bool() ? "boolean `true`" : "boolean `false`";
        case Kind::Unsigned: return fmt::format("integer `{}`", value.as_unsigned());
        case Kind::Negative: return fmt::format("integer `{}`", value.as_negative());
        case Kind::Float: return fmt::format("floating point `{}`", float_text(value.as_float()));
        case Kind::String: return describe_string(value.as_string());
        case Kind::Array: return "sequence";
        case Kind::Object: return "map";
    }
    return {};
}

// ---- writing -----------------------------------------------------------------------------

void append_quoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;  // start of the bytes not yet copied
    // Plain bytes, including every byte 0x80 and above, are not copied one at a time. Each escape
    // first flushes the run before it in a single append.
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out.push_back(hex[c >> 4]);
                out.push_back(hex[c & 0xF]);
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

std::string quote(std::string_view text) {
    std::string out;
    append_quoted(out, text);
    return out;
}

void append_float(std::string& out, double value) {
    // Non-finite values have no JSON form and are written as null. Zero keeps its sign.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    if (value == 0.0) {
        out += std::signbit(value) ? "-0.0" : "0.0";
        return;
    }
    // Shortest round-trip digits in scientific form, e.g. "-1.2345e+20" or "5e-01".
    char buf[64];
    auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
    std::size_t e_at = sci.find('e');
    std::string_view mantissa = sci.substr(0, e_at);
    // The exponent part, such as "+20" or "-01", is read as an int.
    int exponent = std::atoi(std::string(sci.substr(e_at + 1)).c_str());
    if (!mantissa.empty() && mantissa.front() == '-') {
        out.push_back('-');
        mantissa.remove_prefix(1);
    }
    char digits[32];
    std::size_t count = 0;
    // Drops the dot, leaving only the significant digits: "1.2345" gives "12345".
    for (char c : mantissa) {
        if (c != '.') digits[count++] = c;
    }
    std::string_view d(digits, count);
    // Exponents from -5 to 15 print in plain decimal: 1.2345e+03 gives "1234.5", and 1e+02 is
    // padded to "100.0".
    if (exponent >= -5 && exponent <= 15) {
        if (exponent >= 0) {
            auto int_len = static_cast<std::size_t>(exponent) + 1;
            if (count <= int_len) {
                out.append(d);
                out.append(int_len - count, '0');
                out += ".0";
            } else {
                out.append(d.substr(0, int_len));
                out.push_back('.');
                out.append(d.substr(int_len));
            }
        } else {
            // Small magnitudes get leading zeros: 1e-03 gives "0." plus two zeros and "1", which
            // is "0.001".
            out += "0.";
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out.append(d);
        }
        return;
    }
    // Outside that range the form is d[.ddd]e±n without leading exponent zeros, so 1e-07 gives
    // "1e-7".
    out.push_back(d[0]);
    if (count > 1) {
        out.push_back('.');
        out.append(d.substr(1));
    }
    out.push_back('e');
    out.push_back(exponent < 0 ? '-' : '+');
    out += std::to_string(exponent < 0 ? -exponent : exponent);
}

std::string float_text(double value) {
    std::string out;
    append_float(out, value);
    return out;
}

// Recurses through arrays and objects. Object members come out in key order because the
// constructor keeps them sorted.
static void append_value(std::string& out, const Value& value) {
    switch (value.kind()) {
        case Kind::Null: out += "null"; break;
        case Kind::Bool: out += value.as_bool() ? "true" : "false"; break;
        case Kind::Unsigned: fmt::format_to(std::back_inserter(out), "{}", value.as_unsigned()); break;
        case Kind::Negative: fmt::format_to(std::back_inserter(out), "{}", value.as_negative()); break;
        case Kind::Float: append_float(out, value.as_float()); break;
        case Kind::String: append_quoted(out, value.as_string()); break;
        case Kind::Array: {
            out.push_back('[');
            bool first = true;
            for (const Value& item : value.as_array()) {
                if (!first) out.push_back(',');
                first = false;
                append_value(out, item);
            }
            out.push_back(']');
            break;
        }
        case Kind::Object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [key, item] : value.as_object()) {
                if (!first) out.push_back(',');
                first = false;
                append_quoted(out, key);
                out.push_back(':');
                append_value(out, item);
            }
            out.push_back('}');
            break;
        }
    }
}

std::string write_compact(const Value& value) {
    std::string out;
    append_value(out, value);
    return out;
}

}  // namespace montavo::json
