/*
 * Pins the exact JSON text of export events: each sample event goes through eventJsonLine and the
 * result is compared with a hand-written line. The comparison is on raw strings, so key order,
 * spacing and number format count as much as the values.
 */
#include "cli/EventJson.h"

#include <gtest/gtest.h>

namespace harbory::cli {
namespace {

TEST(EventJson, EachEventIsOneObjectWithItsPayload) {
    ActivityItem item;
    item.id = 7;
    // The half second is exact in binary, so it must come out as 1700000000.5, not rounded to a
    // whole second.
    item.time = timestampFromSeconds(1700000000.5);
    item.filename = "IMG_1.JPG";
    item.relativePath = "2023/2023-07/2023-07-15/20230715_143012_IMG_1.JPG";
    item.date = timestampFromSeconds(1689431412);
    item.bytes = 1234;
    item.failed = true;
    item.note = "couldn't download — will retry";
    item.errorDetail = "The network connection was lost.";

    struct Case {
        ExportEvent event;
        std::string line;
    };
    // Keys stand in alphabetical order at both levels, so a new field goes in its sorted place.
    // Without an interruption the key stays, with null.
    const Case cases[] = {
        {ExportEvents::FailedToStart{"open failed: disk I/O error"},
         R"({"event":"failedToStart","message":"open failed: disk I/O error"})"},
        {ExportEvents::Started{3, 4096}, R"({"event":"started","total":3,"totalBytes":4096})"},
        {ExportEvents::AssetProgress{"a.JPG", 0.5},
         R"({"event":"assetProgress","filename":"a.JPG","fraction":0.5})"},
        {ExportEvents::Finished{false, InterruptReason::diskFull, 2, 1, 99},
         R"({"cancelled":false,"downloaded":2,"event":"finished","failed":1,)"
         R"("interruption":"diskFull","onDiskBytes":99})"},
        {ExportEvents::Finished{true, std::nullopt, 0, 0, 0},
         R"({"cancelled":true,"downloaded":0,"event":"finished","failed":0,)"
         R"("interruption":null,"onDiskBytes":0})"},
        {ExportEvents::Advanced{5, 1000, item},
         R"({"copiedBytes":1000,"event":"advanced","item":{"bytes":1234,"date":1689431412.0,)"
         R"("errorDetail":"The network connection was lost.","failed":true,)"
         R"("filename":"IMG_1.JPG","id":7,"note":"couldn't download — will retry",)"
         R"("relativePath":"2023/2023-07/2023-07-15/20230715_143012_IMG_1.JPG",)"
         R"("time":1700000000.5},"syncedCount":5})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eventJsonLine(c.event), c.line);
    }
}

} // namespace
} // namespace harbory::cli
