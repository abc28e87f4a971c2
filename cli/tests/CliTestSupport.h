// Small catalog libraries of real media for the headless command's tests, and a way to run the
// built harbory-cli as a child process with its output in files.
#pragma once

#include "core/tests/TestSupport.h"
#include "engine/tests/CatalogTestSupport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace harbory::test {

// A catalog of `photos` dated 40×30 JPEG photos and `livePhotos` Live Photos (JPEG + MOV),
// every download slowed to `bytesPerSecond` when it is above 0.
inline std::filesystem::path writeCatalog(const std::filesystem::path& folder, int photos,
                                          int livePhotos, long bytesPerSecond = 0) {
    namespace fs = std::filesystem;
    fs::create_directories(folder / "blobs");
    const std::string jpeg = mediaFixture("no-exif.jpg");
    const std::string movie = mediaFixture("h264-faststart.mov");
    writeFile(folder / "blobs/photo.jpg", jpeg);
    writeFile(folder / "blobs/movie.mov", movie);

    auto resource = [&](int type, const std::string& name, const std::string& file,
                        std::size_t size) {
        nlohmann::json entry = {
            {"type", type}, {"originalFilename", name}, {"file", file}, {"fileSize", size}};
        if (bytesPerSecond > 0) {
            entry["download"] = {{"bytesPerSecond", bytesPerSecond}};
        }
        return entry;
    };
    nlohmann::json assets = nlohmann::json::array();
    for (int i = 0; i < photos + livePhotos; ++i) {
        const bool live = i >= photos;
        const std::string base = "IMG_" + std::to_string(1000 + i);
        nlohmann::json resources = {resource(1, base + ".JPG", "blobs/photo.jpg", jpeg.size())};
        if (live) {
            resources.push_back(resource(9, base + ".MOV", "blobs/movie.mov", movie.size()));
        }
        assets.push_back({{"id", "asset-" + std::to_string(i)},
                          {"creationDate", 1689431412.0 + 3600.0 * i},
                          {"modificationDate", 1689431412.0 + 3600.0 * i},
                          {"mediaType", 1},
                          {"mediaSubtypes", live ? 8 : 0},
                          {"pixelWidth", 40},
                          {"pixelHeight", 30},
                          {"resources", resources}});
    }
    const fs::path catalog = folder / "library.json";
    writeFile(catalog, nlohmann::json{{"name", "Test photos"}, {"assets", assets}}.dump());
    return catalog;
}

// The built harbory-cli (or another of the project's programs), running with stdout and stderr in
// files and its own XDG folders.
class CliProcess {
public:
    CliProcess(const std::vector<std::string>& arguments, const std::filesystem::path& home,
               const char* program = HARBORY_CLI_PATH)
        : out_(home / "stdout.txt"), err_(home / "stderr.txt") {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char*> rawArgv;
        for (auto& argument : argv) {
            rawArgv.push_back(argument.data());
        }
        rawArgv.push_back(nullptr);

        std::vector<std::string> environment{"XDG_DATA_HOME=" + (home / "data").string(),
                                             "XDG_STATE_HOME=" + (home / "state").string(),
                                             "HOME=" + home.string(), "TZ=UTC0"};
        std::vector<char*> rawEnvironment;
        for (auto& entry : environment) {
            rawEnvironment.push_back(entry.data());
        }
        rawEnvironment.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (posix_spawn(&pid_, rawArgv[0], &actions, nullptr, rawArgv.data(),
                        rawEnvironment.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CliProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            wait();
        }
    }
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int number) const { kill(pid_, number); }

    // The exit status, or 128 + the signal that ended the process.
    int wait() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string out() const { return readFile(out_); }
    std::string err() const { return readFile(err_); }

private:
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

// Waits until `file` holds at least `lines` lines; false when that takes more than a minute
// (a stuck child), so the test fails instead of hanging.
inline bool waitForLines(const std::filesystem::path& file, std::size_t lines) {
    for (int i = 0; i < 6000; ++i) {
        const std::string text = readFile(file);
        if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace harbory::test
