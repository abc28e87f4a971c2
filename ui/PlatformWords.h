// The screens' texts name the photo library as "{library}"; this puts in the library's own name.
// It also holds the one table of words of other desktop systems and what this build says
// instead, so no such word reaches a screen. Main thread (the fallback name is translated).
#pragma once

#include <QString>

namespace harbory::PlatformWords {

// The source name used when no library is open yet.
QString fallbackSourceName();

// `text` with every platform word replaced; `sourceName` empty means the fallback name.
QString apply(const QString& text, const QString& sourceName);

} // namespace harbory::PlatformWords
