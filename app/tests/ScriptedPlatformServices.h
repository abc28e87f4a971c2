// Platform services that tests answer: the choosers return scripted paths (or "dismissed"),
// openings are recorded, and a bookmark is the location's path with a marker, so tests can read
// and forge them.
#pragma once

#include "app/PlatformServices.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>

namespace harbory::test {

class ScriptedPlatformServices final : public PlatformServices {
public:
    // Answers for the next choosers, in order; an empty deque answers "dismissed".
    std::deque<std::optional<std::filesystem::path>> folderAnswers;
    std::deque<std::optional<std::filesystem::path>> saveAnswers;
    std::vector<FolderPanel> foldersShown;
    std::vector<SavePanel> savesShown;
    std::vector<std::filesystem::path> openedFolders;
    std::atomic<bool> resolveFails{false};
    // Runs inside every bookmark call, on the caller's thread (tests slow the calls down or
    // watch where they are made).
    std::function<void()> onBookmark;

    static std::vector<std::uint8_t> bookmarkFor(const std::filesystem::path& location) {
        const std::string text = "bookmark:" + location.string();
        return {text.begin(), text.end()};
    }

    void chooseFolder(const FolderPanel& panel, ChosenPath done) override {
        foldersShown.push_back(panel);
        done(next(folderAnswers));
    }
    void chooseSaveLocation(const SavePanel& panel, ChosenPath done) override {
        savesShown.push_back(panel);
        done(next(saveAnswers));
    }
    void openFolder(const std::filesystem::path& folder) override {
        openedFolders.push_back(folder);
    }
    std::optional<std::vector<std::uint8_t>>
    createBookmark(const std::filesystem::path& location) override {
        if (onBookmark) {
            onBookmark();
        }
        std::error_code error;
        if (!std::filesystem::exists(location, error)) {
            return std::nullopt;
        }
        return bookmarkFor(location);
    }
    std::optional<std::filesystem::path>
    resolveBookmark(const std::vector<std::uint8_t>& bookmark) override {
        if (onBookmark) {
            onBookmark();
        }
        const std::string text(bookmark.begin(), bookmark.end());
        if (resolveFails || !text.starts_with("bookmark:")) {
            return std::nullopt;
        }
        return std::filesystem::path(text.substr(9));
    }

private:
    static std::optional<std::filesystem::path>
    next(std::deque<std::optional<std::filesystem::path>>& answers) {
        if (answers.empty()) {
            return std::nullopt;
        }
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace harbory::test
