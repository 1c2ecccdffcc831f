/*
 * Scans JSON text byte by byte for TextReader. Strings are decoded or stepped over, numbers are
 * sorted into unsigned, negative or floating kinds, and literals and whole values are checked.
 * Each fault becomes a message with a line and a column. Every method advances the shared position
 * `pos_`, and only the first fault recorded in `error_` is kept. Decoding reuses `scratch_`, so a
 * decoded string lives only until the next one is read, and skipping counts its open brackets in
 * `stack_` together with the depth already entered through `enter`.
 */
#include "json/text_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "util/utf8.h"

namespace montavo::json::detail {
namespace {

// Bytes that end the plain run of a string: the quote, the backslash and raw control characters.
constexpr auto string_stops = [] {
    // The array is wrapped in a struct because a lambda cannot return a plain array by value. The
    // table is built at compile time and is indexed by the unsigned byte.
    struct Table {
        bool stop[256] = {};
    } t;
    // Every byte below 0x20 stops the run, since JSON forbids raw control characters inside
    // strings.
    for (int c = 0; c < 0x20; ++c) t.stop[c] = true;
    t.stop[static_cast<unsigned char>('"')] = true;
    t.stop[static_cast<unsigned char>('\\')] = true;
    return t;
}();

// Takes an int so that `eof` (-1) from `peek` simply tests false.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Returns -1 for any byte that is not a hexadecimal digit; both letter cases are accepted.
int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Chooses one to four UTF-8 bytes by the range of the code point; for example 0xE9 gives 0xC3
// 0xA9. The callers in this file pass values up to 0x10FFFF and never a lone surrogate.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Whether a float text that the standard reader found out of range is too large (as
// opposed to too small, which reads as zero): the decimal exponent of its first
// significant digit decides.
bool too_large(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    long long lead = 0;  // exponent of the first significant digit, before the written exponent
    bool seen_significant = false;
    long long int_digits = 0;
    long long frac_zeros = 0;
    // Leading zeros of the integer part are not counted, so "120.5" gives three integer digits.
    for (; i < text.size() && is_digit(text[i]); ++i) {
        if (text[i] != '0' || seen_significant) {
            seen_significant = true;
            ++int_digits;
        }
    }
    if (i < text.size() && text[i] == '.') {
        // Only zeros before the first significant fraction digit matter; "0.00123" counts two.
        for (++i; i < text.size() && is_digit(text[i]); ++i) {
            if (!seen_significant) {
                if (text[i] == '0') {
                    ++frac_zeros;
                } else {
                    seen_significant = true;
                }
            }
        }
    }
    // A text with no nonzero digit cannot be out of range by being large.
    if (!seen_significant) return false;
    // For "120.5" the lead is 2, and for "0.00123" it is -3, matching 1.23e-3.
    lead = int_digits > 0 ? int_digits - 1 : -(frac_zeros + 1);
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        for (; i < text.size() && is_digit(text[i]); ++i) {
            // The written exponent is capped at 10^12 so that very long exponents cannot overflow,
            // while the sign still decides.
            exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000'000'000LL);
        }
        if (negative) exponent = -exponent;
    }
    // For example "1e400" sums to 400 and is too large, while "1e-400" sums to -400 and reads as
    // zero.
    return lead + exponent > 0;
}

}  // namespace

static std::string with_position(std::string_view text, std::size_t index, std::string_view message) {
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return fmt::format("{} at line {} column {}", message, line, index - line_start);
}

// Keeps only the first fault, so faults raised while callers unwind do not replace it.
bool TextReader::fail_here(std::string_view message) {
    if (error_.empty()) error_ = with_position(text_, pos_, message);
    return false;
}

// The index is capped at the text's size so the position scan never reads past the end.
bool TextReader::fail_peek(std::string_view message) {
    if (error_.empty()) error_ = with_position(text_, std::min(text_.size(), pos_ + 1), message);
    return false;
}

// Each byte is consumed before it is compared, so a mismatch is reported at its own column. In
// "nulx" the x leaves `pos_` at 4, and the message says column 4.
bool TextReader::read_literal(std::string_view rest) {
    for (char expected : rest) {
        if (pos_ >= text_.size()) return fail_here("EOF while parsing a value");
        char c = text_[pos_++];
        if (c != expected) return fail_here("expected ident");
    }
    return true;
}

