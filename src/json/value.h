#pragma once
// A generic JSON value, the text parser that builds it, and the small writing helpers
// shared by every JSON text the back end produces.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "util/result.h"

namespace montavo::json {

class Value;

using Array = std::vector<Value>;
using Member = std::pair<std::string, Value>;
// Each key once, in ascending byte order of the keys.
using Object = std::vector<Member>;

enum class Kind { Null, Bool, Unsigned, Negative, Float, String, Array, Object };

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : data_(b) {}
    // Any integer: stored as unsigned when not negative, else as a negative integer.
    template <class I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    Value(I i) {
        if constexpr (std::is_signed_v<I>) {
            if (i < 0) {
                data_ = static_cast<std::int64_t>(i);
                return;
            }
        }
        data_ = static_cast<std::uint64_t>(i);
    }
    Value(double d) : data_(d) {}
    Value(std::string s) : data_(std::move(s)) {}
    Value(const char* s) : data_(std::string(s)) {}
    Value(Array a) : data_(std::move(a)) {}
    // Sorts the members by key; of repeated keys the later one is kept.
    Value(Object o);

    Kind kind() const { return static_cast<Kind>(data_.index()); }

    bool is_null() const { return kind() == Kind::Null; }
    bool is_bool() const { return kind() == Kind::Bool; }
    // A number written without fraction or exponent, not negative, below 2^64.
    bool is_unsigned() const { return kind() == Kind::Unsigned; }
    // A number written without fraction or exponent, below zero.
    bool is_negative() const { return kind() == Kind::Negative; }
    // Every other number, whole ones written as 1.0 or 1e3 included.
    bool is_float() const { return kind() == Kind::Float; }
    bool is_number() const { return is_unsigned() || is_negative() || is_float(); }
    bool is_string() const { return kind() == Kind::String; }
    bool is_array() const { return kind() == Kind::Array; }
    bool is_object() const { return kind() == Kind::Object; }

    // Each as_x requires the matching is_x.
    bool as_bool() const { return std::get<bool>(data_); }
    std::uint64_t as_unsigned() const { return std::get<std::uint64_t>(data_); }
    std::int64_t as_negative() const { return std::get<std::int64_t>(data_); }
    double as_float() const { return std::get<double>(data_); }
    // Any of the three number kinds as the nearest double.
    double as_double() const;
    const std::string& as_string() const { return std::get<std::string>(data_); }
    const Array& as_array() const { return std::get<Array>(data_); }
    const Object& as_object() const { return std::get<Object>(data_); }

    // The member under `key` of an object; nullptr when absent or when this is no object.
    const Value* find(std::string_view key) const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object> data_;
};

// Parses one JSON text (RFC 8259, nesting up to 127 levels). A fault gives the reader's
// message followed by " at line L column C".
Result<Value> parse(std::string_view text);

// The found value as reader messages word it: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"a\"", "sequence", "map".
std::string describe(const Value& value);
// The same wording for a found string.
std::string describe_string(std::string_view text);

// Appends `text` as a JSON string with the writers' escapes.
void append_quoted(std::string& out, std::string_view text);
std::string quote(std::string_view text);

// Appends the float form: shortest digits that read back, plain notation for decimal
// exponents -5 to 15, otherwise scientific with a signed exponent; non-finite as null.
void append_float(std::string& out, double value);
std::string float_text(double value);

// The value as compact JSON (object members in their stored, ascending order).
std::string write_compact(const Value& value);

}  // namespace montavo::json
