/*
 * Turns an engine event into a JSON object on a single line. std::visit picks the ToJson overload
 * for the event's type, which names the event and copies its fields, with helpers for optional
 * values, the nested item and the interruption. Absent optional values are written as null rather
 * than left out, so an event type keeps the same keys.
 */
#include "cli/EventJson.h"

#include <nlohmann/json.hpp>

namespace harbory::cli {
namespace {

using nlohmann::json;

json optionalSeconds(const std::optional<Timestamp>& instant) {
    // Both branches are wrapped in json because the conditional needs one common type. The
    // parentheses matter, since braces could build an array instead.
    return instant ? json(secondsSince1970(*instant)) : json(nullptr);
}

json optionalText(const std::optional<std::string>& text) {
    return text ? json(*text) : json(nullptr);
}

json itemJson(const ActivityItem& item) {
    return json{{"id", item.id},
                {"time", secondsSince1970(item.time)},
                {"filename", item.filename},
                {"relativePath", item.relativePath},
                {"date", optionalSeconds(item.date)},
                {"bytes", item.bytes},
                {"failed", item.failed},
                {"note", optionalText(item.note)},
                {"errorDetail", optionalText(item.errorDetail)}};
}

json interruptionJson(const std::optional<InterruptReason>& reason) {
    if (!reason) {
        return nullptr;
    }
    // Without a default case the compiler can warn about a new enumerator; until it has a case
    // here it is written as null.
    switch (*reason) {
    case InterruptReason::diskFull:
        return "diskFull";
    case InterruptReason::destinationUnavailable:
        return "destinationUnavailable";
    case InterruptReason::destinationPermissionDenied:
        return "destinationPermissionDenied";
    case InterruptReason::destinationReadOnly:
        return "destinationReadOnly";
    case InterruptReason::ledgerWriteFailed:
        return "ledgerWriteFailed";
    }
    return nullptr;
}

struct ToJson {
    json operator()(const ExportEvents::FailedToStart& e) const {
        return {{"event", "failedToStart"}, {"message", e.message}};
    }
    json operator()(const ExportEvents::Started& e) const {
        return {{"event", "started"}, {"total", e.total}, {"totalBytes", e.totalBytes}};
    }
    json operator()(const ExportEvents::Advanced& e) const {
        return {{"event", "advanced"},
                {"syncedCount", e.syncedCount},
                {"copiedBytes", e.copiedBytes},
                {"item", e.item ? itemJson(*e.item) : json(nullptr)}};
    }
    json operator()(const ExportEvents::AssetProgress& e) const {
        return {{"event", "assetProgress"}, {"filename", e.filename}, {"fraction", e.fraction}};
    }
    json operator()(const ExportEvents::Finished& e) const {
        return {{"event", "finished"},
                {"cancelled", e.cancelled},
                {"interruption", interruptionJson(e.interruption)},
                {"downloaded", e.downloaded},
                {"failed", e.failed},
                {"onDiskBytes", e.onDiskBytes}};
    }
};

} // namespace

// An indent of -1 keeps the object on one line, and line feeds inside strings are escaped, so the
// caller can end each record with a single '\n'.
std::string eventJsonLine(const ExportEvent& event) {
    // Replace rather than throw on invalid UTF-8 in a library-provided file name.
    return std::visit(ToJson{}, event).dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace harbory::cli
