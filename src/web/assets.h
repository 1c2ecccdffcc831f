#pragma once
// The page's files, compiled into the executable brotli-compressed, and how the application
// scheme answers a request from them.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace montavo::shell {

struct AssetRecord {
    // Key ("/index.html", "/assets/…") → a complete brotli stream.
    std::map<std::string, std::span<const std::uint8_t>, std::less<>> table;
    // "'sha256-…'" of every page script as served; kept for a policy the application never sets.
    std::vector<std::string> global_script_hashes;
    std::map<std::string, std::vector<std::string>> inline_script_hashes;
};

// The file's bytes decompressed whole, or nothing when the key is absent or the stream is damaged.
std::optional<std::string> lookup_asset(const AssetRecord& record, std::string_view key);

struct AssetResponse {
    std::string body;
    std::string content_type;
};

// Answers one request path of the application scheme: the exact key, then ".html", then
// "/index.html" below it, then the entry document. Nothing when even that is missing.
std::optional<AssetResponse> serve_asset(const AssetRecord& record, std::string_view request_path);

// The content type chosen for a served file: ".svg" by name, else the content's signature, else
// the extension.
std::string asset_content_type(std::string_view request_path, std::string_view body);

}  // namespace montavo::shell
