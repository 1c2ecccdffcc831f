#pragma once
// The byte-level reader under both text readers (the generic parser and the typed file
// reader): white space, strings, numbers, literals and skipping a whole value, with the
// reader's fault texts and the line and column where the reader stood.
//
// Two positions are used for faults: `fail_here` reports the place just after the last byte
// consumed, `fail_peek` the byte being looked at (one further, capped at the end of the text).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace montavo::json::detail {

struct Number {
    enum class Kind { Unsigned, Negative, Float };
    Kind kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0.0;
};

class TextReader {
public:
    explicit TextReader(std::string_view text) : text_(text) {}

    static constexpr int eof = -1;

    // Skips white space and returns the next byte, or eof.
    int peek_ws() {
        while (pos_ < text_.size()) {
            unsigned char c = static_cast<unsigned char>(text_[pos_]);
            if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
                ++pos_;
                continue;
            }
            return c;
        }
        return eof;
    }
    int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : eof; }
    void eat() { ++pos_; }

    // Faults; each returns false so callers can `return fail_...(...)`.
    bool fail_here(std::string_view message);
    bool fail_peek(std::string_view message);
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // After the opening quote: reads the string and leaves its decoded bytes in `out`, which
    // points into the text or into an internal buffer valid until the next string.
    // With `check_utf8` the decoded text must be valid UTF-8.
    bool read_string(std::string_view& out, bool check_utf8 = true);
    // After the opening quote: checks the string's syntax and steps over it.
    bool skip_string();
    // After the first letter of a literal: expects the remaining letters.
    bool read_literal(std::string_view rest);
    // At the first digit, or after a consumed minus sign when !positive.
    bool read_number(bool positive, Number& out);
    // Steps over one well-formed value; its arrays and objects count towards the nesting limit.
    bool skip_value();

    // Steps to the next item of an array (`close` is ']') or object ('}'), past its comma; `has`
    // is false at the closing bracket (not taken). `first` is true until an item has been seen.
    bool next_item(char close, bool& first, bool& has) {
        int c = peek_ws();
        if (c == close) {
            has = false;
            return true;
        }
        if (c == ',' && !first) {
            eat();
            c = peek_ws();
        } else if (c == eof) {
            return fail_peek(close == ']' ? "EOF while parsing a list" : "EOF while parsing an object");
        } else if (first) {
            first = false;
        } else {
            return fail_peek(close == ']' ? "expected `,` or `]`" : "expected `,` or `}`");
        }
        if (c == close) return fail_peek("trailing comma");
        if (c == eof) return fail_peek("EOF while parsing a value");
        has = true;
        return true;
    }

    // Arrays and objects nest at most 127 levels, the outermost counting as the first.
    static constexpr std::size_t max_depth = 127;
    // At an opening bracket, before taking it.
    bool enter() {
        if (++depth_ > max_depth) return fail_peek("recursion limit exceeded");
        return true;
    }
    void leave() { --depth_; }

private:
    bool scan_number(bool positive, bool skipping, bool& is_float, std::uint64_t& significand, bool& overflow);
    bool read_unicode_escape(std::string& out);
    bool read_hex4(unsigned& out);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    std::string error_;
    std::string scratch_;
    std::string stack_;
};

}  // namespace montavo::json::detail
