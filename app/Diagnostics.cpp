/*
 * Keeps this process's log entries in memory and writes them out as one JSON array. Each write()
 * adds an entry and replaces the whole file, so the file on disk holds what the current process
 * has logged. One mutex covers both steps, so concurrent callers can't interleave their output.
 */
#include "app/Diagnostics.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

namespace harbory::Diagnostics {

namespace fs = std::filesystem;

namespace {

struct Log {
    std::mutex mutex;
    nlohmann::json entries = nlohmann::json::array(); // guarded by mutex
};

Log& processLog() {
    static Log log;
    return log;
}

} // namespace

// An empty path means no absolute base was found; write() then keeps the entry in memory only.
fs::path folder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && fs::path(state).is_absolute()) {
        return fs::path(state) / "Harbory";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || !fs::path(home).is_absolute()) {
        return {};
    }
    return fs::path(home) / ".local" / "state" / "Harbory";
}

std::string isoTimestamp(Timestamp instant) {
    // Rounds down also before 1970: -0.5 becomes -1, where a plain cast would give 0.
    const auto seconds = static_cast<std::time_t>(std::floor(secondsSince1970(instant)));
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) {
        return {};
    }
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return {text, length};
}

void write(const std::string& message, const Fields& fields) {
    write(message, fields, std::chrono::system_clock::now());
}

void write(const std::string& message, const Fields& fields, Timestamp now) {
    Log& log = processLog();
    std::lock_guard lock(log.mutex);
    nlohmann::json entry = nlohmann::json::object();
    for (const auto& [key, value] : fields) {
        std::visit([&entry, &key](const auto& v) { entry[key] = v; }, value);
    }
    // Set after the caller's fields, so a field named ts or message can't replace these two.
    entry["ts"] = isoTimestamp(now);
    entry["message"] = message;
    log.entries.push_back(std::move(entry));

    std::string text;
    try {
        // nlohmann's objects keep their keys sorted.
        text = log.entries.dump(2);
    } catch (const nlohmann::json::exception&) {
        return; // invalid UTF-8 in a value; the entry waits in memory
    }
    const fs::path target = folder();
    if (target.empty()) {
        return;
    }
    std::error_code ignored;
    // A failure here is not reported; the stream below then fails to open and writes nothing.
    fs::create_directories(target, ignored);
    std::ofstream out(target / fileName, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace harbory::Diagnostics
