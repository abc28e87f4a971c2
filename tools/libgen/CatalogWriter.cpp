/*
 * Writes a planned library to disk as a JSON catalog plus the media files it refers to. The free
 * function write streams the catalog to a temporary file and asks one AssetWriter for each asset's
 * entry; the writer stores that asset's files under blobs/ before returning the entry. Both fill
 * the same WriteSummary, and albums follow once the assets are done. The catalog gets its final
 * name last, so a run that throws earlier leaves any previous catalog in place, along with the
 * blobs and temporary file written so far.
 */
#include "tools/libgen/CatalogWriter.h"

#include "tools/libgen/AssetFiles.h"
#include "tools/libgen/GeneratorError.h"
#include "tools/libgen/OutputFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

namespace harbory::libgen::CatalogWriter {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// These values go into the catalog's "type" field as they are, so renumbering one changes the
// output format. The enum is unscoped so that they convert to the int that resource() takes.
enum ResourceType {
    photo = 1,
    video = 2,
    alternatePhoto = 4,
    fullSizePhoto = 5,
    fullSizeVideo = 6,
    adjustmentData = 7,
    pairedVideo = 9,
    fullSizePairedVideo = 10,
};

// Settings that are zero or false are left out: a latency of 200 with nothing else set gives
// {"latencyMs": 200}, and no settings give an empty object.
Json downloadJson(const DownloadBehaviour& behaviour) {
    Json download = Json::object();
    if (behaviour.latencyMs > 0) {
        download["latencyMs"] = behaviour.latencyMs;
    }
    if (behaviour.bytesPerSecond > 0) {
        download["bytesPerSecond"] = behaviour.bytesPerSecond;
    }
    if (behaviour.failTimes > 0) {
        download["failTimes"] = behaviour.failTimes;
    }
    if (behaviour.failAlways) {
        download["failAlways"] = true;
    }
    return download;
}

// Writes one asset's files into its shard of blobs/ and builds its catalog entry.
class AssetWriter {
public:
    // Keeps references to all four arguments, so they must outlive the writer.
    AssetWriter(const fs::path& out, const std::vector<MovieClip>& clips, ImageFactory& images,
                WriteSummary& summary)
        : out_(out), clips_(clips), images_(images), summary_(summary) {}

    // Sets asset_ and stem_ first, because the private helpers read the current asset from them
    // instead of taking it as a parameter. The index is the asset's position in the plan and must
    // be unique, since it names the files.
    Json write(const AssetPlan& asset, std::size_t index) {
        asset_ = &asset;
        char stem[32];
        // A thousand assets share a folder: index 12345 gives 12345 / 1000 = 12 and so
        // "012/012345".
        std::snprintf(stem, sizeof stem, "%03zu/%06zu", index / 1000, index);
        stem_ = std::string("blobs/") + stem;
        auto shard = out_ / stem_;
        shard = shard.parent_path();
        // Assets arrive in index order, so remembering the last folder saves a create call for all
        // but the first asset of each thousand. Creating a folder that already exists is not an
        // error.
        if (shard != lastShard_) {
            std::error_code error;
            fs::create_directories(shard, error);
            if (error) {
                throw GeneratorError("cannot create " + shard.string() + ": " + error.message());
            }
            lastShard_ = shard;
        }

        Json entry;
        entry["id"] = asset.id;
        // An absent date or location is written as null, so the key is present in every entry.
        entry["creationDate"] = asset.creationDate ? Json(*asset.creationDate) : Json(nullptr);
        entry["modificationDate"] =
            asset.modificationDate ? Json(*asset.modificationDate) : Json(nullptr);
        entry["mediaType"] = isVideoKind(asset.kind) ? 2 : 1;
        entry["mediaSubtypes"] = isLiveKind(asset.kind) ? 8 : 0;
        entry["pixelWidth"] = asset.width;
        entry["pixelHeight"] = asset.height;
        entry["hidden"] = asset.hidden;
        entry["favorite"] = asset.favorite;
        entry["location"] = asset.location ? Json{{"latitude", asset.location->latitude},
                                                  {"longitude", asset.location->longitude}}
                                           : Json(nullptr);
        entry["resources"] = resources();
        // The rendition is not listed among the resources but gets its own "render" object. Its
        // download settings are merged in beside "file", whereas a resource nests them under
        // "download".
        if (asset.kind == AssetKind::renderedVideo) {
            Json render;
            render["file"] = copyClip(asset.editedClip, "render");
            if (const auto* behaviour = downloadFor(asset, ResourceRole::render)) {
                render.update(downloadJson(*behaviour));
            }
            entry["render"] = render;
        }
        ++summary_.assets;
        return entry;
    }

private:
    // Stores the files as it builds the list, so it must run once per asset; a second call would
    // write them again and count them twice. The original comes first for each kind.
    Json resources() {
        const auto& asset = *asset_;
        const auto base = baseName(asset);
        const auto editedBase = AssetFiles::editedBaseName(asset);
        Json list = Json::array();
        switch (asset.kind) {
        case AssetKind::photo:
            list.push_back(primaryPhoto());
            break;
        case AssetKind::raw:
            list.push_back(primaryPhoto());
            list.push_back(rawFile(alternatePhoto, ResourceRole::alternate));
            break;
        case AssetKind::rawOnly:
            list.push_back(rawFile(photo, ResourceRole::primary));
            break;
        case AssetKind::editedPhoto:
            list.push_back(primaryPhoto());
            list.push_back(editedPhoto());
            list.push_back(adjustments());
            break;
        case AssetKind::video:
            list.push_back(movie(video, base, asset.clip, "video", ResourceRole::primary));
            break;
        case AssetKind::editedVideo:
            list.push_back(movie(video, base, asset.clip, "video", ResourceRole::primary));
            list.push_back(
                movie(fullSizeVideo, editedBase, asset.editedClip, "edited", ResourceRole::edited));
            list.push_back(adjustments());
            break;
        // The edited clip is missing from this list on purpose of the format: write() puts it
        // under "render".
        case AssetKind::renderedVideo:
            list.push_back(movie(video, base, asset.clip, "video", ResourceRole::primary));
            list.push_back(adjustments());
            break;
        case AssetKind::live:
            list.push_back(primaryPhoto());
            list.push_back(
                movie(pairedVideo, base, asset.clip, "paired", ResourceRole::pairedVideo));
            break;
        case AssetKind::editedLive:
            list.push_back(primaryPhoto());
            list.push_back(
                movie(pairedVideo, base, asset.clip, "paired", ResourceRole::pairedVideo));
            list.push_back(editedPhoto());
            list.push_back(movie(fullSizePairedVideo, editedBase, asset.editedClip, "edited-paired",
                                 ResourceRole::editedPairedVideo));
            list.push_back(adjustments());
            break;
        }
        return list;
    }

