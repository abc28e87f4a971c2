/*
 * Small lookups on a planned asset: how its kind is classed, its camera-style name and its
 * download behaviour.
 */
#include "tools/libgen/LibraryPlan.h"

#include <cstdio>

namespace harbory::libgen {

bool isVideoKind(AssetKind kind) {
    return kind == AssetKind::video || kind == AssetKind::editedVideo ||
           kind == AssetKind::renderedVideo;
}

bool isLiveKind(AssetKind kind) {
    return kind == AssetKind::live || kind == AssetKind::editedLive;
}

bool needsClip(AssetKind kind) {
    return isVideoKind(kind) || isLiveKind(kind);
}

std::string baseName(const AssetPlan& asset) {
    char text[16];
    // The modulo keeps four digits, so 12345 gives IMG_2345.
    std::snprintf(text, sizeof text, "IMG_%04d", asset.number % 10000);
    return text;
}

const DownloadBehaviour* downloadFor(const AssetPlan& asset, ResourceRole role) {
    // The first match wins; the pointer is good only while asset.downloads is unchanged.
    for (const auto& [itsRole, behaviour] : asset.downloads) {
        if (itsRole == role) {
            return &behaviour;
        }
    }
    return nullptr;
}

} // namespace harbory::libgen
