// The sidecar files of one folder being listed (editors' sidecars: XMP, .pp3, .dop and .AAE
// files; and Google Takeout JSON files), found by the media file they describe, by
// SidecarNames' rules. Editors' names compare without regard to ASCII case; Takeout names byte
// for byte, as Takeout writes them.
//
// Built and used by one listing on one thread: add() every file, then ready(), then ask.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace harbory {

class FolderSidecars {
public:
    // Takes the folder's file `name` (entry: the caller's index for it) when it is an editor's
    // sidecar or a JSON file; answers whether it did.
    bool add(std::string_view name, std::size_t entry);
    // Sorts what was added; call once, after the last add().
    void ready();

    // The entries of the XMP sidecars of `mediaName`, most specific first ("IMG_1.CR2.xmp"
    // before "IMG_1.xmp").
    std::vector<std::size_t> xmpFor(std::string_view mediaName) const;
    // The entries of every editor's sidecar of `mediaName`, in SidecarNames::editorNamesOf's
    // order.
    std::vector<std::size_t> editorFor(std::string_view mediaName) const;
    // The entries of the Takeout JSON files of `mediaName`, longest (least cut) name first.
    std::vector<std::size_t> takeoutFor(std::string_view mediaName) const;

private:
    struct Named {
        std::string name;
        std::size_t entry = 0;
        bool operator<(const Named& other) const { return name < other.name; }
    };
    // False when no editor's sidecar can be named after `mediaName`.
    bool mayHaveEditorSidecar(std::string_view mediaName) const;
    std::vector<std::size_t> named(const std::vector<std::string>& lowerNames) const;

    std::vector<Named> editor_; // by lower-case name
    std::vector<Named> json_;   // by name
};

} // namespace harbory
