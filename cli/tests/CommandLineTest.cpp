/*
 * Feeds argument lists straight to parseCommandLine and inspects the result, without running a
 * command or touching the paths named. An accepted line comes back as a variant holding one
 * command type, and std::get both picks it out and fails the test by throwing if the parser chose
 * another. Help and version requests are results of the same variant, while a mistake is thrown as
 * UsageError. The expected texts are part of the contract, so rewording a message or a help page
 * means changing the tables here.
 */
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

    // The locations come in the opposite order from the case above, so the parser must accept
    // options in any order.
    auto plain = std::get<SyncCommand>(
        parseCommandLine({"sync", "--destination", "/dst", "--library", "/photos"}));
    // Options left out stay empty instead of taking a default, so later code can tell "not given"
    // from a chosen value.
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

    // Neither location: the saved ones are used when the command runs.
    auto saved = std::get<SyncCommand>(parseCommandLine({"sync", "--quiet"}));
    // Saved locations apply only when both options are absent. Giving just one is an error, as the
    // table of mistakes below shows, so a given path is never paired with a saved one.
    EXPECT_TRUE(saved.usesSavedLocations());
    EXPECT_EQ(saved.verbosity, Verbosity::quiet);
    EXPECT_FALSE(saved.unattended);
    EXPECT_TRUE(
        std::get<SyncCommand>(parseCommandLine({"sync", "--unattended", "--quiet"})).unattended);
    // The short forms -q and -v must set the same verbosity as the long options.
    EXPECT_EQ(std::get<WatchCommand>(parseCommandLine({"watch", "-q"})).verbosity,
              Verbosity::quiet);
    EXPECT_FALSE(
        std::get<SyncCommand>(parseCommandLine({"sync", "--library", "/l", "--destination", "/d"}))
            .usesSavedLocations());
    // The flag stands before --destination here, which shows that it takes no value and leaves the
    // next option alone.
    EXPECT_EQ(std::get<VerifyCommand>(parseCommandLine({"verify", "-v", "--destination", "/d"}))
                  .verbosity,
              Verbosity::verbose);
}

TEST(CommandLine, EveryCommandAnswersVersionAndHelpNamingItsExitStatuses) {
    struct Case {
        std::string command;
        std::vector<std::string> mentions;
    };
    // The mentions are fragments that must occur somewhere in the command's help; their order and
    // the text around them are free. An option or exit status added to a help page is checked only
    // once it is listed here.
    const Case cases[] = {
        {"sync",
         {"--library LOCATION", "--destination DIR", "--quiet", "--verbose", "saved",
          "Exit status: 0", "2 interrupted", "3 stopped"}},
        {"preflight", {"--library LOCATION", "--policy", "Exit status: 0"}},
        {"report", {"--output FILE", "--with-date-source", "Exit status: 0"}},
        {"reset", {"--destination DIR", "Exit status: 0"}},
        {"watch", {"backup disk", "Exit status: 0"}},
        {"verify", {"--quick", "--record-missing", "--mark-damaged", "4 damaged"}},
    };
    for (const Case& c : cases) {
        // No required option is given, so --version has to be answered before the check for
        // missing ones.
        EXPECT_TRUE(
            std::holds_alternative<VersionCommand>(parseCommandLine({c.command, "--version"})))
            << c.command;
        // All three spellings must lead to the command's own page, not the general one; the search
        // for its name after "harbory-cli" checks that.
        for (const Args& asked :
             {Args{c.command, "--help"}, Args{c.command, "-h"}, Args{"help", c.command}}) {
            const auto help = std::get<HelpCommand>(parseCommandLine(asked)).text;
            EXPECT_NE(help.find("harbory-cli " + c.command), std::string::npos) << help;
            for (const std::string& mention : c.mentions) {
                EXPECT_NE(help.find(mention), std::string::npos) << c.command << ": " << mention;
            }
        }
    }
    const auto top = std::get<HelpCommand>(parseCommandLine({"--help"})).text;
    // "4 verify" ties exit status 4 to the one command that uses it in the general help.
    for (const char* mention : {"sync", "preflight", "report", "reset", "verify", "4 verify"}) {
        EXPECT_NE(top.find(mention), std::string::npos) << mention;
    }
    EXPECT_TRUE(std::holds_alternative<VersionCommand>(parseCommandLine({"--version"})));
    // The build's version, from the project's own version number.
    EXPECT_EQ(versionText(), std::string("harbory-cli ") + HARBORY_VERSION + "\n");
}

TEST(CommandLine, RejectsMistakesWithOneClearLine) {
    struct Case {
        Args arguments;
        std::string message;
    };
    // Several rows fix finer rules. An empty --library value counts as missing, "Both" fails
    // because policy names are case-sensitive, and --events is unknown to report although sync
    // accepts it. Repeating an option is refused even for a flag without a value, such as --quick.
    const Case cases[] = {
        {{}, "harbory-cli: a command is required (sync, preflight, report, reset, verify, watch)"},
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
        {{"verify", "--destination", "/d", "--quick", "--quick"},
         "harbory-cli verify: --quick given twice"},
        {{"sync", "--quiet", "--verbose"},
         "harbory-cli sync: --quiet and --verbose cannot be "
         "combined"},
        {{"verify", "--destination", "/d", "--quick", "--record-missing"},
         "harbory-cli verify: --record-missing reads every file and cannot be combined with "
         "--quick"},
        {{"sync", "--events"}, "harbory-cli sync: --events needs a value"},
    };
    // Only UsageError is caught, so another exception type fails the test. The whole message is
    // compared, including the prefix, which names the command once one has been recognised.
    for (const Case& c : cases) {
        try {
            parseCommandLine(c.arguments);
            // Reached only when the parser accepts the line; the expected message identifies the
            // row.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

} // namespace
} // namespace harbory::cli
