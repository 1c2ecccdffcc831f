/*
 * Scoped guards for settings that cover the whole process. FileSizeLimit lowers the soft
 * RLIMIT_FSIZE and ignores SIGXFSZ, then puts both back on destruction. ScopedEnv sets a variable
 * and later restores its old value, or unsets it if it had none.
 */
#include "support/scoped.h"

#include <stdlib.h>

#include <csignal>
#include <utility>

namespace montavo::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Without this the kernel's SIGXFSZ would end the test instead of the write failing.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    // The hard limit is kept as it was, so the destructor can raise the soft limit back.
    rlimit limit{bytes, saved_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    // The old value is copied because setenv may invalidate the pointer getenv returned.
    if (const char* old = getenv(name_.c_str())) saved_ = old;
    setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (saved_) {
        setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

}  // namespace montavo::test
