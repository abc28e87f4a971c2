/*
 * Picks an asset's resources by type and adds up the sizes of those a policy copies. Searches take
 * the first match in list order and step over null entries. expectedBytes ties the rules together:
 * it finds the primary and edited resources, lets selectVersions turn the policy into two flags,
 * then adds sizes flag by flag, Live Photo videos last.
 */
#include "engine/ResourceSelection.h"

#include "core/SaturatingSum.h"

namespace harbory {

namespace {

const AssetResource* firstOfType(const ResourceList& resources, ResourceType type) {
    for (const auto& resource : resources) {
        if (resource && resource->type == type) {
            return resource.get();
        }
    }
    return nullptr;
}

std::int64_t sizeOf(const AssetResource* resource) {
    return resource != nullptr ? resourceFileSize(*resource) : 0;
}

} // namespace

const AssetResource* primaryResource(const ResourceList& resources) {
    for (const auto& resource : resources) {
        if (resource &&
            (resource->type == ResourceType::photo || resource->type == ResourceType::video)) {
            return resource.get();
        }
    }
    return resources.empty() ? nullptr : resources.front().get();
}

const AssetResource* editedResource(const ResourceList& resources) {
    if (const AssetResource* photo = firstOfType(resources, ResourceType::fullSizePhoto)) {
        return photo;
    }
    return firstOfType(resources, ResourceType::fullSizeVideo);
}

const AssetResource* alternateResource(const ResourceList& resources) {
    return firstOfType(resources, ResourceType::alternatePhoto);
}

const AssetResource* pairedVideoResource(const ResourceList& resources) {
    return firstOfType(resources, ResourceType::pairedVideo);
}

const AssetResource* fullSizePairedVideoResource(const ResourceList& resources) {
    return firstOfType(resources, ResourceType::fullSizePairedVideo);
}

bool hasAdjustmentData(const ResourceList& resources) {
    return firstOfType(resources, ResourceType::adjustmentData) != nullptr;
}

bool needsEditedVideoRender(const PhotoAsset& asset, const ResourceList& resources) {
    return asset.isVideo() && hasAdjustmentData(resources) &&
           firstOfType(resources, ResourceType::fullSizeVideo) == nullptr;
}

// An edited photo without a full-size resource has no edit here, so the edited policy falls back
// to its original.
bool hasEdit(const PhotoAsset& asset, const ResourceList& resources) {
    return editedResource(resources) != nullptr || needsEditedVideoRender(asset, resources);
}

std::int64_t resourceFileSize(const AssetResource& resource) {
    // fetchResource keeps an asset's own archived file only when this is at least 1, so a result
    // of 0 makes it copy the resource again.
    return resource.fileSize.value_or(0);
}

VersionSelection selectVersions(ResourcePolicy policy, bool hasEdit) {
    switch (policy) {
    case ResourcePolicy::originals:
        return {true, false};
    case ResourcePolicy::edited:
        // Exactly one flag is set, so the asset is never left out.
        return {!hasEdit, hasEdit};
    case ResourcePolicy::both:
        return {true, hasEdit};
    }
    // Reached only by a value outside the enumerators, which is treated like both.
    return {true, hasEdit};
}

std::int64_t expectedBytes(const PhotoAsset& asset, const ResourceList& resources,
                           ResourcePolicy policy) {
    const AssetResource* primary = primaryResource(resources);
    const AssetResource* edited = editedResource(resources);
    const bool needsRender = needsEditedVideoRender(asset, resources);
    // The same condition as hasEdit; a change to one has to be made in the other.
    const VersionSelection versions = selectVersions(policy, edited != nullptr || needsRender);

    std::int64_t total = 0;
    if (versions.includeOriginal) {
        total = saturatingSum(total, sizeOf(primary));
        // Without a photo or video, primaryResource falls back to the first entry, which may be
        // this alternate; comparing pointers keeps it from counting twice.
        if (const AssetResource* alternate = alternateResource(resources);
            alternate != nullptr && alternate != primary) {
            total = saturatingSum(total, sizeOf(alternate));
        }
    }
    if (versions.includeEdited) {
        // A 100-byte video with adjustment data and no full-size resource comes to 200 under both,
        // and to 100 under edited.
        if (edited != nullptr) {
            total = saturatingSum(total, sizeOf(edited));
        } else if (needsRender) {
            // The rendered movie is estimated at the size of the original video.
            total = saturatingSum(total, sizeOf(primary));
        }
    }
    if (asset.isLivePhoto()) {
        const AssetResource* paired = pairedVideoResource(resources);
        const AssetResource* fullSizePaired = fullSizePairedVideoResource(resources);
        if (versions.includeOriginal) {
            total = saturatingSum(total, sizeOf(paired));
        }
        if (versions.includeEdited) {
            // With no full-size paired video, both adds nothing here, since the paired video was
            // already counted with the original.
            if (fullSizePaired != nullptr) {
                total = saturatingSum(total, sizeOf(fullSizePaired));
            } else if (!versions.includeOriginal) {
                // An edited-only Live Photo without a rendered paired video carries the original.
                total = saturatingSum(total, sizeOf(paired));
            }
        }
    }
    return total;
}

} // namespace harbory
