/*
 * Turns the outcome of a run into a pattern with numbered places plus the values for them, and
 * renders such a pair as English text. The two functions in StatusLines choose the pattern by case
 * and leave the places unfilled; english() fills them only when called. Nothing here keeps state
 * between calls. The position of a value in its list decides its place, so reordering a pattern's
 * values changes the sentence.
 */
#include "app/StatusLine.h"

#include <QtGlobal>

namespace harbory {

// The text travels as a value, not as the pattern, so a percent sign in it is never read as a
// place. Empty text gets an empty pattern, since "%1" with an empty value would make empty()
// answer false.
StatusLine StatusLine::verbatim(std::string text) {
    if (text.empty()) {
        return {};
    }
    return {"%1", {std::move(text)}};
}

std::string StatusLine::english() const {
    std::string text;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A place needs a digit from 1 to 9 with a value behind it. With two values, "%3" gives
        // index 2, which is out of range, so both characters are copied as they stand. "%10" reads
        // as place 1 followed by a zero.
        const bool place = c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
                           pattern[i + 1] <= '9' &&
                           static_cast<std::size_t>(pattern[i + 1] - '1') < values.size();
        if (!place) {
            text += c;
            continue;
        }
        // The increment steps over the digit, which would otherwise be copied after the value.
        const Value& value = values[static_cast<std::size_t>(pattern[++i] - '1')];
        text += std::holds_alternative<long long>(value)
                    ? std::to_string(std::get<long long>(value))
                    : std::get<std::string>(value);
    }
    return text;
}

namespace StatusLines {

std::optional<StatusLine> runEnded(const ExportEvents::Finished& finished,
                                   const std::string& destinationName) {
    const long long downloaded = finished.downloaded;
    const std::string& detail = finished.interruptionDetail;
    const std::string folder = detail.empty() ? destinationName : detail;
    // An interruption outranks cancelled: a run with both set reports the interruption.
    if (!finished.interruption) {
        if (finished.cancelled) {
            return StatusLine{
                QT_TRANSLATE_NOOP("Harbory", "Stopped. %1 downloaded so far — re-run to resume."),
                {downloaded}};
        }
        return std::nullopt;
    }
    switch (*finished.interruption) {
    case InterruptReason::diskFull:
        return StatusLine{QT_TRANSLATE_NOOP("Harbory",
                                            "Ran out of space on %1. Free some up and re-run to "
                                            "continue — %2 downloaded so far."),
                          {destinationName, downloaded}};
    case InterruptReason::destinationUnavailable:
        return StatusLine{QT_TRANSLATE_NOOP("Harbory",
                                            "Lost the connection to %1. Reconnect the disk and "
                                            "re-run to continue — %2 downloaded so far."),
                          {destinationName, downloaded}};
    case InterruptReason::destinationPermissionDenied:
        return StatusLine{
            QT_TRANSLATE_NOOP("Harbory", "Not allowed to write to %1. Check who owns that folder "
                                         "and its permissions, then re-run to continue — %2 "
                                         "downloaded so far."),
            {folder, downloaded}};
    case InterruptReason::destinationReadOnly:
        return StatusLine{QT_TRANSLATE_NOOP("Harbory",
                                            "Can't write to %1: the disk is mounted read-only. "
                                            "Mount it with write access and re-run to continue — "
                                            "%2 downloaded so far."),
                          {folder, downloaded}};
    case InterruptReason::ledgerWriteFailed:
        // Without a detail the parentheses would be empty, so this pattern drops them and the
        // count moves from %2 to %1.
        if (detail.empty()) {
            return StatusLine{QT_TRANSLATE_NOOP("Harbory",
                                                "Couldn't record the copied files in the archive's "
                                                "ledger. Stopped so that nothing is copied without "
                                                "its record; fix this and re-run to continue — %1 "
                                                "downloaded so far."),
                              {downloaded}};
        }
        return StatusLine{
            QT_TRANSLATE_NOOP("Harbory", "Couldn't record the copied files in the archive's "
                                         "ledger (%1). Stopped so that nothing is copied without "
                                         "its record; fix this and re-run to continue — %2 "
                                         "downloaded so far."),
            {detail, downloaded}};
    }
    // A reason matching no case gives no status line, as a completed run does.
    return std::nullopt;
}

StatusLine failedToStart(const ExportEvents::FailedToStart& failed) {
    if (failed.isSentence) {
        return StatusLine::verbatim(failed.message);
    }
    return {QT_TRANSLATE_NOOP("Harbory", "Couldn't start sync: %1"), {failed.message}};
}

} // namespace StatusLines

} // namespace harbory
