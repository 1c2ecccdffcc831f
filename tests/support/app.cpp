/*
 * RecordingSink stores each emitted event under a mutex, so emits may come from any thread.
 * events() hands back a copy taken under the same lock.
 */
#include "support/app.h"

#include <gtest/gtest.h>

namespace montavo::test {

void RecordingSink::emit(std::string_view event, std::string payload_json) {
    // Parsing happens before the lock, so the lock covers only the check and the push.
    auto parsed = json::parse(payload_json);
    std::lock_guard lock(mutex_);
    if (!parsed) {
        ADD_FAILURE() << "payload is no JSON: " << payload_json;
        return;
    }
    events_.push_back(Event{std::string(event), std::move(parsed).value()});
}

std::vector<Event> RecordingSink::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

}  // namespace montavo::test
