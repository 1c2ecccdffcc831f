#pragma once
// The back end's one piece of shared state, and what the shell hands to commands besides it.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "util/result.h"

namespace montavo {

struct AppState {
    std::filesystem::path ffmpeg_path;
    std::filesystem::path ffprobe_path;
    // Shared by reference count: every run keeps its own reference for as long as it lasts.
    std::shared_ptr<std::atomic<bool>> cancel_flag = std::make_shared<std::atomic<bool>>(false);
};

// The state the setup hook registers: both tools located once, the cancel flag false.
AppState make_app_state();

// Delivers a back-end event to every listener of the page, in the order emitted, from any thread.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string_view event, std::string payload_json) = 0;
};

// What the shell's application handle gives a command: folders and the sending of events.
class AppHandle {
public:
    virtual ~AppHandle() = default;
    // The per-user data folder of the application identifier (may not exist yet).
    virtual Result<std::filesystem::path> data_dir() const = 0;
    // The application's resource folder (here: the executable's folder).
    virtual Result<std::filesystem::path> resource_dir() const = 0;
    virtual EventSink& events() const = 0;
};

}  // namespace montavo
