/*
 * Converts records and enumerations to and from JSON, driven by a per-type RecordInfo or EnumInfo
 * specialisation. BridgeReader fills a value from an already parsed Value. FileReader parses text
 * while filling the value and checks nesting and trailing text itself. Writer<Indented> emits
 * compact or two-space indented text. Records read both as an object keyed by field name and as an
 * array in field order. Each path keeps a 32-bit mask of the fields it has seen, and the
 * missing-field check uses that mask.
 */
#pragma once
// The two readers and the two writers, generic over each record's one declaration of its
// fields (key, member, presence) and each enumeration's list of names. Only records.cpp
// includes this; everyone else uses the conversions declared in records.h.

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "json/text_reader.h"
#include "json/value.h"

namespace montavo::json::detail {

// What an absent key means. `Optional` reads as nothing from an object but still counts as
// missing at the end of a short array; `Defaulted` keeps the record's default in both forms.
enum class Presence { Required, Optional, Defaulted };

// One declared field: the JSON key, a pointer to the record member it fills, and what its absence
// means.
template <class R, class M>
struct Field {
    std::string_view key;
    M R::*member;
    Presence presence;
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member, Presence presence = Presence::Required) {
    return Field<R, M>{key, member, presence};
}

// Specialised per record: `name` and a tuple `fields` of Field values in field order.
template <class R>
struct RecordInfo;
// Specialised per enumeration: `names`, indexed by the enumerator's value.
template <class E>
struct EnumInfo;

template <class T>
concept IsRecord = requires { RecordInfo<T>::fields; };
template <class T>
concept IsEnum = std::is_enum_v<T> && requires { EnumInfo<T>::names; };

template <class T>
struct VectorOf : std::false_type {};
template <class X>
struct VectorOf<std::vector<X>> : std::true_type {
    using Element = X;
};
template <class T>
struct OptionalOf : std::false_type {};
template <class X>
struct OptionalOf<std::optional<X>> : std::true_type {
    using Inner = X;
};

template <class R>
constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(RecordInfo<R>::fields)>>;

template <class R, class F, std::size_t... I>
void for_each_field_impl(F&& f, std::index_sequence<I...>) {
    (f(std::integral_constant<std::size_t, I>{}, std::get<I>(RecordInfo<R>::fields)), ...);
}
template <class R, class F>
void for_each_field(F&& f) {
    for_each_field_impl<R>(f, std::make_index_sequence<field_count<R>>{});
}

// Calls f(field) for the field at a run-time index; returns f's result.
template <class R, class F, std::size_t... I>
bool with_field_impl(std::size_t index, F&& f, std::index_sequence<I...>) {
    bool result = false;
    (void)((index == I ? (result = f(std::get<I>(RecordInfo<R>::fields)), true) : false) || ...);
    return result;
}
template <class R, class F>
bool with_field(std::size_t index, F&& f) {
    return with_field_impl<R>(index, f, std::make_index_sequence<field_count<R>>{});
}

template <class R>
constexpr auto field_keys() {
    std::array<std::string_view, field_count<R>> keys{};
    // Keys are copied out of the field tuple so find_field can compare them in a plain run-time
    // loop.
    for_each_field_impl<R>([&](auto i, const auto& f) { keys[i] = f.key; }, std::make_index_sequence<field_count<R>>{});
    return keys;
}

template <class R>
int find_field(std::string_view key) {
    // The key array is built once per record type; the search is linear, and -1 means the key
    // belongs to no field.
    static const auto keys = field_keys<R>();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) return static_cast<int>(i);
    }
    return -1;
}

template <class R>
Presence presence_of(std::size_t index) {
    Presence p = Presence::Required;
    // All fields are visited, so an index past the last field yields Required.
    for_each_field<R>([&](auto i, const auto& f) {
        if (i == index) p = f.presence;
    });
    return p;
}

// ---- message texts ---------------------------------------------------------------------------

inline std::string invalid_type(std::string_view found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", found, expected);
}
inline std::string invalid_value(std::string_view found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found, expected);
}

