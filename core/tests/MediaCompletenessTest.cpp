/*
 * Runs the completeness checks for JPEG, PNG, GIF, RIFF and ISO media files over small byte
 * streams built by hand. A table pairs each stream with the check to call and the verdict it must
 * give, and one test writes each stream to a temporary file and compares the results. The streams
 * need only the structure that the checks walk, so they hold no decodable picture or film.
 */
#include "core/MediaCompleteness.h"

#include "core/tests/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace harbory {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Hand-made byte streams for the structures the real fixtures do not happen to contain.
struct StructureCase {
    const char* name;
    // The type includes noexcept, so a check that may throw cannot be put in the table; trouble
    // with a file has to come back as false.
    bool (*check)(const fs::path&) noexcept;
    // Built from literals with the s suffix, which keep embedded zero bytes. A plain C string
    // would end at the first one.
    std::string bytes;
    bool complete;
};

// The segment length 0x0004 includes its own two bytes, so just AB CD follows as content.
const std::string jpegHead = "\xFF\xD8"s + "\xFF\xE0\x00\x04\xAB\xCD"s;
// Length 3 covers the two length bytes and one more byte; whatever is appended after this is scan
// data, where FF 00 stands for a plain FF.
const std::string jpegScan = "\xFF\xDA\x00\x03\x01"s;

// Sizes are chosen to the byte. The 64-bit box states 0x12 = 18, a 16-byte header plus 2 bytes of
// content, and 0x13 is one too many. RIFF counts what follows its first 8 bytes: 0x0C = 12 fits
// exactly, while 0x10 = 16 does not fit the 8 that are there. "ftyp" is a separate literal because
// its f is a hex digit and would be drawn into the escape before it.
const StructureCase structureCases[] = {
    {"jpeg stuffed bytes restarts and fill", MediaCompleteness::jpegIsComplete,
     jpegHead + jpegScan + "\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xFF\xD7\x78\xFF\xD9"s, true},
    {"jpeg two scans", MediaCompleteness::jpegIsComplete,
     jpegHead + jpegScan + "\x12\xFF\x00"s + "\xFF\xC4\x00\x03\x00"s + jpegScan + "\x34\xFF\xD9"s,
     true},
    {"jpeg end marker only inside a segment", MediaCompleteness::jpegIsComplete,
     "\xFF\xD8"s + "\xFF\xE1\x00\x06\xFF\xD9\xFF\xD9"s + jpegScan + "\x12\x34"s, false},
    {"jpeg stuffed end marker", MediaCompleteness::jpegIsComplete,
     jpegHead + jpegScan + "\x12\xFF\x00\xD9"s, false},
    {"jpeg segment longer than the file", MediaCompleteness::jpegIsComplete,
     "\xFF\xD8\xFF\xE1\x40\x00\xFF\xD9"s, false},
    {"jpeg without start marker", MediaCompleteness::jpegIsComplete, "\xFF\xD9"s, false},
    {"png without IEND", MediaCompleteness::pngIsComplete,
     "\x89PNG\r\n\x1a\n"s + "\0\0\0\0IDAT\0\0\0\0"s, false},
    {"png with IEND", MediaCompleteness::pngIsComplete,
     "\x89PNG\r\n\x1a\n"s + "\0\0\0\0IDAT\0\0\0\0"s + "\0\0\0\0IEND\xAE\x42\x60\x82"s, true},
    {"png IEND without its checksum", MediaCompleteness::pngIsComplete,
     "\x89PNG\r\n\x1a\n"s + "\0\0\0\0IEND\xAE\x42"s, false},
    {"gif header and trailer", MediaCompleteness::gifIsComplete, "GIF89a\1\0\1\0\0\0\0;"s, true},
    {"gif unknown block", MediaCompleteness::gifIsComplete, "GIF89a\1\0\1\0\0\0\0\x99;"s, false},
    {"riff size larger than file", MediaCompleteness::riffIsComplete, "RIFF\x10\0\0\0WEBPVP8 "s,
     false},
    {"riff size fits", MediaCompleteness::riffIsComplete, "RIFF\x0C\0\0\0WEBPVP8 \0\0\0\0"s, true},
    {"iso last box runs to the end", MediaCompleteness::isoBoxesAreComplete,
     "\0\0\0\x08"
     "ftyp"s +
         "\0\0\0\0mdat\1\2\3"s,
     true},
    {"iso 64-bit box size", MediaCompleteness::isoBoxesAreComplete,
     "\0\0\0\x01mdat\0\0\0\0\0\0\0\x12\1\2"s, true},
    {"iso 64-bit box size past the end", MediaCompleteness::isoBoxesAreComplete,
     "\0\0\0\x01mdat\0\0\0\0\0\0\0\x13\1\2"s, false},
    {"iso box smaller than its header", MediaCompleteness::isoBoxesAreComplete,
     "\0\0\0\x04"
     "ftyp"s,
     false},
    {"iso short padding after the last box", MediaCompleteness::isoBoxesAreComplete,
     "\0\0\0\x08"
     "ftyp\0\0"s,
     true},
};

TEST(MediaCompleteness, StructuresAreWalkedToTheirEnd) {
    test::TempDir dir;
    for (const StructureCase& c : structureCases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "case";
        test::writeFile(file, c.bytes);
        EXPECT_EQ(c.check(file), c.complete);
    }
}

} // namespace
} // namespace harbory
