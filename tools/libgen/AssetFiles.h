// The names, type identifiers and contents both writers give an asset's files, so the catalog
// and the folder formats name things alike. Pure functions; any thread.
#pragma once

#include "tools/libgen/LibraryPlan.h"

#include <string>

namespace harbory::libgen::AssetFiles {

inline constexpr const char* kRawUti = "com.adobe.raw-image";
inline constexpr const char* kAdjustmentUti = "public.xml";

// "IMG_E0042": the camera's name for the edited rendition of IMG_0042.
std::string editedBaseName(const AssetPlan& asset);

// "IMG_0042.JPG" or "IMG_0042.PNG".
std::string photoFileName(const AssetPlan& asset);
std::string photoUti(const AssetPlan& asset);

// The adjustment data of an edited asset: a small property list naming the edit.
std::string adjustmentData(const AssetPlan& asset);

// The text that makes a generated file's bytes unique: the asset and the file's role.
std::string marker(const AssetPlan& asset, const char* role);

} // namespace harbory::libgen::AssetFiles
