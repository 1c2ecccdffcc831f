#pragma once
// An application handle whose folders a test chooses and whose events a test can read back.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app_state.h"
#include "json/value.h"

namespace montavo::test {

struct Event {
    std::string name;
    json::Value payload;
};

// Keeps every event; a payload that is not JSON fails the test, as the page could not read it.
class RecordingSink : public EventSink {
public:
    void emit(std::string_view event, std::string payload_json) override;
    std::vector<Event> events() const;

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

class FakeApp : public AppHandle {
public:
    std::optional<std::filesystem::path> data;       // unset: the data folder cannot be found
    std::optional<std::filesystem::path> resources;  // unset: the resource folder cannot be found
    mutable RecordingSink sink;

    Result<std::filesystem::path> data_dir() const override {
        if (!data) return fail("no home folder");
        return *data;
    }
    Result<std::filesystem::path> resource_dir() const override {
        if (!resources) return fail("no executable folder");
        return *resources;
    }
    EventSink& events() const override { return sink; }
};

}  // namespace montavo::test