template <class T>
std::string expected_kind() {
    if constexpr (std::is_same_v<T, std::string>) {
        return "a string";
    } else if constexpr (std::is_same_v<T, double>) {
        return "f64";
    } else if constexpr (std::is_same_v<T, std::uint32_t>) {
        return "u32";
    } else if constexpr (std::is_same_v<T, bool>) {
        return "a boolean";
    } else if constexpr (VectorOf<T>::value) {
        return "a sequence";
    } else if constexpr (IsRecord<T>) {
        return fmt::format("struct {}", RecordInfo<T>::name);
    } else {
        static_assert(sizeof(T) == 0, "no JSON form");
    }
}

template <class R>
std::string array_expectation() {
    // For a record Clip with three fields this gives "struct Clip with 3 elements".
    return fmt::format("struct {} with {} elements", RecordInfo<R>::name, field_count<R>);
}

template <class E>
std::string variant_names() {
    const auto& names = EnumInfo<E>::names;
    if (names.size() == 1) return fmt::format("`{}`", names[0]);
    if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        fmt::format_to(std::back_inserter(out), "`{}`", names[i]);
    }
    return out;
}

template <class E>
std::string unknown_variant(std::string_view text) {
    return fmt::format("unknown variant `{}`, expected {}", text, variant_names<E>());
}

template <class E>
bool enum_from_text(std::string_view text, E& out) {
    const auto& names = EnumInfo<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == text) {
            out = static_cast<E>(i);
            return true;
        }
    }
    return false;
}

template <class E>
std::string_view enum_text(E value) {
    // The enumerator's value indexes names directly, so every value written must have an entry in
    // names.
    return EnumInfo<E>::names[static_cast<std::size_t>(value)];
}

// ---- reading a parsed value (bridge arguments) ---------------------------------------------
// Objects of a Value hold each key once in ascending byte order, so that is the visiting order.

class BridgeReader {
public:
    // Holds the message of the first failure; each read stops at the first failure, so later
    // faults are never reported.
    std::string error;

    template <class T>
    bool read(const Value& v, T& out) {
        if constexpr (std::is_same_v<T, std::string>) {
            if (!v.is_string()) return fail(invalid_type(describe(v), "a string"));
            out = v.as_string();
            return true;
        } else if constexpr (std::is_same_v<T, double>) {
            if (!v.is_number()) return fail(invalid_type(describe(v), "f64"));
            out = v.as_double();
            return true;
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            // A negative integer is a wrong value, e.g. -1 gives "invalid value", while 1.5 is a
            // wrong type; an unsigned above 4294967295 is also a wrong value.
            if (v.is_unsigned()) {
                if (v.as_unsigned() > std::numeric_limits<std::uint32_t>::max()) {
                    return fail(invalid_value(describe(v), "u32"));
                }
                out = static_cast<std::uint32_t>(v.as_unsigned());
                return true;
            }
            if (v.is_negative()) return fail(invalid_value(describe(v), "u32"));
            return fail(invalid_type(describe(v), "u32"));
        } else if constexpr (std::is_same_v<T, bool>) {
            if (!v.is_bool()) return fail(invalid_type(describe(v), "a boolean"));
            out = v.as_bool();
            return true;
        } else if constexpr (OptionalOf<T>::value) {
            // null empties the optional; any other value creates the inner value and reads it in
            // place.
            if (v.is_null()) {
                out.reset();
                return true;
            }
            out.emplace();
            return read(v, *out);
        } else if constexpr (VectorOf<T>::value) {
            if (!v.is_array()) return fail(invalid_type(describe(v), "a sequence"));
            // out is cleared first; on a failed element out keeps the elements read before it,
            // plus the failed one.
            out.clear();
            out.reserve(v.as_array().size());
            for (const Value& item : v.as_array()) {
                out.emplace_back();
                if (!read(item, out.back())) return false;
            }
            return true;
        } else if constexpr (IsEnum<T>) {
            return read_enum(v, out);
        } else if constexpr (IsRecord<T>) {
            // The object form uses keys and the array form uses field order; any other kind is
            // refused naming the record, e.g. "expected struct Clip".
            if (v.is_object()) return read_object(v.as_object(), out);
            if (v.is_array()) return read_array(v.as_array(), out);
            return fail(invalid_type(describe(v), expected_kind<T>()));
        } else {
            static_assert(sizeof(T) == 0, "no JSON form");
        }
    }

private:
    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    template <class E>
    bool read_enum(const Value& v, E& out) {
        // Two forms are accepted: the bare name as a string, or an object with exactly one key
        // that names the variant and holds null.
        if (v.is_string()) {
            if (!enum_from_text(v.as_string(), out)) return fail(unknown_variant<E>(v.as_string()));
            return true;
        }
        if (v.is_object()) {
            const Object& members = v.as_object();
            // members[0] is safe to read because this check has just confirmed the object has
            // exactly one entry.
            if (members.size() != 1) return fail(invalid_value("map", "map with a single key"));
            if (!enum_from_text(members[0].first, out)) return fail(unknown_variant<E>(members[0].first));
            if (!members[0].second.is_null()) return fail(invalid_type(describe(members[0].second), "unit"));
            return true;
        }
        return fail(invalid_type(describe(v), "string or map"));
    }

