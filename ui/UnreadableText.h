// The window's sentences about the parts of a library that could not be read, in the user's
// language with its plural forms (engine/SyncMessages says the same in English for the command
// line). Main thread (the installed translators are process-wide).
#pragma once

#include "engine/photos/UnreadableItem.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

namespace harbory::UnreadableText {

// "1 folder and 2 files", "3 files": what `items` holds, folders first; empty for none.
QString counted(const std::vector<UnreadableItem>& items);

// Before a run: "1 folder in your library can't be read, so it can't be synced."; empty when
// every part can be read.
QString beforeRun(const std::vector<UnreadableItem>& items);

// After a run: "2 files in your library couldn't be read and were not synced."; empty when
// every part could be read.
QString afterRun(const std::vector<UnreadableItem>& items);

// One line per item, "/path/to/folder/: Permission denied" (a folder's path ends with "/"; the
// reason is the system's), at most `limit` of them, then "… and 3 more" when some were left out.
QStringList lines(const std::vector<UnreadableItem>& items, std::size_t limit);

} // namespace harbory::UnreadableText
