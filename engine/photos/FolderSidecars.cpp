/*
 * Files a folder's sidecar names into two lists and answers lookups by binary search. add() picks
 * the list and ready() sorts both; the lookups rely on that order and could miss entries without
 * it. XMP and editor lookups share one exact-name search, while the Takeout lookup scans a range
 * of JSON names. Answers are the caller's own entry numbers.
 */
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
    return named(SidecarNames::xmpNamesOf(mediaName));
}

std::vector<std::size_t> FolderSidecars::editorFor(std::string_view mediaName) const {
    return named(SidecarNames::editorNamesOf(mediaName));
}

std::vector<std::size_t> FolderSidecars::takeoutFor(std::string_view mediaName) const {
    // Every JSON name of the media file starts with this text: only those are looked at.
    const std::string prefix = SidecarNames::takeoutPrefixOf(mediaName);
    std::vector<const Named*> found;
    // Names sharing a prefix are neighbours once sorted, so the scan can stop at the first name
    // without it.
    for (auto it = std::lower_bound(json_.begin(), json_.end(), Named{prefix, 0});
         it != json_.end() && std::string_view(it->name).starts_with(prefix); ++it) {
        if (SidecarNames::isTakeoutSidecarOf(it->name, mediaName)) {
            found.push_back(&*it);
        }
    }
    // Names of 20, 15 and 20 bytes come out first, third, second: equal lengths keep their byte
    // order.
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