    template <class R>
    bool read_object(const Object& members, R& out) {
        // One bit per field index, so the mask covers indexes 0 to 31.
        std::uint32_t seen = 0;
        for (const Member& member : members) {
            int index = find_field<R>(member.first);
            const Value& item = member.second;
            // Keys that name no field are skipped without reading their values.
            if (index < 0) continue;
            seen |= 1u << index;
            // A read failure stops at once; fields already filled keep their new values.
            bool ok = with_field<R>(static_cast<std::size_t>(index), [&](const auto& f) { return read(item, out.*(f.member)); });
            if (!ok) return false;
        }
        return check_missing<R>(seen);
    }

    template <class R>
    bool check_missing(std::uint32_t seen) {
        std::string_view missing;
        for_each_field<R>([&](auto i, const auto& f) {
            // Only the first missing Required field in declaration order is named. With fields a
            // (Required), b (Optional) and c (Required) and only b present, the message is
            // "missing field `a`".
            if (missing.empty() && f.presence == Presence::Required && !(seen & (1u << i))) missing = f.key;
        });
        if (!missing.empty()) return fail(fmt::format("missing field `{}`", missing));
        return true;
    }

    template <class R>
    bool read_array(const Array& items, R& out) {
        // Elements fill fields in declaration order. For three fields where the last is Defaulted,
        // a two-element array fills a and b and keeps c's default. A one-element array fails with
        // "invalid length 1, expected struct Clip with 3 elements", because an Optional field
        // still counts as missing here.
        for (std::size_t i = 0; i < field_count<R>; ++i) {
            if (i < items.size()) {
                if (!with_field<R>(i, [&](const auto& f) { return read(items[i], out.*(f.member)); })) return false;
            } else if (presence_of<R>(i) != Presence::Defaulted) {
                return fail(fmt::format("invalid length {}, expected {}", i, array_expectation<R>()));
            }
        }
        // Extra elements are checked only after every field is read, so [1,2,3,4] for three fields
        // reads three values and then fails with "invalid length 4".
        if (items.size() > field_count<R>) {
            return fail(fmt::format("invalid length {}, expected fewer elements in array", items.size()));
        }
        return true;
    }
};

// ---- reading a file's text --------------------------------------------------------------------
// Reads as it goes, keys in text order. Faults found by a record itself (a missing or
// duplicate field, a short array) are placed after the reader has looked for the record's
// closing bracket and taken it when it stands there.

class FileReader : public TextReader {
public:
    using TextReader::TextReader;

    // The whole text as one T followed by nothing but white space.
    template <class T>
    bool read_document(T& out) {
        // A value followed by anything but white space fails, e.g. `{"a":1} x` is refused as
        // trailing characters.
        if (!read(out)) return false;
        if (peek_ws() != eof) return fail_peek("trailing characters");
        return true;
    }

