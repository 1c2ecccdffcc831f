/*
 * Builds the fixed application context: names and version, one resizable 1200×800 window with a
 * 900×600 minimum that loads index.html, the "**" local-file scope, and the embedded assets and
 * window icon.
 */
#include "context.h"

#include "shell/embedded_assets.h"

namespace montavo {

ApplicationContext build_application_context(shell::AssetRecord assets) {
    // The caller's asset record is moved in and so consumed; it is the only value that differs
    // between calls.
    return ApplicationContext{
        .product_name = "Montavo",
        .version = "0.3.0",
        .identifier = "com.halvorind.montavo",
        .package_name = "Montavo",
        .package_version = "0.3.0",
        .package_authors = "you",
        .package_description = "Montavo \u2014 modular video ad generator",
        .window =
            WindowConfig{
                .label = "main",
                .url = "index.html",
                .title = "Montavo",
                .width = 1200,
                .height = 800,
                .min_width = 900,
                .min_height = 600,
                .resizable = true,
            },
        .asset_scope_allow = "**",
        .assets = std::move(assets),
        .window_icon = shell::default_window_icon(),
    };
}

}  // namespace montavo
