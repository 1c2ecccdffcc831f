/*
 * Turns a request path of the application scheme into a decompressed file and a content type.
 * serve_asset decodes the path leniently and tries a fixed list of keys in the record's table. It
 * inflates the first present key through brotli_decompress. It then names the type with
 * asset_content_type, which weighs the .svg name, then byte signatures, then the extension.
 */
#include "web/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "util/utf8.h"

namespace montavo::shell {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // Bytes go through unsigned char so high bytes never reach std::tolower as negative values.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Text after the last dot anywhere in the path, or empty when there is no dot.
std::string_view extension_of(std::string_view path) {
    auto dot = path.rfind('.');
    if (dot == std::string_view::npos) return {};
    return path.substr(dot + 1);
}

std::optional<std::string> type_by_extension(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
        {"html", "text/html"},        {"htm", "text/html"},          {"js", "text/javascript"},
        {"mjs", "text/javascript"},   {"css", "text/css"},           {"svg", "image/svg+xml"},
        {"json", "application/json"}, {"png", "image/png"},          {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},       {"ico", "image/vnd.microsoft.icon"}, {"woff2", "font/woff2"},
        {"woff", "font/woff"},        {"txt", "text/plain"},
    }};
    const std::string ext = lower(extension_of(path));
    for (const auto& [name, type] : kTypes) {
        if (ext == name) return std::string(type);
    }
    return std::nullopt;
}

bool starts_with_bytes(std::string_view body, std::string_view magic) { return body.substr(0, magic.size()) == magic; }

// Signatures of the kinds the page can hold; plain text is no signature.
std::optional<std::string> type_by_signature(std::string_view body) {
    if (starts_with_bytes(body, "\x89PNG\r\n\x1a\n")) return "image/png";
    if (starts_with_bytes(body, "\xff\xd8\xff")) return "image/jpeg";
    if (starts_with_bytes(body, "GIF87a") || starts_with_bytes(body, "GIF89a")) return "image/gif";
    if (starts_with_bytes(body, "wOF2")) return "font/woff2";
    std::size_t start = 0;
    while (start < body.size() && std::isspace(static_cast<unsigned char>(body[start]))) ++start;
    // Leading whitespace is skipped and sixteen bytes are lowercased, enough for the longest tag,
    // "<!doctype html", at fourteen.
    const std::string head = lower(body.substr(start, 16));
    for (std::string_view tag : {"<!doctype html", "<html", "<head", "<body"}) {
        if (head.starts_with(tag)) return "text/html";
    }
    return std::nullopt;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding with invalid UTF-8 replaced, as request paths are read.
std::string percent_decode_lossy(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" without two hex digits after it is kept as a literal byte, so "%zz" and a trailing
        // "%4" pass through unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hex_value(text[i + 1]);
            int lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                bytes.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    // Decoded bytes may form invalid UTF-8, such as "%FF"; the lossy reading turns those into
    // replacement characters.
    return utf8_lossy(bytes);
}

// Decompresses one complete brotli stream.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stored) {
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state) return std::nullopt;
    std::string out;
    std::size_t available_in = stored.size();
    const std::uint8_t* next_in = stored.data();
    // Seeded with NEEDS_MORE_OUTPUT so the loop runs at least once. It repeats only while the
    // decoder fills the 64 KiB buffer; NEEDS_MORE_INPUT, from a truncated stream, ends it as a
    // failure.
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    std::array<std::uint8_t, 64 * 1024> buffer{};
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
        std::size_t available_out = buffer.size();
        std::uint8_t* next_out = buffer.data();
        result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
        // Only the bytes written this round, the buffer size minus what is left, are appended.
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    }
    BrotliDecoderDestroyInstance(state);
    // A stream cut short or followed by garbage is damaged, not a smaller file.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> lookup_asset(const AssetRecord& record, std::string_view key) {
    auto it = record.table.find(key);
    if (it == record.table.end()) return std::nullopt;
    return brotli_decompress(it->second);
}

std::string asset_content_type(std::string_view request_path, std::string_view body) {
    // SVG has no entry among the signatures, so its name decides before the body is looked at.
    if (lower(extension_of(request_path)) == "svg") return "image/svg+xml";
    // A signature outranks the extension, so PNG bytes stored under "logo.jpg" are served as
    // image/png.
    if (auto type = type_by_signature(body)) return *type;
    if (auto type = type_by_extension(request_path)) return *type;
    return "application/octet-stream";
}

std::optional<AssetResponse> serve_asset(const AssetRecord& record, std::string_view request_path) {
    std::string_view raw = request_path;
    // Only one trailing slash is removed. "/docs/" becomes key "/docs", tried as "/docs",
    // "/docs.html" and "/docs/index.html", then "/index.html".
    if (raw.ends_with('/')) raw.remove_suffix(1);
    std::string path = percent_decode_lossy(raw);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        path.erase(0, 1);
    }

    const std::string key = "/" + path;
    for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
        if (!record.table.contains(candidate)) continue;
        auto body = lookup_asset(record, candidate);
        // A present but damaged stream ends the request with nothing rather than falling through
        // to a later candidate.
        if (!body) return std::nullopt;
        // The type is judged from the decoded request path, not the key that matched, so "/about"
        // answered from "/about.html" relies on the HTML signature.
        std::string type = asset_content_type(path, *body);
        return AssetResponse{std::move(*body), std::move(type)};
    }
    return std::nullopt;
}

}  // namespace montavo::shell
