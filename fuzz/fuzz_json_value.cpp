// The generic parser: never crashes, and whatever it accepts writes back to the same value.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "json/value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto value = montavo::json::parse(text);
    if (!value.ok()) {
        if (value.error().find(" at line ") == std::string::npos) __builtin_trap();
        return 0;
    }
    auto again = montavo::json::parse(montavo::json::write_compact(*value));
    if (!again.ok() || !(*again == *value)) __builtin_trap();
    (void)montavo::json::describe(*value);
    return 0;
}
