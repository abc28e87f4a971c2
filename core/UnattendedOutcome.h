// How the last sync that ran without the user ended (the daily timer or the backup disk being
// connected), kept in "last-automatic-sync.json" in the support folder so the desktop
// application can tell the user next time. Written by the command line at the end of such a run,
// replaced whole; reading never fails (nothing or a damaged file reads as no outcome). Stateless
// functions; safe on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace harbory {

struct UnattendedOutcome {
    enum class Status {
        // The run went through (failed assets included; `failed` counts them).
        ended,
        // It never started: nothing saved, the disk missing, another sync writing…
        failedToStart,
        interrupted,
        stopped,
    };

    // Seconds since the epoch when the run ended.
    std::int64_t finishedAt = 0;
    Status status = Status::ended;
    // Photos and videos copied by this run.
    long long newCount = 0;
    long long failed = 0;
    // The sentence the run ended with for anything but `ended`; empty otherwise.
    std::string message;

    friend bool operator==(const UnattendedOutcome&, const UnattendedOutcome&) = default;
};

namespace UnattendedOutcomeFile {

inline constexpr std::string_view fileName = "last-automatic-sync.json";

// "last-automatic-sync.json" in the support folder; throws PlatformError when the folder lookup
// fails.
std::filesystem::path defaultURL();

std::optional<UnattendedOutcome> load(const std::filesystem::path& url);
// Throws PlatformError when the file cannot be written.
void save(const std::filesystem::path& url, const UnattendedOutcome& outcome);

std::string encode(const UnattendedOutcome& outcome);
std::optional<UnattendedOutcome> decode(std::string_view bytes);

} // namespace UnattendedOutcomeFile
} // namespace harbory