    template <class T>
    bool read(T& out) {
        int c = peek_ws();
        if (c == eof) return fail_peek("EOF while parsing a value");
        if constexpr (std::is_same_v<T, std::string>) {
            // Anything but a quote is read whole by refuse_value so the message names what was
            // found.
            if (c != '"') return refuse_value(expected_kind<T>());
            eat();
            std::string_view s;
            if (!read_string(s)) return false;
            // The parsed string is copied into out here.
            out.assign(s.data(), s.size());
            return true;
        } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, std::uint32_t>) {
            Number n;
            // The minus sign is eaten here, and read_number is told the sign through its first
            // argument.
            if (c == '-') {
                eat();
                if (!read_number(false, n)) return false;
            } else if (c >= '0' && c <= '9') {
                if (!read_number(true, n)) return false;
            } else {
                return refuse_value(expected_kind<T>());
            }
            // Range and kind checks come after the whole number is parsed, so a malformed number
            // fails on its syntax first.
            return take_number(n, out);
        } else if constexpr (std::is_same_v<T, bool>) {
            if (c == 't') {
                eat();
                // After the first letter is eaten, the rest of the literal must follow exactly, so
                // `tru` or `trux` fails inside read_literal.
                if (!read_literal("rue")) return false;
                out = true;
                return true;
            }
            if (c == 'f') {
                eat();
                if (!read_literal("alse")) return false;
                out = false;
                return true;
            }
            return refuse_value("a boolean");
        } else if constexpr (OptionalOf<T>::value) {
            // Only a leading n is taken as null; any other first character is read as the inner
            // type, so a wrong kind is named against the inner type.
            if (c == 'n') {
                eat();
                if (!read_literal("ull")) return false;
                out.reset();
                return true;
            }
            out.emplace();
            return read(*out);
        } else if constexpr (VectorOf<T>::value) {
            if (c != '[') return refuse_value("a sequence");
            // enter and leave bracket each array or record, so every nested level passes through
            // them.
            if (!enter()) return false;
            eat();
            out.clear();
            bool first = true;
            for (;;) {
                bool has = false;
                // next_item handles the separating commas and reports through has whether another
                // element follows.
                if (!next_item(']', first, has)) return false;
                if (!has) break;
                out.emplace_back();
                if (!read(out.back())) return false;
            }
            // end_list takes the closing bracket and names a stray comma or other text after the
            // last element.
            if (!end_list()) return false;
            leave();
            return true;
        } else if constexpr (IsEnum<T>) {
            return read_enum(c, out);
        } else if constexpr (IsRecord<T>) {
            if (c == '{' || c == '[') {
                if (!enter()) return false;
                eat();
                // The object form and the array form share the same field declarations, just as in
                // BridgeReader.
                if (!(c == '{' ? read_object(out) : read_array(out))) return false;
                leave();
                return true;
            }
            return refuse_value(expected_kind<T>());
        } else {
            static_assert(sizeof(T) == 0, "no JSON form");
        }
    }

