/*
 * Passes the choosers on to the installed presenters, and opening and bookmarks to Qt and
 * FolderBookmark.
 */
#include "app/DesktopPlatformServices.h"

#include "core/FolderBookmark.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace harbory {

void DesktopPlatformServices::chooseFolder(const FolderPanel& panel, ChosenPath done) {
    // Without a presenter, done is still called, at once and before this function returns, so the
    // caller isn't left waiting. Otherwise done is moved to the presenter, which then has to
    // answer.
    if (!folderPresenter_) {
        done(std::nullopt);
        return;
    }
    folderPresenter_(panel, std::move(done));
}

void DesktopPlatformServices::chooseSaveLocation(const SavePanel& panel, ChosenPath done) {
    if (!savePresenter_) {
        done(std::nullopt);
        return;
    }
    savePresenter_(panel, std::move(done));
}

void DesktopPlatformServices::openFolder(const std::filesystem::path& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

std::optional<std::vector<std::uint8_t>>
DesktopPlatformServices::createBookmark(const std::filesystem::path& location) {
    return FolderBookmark::create(location);
}

std::optional<std::filesystem::path>
DesktopPlatformServices::resolveBookmark(const std::vector<std::uint8_t>& bookmark) {
    return FolderBookmark::resolve(bookmark);
}

} // namespace harbory
