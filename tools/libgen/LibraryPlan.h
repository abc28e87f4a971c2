// What a generated library holds, decided before any file is written: the assets with their
// kinds, dates, sizes and flags, and the albums. Both writers (catalog and folder) turn the same
// plan into files, so the two formats describe the same library. Plain values; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace harbory::libgen {

enum class AssetKind {
    photo,         // one JPEG or PNG
    video,         // one movie
    live,          // a JPEG and its paired movie
    raw,           // a JPEG with a RAW alternate
    rawOnly,       // a RAW file alone, as the primary
    editedPhoto,   // a JPEG, its full-size edited JPEG and the adjustment data
    editedVideo,   // a movie, its full-size edited movie and the adjustment data
    renderedVideo, // a movie and adjustment data only: the edit has to be rendered
    editedLive,    // a Live Photo with edited photo and edited paired movie
};

enum class ImageFormat { jpeg, png };

// The resources of an asset a download behaviour can be attached to.
enum class ResourceRole { primary, alternate, edited, pairedVideo, editedPairedVideo, render };

struct DownloadBehaviour {
    int latencyMs = 0;
    std::int64_t bytesPerSecond = 0;
    int failTimes = 0;
    bool failAlways = false;

    bool operator==(const DownloadBehaviour&) const = default;
};

struct GeoLocation {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const GeoLocation&) const = default;
};

struct AssetPlan {
    std::string id;
    AssetKind kind = AssetKind::photo;
    std::optional<double> creationDate;
    std::optional<double> modificationDate;
    int width = 0; // of the photo, or of the clip for video kinds
    int height = 0;
    ImageFormat format = ImageFormat::jpeg;
    int variant = 0; // which generated picture the photo shows
    int number = 0;  // the camera counter of IMG_nnnn
    int utcOffsetMinutes = 0;
    bool hidden = false;
    bool favorite = false;
    std::optional<GeoLocation> location;
    int clip = -1;       // index into the clips: the video, or the Live Photo's paired movie
    int editedClip = -1; // the edited movie, or the render's result
    std::vector<std::pair<ResourceRole, DownloadBehaviour>> downloads;

    bool operator==(const AssetPlan&) const = default;
};

struct AlbumPlan {
    std::optional<std::string> title;
    int subtype = 2;
    std::vector<std::size_t> members; // indices into the assets; may repeat

    bool operator==(const AlbumPlan&) const = default;
};

struct LibraryPlan {
    std::string name;
    std::vector<AssetPlan> assets;
    std::vector<AlbumPlan> albums;
    std::size_t skippedMovieAssets = 0; // asked for, but left out for want of clips

    bool operator==(const LibraryPlan&) const = default;
};

bool isVideoKind(AssetKind kind);
bool needsClip(AssetKind kind);
bool isLiveKind(AssetKind kind);

// "IMG_0042" for number 42.
std::string baseName(const AssetPlan& asset);

// The behaviour attached to a role, or nullptr.
const DownloadBehaviour* downloadFor(const AssetPlan& asset, ResourceRole role);

} // namespace harbory::libgen
