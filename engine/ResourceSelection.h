// Which resource of an asset plays which role (original, edited, alternate, Live Photo videos),
// whether an edited video must be rendered, which versions a ResourcePolicy copies, and how many
// bytes an asset is expected to take in the archive. The export pipeline and the controller's
// remaining-work estimate share these rules, so the estimate and the copy cover the same files.
//
// Pure functions; safe on any thread. Resources are returned as pointers into the given list
// (null for none), valid while the list lives; equal pointers mean the very same resource.
#pragma once

#include "core/ResourcePolicy.h"
#include "engine/photos/AssetResource.h"
#include "engine/photos/PhotoAsset.h"

#include <cstdint>

namespace harbory {

// The first photo or video; else the first resource of any type; null only for an empty list.
const AssetResource* primaryResource(const ResourceList& resources);
// The first full-size photo; else the first full-size video; else null.
const AssetResource* editedResource(const ResourceList& resources);
// The first alternate photo (the RAW or JPEG of a pair), else null.
const AssetResource* alternateResource(const ResourceList& resources);
// The first Live Photo paired video, else null.
const AssetResource* pairedVideoResource(const ResourceList& resources);
// The first full-size (edited) Live Photo paired video, else null.
const AssetResource* fullSizePairedVideoResource(const ResourceList& resources);

// Whether some resource is adjustment data, which marks an asset that carries edits.
bool hasAdjustmentData(const ResourceList& resources);
// A video with edits but without a rendered full-size video: its edited version must be
// rendered. Photos are never rendered.
bool needsEditedVideoRender(const PhotoAsset& asset, const ResourceList& resources);
// Whether the asset has an edited version to copy: a full-size resource, or a video to render.
bool hasEdit(const PhotoAsset& asset, const ResourceList& resources);

// The size the resource reports under "fileSize"; 0 when it reports none.
std::int64_t resourceFileSize(const AssetResource& resource);

struct VersionSelection {
    bool includeOriginal = true;
    bool includeEdited = false;

    bool operator==(const VersionSelection&) const = default;
};

// Which versions `policy` copies for an asset. Every asset gets at least one: under `edited`,
// an asset without edits is copied with its original.
VersionSelection selectVersions(ResourcePolicy policy, bool hasEdit);

// The bytes the asset's files are expected to take in the archive under `policy`: exactly the
// resources the pipeline writes, a rendered movie counted at its original's size.
std::int64_t expectedBytes(const PhotoAsset& asset, const ResourceList& resources,
                           ResourcePolicy policy);

} // namespace harbory
