#include "cli/CommandLine.h"

#include <gtest/gtest.h>

namespace harbory::cli {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, ParsesEachCommand) {
    auto sync = std::get<SyncCommand>(
        parseCommandLine({"sync", "--library", "/lib.json", "--destination", "/dst", "--policy",
                          "edited", "--events", "/tmp/e.jsonl"}));
    EXPECT_EQ(sync.library, "/lib.json");
    EXPECT_EQ(sync.destination, "/dst");
    EXPECT_EQ(sync.policy, ResourcePolicy::edited);
    EXPECT_EQ(sync.eventsFile, std::filesystem::path("/tmp/e.jsonl"));

    auto plain = std::get<SyncCommand>(
        parseCommandLine({"sync", "--destination", "/dst", "--library", "/photos"}));
    EXPECT_FALSE(plain.policy.has_value());
    EXPECT_FALSE(plain.eventsFile.has_value());

    auto preflight = std::get<PreflightCommand>(
        parseCommandLine({"preflight", "--library", "/p", "--destination", "/d"}));
    EXPECT_EQ(preflight.library, "/p");

    auto report = std::get<ReportCommand>(
        parseCommandLine({"report", "--destination", "/d", "--output", "/r.csv"}));
    EXPECT_EQ(report.output, "/r.csv");

    auto reset = std::get<ResetCommand>(parseCommandLine({"reset", "--destination", "/d"}));
    EXPECT_EQ(reset.destination, "/d");

    EXPECT_TRUE(std::holds_alternative<HelpCommand>(parseCommandLine({"--help"})));
}

TEST(CommandLine, RejectsMistakesWithOneClearLine) {
    struct Case {
        Args arguments;
        std::string message;
    };
    const Case cases[] = {
        {{}, "harbory-cli: a command is required (sync, preflight, report, reset, verify)"},
        {{"copy"}, "harbory-cli: unknown command 'copy'"},
        {{"sync", "--destination", "/d"}, "harbory-cli sync: --library is required"},
        {{"sync", "--library", "/l"}, "harbory-cli sync: --destination is required"},
        {{"sync", "--library", "", "--destination", "/d"},
         "harbory-cli sync: --library is required"},
        {{"sync", "--library", "/l", "--destination"},
         "harbory-cli sync: --destination needs a value"},
        {{"sync", "--library", "/l", "--destination", "/d", "--policy", "Both"},
         "harbory-cli sync: --policy must be originals, edited or both"},
        {{"sync", "--library", "/l", "--library", "/m", "--destination", "/d"},
         "harbory-cli sync: --library given twice"},
        {{"reset", "--destination", "/d", "--force", "x"},
         "harbory-cli reset: unknown option '--force'"},
        {{"report", "--destination", "/d", "--events", "/e"},
         "harbory-cli report: unknown option '--events'"},
        {{"report", "--destination", "/d"}, "harbory-cli report: --output is required"},
    };
    for (const Case& c : cases) {
        try {
            parseCommandLine(c.arguments);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

} // namespace
} // namespace harbory::cli