    // Each listed file passes through here once it is on disk, which keeps the summary's file and
    // byte counts in step with the catalog. Without a role no download settings are looked up.
    Json resource(int type, const std::string& originalFilename, const std::string& uti,
                  const std::string& file, std::int64_t size, std::optional<ResourceRole> role) {
        Json entry{{"type", type},
                   {"originalFilename", originalFilename},
                   {"uti", uti},
                   {"file", file},
                   {"fileSize", size}};
        if (const auto* behaviour = role ? downloadFor(*asset_, *role) : nullptr) {
            entry["download"] = downloadJson(*behaviour);
        }
        ++summary_.files;
        summary_.bytes += size;
        return entry;
    }

    // The role keeps one asset's files apart, so two resources of an asset must not share both
    // role and extension. With the stem blobs/000/000042, role "photo" and IMG_0042.JPG the result
    // is blobs/000/000042_photo.jpg.
    std::string blobName(const std::string& role, const std::string& originalFilename) const {
        auto extension = fs::path(originalFilename).extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return stem_ + "_" + role + extension;
    }

    // The catalog records the path relative to the output folder, while the bytes go to that path
    // under out_.
    Json storeBytes(int type, const std::string& originalFilename, const std::string& uti,
                    const std::string& role, const std::string& bytes,
                    std::optional<ResourceRole> resourceRole) {
        auto file = blobName(role, originalFilename);
        OutputFiles::writeFile(out_ / file, bytes);
        return resource(type, originalFilename, uti, file, static_cast<std::int64_t>(bytes.size()),
                        resourceRole);
    }

    Json primaryPhoto() {
        const auto& asset = *asset_;
        return storeBytes(photo, AssetFiles::photoFileName(asset), AssetFiles::photoUti(asset),
                          "photo",
                          images_.markedPicture(asset.width, asset.height, asset.format,
                                                asset.variant, AssetFiles::marker(asset, "photo")),
                          ResourceRole::primary);
    }

    // The edit is a JPEG even when the original is a PNG. Shifting the variant by 4 modulo 8 gives
    // it another picture: variant 6 becomes 10 % 8 = 2.
    Json editedPhoto() {
        const auto& asset = *asset_;
        return storeBytes(
            fullSizePhoto, AssetFiles::editedBaseName(asset) + ".JPG", "public.jpeg", "edited",
            images_.markedPicture(asset.width, asset.height, ImageFormat::jpeg,
                                  (asset.variant + 4) % 8, AssetFiles::marker(asset, "edited")),
            ResourceRole::edited);
    }

