/*
 * Checks how a time of day travels from clock text to minutes after midnight, and from there into
 * a systemd timer drop-in. Parsing and formatting are tested at the edges of the day, then the
 * drop-in's text and its path. Where systemd-analyze is installed, it also judges the calendar
 * expression.
 */
#include "core/DailyTimer.h"

#include "core/tests/ScopedEnvironment.h"
#include "core/tests/TestSupport.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(DailyTimer, ReadsAndWritesTheTimeOfDay) {
    struct Case {
        const char* text;
        std::optional<int> minute;
    };
    // The hour may have one digit but the minute needs two: "9:05" gives 545, while "12:5" is
    // refused. The last valid minute is 23 * 60 + 59 = 1439.
    const Case cases[] = {
        {"09:12", 9 * 60 + 12},  {"9:05", 9 * 60 + 5},     {"00:00", 0},
        {"23:59", 1439},         {"24:00", std::nullopt},  {"12:60", std::nullopt},
        {"12:5", std::nullopt},  {"123:00", std::nullopt}, {":30", std::nullopt},
        {"12-30", std::nullopt}, {"-1:30", std::nullopt},  {"12:3x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DailyTimer::parseClock(c.text), c.minute) << c.text;
    }
    EXPECT_EQ(DailyTimer::clockText(9 * 60 + 5), "09:05");
    EXPECT_EQ(DailyTimer::clockText(0), "00:00");
    EXPECT_EQ(DailyTimer::clockText(1439), "23:59");
    EXPECT_EQ(DailyTimer::clockText(1440), std::nullopt);
    EXPECT_EQ(DailyTimer::clockText(-1), std::nullopt);
}

// The drop-in must replace the installed "daily" instead of adding a second trigger, and the
// calendar expression must be one systemd accepts for that exact time.
TEST(DailyTimer, DropInReplacesTheInstalledCalendar) {
    const std::string text = DailyTimer::dropInText(9 * 60 + 12);
    // An empty OnCalendar= clears the triggers set earlier, so it has to come before the new time;
    // after it, it would clear that one too.
    const auto reset = text.find("\nOnCalendar=\n");
    const auto set = text.find("\nOnCalendar=*-*-* 09:12:00\n");
    ASSERT_NE(reset, std::string::npos) << text;
    ASSERT_NE(set, std::string::npos) << text;
    EXPECT_LT(text.find("[Timer]\n"), reset);
    EXPECT_LT(reset, set);
    EXPECT_THROW(DailyTimer::dropInText(24 * 60), std::invalid_argument);

    if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "systemd-analyze is not installed; the calendar was not checked by systemd";
    }
    test::TempDir dir;
    const auto out = dir.path() / "calendar.txt";
    // "set" points at the newline before the key, so skipping the whole prefix leaves "*-*-*
    // 09:12:00" up to the next newline.
    const auto valueStart = set + std::string("\nOnCalendar=").size();
    const std::string calendar = text.substr(valueStart, text.find('\n', valueStart) - valueStart);
    // The single quotes keep the shell from expanding the asterisks as file patterns.
    const std::string command =
        "systemd-analyze calendar '" + calendar + "' > '" + out.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << test::readFile(out);
    EXPECT_NE(test::readFile(out).find("*-*-* 09:12:00"), std::string::npos) << test::readFile(out);
}

TEST(DailyTimer, DropInLivesInTheUsersSystemdFolder) {
    {
        test::ScopedEnvironment config("XDG_CONFIG_HOME", "/home/anna/cfg");
        EXPECT_EQ(DailyTimer::dropInPath(),
                  "/home/anna/cfg/systemd/user/harbory-sync.timer.d/harbory-time.conf");
    }
    // A relative XDG_CONFIG_HOME is treated like an empty one: the path falls back to .config
    // under HOME.
    for (const char* config : {"", "relative/cfg"}) {
        test::ScopedEnvironment unusable("XDG_CONFIG_HOME", config);
        test::ScopedEnvironment home("HOME", "/home/anna");
        EXPECT_EQ(DailyTimer::dropInPath(),
                  "/home/anna/.config/systemd/user/harbory-sync.timer.d/harbory-time.conf")
            << config;
    }
}

} // namespace
} // namespace harbory
