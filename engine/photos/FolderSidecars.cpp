#include "engine/photos/FolderSidecars.h"

#include "core/SidecarNames.h"

#include <algorithm>

namespace harbory {

bool FolderSidecars::add(std::string_view name, std::size_t entry) {
    if (SidecarNames::isEditorSidecarName(name)) {
        // Only the lower-cased name is kept, so a lookup can compare bytes; the entry number leads
        // back to the file.
        editor_.push_back({SidecarNames::lowerAscii(name), entry});
        return true;
    }
    if (SidecarNames::isJsonName(name)) {
        json_.push_back({std::string(name), entry});
        return true;
    }
    return false;
}

void FolderSidecars::ready() {
    std::sort(editor_.begin(), editor_.end());
    std::sort(json_.begin(), json_.end());
}

bool FolderSidecars::mayHaveEditorSidecar(std::string_view mediaName) const {
    // Every editor's name of a media file begins with its name up to the first dot, whichever
    // form it takes ("img_1.jpg.xmp", "img_1.xmp"): without a sidecar of that beginning, the
    // names need not be made at all, which for most of a folder's photos is the whole answer.
    const std::string start = SidecarNames::lowerAscii(mediaName.substr(0, mediaName.find('.')));
    const auto it = std::lower_bound(
        editor_.begin(), editor_.end(), start,
        [](const Named& named, const std::string& wanted) { return named.name < wanted; });
    return it != editor_.end() && std::string_view(it->name).starts_with(start);
}

std::vector<std::size_t> FolderSidecars::named(const std::vector<std::string>& lowerNames) const {
    std::vector<std::size_t> entries;
    for (const std::string& wanted : lowerNames) {
        // Two names differing only in case are both kept, in name order.
        auto it = std::lower_bound(editor_.begin(), editor_.end(), Named{wanted, 0});
        for (; it != editor_.end() && it->name == wanted; ++it) {
            entries.push_back(it->entry);
        }
    }
    return entries;
}

std::vector<std::size_t> FolderSidecars::xmpFor(std::string_view mediaName) const {
    if (!mayHaveEditorSidecar(mediaName)) {
        return {};
    }
    return named(SidecarNames::xmpNamesOf(mediaName));
}

std::vector<std::size_t> FolderSidecars::editorFor(std::string_view mediaName) const {
    if (!mayHaveEditorSidecar(mediaName)) {
        return {};
    }
    return named(SidecarNames::editorNamesOf(mediaName));
}

std::vector<std::size_t> FolderSidecars::takeoutFor(std::string_view mediaName) const {
    if (json_.empty()) {
        return {};
    }
    // Every JSON name of the media file starts with this text: only those are looked at.
    const std::string prefix = SidecarNames::takeoutPrefixOf(mediaName);
    std::vector<const Named*> found;
    for (auto it = std::lower_bound(json_.begin(), json_.end(), Named{prefix, 0});
         it != json_.end() && std::string_view(it->name).starts_with(prefix); ++it) {
        if (SidecarNames::isTakeoutSidecarOf(it->name, mediaName)) {
            found.push_back(&*it);
        }
    }
    std::stable_sort(found.begin(), found.end(), [](const Named* a, const Named* b) {
        return a->name.size() > b->name.size();
    });
    std::vector<std::size_t> entries;
    for (const Named* named : found) {
        entries.push_back(named->entry);
    }
    return entries;
}

} // namespace harbory
