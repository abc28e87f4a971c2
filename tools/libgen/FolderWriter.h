// Writes a plan as a folder tree like a phone or camera import: YYYY/YYYY-MM/IMG_1234.JPG with
// EXIF dates, IMG_1234.MOV beside a Live Photo's picture, IMG_1234.DNG beside its JPEG,
// IMG_E1234.JPG edited renditions with an IMG_1234.AAE sidecar, and byte-identical copies of
// album members under Albums/<title>/. One thread.
//
// What a folder cannot express is left out: hidden flags, download behaviour, and the render
// of an edited video (such a video is written as a plain movie). Undated assets go to
// Unsorted/ without an EXIF date. Every file's modification time is the asset's creation date
// (else its modification date, else 2016-01-01), since a folder library falls back on it.
#pragma once

#include "tools/libgen/ImageFactory.h"
#include "tools/libgen/LibraryPlan.h"
#include "tools/libgen/MovieClips.h"
#include "tools/libgen/WriteSummary.h"

#include <filesystem>
#include <vector>

namespace harbory::libgen::FolderWriter {

// The folder of a dated asset: "2023/2023-07" at the asset's own UTC offset; "Unsorted"
// without a date.
std::string datedFolder(const AssetPlan& asset);

// Throws GeneratorError.
WriteSummary write(const LibraryPlan& plan, const std::vector<MovieClip>& clips,
                   const std::filesystem::path& out, ImageFactory& images,
                   const ProgressCallback& progress);

} // namespace harbory::libgen::FolderWriter
