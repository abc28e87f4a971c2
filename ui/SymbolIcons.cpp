#include "ui/SymbolIcons.h"

#include <array>

namespace harbory::SymbolIcons {

namespace {

struct Entry {
    const char* symbol;
    const char* theme;
    const char* fallback;
    // Drawn as text when the desktop's theme has neither icon.
    const char* glyph;
};

constexpr std::array<Entry, 33> table{{
    {"app.icon", "harbory", "image-x-generic", "▣"},
    {"photo.on.rectangle.angled", "image-x-generic", "folder-pictures", "▣"},
    {"lock.shield", "security-high", "dialog-password", "◈"},
    {"hand.raised", "dialog-warning", "process-stop", "✋"},
    {"rectangle.stack", "view-list-icons", "folder-pictures", "❐"},
    {"externaldrive", "drive-harddisk", "drive-removable-media", "▭"},
    {"externaldrive.badge.questionmark", "drive-harddisk", "dialog-question", "?"},
    {"calendar", "x-office-calendar", "appointment-new", "▦"},
    {"checkmark.seal", "emblem-default", "emblem-ok", "✔"},
    {"checkmark.seal.fill", "emblem-default", "emblem-ok", "✔"},
    {"checkmark.shield", "security-high", "emblem-default", "✔"},
    {"arrow.clockwise", "view-refresh", "system-reboot", "↻"},
    {"arrow.right", "go-next", "go-next-symbolic", "→"},
    {"arrow.triangle.2.circlepath", "view-refresh", "media-playlist-repeat", "⟳"},
    {"hourglass", "appointment-soon", "content-loading", "⌛"},
    {"icloud.and.arrow.down", "document-save", "go-down", "⤓"},
    {"exclamationmark.triangle.fill", "dialog-warning", "emblem-important", "⚠"},
    {"exclamationmark.circle", "dialog-error", "emblem-important", "!"},
    {"checkmark.circle", "emblem-default", "object-select", "✔"},
    {"checkmark.circle.fill", "emblem-default", "object-select", "✔"},
    {"trash", "user-trash", "edit-delete", "✖"},
    {"lock.fill", "changes-prevent", "system-lock-screen", "✱"},
    {"pause.fill", "media-playback-pause", "media-playback-stop", "❚❚"},
    {"play.fill", "media-playback-start", "go-next", "▶"},
    {"xmark.square.fill", "dialog-error", "process-stop", "✖"},
    {"checkmark.square.fill", "emblem-default", "object-select", "✔"},
    {"square.and.arrow.up", "document-send", "document-export", "⇪"},
    {"folder", "folder", "folder-open", "▤"},
    {"photos.and.videos", "folder-pictures", "image-x-generic", "▣"},
    {"magnifyingglass", "edit-find", "system-search", "⌕"},
    {"gearshape", "preferences-system", "emblem-system", "⚙"},
    {"info.circle", "help-about", "dialog-information", "ⓘ"},
    {"circle.fill", "media-record", "emblem-default", "●"},
}};

} // namespace

QStringList themeNames(const QString& symbol) {
    for (const Entry& entry : table) {
        if (symbol == QLatin1String(entry.symbol)) {
            return {QLatin1String(entry.theme), QLatin1String(entry.fallback)};
        }
    }
    return {};
}

QString glyph(const QString& symbol) {
    for (const Entry& entry : table) {
        if (symbol == QLatin1String(entry.symbol)) {
            return QString::fromUtf8(entry.glyph);
        }
    }
    return {};
}

QStringList knownSymbols() {
    QStringList symbols;
    for (const Entry& entry : table) {
        symbols.append(QLatin1String(entry.symbol));
    }
    return symbols;
}

} // namespace harbory::SymbolIcons
