/*
 * An empty map entry marks a probe in progress. The lock is released while probe_ runs, so probes
 * of other paths can proceed at the same time.
 */
#include "commands/probe_cache.h"

#include <utility>

namespace montavo::commands {

Result<ClipInfo> ProbeCache::probe(const std::string& path) {
    std::unique_lock lock(mutex_);
    for (;;) {
        auto [entry, first] = results_.try_emplace(path);
        if (first) break;
        if (entry->second) return *entry->second;
        ++waiting_;
        probed_.wait(lock);
        // After waking, the loop checks again, because the entry may hold a result, still be
        // empty, or be gone after the prober threw, which makes this caller the prober.
        --waiting_;
    }
    lock.unlock();

    std::optional<Result<ClipInfo>> result;
    try {
        result.emplace(probe_(path));
    } catch (...) {
        // A probe that threw has no result to share: a caller still waiting probes again.
        lock.lock();
        results_.erase(path);
        probed_.notify_all();
        throw;
    }
    lock.lock();
    results_.at(path) = result;
    probed_.notify_all();
    return std::move(*result);
}

std::size_t ProbeCache::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

}  // namespace montavo::commands
