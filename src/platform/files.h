#pragma once
// Files the user keeps: replaced whole through a temporary file in the same folder, so a failed
// write never leaves the old file truncated or half-written.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.h"

namespace montavo::platform {

// One replacement of a file, in three steps whose failures callers report differently:
// `open` (the file cannot be created), `write` (the content cannot be written) and `commit`
// (the last bytes cannot reach the disk, or the new file cannot take the old one's place).
// Every error text is the operating system's description. Dropping an uncommitted writer
// removes its temporary file and leaves the target as it was.
class FileReplacer {
public:
    static Result<FileReplacer> open(const std::filesystem::path& target);

    FileReplacer(FileReplacer&& other) noexcept;
    FileReplacer& operator=(FileReplacer&& other) noexcept;
    FileReplacer(const FileReplacer&) = delete;
    FileReplacer& operator=(const FileReplacer&) = delete;
    ~FileReplacer();

    Result<void> write(std::string_view bytes);
    Result<void> commit();

private:
    FileReplacer() = default;
    void abandon() noexcept;

    int fd_ = -1;
    // Empty when the target is not a regular file (a device such as /dev/null): written in place,
    // since renaming over it would replace the device itself.
    std::filesystem::path temp_path_;
    std::filesystem::path target_;
};

// The whole of `bytes` as the new content of `target`, through a FileReplacer.
Result<void> replace_file(const std::filesystem::path& target, std::string_view bytes);

// Reads a whole file. The error text is the operating system's description.
Result<std::string> read_file(const std::filesystem::path& path);

// Creates `dir` and every missing parent; an existing folder is fine. The error text is the
// operating system's description (an existing file in the way gives "File exists").
Result<void> create_dir_all(const std::filesystem::path& dir);

}  // namespace montavo::platform
