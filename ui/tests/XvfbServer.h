// A private X server for the window tests: starts Xvfb on a display number it picks itself and
// stops it at destruction. When Xvfb is missing or does not come up, running() is false and
// error() says why, so the tests can skip instead of failing.
//
// Main thread only; create it before the QGuiApplication that connects to it.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

namespace harbory::test {

class XvfbServer {
public:
    // `logFolder` receives the server's own output, quoted in error() when it fails.
    explicit XvfbServer(const std::filesystem::path& logFolder);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool running() const { return !display_.empty(); }
    // ":N" while running.
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    void stop();

    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

} // namespace harbory::test
