// The headless command as a person runs it: a separate process that may be stopped with a
// signal or killed outright, and must leave an archive that a second run completes.
#include "cli/HeadlessCommand.h"
#include "cli/tests/CliTestSupport.h"
#include "core/SQLiteLedgerStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>

namespace harbory::cli {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

// Walks the whole tree but returns regular files only, so directories left behind do not count.
// The order is whatever the directory iterator yields, so callers must not rely on it. A root that
// does not exist throws.
std::vector<fs::path> filesUnder(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    return files;
}

TEST(CliProcess, AKilledSyncLeavesNothingPartialUnderAFinalNameAndARerunCompletes) {
    test::TempDir home;
    // Slow downloads, so the kill lands while files are being written.
    const auto catalog = test::writeCatalog(home / "library", 24, 6, 4000).string();
    const fs::path archive = home / "archive";
    fs::create_directories(archive);
    const fs::path events = home / "events.jsonl";
    {
        // The block ends this object before the rerun starts, because both processes write to the
        // same stdout.txt and stderr.txt under the home folder.
        test::CliProcess sync({"sync", "--library", catalog, "--destination", archive.string(),
                               "--events", events.string()},
                              home.path());
        // Must hold before signal() is called: a failed spawn leaves the pid at -1, and kill(-1,
        // SIGKILL) would reach every process this user may signal.
        ASSERT_TRUE(sync.started());
        ASSERT_TRUE(test::waitForLines(events, 12));
        // SIGKILL cannot be caught, so the child gets no chance to tidy up and the rerun meets
        // exactly what was on disk.
        sync.signal(SIGKILL);
        // 128 + 9 = 137. A sync that had finished before the signal would give its own exit status
        // instead, so this also proves the kill came in time.
        EXPECT_EQ(sync.wait(), 128 + SIGKILL);
    }

    test::CliProcess rerun({"sync", "--library", catalog, "--destination", archive.string()},
                           home.path());
    ASSERT_EQ(rerun.wait(), ExitStatus::ended) << rerun.err();
    // The leading space matters: without it "10 failed." would match as well.
    EXPECT_THAT(rerun.out(), HasSubstr(" 0 failed."));

    // Every file under a final name is a complete copy of its source, and nothing else is there.
    const std::string jpeg = test::mediaFixture("no-exif.jpg");
    const std::string movie = test::mediaFixture("h264-faststart.mov");
    std::size_t photos = 0;
    std::size_t movies = 0;
    for (const fs::path& file : filesUnder(archive)) {
        const std::string name = file.filename().string();
        // The prefix also covers files SQLite may keep beside a database, whose names add a suffix
        // such as "-wal".
        if (name.starts_with(".harbory-ledger") || name == ".harbory-lock") {
            continue;
        }
        ASSERT_FALSE(name.ends_with(".part")) << file;
        if (name.ends_with(".JPG")) {
            EXPECT_EQ(test::readFile(file), jpeg) << file;
            ++photos;
        } else {
            ASSERT_TRUE(name.ends_with(".MOV")) << file;
            EXPECT_EQ(test::readFile(file), movie) << file;
            ++movies;
        }
    }
    // 24 plain photos plus the still images of 6 Live Photos make 30 JPEGs; only the Live Photos
    // add a movie.
    EXPECT_EQ(photos, 30u);
    EXPECT_EQ(movies, 6u);

    // Every asset is recorded done exactly once, with files of the recorded size.
    auto ledger = SQLiteLedgerStore::openIn(archive, true);
    const auto done = ledger->donePaths();
    // Entries are counted per asset, not per file: 24 + 6 = 30, although 36 files were written.
    EXPECT_EQ(done.size(), 30u);
    for (const auto& entry : done) {
        std::int64_t sum = 0;
        for (const auto& path : entry.paths) {
            // Recorded paths are relative to the archive. For a Live Photo the JPEG and MOV sizes
            // are added before comparing with the single recorded byte count.
            sum += static_cast<std::int64_t>(fs::file_size(archive / path));
        }
        EXPECT_EQ(sum, entry.bytes) << entry.id;
    }
    EXPECT_EQ(ledger->counts().failed, 0);
}

TEST(CliProcess, SigintStopsLikeCancelAndTheLedgerKnowsWhatWasDone) {
    test::TempDir home;
    const auto catalog = test::writeCatalog(home / "library", 30, 0, 2000).string();
    const fs::path archive = home / "archive";
    fs::create_directories(archive);
    const fs::path events = home / "events.jsonl";

    test::CliProcess sync({"sync", "--library", catalog, "--destination", archive.string(),
                           "--events", events.string()},
                          home.path());
    // Waiting for eight events makes sure the run is under way before the signal, while the slowed
    // downloads leave plenty still to do.
    ASSERT_TRUE(test::waitForLines(events, 8));
    sync.signal(SIGINT);
    EXPECT_EQ(sync.wait(), ExitStatus::stopped);
    EXPECT_THAT(sync.err(), HasSubstr("Stopped. "));
    EXPECT_THAT(sync.err(), HasSubstr(" downloaded so far — re-run to resume.\n"));

    // The run ended properly: its last event is a cancelled finish.
    const std::string lines = test::readFile(events);
    // The text ends in a newline, so the search starts one character before it. With "a\nb\n"
    // (size 4) it starts at 2, finds the newline at 1 and takes "b\n" from 2. With a single line,
    // npos + 1 wraps to 0 and the whole text is taken.
    const auto lastLine = lines.substr(lines.rfind('\n', lines.size() - 2) + 1);
    const auto finished = nlohmann::json::parse(lastLine);
    EXPECT_EQ(finished["event"], "finished");
    EXPECT_EQ(finished["cancelled"], true);

    auto ledger = SQLiteLedgerStore::openIn(archive, true);
    EXPECT_EQ(ledger->counts().done, finished["downloaded"].get<std::int64_t>());
    // Fewer than all 30 shows that the stop came midway and not after the last download.
    EXPECT_LT(ledger->counts().done, 30);
    EXPECT_FALSE(ledger->metaInt("completed_total").has_value());
}

// Runs harbory-cli on a pseudo-terminal with TERM set to `term`; everything it wrote there.
std::string runOnTerminal(const std::vector<std::string>& arguments, const fs::path& home,
                          const std::string& term) {
    int terminal = -1;
    // The child gets the pseudo-terminal as stdin, stdout and stderr, so isatty is true for it,
    // and the returned text mixes both output streams.
    const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        std::vector<std::string> argv{HARBORY_CLI_PATH};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // These pointers refer to the strings in argv, so argv must not change between here and
        // execv.
        std::vector<char*> raw;
        for (auto& argument : argv) {
            raw.push_back(argument.data());
        }
        raw.push_back(nullptr);
        // Set after the fork, so only the child sees these values; the rest of the environment is
        // inherited.
        setenv("TERM", term.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("TZ", "UTC0", 1);
        execv(raw[0], raw.data());
        // Reached only when execv fails. _exit skips the exit handlers and buffered output copied
        // from the test process, and 127 makes the status check below fail.
        _exit(127);
    }
    std::string output;
    char buffer[4096];
    // The output is drained before waitpid: a child blocked on a full terminal buffer would never
    // exit.
    for (;;) {
        const ssize_t got = read(terminal, buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break; // EIO once the child has closed the terminal
        }
    }
    close(terminal);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    return output;
}

TEST(CliProcess, ATerminalGetsOneRedrawnLineAndADumbOneGetsNoEscapes) {
    test::TempDir home;
    const auto catalog = test::writeCatalog(home / "library", 6, 0).string();
    struct Case {
        std::string term;
        bool redrawn;
    };
    // Each terminal type gets its own archive, so the second run also has 6 files to download.
    for (const Case& c : {Case{"xterm-256color", true}, Case{"dumb", false}}) {
        const fs::path archive = home / ("archive-" + c.term);
        fs::create_directories(archive);
        const std::string out = runOnTerminal(
            {"sync", "--library", catalog, "--destination", archive.string()}, home.path(), c.term);
        EXPECT_THAT(out, HasSubstr("Sync complete: 6 downloaded")) << c.term;
        EXPECT_EQ(out.find("\x1b") != std::string::npos, c.redrawn) << c.term << ": " << out;
        // The terminal turns each newline into "\r\n"; a redraw is a carriage return alone.
        bool loneReturn = false;
        for (std::size_t i = 0; i + 1 < out.size(); ++i) {
            // In "10%\r20%" the return is followed by '2' and counts as a redraw; in "done\r\n" it
            // does not. Testing i + 1 < size keeps the lookahead in range and also copes with
            // empty output.
            loneReturn = loneReturn || (out[i] == '\r' && out[i + 1] != '\n');
        }
        EXPECT_EQ(loneReturn, c.redrawn) << c.term << ": " << out;
    }
}

TEST(CliProcess, OutputIntoAFileHasPlainLinesAndNoRedrawsOrEscapes) {
    test::TempDir home;
    // Slow enough for progress lines between the first and the last.
    const auto catalog = test::writeCatalog(home / "library", 12, 0, 6000).string();
    const fs::path archive = home / "archive";
    fs::create_directories(archive);
    // The order matters: sync fills the archive and its ledger, which verify then needs.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"sync", "--library", catalog, "--destination", archive.string()},
          std::vector<std::string>{"verify", "--destination", archive.string()}}) {
        test::CliProcess run(command, home.path());
        ASSERT_EQ(run.wait(), ExitStatus::ended) << run.err();
        const std::string out = run.out();
        EXPECT_EQ(out.find('\r'), std::string::npos) << out;
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
        EXPECT_FALSE(out.empty());
        EXPECT_EQ(out.back(), '\n');
    }
}

} // namespace
} // namespace harbory::cli
