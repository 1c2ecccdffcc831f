#pragma once
// The application context: everything the shell is started with, fixed when the program is built.

#include <cstdint>
#include <span>
#include <string>

#include "web/assets.h"

namespace montavo {

struct WindowConfig {
    std::string label;
    std::string url;  // an asset of the application scheme
    std::string title;
    int width = 0;    // content area at start, logical pixels
    int height = 0;
    int min_width = 0;
    int min_height = 0;
    bool resizable = true;
};

struct ApplicationContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string package_name;
    std::string package_version;
    std::string package_authors;
    std::string package_description;
    WindowConfig window;
    // The local-file scope: every path except one through a component beginning with ".".
    std::string asset_scope_allow;
    shell::AssetRecord assets;
    std::span<const std::uint8_t, 4096> window_icon;  // 32 × 32 RGBA
};

// Assembles the context around the embedded page; every value is a constant.
ApplicationContext build_application_context(shell::AssetRecord assets);

}  // namespace montavo
