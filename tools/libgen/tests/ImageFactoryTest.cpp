/*
 * Checks the pictures ImageFactory makes and the EXIF data ExifWriter puts into them. The bytes
 * are read back with libjpeg, libpng and Exiv2 instead of being compared with stored files, so the
 * tests hold for any encoding those libraries accept. Exact text is expected only for tags, dates
 * and offsets.
 */
#include "tools/libgen/ImageFactory.h"

#include "LibgenTestSupport.h"
#include "tools/libgen/ExifWriter.h"
#include "tools/libgen/GeneratorError.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <png.h>

namespace harbory::libgen::test {
namespace {

// Decodes every pixel, so a broken chunk or checksum fails, not only a broken header.
bool pngDecodes(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return false;
    }
    // The format must be set before PNG_IMAGE_SIZE, which derives the buffer size from it: a 37x21
    // picture in RGB needs 37 * 21 * 3 = 2331 bytes. The row stride of 0 passed below means
    // tightly packed rows, which matches that size.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

TEST(ImageFactoryTest, MarkersKeepPicturesDecodableAndMakeThemDistinct) {
    ImageFactory images;
    for (auto format : {ImageFormat::jpeg, ImageFormat::png}) {
        // Size, format and variant are the same for both pictures, so only the marker text can
        // make them differ.
        auto a = images.markedPicture(37, 21, format, 3, "asset A");
        auto b = images.markedPicture(37, 21, format, 3, "asset B");
        EXPECT_NE(a, b);
        EXPECT_NE(a.find("asset A"), std::string::npos);
        if (format == ImageFormat::jpeg) {
            // jpegSize returns an optional, and an empty one never equals a pair, so unreadable
            // bytes fail here as well as wrong dimensions.
            EXPECT_EQ(jpegSize(a), std::make_pair(37, 21));
        } else {
            EXPECT_EQ(pngSize(a), std::make_pair(37, 21));
            EXPECT_TRUE(pngDecodes(a));
        }
    }
}

TEST(ImageFactoryTest, MarkingRefusesBytesOfAnotherFormat) {
    // Each of the first two calls gets the leading bytes of the other format, and the third gets
    // no bytes at all.
    EXPECT_THROW(ImageFactory::withJpegComment("\x89PNG\r\n\x1a\n....", "x"), GeneratorError);
    EXPECT_THROW(ImageFactory::withPngText("\xFF\xD8\xFF\xE0", "k", "x"), GeneratorError);
    EXPECT_THROW(ImageFactory::withJpegComment("", "x"), GeneratorError);
}

TEST(ImageFactoryTest, VariantsDifferAndSizesVary) {
    ImageFactory images;
    // Both are references, and the first is still read after the second picture was made, so
    // adding a picture must leave earlier ones in place.
    const auto& first = images.picture(320, 240, ImageFormat::jpeg, 0);
    const auto& other = images.picture(320, 240, ImageFormat::jpeg, 3);
    EXPECT_NE(first, other);
    EXPECT_NE(first.size(), other.size());
    EXPECT_EQ(&first, &images.picture(320, 240, ImageFormat::jpeg, 0)); // encoded once
}

TEST(ImageFactoryTest, RawLikeFileIsATiffWithADngVersionThatTakesExif) {
    auto raw = ImageFactory::rawLike(4032, 3024, 2, "asset A raw");
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(raw.data()),
                                           static_cast<long>(raw.size()));
    image->readMetadata();
    // Indexing exifData with an absent key adds an empty entry, so a missing tag shows up as a
    // failed comparison, not as an exception.
    EXPECT_EQ(image->exifData()["Exif.Image.DNGVersion"].toString(), "1 4 0 0");
    EXPECT_EQ(image->exifData()["Exif.Image.ImageDescription"].toString(), "asset A raw");

    ExifFacts facts;
    // This instant is 14:30:12 UTC. The offset of 120 minutes moves the stored wall time to
    // 16:30:12 and is itself stored as +02:00.
    facts.creationDate = 1689431412.0;
    facts.utcOffsetMinutes = 120;
    auto stamped = ExifWriter::stamp(raw, facts);
    auto reread = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(stamped.data()),
                                            static_cast<long>(stamped.size()));
    reread->readMetadata();
    EXPECT_EQ(reread->exifData()["Exif.Photo.DateTimeOriginal"].toString(), "2023:07:15 16:30:12");
    EXPECT_EQ(reread->exifData()["Exif.Photo.OffsetTimeOriginal"].toString(), "+02:00");
}

TEST(ImageFactoryTest, ExifOffsetsAndWallTimes) {
    struct Case {
        double seconds;
        int offset;
        const char* wall;
        const char* offsetText;
    };
    // The fraction .75 is dropped, not rounded up to the next second. An offset of 330 minutes is
    // 5 hours 30, which takes 14:30:12 to 20:00:12, and a negative offset moves the time back.
    const Case cases[] = {
        {1689431412.75, 0, "2023:07:15 14:30:12", "+00:00"},
        {1689431412.0, -240, "2023:07:15 10:30:12", "-04:00"},
        {1689431412.0, 330, "2023:07:15 20:00:12", "+05:30"},
        {1704067199.0, 60, "2024:01:01 00:59:59", "+01:00"}, // crosses the new year
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExifWriter::exifDateTime(c.seconds, c.offset), c.wall);
        EXPECT_EQ(ExifWriter::exifOffset(c.offset), c.offsetText);
    }
}

} // namespace
} // namespace harbory::libgen::test