bool TextReader::read_hex4(unsigned& out) {
    // One digit at a time, so a fault stands on the first character that is not a hex digit.
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
        if (pos_ >= text_.size()) return fail_here("EOF while parsing a string");
        const int h = hex_value(static_cast<unsigned char>(text_[pos_++]));
        if (h < 0) return fail_here("invalid escape");
        // Four hex digits give at most 0xFFFF, so `value` cannot overflow.
        value = value * 16 + static_cast<unsigned>(h);
    }
    out = value;
    return true;
}

// After "\u": a code point, a surrogate pair joined, or the fault of a lone surrogate.
bool TextReader::read_unicode_escape(std::string& out) {
    unsigned first = 0;
    if (!read_hex4(first)) return false;
    // A low surrogate (DC00–DFFF) cannot open a pair, so it is rejected at once.
    if (first >= 0xDC00 && first <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    // Any code point outside D800–DFFF stands alone and is encoded directly.
    if (first < 0xD800 || first > 0xDBFF) {
        append_utf8(out, first);
        return true;
    }
    if (pos_ >= text_.size()) return fail_here("EOF while parsing a string");
    if (text_[pos_++] != '\\') return fail_here("unexpected end of hex escape");
    if (pos_ >= text_.size()) return fail_here("EOF while parsing a string");
    if (text_[pos_++] != 'u') return fail_here("unexpected end of hex escape");
    unsigned second = 0;
    if (!read_hex4(second)) return false;
    if (second < 0xDC00 || second > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    append_utf8(out, 0x10000 + (((first - 0xD800) << 10) | (second - 0xDC00)));
    return true;
}

// Without escapes, `out` is a view into the source text and nothing is copied. At the first
// escape, the bytes read so far move to `scratch_`, which then collects every decoded piece. `out`
// then points into `scratch_`, and the `clear` in a later call invalidates it.
bool TextReader::read_string(std::string_view& out, bool check_utf8) {
    std::size_t start = pos_;
    bool copied = false;
    const std::size_t size = text_.size();
    const char* data = text_.data();
    for (;;) {
        while (pos_ < size && !string_stops.stop[static_cast<unsigned char>(data[pos_])]) ++pos_;
        if (pos_ >= size) return fail_here("EOF while parsing a string");
        char c = data[pos_];
        if (c == '"') {
            if (copied) {
                // Adds the plain run after the last escape before `out` takes the buffer.
                scratch_.append(data + start, pos_ - start);
                out = scratch_;
            } else {
                out = std::string_view(data + start, pos_ - start);
            }
            ++pos_;
            if (check_utf8) {
                // Validation runs only if some byte is 0x80 or above, because pure ASCII is always
                // valid UTF-8.
                bool ascii = true;
                for (char b : out) {
                    if (static_cast<unsigned char>(b) >= 0x80) {
                        ascii = false;
                        break;
                    }
                }
                if (!ascii && !is_valid_utf8(out)) return fail_here("invalid unicode code point");
            }
            return true;
        }
        // The only other stop is a raw control byte, which is reported after stepping over it.
        if (c != '\\') {
            ++pos_;
            return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
        }
        if (!copied) {
            scratch_.clear();
            copied = true;
        }
        // Copies the run before the backslash. `start` is moved past the escape below, so the next
        // run begins after it.
        scratch_.append(data + start, pos_ - start);
        ++pos_;
        if (pos_ >= size) return fail_here("EOF while parsing a string");
        char e = data[pos_++];
        switch (e) {
            case '"': scratch_.push_back('"'); break;
            case '\\': scratch_.push_back('\\'); break;
            case '/': scratch_.push_back('/'); break;
            case 'b': scratch_.push_back('\b'); break;
            case 'f': scratch_.push_back('\f'); break;
            case 'n': scratch_.push_back('\n'); break;
            case 'r': scratch_.push_back('\r'); break;
            case 't': scratch_.push_back('\t'); break;
            case 'u':
                if (!read_unicode_escape(scratch_)) return false;
                break;
            default: return fail_here("invalid escape");
        }
        start = pos_;
    }
}

bool TextReader::skip_string() {
    const std::size_t size = text_.size();
    const char* data = text_.data();
    for (;;) {
        while (pos_ < size && !string_stops.stop[static_cast<unsigned char>(data[pos_])]) ++pos_;
        if (pos_ >= size) return fail_here("EOF while parsing a string");
        char c = data[pos_];
        if (c == '"') {
            ++pos_;
            return true;
        }
        if (c != '\\') {
            ++pos_;
            return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
        }
        ++pos_;
        if (pos_ >= size) return fail_here("EOF while parsing a string");
        switch (data[pos_++]) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
            case 'u': {
                // A skipped string may hold lone surrogates: nothing is decoded from it.
                unsigned ignored = 0;
                if (!read_hex4(ignored)) return false;
                break;
            }
            default: return fail_here("invalid escape");
        }
    }
}

// The number grammar of RFC 8259 after an optional minus sign. A skipped number is only
// checked for its form, so its faults differ a little from those of a number read.
bool TextReader::scan_number(bool positive, bool skipping, bool& is_float, std::uint64_t& significand,
                             bool& overflow) {
    (void)positive;
    // The outputs are reset first, so the caller always sees defined values, even after a fault.
    is_float = false;
    overflow = false;
    significand = 0;
    if (pos_ >= text_.size()) return fail_here(skipping ? "invalid number" : "EOF while parsing a value");
    char first = text_[pos_++];
    // A leading zero must stand alone: "01" is rejected at the 1.
    if (first == '0') {
        if (is_digit(peek())) return fail_peek("invalid number");
    } else if (first >= '1' && first <= '9') {
        significand = static_cast<std::uint64_t>(first - '0');
        // Digits are still consumed after overflow, so the whole number is stepped over.
        // `significand` then holds the last value that fit, and `overflow` tells the caller not to
        // use it.
        while (is_digit(peek())) {
            auto digit = static_cast<std::uint64_t>(text_[pos_] - '0');
            if (!overflow) {
                // Keeps significand * 10 + digit within 2^64 - 1. "18446744073709551616" overflows
                // on its last digit, since 1844674407370955161 exceeds (max - 6) / 10.
                if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
                    overflow = true;
                } else {
                    significand = significand * 10 + digit;
                }
            }
            ++pos_;
        }
    } else {
        return fail_here("invalid number");
    }
    if (peek() == '.') {
        is_float = true;
        ++pos_;
        // A dot needs at least one digit after it. At the end of text a read reports EOF, while a
        // skip reports an invalid number.
        if (!is_digit(peek())) {
            if (!skipping && peek() == eof) return fail_peek("EOF while parsing a value");
            return fail_peek("invalid number");
        }
        while (is_digit(peek())) ++pos_;
    }
    if (peek() == 'e' || peek() == 'E') {
        is_float = true;
        ++pos_;
        // The exponent sign is optional, but at least one digit must follow it.
        if (peek() == '+' || peek() == '-') ++pos_;
        if (pos_ >= text_.size()) return fail_here(skipping ? "invalid number" : "EOF while parsing a value");
        if (!is_digit(text_[pos_++])) return fail_here("invalid number");
        while (is_digit(peek())) ++pos_;
    }
    return true;
}

