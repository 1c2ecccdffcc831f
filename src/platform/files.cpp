#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace montavo::platform {

namespace fs = std::filesystem;

namespace {

std::string errno_text(int error_number) { return std::system_category().message(error_number); }

Failure errno_failure(int error_number) { return fail(errno_text(error_number)); }

// Writes through a link to the file it names, so the user's link survives the replacement.
fs::path resolve_link(const fs::path& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) == nullptr) return target;
    return fs::path(resolved);
}

// A name no other writer picks: the process id, a per-process counter and the clock.
std::string temp_name(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    // Short enough that the decorated name stays within the folder's name limit.
    std::string stem = target.filename().native().substr(0, 200);
    return fmt::format(".{}.{}-{}-{:x}.tmp", stem, ::getpid(), counter.fetch_add(1),
                       static_cast<unsigned long long>(ticks) & 0xffffffULL);
}

int open_in_place(const fs::path& target) {
    return ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

}  // namespace

Result<FileReplacer> FileReplacer::open(const fs::path& requested) {
    FileReplacer writer;
    writer.target_ = resolve_link(requested);

    struct stat st {};
    const bool exists = ::stat(writer.target_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return errno_failure(EISDIR);
    if (exists && !S_ISREG(st.st_mode)) {
        writer.fd_ = open_in_place(writer.target_);
        if (writer.fd_ < 0) return errno_failure(errno);
        return writer;
    }

    const fs::path folder = writer.target_.has_parent_path() ? writer.target_.parent_path() : fs::path(".");
    // The process's creation mask applies as it would to the file itself.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = folder / temp_name(writer.target_);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            writer.fd_ = fd;
            writer.temp_path_ = std::move(candidate);
            // A replaced file keeps the permissions its owner gave it.
            if (exists) (void)::fchmod(fd, st.st_mode & 07777);
            return writer;
        }
        const int error = errno;
        if (error == EEXIST) continue;
        // Never fall back to writing in place (a read-only folder, say): a failed write there
        // would destroy the very file this class exists to protect.
        return errno_failure(error);
    }
    return errno_failure(EEXIST);
}

FileReplacer::FileReplacer(FileReplacer&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      temp_path_(std::move(other.temp_path_)),
      target_(std::move(other.target_)) {
    other.temp_path_.clear();
}

FileReplacer& FileReplacer::operator=(FileReplacer&& other) noexcept {
    if (this != &other) {
        abandon();
        fd_ = std::exchange(other.fd_, -1);
        temp_path_ = std::move(other.temp_path_);
        other.temp_path_.clear();
        target_ = std::move(other.target_);
    }
    return *this;
}

FileReplacer::~FileReplacer() { abandon(); }

void FileReplacer::abandon() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_path_.empty()) {
        ::unlink(temp_path_.c_str());
        temp_path_.clear();
    }
}

Result<void> FileReplacer::write(std::string_view bytes) {
    if (fd_ < 0) return errno_failure(EBADF);
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno_failure(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

Result<void> FileReplacer::commit() {
    if (fd_ < 0) return errno_failure(EBADF);
    const bool in_place = temp_path_.empty();
    // Devices such as /dev/null cannot be synced; that is no failure of the write.
    if (::fsync(fd_) != 0 && !(in_place && (errno == EINVAL || errno == EROFS))) {
        const int error = errno;
        abandon();
        return errno_failure(error);
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        abandon();
        return errno_failure(error);
    }
    if (in_place) return {};
    if (::rename(temp_path_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        abandon();
        return errno_failure(error);
    }
    temp_path_.clear();
    // Make the new name itself durable; a folder that cannot be synced changes nothing.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    if (int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir_fd >= 0) {
        (void)::fsync(dir_fd);
        ::close(dir_fd);
    }
    return {};
}

Result<void> replace_file(const fs::path& target, std::string_view bytes) {
    auto writer = FileReplacer::open(target);
    if (!writer) return writer.failure();
    if (auto written = writer->write(bytes); !written) return written.failure();
    return writer->commit();
}

Result<std::string> read_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno_failure(errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return errno_failure(EISDIR);
    }
    std::string content;
    if (S_ISREG(st.st_mode) && st.st_size > 0) content.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::close(fd);
            return errno_failure(error);
        }
        if (n == 0) break;
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return content;
}

Result<void> create_dir_all(const fs::path& dir) {
    if (dir.empty()) return {};
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail(ec.message());
    return {};
}

}  // namespace montavo::platform
