// The typed file readers: never crash, and a record they accept survives both writers and
// both readers unchanged.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "records.h"

namespace {

template <class T>
void check(std::string_view text) {
    using namespace montavo;
    auto record = json::read_file<T>(text);
    if (!record.ok()) {
        if (record.error().find(" at line ") == std::string::npos) __builtin_trap();
        return;
    }
    auto from_file = json::read_file<T>(json::write_indented(*record));
    if (!from_file.ok() || !(*from_file == *record)) __builtin_trap();
    auto value = json::parse(json::write_compact(*record));
    if (!value.ok()) __builtin_trap();
    auto from_bridge = json::read_bridge<T>(*value);
    if (!from_bridge.ok() || !(*from_bridge == *record)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    check<montavo::ProjectFile>(text);
    check<montavo::OnboardingState>(text);
    // The bridge reader over whatever the parser accepts.
    auto value = montavo::json::parse(text);
    if (value.ok()) {
        (void)montavo::json::read_bridge<montavo::GenerateConfig>(*value);
        (void)montavo::json::read_bridge<montavo::ProjectFile>(*value);
        (void)montavo::json::read_bridge<std::vector<montavo::CombinationRecord>>(*value);
    }
    return 0;
}
