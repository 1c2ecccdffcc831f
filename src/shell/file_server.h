#pragma once
// The loopback HTTP service that lets the page's <video>, <audio> and <img> elements read local
// files: WebKitGTK's media player reads only http and file, never a custom scheme.

#include <cstdint>
#include <memory>
#include <string>

#include "util/result.h"

namespace montavo::shell {

class FileServer {
public:
    // Listens on 127.0.0.1 on a free port, serving from a thread and main context of its own.
    static Result<std::unique_ptr<FileServer>> start();
    ~FileServer();

    // "http://127.0.0.1:PORT/TOKEN/"; a file's URL is this followed by its encoded path.
    const std::string& base_url() const { return base_url_; }

    struct Impl;

private:
    explicit FileServer(std::unique_ptr<Impl> impl, std::string base_url);
    std::unique_ptr<Impl> impl_;
    std::string base_url_;
};

}  // namespace montavo::shell