private:
    static std::string describe_number(const Number& n) {
        switch (n.kind) {
            case Number::Kind::Unsigned: return fmt::format("integer `{}`", n.u);
            case Number::Kind::Negative: return fmt::format("integer `{}`", n.i);
            case Number::Kind::Float: break;
        }
        return fmt::format("floating point `{}`", float_text(n.f));
    }

    template <class T>
    bool take_number(const Number& n, T& out) {
        if constexpr (std::is_same_v<T, double>) {
            switch (n.kind) {
                case Number::Kind::Unsigned: out = static_cast<double>(n.u); break;
                case Number::Kind::Negative: out = static_cast<double>(n.i); break;
                case Number::Kind::Float: out = n.f; break;
            }
            return true;
        } else {
            // As in BridgeReader, a fraction is a wrong type, while a negative integer or one
            // above 4294967295 is a wrong value.
            if (n.kind == Number::Kind::Float) return fail_here(invalid_type(describe_number(n), "u32"));
            if (n.kind == Number::Kind::Negative || n.u > std::numeric_limits<std::uint32_t>::max()) {
                return fail_here(invalid_value(describe_number(n), "u32"));
            }
            out = static_cast<std::uint32_t>(n.u);
            return true;
        }
    }

    // A value of the wrong kind: a scalar is read whole first (its own faults come first),
    // an array or object is named where it begins.
    bool refuse_value(std::string_view expected) {
        int c = peek();
        switch (c) {
            case 'n':
                eat();
                if (!read_literal("ull")) return false;
                // Expecting a string, the text `true` gives "invalid type: boolean `true`,
                // expected a string".
                return fail_here(invalid_type("null", expected));
            case 't':
                eat();
                if (!read_literal("rue")) return false;
                return fail_here(invalid_type("boolean `true`", expected));
            case 'f':
                eat();
                if (!read_literal("alse")) return false;
                return fail_here(invalid_type("boolean `false`", expected));
            case '"': {
                eat();
                std::string_view s;
                if (!read_string(s)) return false;
                return fail_here(invalid_type(describe_string(s), expected));
            }
            // Arrays and objects are named at their opening bracket without being read, so their
            // contents are never checked.
            case '[': return fail_here(invalid_type("sequence", expected));
            case '{': return fail_here(invalid_type("map", expected));
            default: break;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            Number n;
            bool positive = c != '-';
            if (!positive) eat();
            if (!read_number(positive, n)) return false;
            return fail_here(invalid_type(describe_number(n), expected));
        }
        // A character that cannot start any JSON value gives "expected value" instead of a type
        // message.
        return fail_peek("expected value");
    }

    bool end_list() {
        int c = peek_ws();
        if (c == ']') {
            eat();
            return true;
        }
        if (c == ',') {
            eat();
            // For a two-field record read as [1,2,] the comma is followed by ], giving "trailing
            // comma"; [1,2,3] gives "trailing characters".
            return fail_peek(peek_ws() == ']' ? "trailing comma" : "trailing characters");
        }
        if (c == eof) return fail_peek("EOF while parsing a list");
        return fail_peek("trailing characters");
    }

    // A record's own fault: the reader first looks for the closing bracket and takes it.
    bool fail_record(std::string_view message, int closing) {
        // The bracket is taken only when it is the next non-blank character; otherwise the reader
        // stays where it is.
        if (peek_ws() == closing) eat();
        return fail_here(message);
    }

    template <class E>
    bool read_enum(int c, E& out) {
        if (c == '"') {
            eat();
            return read_variant(out);
        }
        // Only a string or an object can hold a variant; other values fail as "expected value"
        // without being read.
        if (c != '{') return fail_peek("expected value");
        if (!enter()) return false;
        eat();
        // The one key names the value; it must hold null.
        int k = peek_ws();
        if (k == eof) return fail_peek("EOF while parsing a value");
        // A non-string key is read whole and refused as a wrong kind for "variant identifier".
        if (k != '"') return refuse_value("variant identifier");
        eat();
        if (!read_variant(out)) return false;
        int colon = peek_ws();
        if (colon == eof) return fail_peek("EOF while parsing an object");
        if (colon != ':') return fail_peek("expected `:`");
        eat();
        int v = peek_ws();
        if (v == eof) return fail_peek("EOF while parsing a value");
        // The variant's value must be null; any other value is read and refused as a wrong kind
        // for "unit".
        if (v != 'n') return refuse_value("unit");
        eat();
        if (!read_literal("ull")) return false;
        int end = peek_ws();
        if (end == '}') {
            eat();
            leave();
            return true;
        }
        if (end == eof) return fail_here("EOF while parsing an object");
        // A second key after the null is not allowed, so any text but } ends with "expected
        // value".
        return fail_here("expected value");
    }

    template <class E>
    bool read_variant(E& out) {
        std::string_view s;
        if (!read_string(s)) return false;
        if (!enum_from_text(s, out)) return fail_here(unknown_variant<E>(s));
        return true;
    }

    template <class R>
    bool read_object(R& out) {
        std::uint32_t seen = 0;
        bool first = true;
        for (;;) {
            bool has = false;
            if (!next_item('}', first, has)) return false;
            if (!has) break;
            if (peek_ws() != '"') return fail_peek("key must be a string");
            eat();
            std::string_view key;
            if (!read_string(key)) return false;
            int index = find_field<R>(key);
            // A repeated known key fails before its value is read; repeated unknown keys are not
            // tracked and are skipped each time.
            if (index >= 0 && (seen & (1u << index))) {
                return fail_record(fmt::format("duplicate field `{}`", key), '}');
            }
            int colon = peek_ws();
            if (colon == eof) return fail_peek("EOF while parsing an object");
            if (colon != ':') return fail_peek("expected `:`");
            eat();
            if (index < 0) {
                // Unknown keys have their values parsed and dropped, so an unknown key with a
                // malformed value still fails.
                if (!skip_value()) return false;
                continue;
            }
            seen |= 1u << index;
            if (!with_field<R>(static_cast<std::size_t>(index), [&](const auto& f) { return read(out.*(f.member)); })) {
                return false;
            }
        }
        std::string_view missing;
        for_each_field<R>([&](auto i, const auto& f) {
            if (missing.empty() && f.presence == Presence::Required && !(seen & (1u << i))) missing = f.key;
        });
        // Required fields are checked only once the whole object is read, so a missing field is
        // reported after every present field has been read.
        if (!missing.empty()) return fail_record(fmt::format("missing field `{}`", missing), '}');
        // This takes the closing brace that ended the loop.
        eat();
        return true;
    }

    template <class R>
    bool read_array(R& out) {
        bool first = true;
        for (std::size_t i = 0; i < field_count<R>; ++i) {
            bool has = false;
            // The loop runs once per field. Once the array runs out, each later Defaulted field
            // keeps its default, and the first non-Defaulted field fails.
            if (!next_item(']', first, has)) return false;
            if (has) {
                if (!with_field<R>(i, [&](const auto& f) { return read(out.*(f.member)); })) return false;
            } else if (presence_of<R>(i) != Presence::Defaulted) {
                return fail_record(fmt::format("invalid length {}, expected {}", i, array_expectation<R>()), ']');
            }
        }
        // Unlike BridgeReader, an extra element is refused by end_list as trailing characters, not
        // with the element count.
        return end_list();
    }
};

