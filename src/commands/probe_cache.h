#pragma once
// The clip probes of one generation run: each distinct clip path is probed once, by the first
// combination that needs it, and every later one (running at the same moment or not) takes that
// result, success or failure alike. ffprobe costs a fraction of a second just to start, and a
// run meets the same few clips in every combination.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "records.h"
#include "util/result.h"

namespace montavo::commands {

// Reads one clip's properties; the real one runs ffprobe.
using ClipProbe = std::function<Result<ClipInfo>(const std::string& path)>;

class ProbeCache {
public:
    explicit ProbeCache(ClipProbe probe) : probe_(std::move(probe)) {}
    ProbeCache(const ProbeCache&) = delete;
    ProbeCache& operator=(const ProbeCache&) = delete;

    // The probe of `path`, keyed by its text as given (ffprobe and ClipInfo see it unchanged).
    // The first caller probes on its own thread; callers meanwhile wait for it, so sharing a
    // probe never starts a process of its own.
    Result<ClipInfo> probe(const std::string& path);

    // Callers now waiting for a probe another caller is running.
    std::size_t waiting() const;

private:
    ClipProbe probe_;
    mutable std::mutex mutex_;
    std::condition_variable probed_;
    // Empty while the first caller probes; a path nobody asked for yet has no entry.
    std::unordered_map<std::string, std::optional<Result<ClipInfo>>> results_;
    std::size_t waiting_ = 0;
};

}  // namespace montavo::commands
