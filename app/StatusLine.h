// The controller's status line: an English pattern with numbered places ("Report saved to
// %1.") and the values that go into them, so that the controller and the command line can say
// it in English and the window in the user's language. A plain value; safe to copy between
// threads.
#pragma once

#include "engine/ExportEvent.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace harbory {

struct StatusLine {
    // A name, path or a lower layer's sentence (kept as it is), or a count (written the
    // reader's way).
    using Value = std::variant<std::string, long long>;

    // English, the key of its translation in the context "Harbory": each pattern the controller
    // uses is marked where it is written (QT_TRANSLATE_NOOP) so the translation sources hold it.
    // "%1" for a text from elsewhere shown as it is; empty for no status.
    std::string pattern;
    std::vector<Value> values = {};

    // A sentence from a lower layer (an error's description), shown as it is.
    static StatusLine verbatim(std::string text);

    // The pattern with its values put in, in one pass (a value holding "%2" stays as it is);
    // counts in plain digits. The empty text for no status.
    std::string english() const;
    bool empty() const { return pattern.empty(); }

    bool operator==(const StatusLine&) const = default;
};

namespace StatusLines {

// The status line for a finished run: what interrupted it, or that it was stopped; none for a
// run that completed (the completion summary is shown instead). In English it is
// engine/SyncMessages' finishedRunMessage, word for word.
std::optional<StatusLine> runEnded(const ExportEvents::Finished& finished,
                                   const std::string& destinationName);

// The status line of a run that failed to start: a whole sentence as it is, otherwise "Couldn't
// start sync: {message}" (engine/SyncMessages' failedToStartMessage).
StatusLine failedToStart(const ExportEvents::FailedToStart& failed);

} // namespace StatusLines

} // namespace harbory
