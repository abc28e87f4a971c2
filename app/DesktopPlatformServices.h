// The platform services of the desktop application: folders open through the desktop's
// URL handler (xdg-open), bookmarks are FolderBookmark records, and the choosers are shown by the
// user interface, which installs them here when its window exists.
//
// Main thread only, except the bookmark calls (any thread).
#pragma once

#include "app/PlatformServices.h"

#include <string>

namespace harbory {

class DesktopPlatformServices final : public PlatformServices {
public:
    using FolderPresenter = std::function<void(const FolderPanel&, ChosenPath)>;
    using SavePresenter = std::function<void(const SavePanel&, ChosenPath)>;

    // Until a presenter is installed, a chooser answers as if dismissed.
    void setFolderPresenter(FolderPresenter presenter) { folderPresenter_ = std::move(presenter); }
    void setSavePresenter(SavePresenter presenter) { savePresenter_ = std::move(presenter); }

    void chooseFolder(const FolderPanel& panel, ChosenPath done) override;
    void chooseSaveLocation(const SavePanel& panel, ChosenPath done) override;
    void openFolder(const std::filesystem::path& folder) override;
    std::optional<std::vector<std::uint8_t>>
    createBookmark(const std::filesystem::path& location) override;
    std::optional<std::filesystem::path>
    resolveBookmark(const std::vector<std::uint8_t>& bookmark) override;

private:
    FolderPresenter folderPresenter_;
    SavePresenter savePresenter_;
};

} // namespace harbory
