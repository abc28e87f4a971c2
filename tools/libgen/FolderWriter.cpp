#include "tools/libgen/FolderWriter.h"

#include "tools/libgen/AssetFiles.h"
#include "tools/libgen/ExifWriter.h"
#include "tools/libgen/GeneratorError.h"
#include "tools/libgen/OutputFiles.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace harbory::libgen::FolderWriter {
namespace {

namespace fs = std::filesystem;

constexpr double kUndatedFileTime = 1451606400.0; // 2016-01-01T00:00:00Z

// A number from the asset and the file's role, the same at every run of one plan.
std::uint32_t spreadOf(const AssetPlan& asset, const char* role) {
    std::uint32_t hash = 2166136261u;
    for (const char c : asset.id + role) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

// Bytes to put after a file's end (a JPEG's end-of-image marker, a PNG's last chunk, where
// readers stop, as after a phone's own trailers), up to a quarter of its size (`of`): two photos
// of a real library seldom have the same size, and a photo folder reads a new file whole before
// its copy only when another file has its size (it may be the same photo). Pictures of one size
// and variant would otherwise all share a size.
std::string trailer(const AssetPlan& asset, const char* role, std::size_t of) {
    const std::size_t spread = std::max<std::size_t>(256, of / 4);
    return std::string(spreadOf(asset, role) % spread, '\0');
}

// An ISO base media "free" box holding `text`, which readers skip: it makes a copied clip the
// asset's own, as every movie of a real library is.
std::string freeBox(const std::string& text) {
    const auto length = static_cast<std::uint32_t>(text.size() + 8);
    std::string box = {static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                       static_cast<char>(length >> 8), static_cast<char>(length)};
    return box + "free" + text;
}

// Holds either finished bytes or the index of a clip. A clip of 0 or more takes precedence, and
// bytes is then left empty, so large movies are copied on disk and not held in memory.
struct PlannedFile {
    std::string name;
    std::string bytes; // the content, unless it is a clip
    int clip = -1;     // copy this clip instead
};

class FolderAssetWriter {
public:
    FolderAssetWriter(const fs::path& out, const std::vector<MovieClip>& clips,
                      ImageFactory& images, WriteSummary& summary)
        : out_(out), clips_(clips), images_(images), summary_(summary) {}

    // Writes the asset's files and answers their paths relative to the output folder.
    std::vector<std::string> write(const AssetPlan& asset) {
        // The contents are built before a folder is chosen, because the choice needs the full list
        // of names.
        auto files = plannedFiles(asset);
        auto folder = freeFolder(datedFolder(asset), files);
        std::error_code error;
        // A folder that already exists is not an error here, which matters because many assets
        // share a month.
        fs::create_directories(out_ / folder, error);
        if (error) {
            throw GeneratorError("cannot create " + (out_ / folder).string() + ": " +
                                 error.message());
        }
        double fileTime = asset.creationDate       ? *asset.creationDate
                          : asset.modificationDate ? *asset.modificationDate
                                                   : kUndatedFileTime;
        std::vector<std::string> written;
        for (const auto& file : files) {
            auto relative = folder + "/" + file.name;
            auto path = out_ / relative;
            if (file.clip >= 0) {
                // The size comes from the copy itself, as the clip's bytes are never loaded here.
                // An index outside the clip list makes at() throw std::out_of_range.
                summary_.bytes += OutputFiles::copyFile(
                    clips_.at(static_cast<std::size_t>(file.clip)).path, path);
            } else {
                OutputFiles::writeFile(path, file.bytes);
                summary_.bytes += static_cast<std::int64_t>(file.bytes.size());
            }
            // Must follow the write or copy, since writing content updates the modification time.
            OutputFiles::setFileTime(path, fileTime);
            // Recorded under the folder really used, suffix included, so that freeFolder sees it
            // for the next asset.
            names_[folder].insert(file.name);
            written.push_back(relative);
            ++summary_.files;
        }
        ++summary_.assets;
        return written;
    }

private:
    // The dated folder, or "<folder>-2", "-3"... when one of the names is already taken there
    // (two assets with the same camera number in one month, as after a counter wrap).
    std::string freeFolder(const std::string& base, const std::vector<PlannedFile>& files) {
        // The asset's files move as a group, so a picture and its movie stay side by side. If
        // 2023/2023-07 already has IMG_1234.JPG, a new IMG_1234.JPG and IMG_1234.MOV both go to
        // 2023/2023-07-2, even though the movie's name was free. The loop ends because a folder
        // not used yet has no names. The check is against names_, not the disk.
        for (int attempt = 1;; ++attempt) {
            auto folder = attempt == 1 ? base : base + "-" + std::to_string(attempt);
            const auto& taken = names_[folder];
            bool clash = false;
            for (const auto& file : files) {
                clash = clash || taken.contains(file.name);
            }
            if (!clash) {
                return folder;
            }
        }
    }

    // Every generated picture passes through here, so an asset's original, edited and raw files
    // carry the same date, place, rating and unique ID. Movies and sidecars get no EXIF and rely
    // on the file time.
    std::string stamped(const AssetPlan& asset, const std::string& bytes) {
        ExifFacts facts;
        facts.creationDate = asset.creationDate;
        facts.utcOffsetMinutes = asset.utcOffsetMinutes;
        facts.location = asset.location;
        facts.fiveStars = asset.favorite;
        facts.pixelWidth = asset.width;
        facts.pixelHeight = asset.height;
        // EXIF's unique image ID is 32 hex digits: the asset identifier without its dashes,
        // shared by an asset's original and edited pictures.
        for (char c : asset.id) {
            if (c != '-') {
                facts.uniqueId.push_back(c);
            }
        }
        return ExifWriter::stamp(bytes, facts);
    }

    PlannedFile photoFile(const AssetPlan& asset) {
        const std::string picture = stamped(
            asset, images_.markedPicture(asset.width, asset.height, asset.format, asset.variant,
                                         AssetFiles::marker(asset, "photo")));
        return {AssetFiles::photoFileName(asset), picture + trailer(asset, "photo", picture.size()),
                -1};
    }

    PlannedFile editedPhotoFile(const AssetPlan& asset) {
        const std::string picture =
            stamped(asset, images_.markedPicture(asset.width, asset.height, ImageFormat::jpeg,
                                                 (asset.variant + 4) % 8,
                                                 AssetFiles::marker(asset, "edited")));
        return {AssetFiles::editedBaseName(asset) + ".JPG",
                picture + trailer(asset, "edited", picture.size()), -1};
    }

    PlannedFile rawFile(const AssetPlan& asset) {
        return {baseName(asset) + ".DNG",
                stamped(asset, ImageFactory::rawLike(
                                   asset.width, asset.height, asset.variant,
                                   AssetFiles::marker(asset, "raw") + " " +
                                       std::string(spreadOf(asset, "raw") % 16384, '.'))),
                -1};
    }

    PlannedFile movieFile(const AssetPlan& asset, const std::string& base, int clip,
                          const char* role) {
        const std::string& bytes = clipBytes(clip);
        return {base + "." + clips_.at(static_cast<std::size_t>(clip)).extension,
                bytes +
                    freeBox(AssetFiles::marker(asset, role) + trailer(asset, role, bytes.size())),
                -1};
    }

    const std::string& clipBytes(int clip) {
        auto found = clipBytes_.find(clip);
        if (found == clipBytes_.end()) {
            const fs::path& path = clips_.at(static_cast<std::size_t>(clip)).path;
            std::ifstream in(path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) {
                throw GeneratorError("cannot read " + path.string());
            }
            found = clipBytes_.emplace(clip, std::move(bytes)).first;
        }
        return found->second;
    }

    PlannedFile sidecar(const AssetPlan& asset) {
        return {baseName(asset) + ".AAE", AssetFiles::adjustmentData(asset), -1};
    }

    std::vector<PlannedFile> plannedFiles(const AssetPlan& asset) {
        const auto base = baseName(asset);
        const auto editedBase = AssetFiles::editedBaseName(asset);
        switch (asset.kind) {
        case AssetKind::photo:
            return {photoFile(asset)};
        case AssetKind::raw:
            return {photoFile(asset), rawFile(asset)};
        case AssetKind::rawOnly:
            return {rawFile(asset)};
        case AssetKind::editedPhoto:
            return {photoFile(asset), editedPhotoFile(asset), sidecar(asset)};
        case AssetKind::video:
        case AssetKind::renderedVideo:
            return {movieFile(asset, base, asset.clip, "movie")};
        case AssetKind::editedVideo:
            return {movieFile(asset, base, asset.clip, "movie"),
                    movieFile(asset, editedBase, asset.editedClip, "edited movie")};
        case AssetKind::live:
            return {photoFile(asset), movieFile(asset, base, asset.clip, "movie")};
        case AssetKind::editedLive:
            return {photoFile(asset), movieFile(asset, base, asset.clip, "movie"),
                    editedPhotoFile(asset),
                    movieFile(asset, editedBase, asset.editedClip, "edited movie"), sidecar(asset)};
        }
        return {};
    }

    const fs::path& out_;
    const std::vector<MovieClip>& clips_;
    ImageFactory& images_;
    WriteSummary& summary_;
    std::map<std::string, std::set<std::string>> names_;
    std::map<int, std::string> clipBytes_;
};

// Album folders hold copies of their members' files, byte for byte, as when a person files a
// photo into a second folder. Only albums a person made (regular or synced, with a title) get
// a folder; a member met twice is copied once, and a name already in the folder is skipped.
void writeAlbums(const LibraryPlan& plan, const std::vector<std::vector<std::string>>& filesOf,
                 const fs::path& out, WriteSummary& summary) {
    for (const auto& album : plan.albums) {
        // A title becomes one path component, so a slash, which would nest folders, and the dot
        // names, which would point at Albums itself or its parent, are skipped.
        if (!album.title || album.title->empty() || (album.subtype != 2 && album.subtype != 5) ||
            album.title->find('/') != std::string::npos || *album.title == "." ||
            *album.title == "..") {
            continue;
        }
        auto folder = "Albums/" + *album.title;
        std::error_code error;
        fs::create_directories(out / folder, error);
        if (error) {
            throw GeneratorError("cannot create " + (out / folder).string() + ": " +
                                 error.message());
        }
        std::set<std::string> names;
        for (auto member : album.members) {
            // The member number indexes plan.assets, and filesOf has one entry per asset in that
            // order. An Live Photo therefore brings both its picture and its movie.
            for (const auto& relative : filesOf.at(member)) {
                auto name = fs::path(relative).filename().string();
                // Only the bare name counts, so 2023/2023-07/IMG_1234.JPG and
                // 2024/2024-01/IMG_1234.JPG collide in one album and the first met is kept.
                if (!names.insert(name).second) {
                    continue;
                }
                auto target = out / folder / name;
                summary.bytes += OutputFiles::copyFile(out / relative, target);
                std::error_code ignored;
                // The copy takes over its source's time, so both give the same fallback date. A
                // failure to set it is ignored.
                fs::last_write_time(target, fs::last_write_time(out / relative), ignored);
                ++summary.files;
            }
        }
    }
}

} // namespace

std::string datedFolder(const AssetPlan& asset) {
    if (!asset.creationDate) {
        return "Unsorted";
    }
    // The month is that of the asset's own wall clock: 1451606400 at offset -60 is 2015:12:31
    // 23:00:00, hence "2015/2015-12". The substr positions depend on exifDateTime's fixed layout,
    // with the year at 0 and the month at 5.
    auto when = ExifWriter::exifDateTime(*asset.creationDate, asset.utcOffsetMinutes);
    return when.substr(0, 4) + "/" + when.substr(0, 4) + "-" + when.substr(5, 2);
}

WriteSummary write(const LibraryPlan& plan, const std::vector<MovieClip>& clips,
                   const fs::path& out, ImageFactory& images, const ProgressCallback& progress) {
    WriteSummary summary;
    summary.location = out;
    FolderAssetWriter writer(out, clips, images, summary);
    std::vector<std::vector<std::string>> filesOf;
    filesOf.reserve(plan.assets.size());
    for (std::size_t i = 0; i < plan.assets.size(); ++i) {
        // Pushed for every asset, so that index i stays the asset's index for writeAlbums.
        filesOf.push_back(writer.write(plan.assets[i]));
        if (progress) {
            // Reports assets finished so far, starting from 1; album copies are not reported.
            progress(i + 1);
        }
    }
    writeAlbums(plan, filesOf, out, summary);
    return summary;
}

} // namespace harbory::libgen::FolderWriter
