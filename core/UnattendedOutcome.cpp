/*
 * Keeps the outcome of one unattended run as a flat JSON object. save encodes and writes, load
 * reads and decodes, and both directions translate the status through the same name table. decode
 * insists on the numbers and a known status but is lenient about the message.
 */
#include "core/UnattendedOutcome.h"

#include "core/AtomicFile.h"
#include "core/SupportFolder.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace harbory::UnattendedOutcomeFile {

namespace {

using Status = UnattendedOutcome::Status;

// These names are the file format: renaming one makes decode refuse files written before. A new
// status needs a row here and a larger array size, since encode writes "ended" for a status it
// does not find.
constexpr std::array<std::pair<Status, const char*>, 4> statusNames{{
    {Status::ended, "ended"},
    {Status::failedToStart, "failedToStart"},
    {Status::interrupted, "interrupted"},
    {Status::stopped, "stopped"},
}};

} // namespace

std::filesystem::path defaultURL() {
    return SupportFolder::file(fileName);
}

std::optional<UnattendedOutcome> load(const std::filesystem::path& url) {
    const auto bytes = AtomicFile::read(url);
    return bytes ? decode(*bytes) : std::nullopt;
}

void save(const std::filesystem::path& url, const UnattendedOutcome& outcome) {
    AtomicFile::write(url, encode(outcome));
}

std::string encode(const UnattendedOutcome& outcome) {
    const char* status = "ended";
    for (const auto& [value, name] : statusNames) {
        if (value == outcome.status) {
            status = name;
        }
    }
    return nlohmann::json{{"finishedAt", outcome.finishedAt},
                          {"status", status},
                          {"newCount", outcome.newCount},
                          {"failed", outcome.failed},
                          {"message", outcome.message}}
        .dump();
}

std::optional<UnattendedOutcome> decode(std::string_view bytes) {
    const auto object = nlohmann::json::parse(bytes, nullptr, false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    // The sign test also catches numbers too large for the type: 9223372036854775808 is held as
    // unsigned and converts to a negative value, so it is refused. Floats such as 5.0 are refused
    // too.
    const auto integer = [&object](const char* name) -> std::optional<long long> {
        const auto it = object.find(name);
        if (it == object.end() || !it->is_number_integer() || it->get<long long>() < 0) {
            return std::nullopt;
        }
        return it->get<long long>();
    };
    const auto finishedAt = integer("finishedAt");
    const auto newCount = integer("newCount");
    const auto failed = integer("failed");
    const auto status = object.find("status");
    if (!finishedAt || !newCount || !failed || status == object.end() || !status->is_string()) {
        return std::nullopt;
    }
    UnattendedOutcome outcome;
    outcome.finishedAt = *finishedAt;
    outcome.newCount = *newCount;
    outcome.failed = *failed;
    bool known = false;
    for (const auto& [value, name] : statusNames) {
        if (status->get<std::string>() == name) {
            outcome.status = value;
            known = true;
        }
    }
    // An unknown name rejects the record; otherwise it would pass as the default, `ended`.
    if (!known) {
        return std::nullopt;
    }
    // A missing message, or one of another type, leaves the text empty and keeps the rest of the
    // outcome.
    if (const auto message = object.find("message");
        message != object.end() && message->is_string()) {
        outcome.message = message->get<std::string>();
    }
    return outcome;
}

} // namespace harbory::UnattendedOutcomeFile
