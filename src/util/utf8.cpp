/*
 * Both functions walk the bytes with sequence_length. Validation stops at the first negative
 * length, while the lossy reading copies each valid sequence and appends kReplacement once per
 * invalid subpart, skipping that subpart's length.
 */
#include "util/utf8.h"

#include <cstdint>

namespace montavo {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at i, or the length of its maximal invalid subpart
// negated (at least 1), following the Unicode "substitution of maximal subparts" practice.
int sequence_length(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    if (b0 < 0x80) return 1;
    int need = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        // Narrowed second-byte bounds reject overlong three-byte forms after 0xE0 and surrogates
        // after 0xED; 0xF0 and 0xF4 likewise bound the four-byte forms.
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        // Continuation bytes, 0xC0, 0xC1 and 0xF5 and above cannot start a sequence, so each
        // stands alone as one invalid byte.
        return -1;
    }
    for (int k = 1; k <= need; ++k) {
        // A missing continuation byte ends the subpart: for "\xE2\x82" at the end of the input, k
        // reaches 2 and -2 is returned, so both bytes become one replacement.
        if (i + k >= s.size()) return -k;
        const std::uint8_t b = byte(i + k);
        const std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return -k;
    }
    return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const int n = sequence_length(bytes, i);
        if (n < 0) return false;
        i += static_cast<std::size_t>(n);
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const int n = sequence_length(bytes, i);
        if (n > 0) {
            out.append(bytes.substr(i, static_cast<std::size_t>(n)));
            i += static_cast<std::size_t>(n);
        } else {
            out.append(kReplacement);
            i += static_cast<std::size_t>(-n);
        }
    }
    return out;
}

}  // namespace montavo
