#include "ui/PlatformWords.h"

#include <QCoreApplication>
#include <array>
#include <utility>

namespace harbory::PlatformWords {

namespace {

// Longer words first, so "Apple Photos" is replaced whole before anything inside it.
constexpr std::array<std::pair<const char*, const char*>, 3> fixedWords{{
    {"System Settings", "Settings"},
    {"this Mac", "this computer"},
    {"macOS", "Linux"},
}};

// "{library}" is how this build's own texts name the library; the other two are kept so a text
// from elsewhere never shows another system's names.
constexpr std::array<const char*, 3> sourceWords{"{library}", "Apple Photos", "iCloud"};

} // namespace

// Words, not a folder's name: "Photos" was the name of another system's photo application.
QString fallbackSourceName() {
    return QCoreApplication::translate("Harbory", "your photo folder");
}

QString apply(const QString& text, const QString& sourceName) {
    QString result = text;
    const QString source = sourceName.isEmpty() ? fallbackSourceName() : sourceName;
    for (const char* word : sourceWords) {
        result.replace(QLatin1String(word), source);
    }
    for (const auto& [word, replacement] : fixedWords) {
        result.replace(QLatin1String(word), QLatin1String(replacement));
    }
    return result;
}

} // namespace harbory::PlatformWords
