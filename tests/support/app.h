#pragma once
// An application handle whose folders a test chooses, with events going nowhere.

#include <filesystem>
#include <optional>

#include "app_state.h"

namespace montavo::test {

class QuietEvents : public EventSink {
public:
    void emit(std::string_view, std::string) override {}
};

class FakeApp : public AppHandle {
public:
    std::optional<std::filesystem::path> data;       // unset: the data folder cannot be found
    std::optional<std::filesystem::path> resources;  // unset: the resource folder cannot be found

    Result<std::filesystem::path> data_dir() const override {
        if (!data) return fail("no home folder");
        return *data;
    }
    Result<std::filesystem::path> resource_dir() const override {
        if (!resources) return fail("no executable folder");
        return *resources;
    }
    EventSink& events() const override { return sink_; }

private:
    mutable QuietEvents sink_;
};

}  // namespace montavo::test
