/*
 * Checks the dates read from XMP and Takeout JSON sidecars and the star ratings read from XMP.
 * Sidecar texts are built in memory, with one packet builder for the XMP attribute form, and go to
 * the parsers as strings. Table rows pair a text with its expected result, where an empty optional
 * means that nothing usable was found. The date parsers also take the present time as an argument,
 * so a shared constant decides what lies in the future.
 */
#include "core/SidecarDate.h"

#include "core/SidecarRating.h"
#include "core/tests/TestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace harbory {
namespace {

// 2023-07-15T14:30:12Z
constexpr double july15Utc = 1689431412;
// Thirty days after the sample date, so that date lies in the past while 2099 and 2100 lie in the
// future, whatever the clock of the test machine says.
const Timestamp now = timestampFromSeconds(july15Utc + 86400 * 30);

// The properties land inside the start tag of rdf:Description, so they must be written as
// attributes and use the exif, xmp or photoshop prefix declared just before them.
std::string xmpPacket(const std::string& properties) {
    return R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about=""
    xmlns:exif="http://ns.adobe.com/exif/1.0/"
    xmlns:xmp="http://ns.adobe.com/xap/1.0/"
    xmlns:photoshop="http://ns.adobe.com/photoshop/1.0/"
    )" + properties +
           R"(/>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)";
}

TEST(SidecarDate, XmpSidecarsGiveTheirBestBelievableDate) {
    // A date without an offset depends on the local zone. With UTC set, 14:30:12 equals the
    // expected instant on machines in other zones too.
    test::ScopedTimeZone zone("UTC");
    struct Case {
        const char* label;
        std::string text;
        std::optional<double> expected;
    };
    // The zoned row says 16:30:12+02:00, which is 14:30:12 in UTC. February 30 does not exist and
    // 2099 is later than now, so in those rows the parser must go on to xmp:CreateDate instead of
    // giving up.
    const std::vector<Case> cases{
        {"darktable", xmpPacket(R"(exif:DateTimeOriginal="2023-07-15T14:30:12")"), july15Utc},
        {"zoned", xmpPacket(R"(exif:DateTimeOriginal="2023-07-15T16:30:12+02:00")"), july15Utc},
        {"original before created",
         xmpPacket(R"(exif:DateTimeOriginal="2023-07-15T14:30:12" xmp:CreateDate="2020-01-01")"),
         july15Utc},
        {"photoshop before xmp",
         xmpPacket(R"(photoshop:DateCreated="2023-07-15T14:30:12" xmp:CreateDate="2020-01-01")"),
         july15Utc},
        {"impossible original falls through",
         xmpPacket(
             R"(exif:DateTimeOriginal="2023-02-30T10:00:00" xmp:CreateDate="2023-07-15T14:30:12")"),
         july15Utc},
        {"future original falls through",
         xmpPacket(
             R"(exif:DateTimeOriginal="2099-01-01T10:00:00" xmp:CreateDate="2023-07-15T14:30:12")"),
         july15Utc},
        {"no date", xmpPacket(R"(xmp:Rating="5")"), std::nullopt},
        {"not XMP", "<html></html>", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto time = SidecarDate::fromXmp(c.text, now);
        // Wrapping the instant in an optional lets one comparison cover both a wrong date and a
        // date that is missing or unexpected.
        EXPECT_EQ(time ? std::optional(time->instant()) : std::nullopt, c.expected) << c.label;
        if (time) {
            EXPECT_EQ(time->source, DateSource::sidecar) << c.label;
        }
    }
}

TEST(SidecarDate, TakeoutJsonGivesPhotoTakenTimeInUtc) {
    struct Case {
        const char* label;
        std::string text;
        std::optional<double> expected;
    };
    // The timestamp counts seconds since 1970, as a string or a number, so no time zone is set
    // here. Zero means no date rather than 1970, and 4102444800 is the start of 2100, later than
    // now. Broken JSON must give an empty result, not an exception.
    const std::vector<Case> cases{
        {"string", R"({"title":"a.jpg","photoTakenTime":{"timestamp":"1689431412"}})", july15Utc},
        {"number", R"({"photoTakenTime":{"timestamp":1689431412}})", july15Utc},
        {"upload time only", R"({"creationTime":{"timestamp":"1689431412"}})", std::nullopt},
        {"zero", R"({"photoTakenTime":{"timestamp":"0"}})", std::nullopt},
        {"future", R"({"photoTakenTime":{"timestamp":"4102444800"}})", std::nullopt},
        {"not a number", R"({"photoTakenTime":{"timestamp":"soon"}})", std::nullopt},
        {"album metadata", R"({"title":"Trip","date":{"timestamp":"1689431412"}})", std::nullopt},
        {"broken", R"({"photoTakenTime":)", std::nullopt},
        {"array", "[1,2]", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto time = SidecarDate::fromTakeout(c.text, now);
        EXPECT_EQ(time ? std::optional(time->instant()) : std::nullopt, c.expected) << c.label;
        if (time) {
            EXPECT_EQ(time->utcOffset, 0) << c.label;
            EXPECT_EQ(time->source, DateSource::sidecar) << c.label;
        }
    }
}

TEST(SidecarRating, XmpRatingInEveryWayEditorsWriteIt) {
    struct Case {
        const char* label;
        std::string text;
        std::optional<int> rating;
    };
    // Ratings of -1 and 9 give no rating instead of being clamped. The element form brings its own
    // document because the packet builder can only hold attributes.
    const std::vector<Case> cases{
        {"attribute", xmpPacket(R"(xmp:Rating="5")"), 5},
        {"three stars", xmpPacket(R"(xmp:Rating="3")"), 3},
        {"decimal", xmpPacket(R"(xmp:Rating="5.0")"), 5},
        {"rejected", xmpPacket(R"(xmp:Rating="-1")"), std::nullopt},
        {"out of range", xmpPacket(R"(xmp:Rating="9")"), std::nullopt},
        {"no rating", xmpPacket(R"(exif:DateTimeOriginal="2023-07-15T14:30:12")"), std::nullopt},
        {"element form", R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/">
   <xmp:Rating>5</xmp:Rating>
  </rdf:Description>
 </rdf:RDF>
</x:xmpmeta>)",
         5},
        {"not XMP", "hello", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SidecarRating::fromXmp(c.text), c.rating) << c.label;
    }
}

} // namespace
} // namespace harbory