    // Type and role come from the caller because the raw file is the alternate beside a photo but
    // the primary when it stands alone.
    Json rawFile(int type, ResourceRole role) {
        const auto& asset = *asset_;
        return storeBytes(type, baseName(asset) + ".DNG", AssetFiles::kRawUti, "raw",
                          ImageFactory::rawLike(asset.width, asset.height, asset.variant,
                                                AssetFiles::marker(asset, "raw")),
                          role);
    }

    // Uses the original's base name, not the edited one, and passes no role, so its entry has no
    // "download" key.
    Json adjustments() {
        const auto& asset = *asset_;
        return storeBytes(adjustmentData, baseName(asset) + ".AAE", AssetFiles::kAdjustmentUti,
                          "adjustments", AssetFiles::adjustmentData(asset), std::nullopt);
    }

    Json movie(int type, const std::string& base, int clipIndex, const std::string& role,
               ResourceRole resourceRole) {
        // A clip index outside the list, negative ones included after the cast, makes at() throw
        // std::out_of_range.
        const auto& clip = clips_.at(static_cast<std::size_t>(clipIndex));
        auto originalFilename = base + "." + clip.extension;
        auto file = blobName(role, originalFilename);
        auto size = OutputFiles::copyFile(clip.path, out_ / file);
        return resource(type, originalFilename, clip.uti, file, size, resourceRole);
    }

    // Does its own counting because the rendition bypasses resource(). The name "render." only
    // serves to hand blobName() the clip's extension.
    std::string copyClip(int clipIndex, const std::string& role) {
        const auto& clip = clips_.at(static_cast<std::size_t>(clipIndex));
        auto file = blobName(role, "render." + clip.extension);
        summary_.bytes += OutputFiles::copyFile(clip.path, out_ / file);
        ++summary_.files;
        return file;
    }

    const fs::path& out_;
    const std::vector<MovieClip>& clips_;
    ImageFactory& images_;
    WriteSummary& summary_;
    // Points into the caller's plan and is replaced, like stem_, at the start of each write().
    const AssetPlan* asset_ = nullptr;
    std::string stem_;
    fs::path lastShard_;
};

} // namespace

// The output folder must exist beforehand: the catalog is opened before any shard folder is
// created, and opening a stream creates no folders.
WriteSummary write(const LibraryPlan& plan, const std::vector<MovieClip>& clips,
                   const fs::path& out, ImageFactory& images, const ProgressCallback& progress) {
    WriteSummary summary;
    summary.location = out / kCatalogName;
    // Lies in the same folder as the final catalog, so the rename stays within one file system.
    const auto temporary = out / (std::string(kCatalogName) + ".tmp");
    std::ofstream catalog(temporary, std::ios::binary | std::ios::trunc);
    if (!catalog) {
        throw GeneratorError("cannot write " + temporary.string());
    }

    // One asset per line keeps a catalog of 100 000 assets small in memory and easy to grep.
    catalog << "{\n\"name\": " << Json(plan.name).dump() << ",\n\"assets\": [\n";
    AssetWriter writer(out, clips, images, summary);
    for (std::size_t i = 0; i < plan.assets.size(); ++i) {
        // The last entry gets no comma, as JSON forbids a trailing one; an empty plan leaves an
        // empty array.
        catalog << writer.write(plan.assets[i], i).dump()
                << (i + 1 < plan.assets.size() ? ",\n" : "\n");
        if (progress) {
            progress(i + 1);
        }
    }
    catalog << "],\n\"albums\": [\n";
    for (std::size_t i = 0; i < plan.albums.size(); ++i) {
        const auto& album = plan.albums[i];
        Json members = Json::array();
        for (auto member : album.members) {
            // Album members are positions in plan.assets and are written as asset ids; a position
            // out of range throws.
            members.push_back(plan.assets.at(member).id);
        }
        Json entry{{"title", album.title ? Json(*album.title) : Json(nullptr)},
                   {"subtype", album.subtype},
                   {"assets", members}};
        catalog << entry.dump() << (i + 1 < plan.albums.size() ? ",\n" : "\n");
    }
    catalog << "]\n}\n";
    // Closing flushes the buffer, so the check that follows also catches a disk that fills up at
    // the end. Earlier write errors stay set in the stream and surface here too.
    catalog.close();
    if (!catalog) {
        throw GeneratorError("cannot write " + temporary.string());
    }
    std::error_code error;
    fs::rename(temporary, summary.location, error);
    if (error) {
        throw GeneratorError("cannot rename " + temporary.string() + ": " + error.message());
    }
    // The counts cover the media files, not the catalog itself.
    return summary;
}

} // namespace harbory::libgen::CatalogWriter
