/*
 * Translates symbol names into resource paths by a linear search through a fixed table. The
 * application icon stands outside the table, because it lies in another folder and keeps its own
 * colours, so each of the three functions treats it separately.
 */
#include "ui/SymbolIcons.h"

#include <array>

namespace harbory::SymbolIcons {

namespace {

struct Entry {
    const char* symbol;
    // The file's name under icons/symbolic without "-symbolic.svg".
    const char* icon;
};

constexpr const char* appIcon = "app.icon";

// The stated size must match the rows: too many fail to compile, while too few leave null entries
// at the end, which an empty symbol would match. Different symbols may share an icon, as
// "checkmark.seal" and "checkmark.seal.fill" do.
constexpr std::array<Entry, 32> table{{
    {"photo.on.rectangle.angled", "image-x-generic"},
    {"lock.shield", "security-high"},
    {"hand.raised", "action-unavailable"},
    {"rectangle.stack", "view-grid"},
    {"externaldrive", "drive-harddisk"},
    {"externaldrive.badge.questionmark", "dialog-question"},
    {"calendar", "x-office-calendar"},
    {"checkmark.seal", "emblem-ok"},
    {"checkmark.seal.fill", "emblem-ok"},
    {"checkmark.shield", "security-high"},
    {"arrow.clockwise", "view-refresh"},
    {"arrow.right", "go-next"},
    {"arrow.triangle.2.circlepath", "emblem-synchronizing"},
    {"hourglass", "document-open-recent"},
    {"icloud.and.arrow.down", "folder-download"},
    {"exclamationmark.triangle.fill", "dialog-warning"},
    {"exclamationmark.circle", "emblem-important"},
    {"checkmark.circle", "emblem-default"},
    {"checkmark.circle.fill", "emblem-default"},
    {"trash", "user-trash"},
    {"lock.fill", "changes-prevent"},
    {"pause.fill", "media-playback-pause"},
    {"play.fill", "media-playback-start"},
    {"xmark.square.fill", "process-stop"},
    {"checkmark.square.fill", "checkbox-checked"},
    {"square.and.arrow.up", "send-to"},
    {"folder", "folder"},
    {"photos.and.videos", "folder-pictures"},
    {"magnifyingglass", "edit-find"},
    {"gearshape", "emblem-system"},
    {"info.circle", "dialog-information"},
    {"circle.fill", "media-record"},
}};

} // namespace

// The match is exact and case-sensitive: "trash" gives
// ":/harbory/icons/symbolic/user-trash-symbolic.svg", "Trash" gives an empty path.
QString resourcePath(const QString& symbol) {
    if (symbol == QLatin1String(appIcon)) {
        return QStringLiteral(":/harbory/icons/harbory.svg");
    }
    for (const Entry& entry : table) {
        if (symbol == QLatin1String(entry.symbol)) {
            return QStringLiteral(":/harbory/icons/symbolic/%1-symbolic.svg")
                .arg(QLatin1String(entry.icon));
        }
    }
    return {};
}

bool keepsColours(const QString& symbol) {
    return symbol == QLatin1String(appIcon);
}

QStringList knownSymbols() {
    // The application icon goes in first by hand, since the loop over the table would miss it.
    QStringList symbols{QLatin1String(appIcon)};
    for (const Entry& entry : table) {
        symbols.append(QLatin1String(entry.symbol));
    }
    return symbols;
}

} // namespace harbory::SymbolIcons
