/*
 * Starts Xvfb as a child process and learns its display number through a pipe. The constructor
 * spawns the server, waits for the number to arrive as a line of text, and then sets display_,
 * which is what running() looks at. On failure it leaves display_ empty and error_ filled, with
 * the server's log added if the process had started. stop() ends and reaps the child, both on a
 * failed start and at destruction.
 */
#include "ui/tests/XvfbServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace harbory::test {

namespace {

// How long the server may take to announce its display.
constexpr int startTimeoutMs = 15000;

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

XvfbServer::XvfbServer(const std::filesystem::path& logFolder) {
    int fds[2];
    // Both ends start as close-on-exec, so the child does not inherit the read end; the write end
    // alone is opened up below.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        error_ = std::string("no pipe for Xvfb: ") + std::strerror(errno);
        return;
    }
    // The server writes its display number into the inherited write end (-displayfd), which
    // lets it pick a free number itself instead of racing other tests for one.
    fcntl(fds[1], F_SETFD, 0);
    const std::filesystem::path log = logFolder / "xvfb.log";
    const std::string fdText = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb",         "-displayfd", fdText, "-screen", "0",
                                  "1280x1024x24", "-nolisten",  "tcp",  "-noreset"};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        // These pointers lead into the strings of args, which must stay unchanged until the spawn
        // has returned.
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in the order they were added, so stderr follows stdout into the log only
    // because the log is opened first.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end of its own, read would not report end of file when the
    // server exits, and the loop would sit out its timeout.
    close(fds[1]);
    if (spawned != 0) {
        // posix_spawnp returns the error number instead of setting errno. pid_ is put back to -1
        // so that stop() signals no process.
        pid_ = -1;
        close(fds[0]);
        error_ = std::string("Xvfb cannot be started: ") + std::strerror(spawned);
        return;
    }

    std::string number;
    for (;;) {
        pollfd watch{fds[0], POLLIN, 0};
        const int ready = poll(&watch, 1, startTimeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            error_ = "Xvfb did not announce a display within 15 seconds";
            break;
        }
        char buffer[32];
        const ssize_t got = read(fds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            error_ = "Xvfb exited before announcing a display";
            break;
        }
        // The number may arrive in pieces; the newline marks it complete and is cut off with
        // whatever follows.
        number.append(buffer, static_cast<std::size_t>(got));
        if (number.find('\n') != std::string::npos) {
            number.resize(number.find('\n'));
            break;
        }
    }
    close(fds[0]);
    if (!error_.empty() || number.empty()) {
        if (error_.empty()) {
            error_ = "Xvfb announced no display";
        }
        stop();
        // Read after stop() has reaped the server, so the log holds its last output.
        error_ += ": " + readAll(log);
        return;
    }
    display_ = ":" + number;
}

XvfbServer::~XvfbServer() {
    stop();
}

void XvfbServer::stop() {
    // Can run more than once, as after a failed start: the first call leaves -1, which skips the
    // kill.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    display_.clear();
}

} // namespace harbory::test
