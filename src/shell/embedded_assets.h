#pragma once
// The page and the window icon, compiled in by the build.

#include <cstdint>
#include <span>

#include "web/assets.h"

namespace montavo::shell {

AssetRecord embedded_assets();

// 32 × 32 RGBA, rows from the top.
std::span<const std::uint8_t, 4096> default_window_icon();

}  // namespace montavo::shell
