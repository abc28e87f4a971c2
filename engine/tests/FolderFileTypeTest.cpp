/*
 * Checks how a bare file name, without touching a disk, is sorted into a kind with a type
 * identifier, and which names a folder scan passes over. The two camera flags are tested apart
 * from the kind because they are narrower than it. The grouping of files into assets builds on
 * these answers.
 */
#include "engine/photos/FolderFileType.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace harbory {
namespace {

TEST(FolderFileTypes, ExtensionsGiveKindAndTypeIdentifierWhateverTheirCase) {
    struct Case {
        const char* name;
        FolderFileKind kind;
        const char* uti;
    };
    // Only the last extension counts, so photo.jpg.part is no image, and it needs a name before
    // its dot: jpg, .jpg and photo. all end up as other.
    const std::vector<Case> cases{
        {"IMG_1.JPG", FolderFileKind::image, "public.jpeg"},
        {"img_1.jpeg", FolderFileKind::image, "public.jpeg"},
        {"IMG_1.HEIC", FolderFileKind::image, "public.heic"},
        {"a.png", FolderFileKind::image, "public.png"},
        {"DSC_1.NEF", FolderFileKind::raw, "com.nikon.raw-image"},
        {"x.dng", FolderFileKind::raw, "com.adobe.raw-image"},
        {"x.CR3", FolderFileKind::raw, "com.canon.cr3-raw-image"},
        {"x.ARW", FolderFileKind::raw, "com.sony.arw-raw-image"},
        {"IMG_1.MOV", FolderFileKind::movie, "com.apple.quicktime-movie"},
        {"clip.mp4", FolderFileKind::movie, "public.mpeg-4"},
        {"IMG_1.AAE", FolderFileKind::adjustment, "com.apple.photos.apple-adjustment-envelope"},
        {"notes.txt", FolderFileKind::other, ""},
        {"jpg", FolderFileKind::other, ""},
        {".jpg", FolderFileKind::other, ""},
        {"photo.", FolderFileKind::other, ""},
        {"photo.jpg.part", FolderFileKind::other, ""},
    };
    for (const auto& c : cases) {
        const FolderFileType type = FolderFileTypes::typeOf(c.name);
        EXPECT_EQ(type.kind, c.kind) << c.name;
        EXPECT_EQ(type.uniformTypeIdentifier, c.uti) << c.name;
    }
    // PNG is an image and AVI a movie by kind, yet neither flag is set for them. A change that
    // derives the flags from the kind would break this.
    EXPECT_TRUE(FolderFileTypes::typeOf("a.HEIF").isCameraStill);
    EXPECT_FALSE(FolderFileTypes::typeOf("a.png").isCameraStill);
    EXPECT_TRUE(FolderFileTypes::typeOf("a.mov").isLivePhotoMovie);
    EXPECT_FALSE(FolderFileTypes::typeOf("a.avi").isLivePhotoMovie);
}

TEST(FolderFileTypes, HiddenTrashAndThumbnailNamesAreSkipped) {
    // A leading dot is enough to skip a name, even for ._IMG_1.JPG with its image extension.
    // @eaDir and @EADIR show that case does not matter for the fixed names.
    for (const char* name :
         {".hidden", ".Trash-1000", ".thumbnails", ".@__thumb", "._IMG_1.JPG", "@eaDir", "@EADIR",
          "#recycle", "$RECYCLE.BIN", "lost+found", "System Volume Information", ""}) {
        EXPECT_TRUE(FolderFileTypes::isSkippedName(name)) << name;
    }
    // Near misses: without their leading sign, eaDir, recycle and Trash are ordinary folder names
    // and must stay visible.
    for (const char* name : {"2023", "IMG_1.JPG", "eaDir", "recycle", "Trash"}) {
        EXPECT_FALSE(FolderFileTypes::isSkippedName(name)) << name;
    }
}

} // namespace
} // namespace harbory
