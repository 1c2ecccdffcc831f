#pragma once
// Whole-file reads and writes for fixtures and checks, bytes as they are.

#include <filesystem>
#include <string>
#include <string_view>

namespace montavo::test {

// The file's bytes; empty when it cannot be read.
std::string slurp(const std::filesystem::path& path);

// Writes `text` at `path`, making missing parent folders first.
void put(const std::filesystem::path& path, std::string_view text);

}  // namespace montavo::test
