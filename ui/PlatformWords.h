// The one table of words that name the original desktop platform in the screens' texts, and
// what this build says instead: the photo library's own name where a text names the system
// photo library or its cloud, and the Linux desktop's words for the rest. Pure; any thread.
#pragma once

#include <QString>

namespace harbory::PlatformWords {

// The source name used when no library is open yet.
QString fallbackSourceName();

// `text` with every platform word replaced; `sourceName` empty means the fallback name.
QString apply(const QString& text, const QString& sourceName);

} // namespace harbory::PlatformWords