// ---- writing ---------------------------------------------------------------------------------

template <bool Indented>
class Writer {
public:
    // The text builds up here across calls; nothing clears it between writes.
    std::string out;

    template <class T>
    void write(const T& v, int level) {
        if constexpr (std::is_same_v<T, std::string>) {
            append_quoted(out, v);
        } else if constexpr (std::is_same_v<T, double>) {
            append_float(out, v);
        } else if constexpr (std::is_same_v<T, std::uint32_t>) {
            char buf[16];
            // 16 bytes hold the at most ten digits of any uint32_t.
            auto r = std::to_chars(buf, buf + sizeof buf, v);
            out.append(buf, r.ptr);
        } else if constexpr (std::is_same_v<T, bool>) {
            out += v ? "true" : "false";
        } else if constexpr (OptionalOf<T>::value) {
            // An empty optional is written as null, so every field of a record is always present
            // in the output.
            if (v) {
                write(*v, level);
            } else {
                out += "null";
            }
        } else if constexpr (VectorOf<T>::value) {
            // An empty list stays "[]" even when indented, with no line break inside.
            if (v.empty()) {
                out += "[]";
                return;
            }
            out.push_back('[');
            bool first = true;
            for (const auto& item : v) {
                if (!first) out.push_back(',');
                first = false;
                line(level + 1);
                write(item, level + 1);
            }
            line(level);
            out.push_back(']');
        } else if constexpr (IsEnum<T>) {
            append_quoted(out, enum_text(v));
        } else if constexpr (IsRecord<T>) {
            out.push_back('{');
            // Fields are written in declaration order, whatever their presence, so read order and
            // write order match for the array form.
            for_each_field<T>([&](auto i, const auto& f) {
                if (i > 0) out.push_back(',');
                line(level + 1);
                append_quoted(out, f.key);
                out.push_back(':');
                // Indented output puts a space after each colon. A record with one field a = 1 at
                // level 0 writes "{", a newline, "  \"a\": 1", a newline and "}"; compact output
                // writes {"a":1}.
                if constexpr (Indented) out.push_back(' ');
                write(v.*(f.member), level + 1);
            });
            line(level);
            out.push_back('}');
        } else {
            static_assert(sizeof(T) == 0, "no JSON form");
        }
    }

private:
    void line(int level) {
        // Compact output adds nothing, so separators are only commas and colons.
        if constexpr (Indented) {
            out.push_back('\n');
            out.append(static_cast<std::size_t>(level) * 2, ' ');
        } else {
            (void)level;
        }
    }
};

}  // namespace montavo::json::detail
