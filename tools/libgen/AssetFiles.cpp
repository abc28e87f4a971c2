/*
 * Derives an asset's file names, type identifier, adjustment data and marker text from its plan,
 * keeping no state between calls.
 */
#include "tools/libgen/AssetFiles.h"

#include <cstdio>

namespace harbory::libgen {

std::string AssetFiles::editedBaseName(const AssetPlan& asset) {
    char text[16];
    // The remainder keeps the number to four digits, so 12345 gives IMG_E2345, the same name as
    // 2345. Nine characters and the terminator fit the 16 bytes.
    std::snprintf(text, sizeof text, "IMG_E%04d", asset.number % 10000);
    return text;
}

std::string AssetFiles::photoFileName(const AssetPlan& asset) {
    return baseName(asset) + (asset.format == ImageFormat::png ? ".PNG" : ".JPG");
}

std::string AssetFiles::photoUti(const AssetPlan& asset) {
    return asset.format == ImageFormat::png ? "public.png" : "public.jpeg";
}

std::string AssetFiles::adjustmentData(const AssetPlan& asset) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\">\n<dict>\n"
           "  <key>adjustmentFormatIdentifier</key><string>org.harbory.libgen</string>\n"
           "  <key>adjustmentFormatVersion</key><string>1.0</string>\n"
           "  <key>adjustmentData</key><string>exposure +0.3; crop none; asset " +
           asset.id + "</string>\n</dict>\n</plist>\n";
}

std::string AssetFiles::marker(const AssetPlan& asset, const char* role) {
    return "harbory-libgen " + asset.id + " " + role;
}

} // namespace harbory::libgen
