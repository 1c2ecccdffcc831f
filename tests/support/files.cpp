/*
 * Reads and writes whole files in binary mode, so bytes pass through with no newline translation.
 */
#include "support/files.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace montavo::test {

std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that could not be opened yields no characters, so the result is an empty string.
    out << in.rdbuf();
    return out.str();
}

void put(const std::filesystem::path& path, std::string_view text) {
    std::error_code ignore;
    // Errors are dropped here; if the folder cannot be made, the write below fails silently and
    // leaves no file.
    std::filesystem::create_directories(path.parent_path(), ignore);
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace montavo::test