bool TextReader::read_number(bool positive, Number& out) {
    // `start` includes a consumed minus sign, so the text handed to `from_chars` keeps it.
    std::size_t start = positive ? pos_ : pos_ - 1;
    bool is_float = false;
    bool overflow = false;
    std::uint64_t significand = 0;
    if (!scan_number(positive, false, is_float, significand, overflow)) return false;
    // Integers that fit are returned exactly. Anything with a fraction, an exponent or too many
    // digits goes through `from_chars` as a double.
    if (!is_float && !overflow) {
        if (positive) {
            out.kind = Number::Kind::Unsigned;
            out.u = significand;
            return true;
        }
        // 2^63 is the magnitude of the smallest int64. It is handled apart because negating it as
        // a signed value would overflow.
        constexpr std::uint64_t most_negative = std::uint64_t{1} << 63;
        if (significand != 0 && significand <= most_negative) {
            out.kind = Number::Kind::Negative;
            out.i = significand == most_negative ? std::numeric_limits<std::int64_t>::min()
                                                 : -static_cast<std::int64_t>(significand);
            return true;
        }
        // -0 and integers below -2^63 are floats.
        out.kind = Number::Kind::Float;
        out.f = -static_cast<double>(significand);
        return true;
    }
    std::string_view text = text_.substr(start, pos_ - start);
    double value = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "Out of range" covers both overflow and underflow, and `too_large` tells them apart. An
    // underflow becomes zero with the written sign, so "-1e-400" gives -0.0.
    if (ec == std::errc::result_out_of_range) {
        if (too_large(text)) return fail_here("number out of range");
        value = positive ? 0.0 : -0.0;
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return fail_here("invalid number");
    } else if (std::isinf(value)) {
        return fail_here("number out of range");
    }
    out.kind = Number::Kind::Float;
    out.f = value;
    return true;
}

