#pragma once
// Process-wide settings a test changes for its own extent and puts back afterwards.

#include <sys/resource.h>

#include <optional>
#include <string>

namespace montavo::test {

// While alive, files of this process cannot grow past `bytes`: writes beyond fail with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// While alive, the environment variable `name` holds `value`; afterwards it is as it was,
// unset included.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace montavo::test
