// What the controller asks of the desktop around it: modal choosers for a folder and for a save
// location, opening a folder in the file browser, and bookmarks that find a chosen folder again
// in a later process. The application gives the
// controller one implementation (DesktopPlatformServices); tests give a scripted one.
//
// The choosers and openFolder: main thread only; they answer through their callback exactly
// once, on the main thread, possibly before they return. The bookmark calls touch the disks and
// may block, so the controller makes them on its background threads; any thread may call them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harbory {

// How a folder chooser is set up: its confirm button, the sentence above the list, and where it
// opens.
struct FolderPanel {
    std::string prompt;
    std::string message;
    std::optional<std::filesystem::path> startAt;
};

// How a save chooser is set up: the proposed file name and the only allowed content type.
struct SavePanel {
    std::string proposedName;
    // A MIME type, such as "text/csv".
    std::string contentType;
};

// None: the user dismissed the chooser.
using ChosenPath = std::function<void(std::optional<std::filesystem::path>)>;

class PlatformServices {
public:
    virtual ~PlatformServices() = default;

    virtual void chooseFolder(const FolderPanel& panel, ChosenPath done) = 0;
    virtual void chooseSaveLocation(const SavePanel& panel, ChosenPath done) = 0;
    virtual void openFolder(const std::filesystem::path& folder) = 0;

    // None when the location cannot be bookmarked (it does not exist). Any thread.
    virtual std::optional<std::vector<std::uint8_t>>
    createBookmark(const std::filesystem::path& location) = 0;
    // None when the bytes cannot be resolved. May be called from any thread.
    virtual std::optional<std::filesystem::path>
    resolveBookmark(const std::vector<std::uint8_t>& bookmark) = 0;
};

} // namespace harbory