bool TextReader::skip_value() {
    // The open arrays and objects, innermost last; kept as bytes so depth costs no stack.
    stack_.clear();
    // Walks nested values without recursion. The outer loop reads one value, the inner loop closes
    // the containers that end after it, and in an object the key and colon are read before the
    // next value.
    for (;;) {
        int c = peek_ws();
        bool opened = false;
        switch (c) {
            case eof: return fail_peek("EOF while parsing a value");
            case 'n': eat(); if (!read_literal("ull")) return false; break;
            case 't': eat(); if (!read_literal("rue")) return false; break;
            case 'f': eat(); if (!read_literal("alse")) return false; break;
            case '-': {
                eat();
                bool is_float = false, overflow = false;
                std::uint64_t sig = 0;
                if (!scan_number(false, true, is_float, sig, overflow)) return false;
                break;
            }
            case '"': eat(); if (!skip_string()) return false; break;
            case '[':
            case '{':
                // The limit counts containers already entered by the parser (`depth_`) plus those
                // open here. A skip deep inside a parsed value therefore stops at the same total
                // depth.
                if (depth_ + stack_.size() + 1 > max_depth) return fail_peek("recursion limit exceeded");
                eat();
                stack_.push_back(static_cast<char>(c));
                opened = true;
                break;
            default:
                if (is_digit(c)) {
                    bool is_float = false, overflow = false;
                    std::uint64_t sig = 0;
                    if (!scan_number(true, true, is_float, sig, overflow)) return false;
                    break;
                }
                return fail_peek("expected value");
        }
        // Close what ends here, then find where the next value starts.
        bool accept_comma = !opened;
        // A lone scalar with nothing open is the whole value.
        if (!opened && stack_.empty()) return true;
        for (;;) {
            // `stack_` is never empty here: the return above covers a scalar at top level, and the
            // pops below return as soon as it empties.
            char frame = stack_.back();
            int n = peek_ws();
            if (n == ',' && accept_comma) {
                eat();
                break;
            }
            if ((n == ']' && frame == '[') || (n == '}' && frame == '{')) {
                eat();
                stack_.pop_back();
                if (stack_.empty()) return true;
                // After a close, the parent frame is checked in turn, where a comma or another
                // close may follow.
                accept_comma = true;
                continue;
            }
            if (n == eof) return fail_peek(frame == '[' ? "EOF while parsing a list" : "EOF while parsing an object");
            if (accept_comma) return fail_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
            // The container was just opened and not closed, so control moves on and its first
            // value (or key) is read next.
            break;
        }
        // In an object the key and colon come before the value, whether after a comma or right
        // after the brace.
        if (stack_.back() == '{') {
            int k = peek_ws();
            if (k == eof) return fail_peek("EOF while parsing an object");
            if (k != '"') return fail_peek("key must be a string");
            eat();
            if (!skip_string()) return false;
            int colon = peek_ws();
            if (colon == eof) return fail_peek("EOF while parsing an object");
            if (colon != ':') return fail_peek("expected `:`");
            eat();
        }
    }
}

}  // namespace montavo::json::detail
