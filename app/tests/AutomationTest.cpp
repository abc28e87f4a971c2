#include "app/Automation.h"

#include "core/AtomicFile.h"
#include "core/tests/TestSupport.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace harbory {
namespace {

namespace fs = std::filesystem;

// Answers systemctl as scripted and remembers every call.
class ScriptedServices : public UserServices {
public:
    // The call is recorded before the answer is given, so a refused call shows up in `calls` too.
    // Arguments are joined by spaces, which lets a test compare a whole command with one string.
    std::optional<QString> systemctl(const QStringList& arguments) override {
        calls.push_back(arguments.join(QLatin1Char(' ')));
        return refusal;
    }
    std::optional<QString> startWatcher() override {
        ++watchersStarted;
        return std::nullopt;
    }

    std::vector<QString> calls;
    // While set, this is the answer to each systemctl call; nullopt means the call succeeded.
    // Starting the watcher does not consult it.
    std::optional<QString> refusal;
    int watchersStarted = 0;
};

// Member order matters: `paths` is built from `dir`, and `automation` from `paths` and `services`.
// Destruction runs in reverse, so the temporary folder outlives the automation that uses it.
struct Fixture {
    test::TempDir dir;
    // Owned by the unique_ptr handed to `automation`; this raw pointer only lets tests script and
    // inspect it, and must not be deleted here.
    ScriptedServices* services = new ScriptedServices;
    Automation::Paths paths{dir.path() / "automation.json",
                            dir.path() / "systemd/user/harbory-sync.timer.d/harbory-time.conf",
                            dir.path() / "autostart/org.harbory.Harbory.watch.desktop",
                            dir.path() / "last-automatic-sync.json"};
    Automation automation{paths, std::unique_ptr<UserServices>(services)};
};

TEST(Automation, DailySyncWritesTheDropInAndEnablesTheTimer) {
    Fixture f;
    // The hour is given without its leading zero on purpose: the reported time and the timer line
    // must both come out as 07:45.
    f.automation.setDaily(true, QStringLiteral("7:45"));
    EXPECT_TRUE(f.automation.dailyEnabled());
    EXPECT_EQ(f.automation.dailyTime(), QStringLiteral("07:45"));
    EXPECT_EQ(f.automation.problem(), QString());
    EXPECT_NE(test::readFile(f.paths.timerDropIn).find("OnCalendar=*-*-* 07:45:00"),
              std::string::npos);
    // Exactly two calls, in this order: systemd has to reload its units before a newly written
    // drop-in counts for the timer being enabled. The size is asserted because the next lines
    // index into the list.
    ASSERT_EQ(f.services->calls.size(), 2u);
    EXPECT_EQ(f.services->calls[0], QStringLiteral("daemon-reload"));
    EXPECT_EQ(f.services->calls[1], QStringLiteral("enable --now harbory-sync.timer"));
    // Remembered for the next launch.
    EXPECT_EQ(AutomationSettingsFile::load(f.paths.settings).dailyAtMinute, 7 * 60 + 45);

    // Switching off needs no valid time, so an empty one is passed.
    f.automation.setDaily(false, QString());
    EXPECT_FALSE(f.automation.dailyEnabled());
    EXPECT_FALSE(fs::exists(f.paths.timerDropIn));
    EXPECT_EQ(f.services->calls.back(), QStringLiteral("disable --now harbory-sync.timer"));
    EXPECT_EQ(AutomationSettingsFile::load(f.paths.settings).dailyAtMinute, std::nullopt);
}

TEST(Automation, RefusalsLeaveTheDailySyncOffWithTheReason) {
    struct Case {
        const char* time;
        std::optional<QString> refusal;
        QString problem;
    };
    // The first case fails on the time itself, with systemctl willing; the second has a valid time
    // and is turned down by systemctl, whose text must reach the user unchanged.
    const Case cases[] = {
        {"25:00", std::nullopt,
         QStringLiteral("Enter the time as hours and minutes, for example 09:30.")},
        {"09:00",
         QStringLiteral("The daily sync needs the systemd user session, which is not "
                        "running here."),
         QStringLiteral("The daily sync needs the systemd user session, which is not running "
                        "here.")},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.services->refusal = c.refusal;
        f.automation.setDaily(true, QString::fromLatin1(c.time));
        EXPECT_FALSE(f.automation.dailyEnabled()) << c.time;
        EXPECT_EQ(f.automation.problem(), c.problem) << c.time;
        // No drop-in may remain after a refusal, or the files would disagree with the setting that
        // is reported as off.
        EXPECT_FALSE(fs::exists(f.paths.timerDropIn)) << c.time;
        EXPECT_EQ(AutomationSettingsFile::load(f.paths.settings).dailyAtMinute, std::nullopt);
    }
}

TEST(Automation, DiskSyncWritesTheAutostartEntryAndStartsTheWatcher) {
    Fixture f;
    f.automation.setSyncWhenConnected(true);
    EXPECT_TRUE(f.automation.syncWhenConnected());
    EXPECT_EQ(f.services->watchersStarted, 1);
    const std::string entry = test::readFile(f.paths.autostartEntry);
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    // The quote before `watch` closes a quoted program path, and the newline proves that nothing
    // follows `--quiet`.
    EXPECT_NE(entry.find("\" watch --quiet\n"), std::string::npos) << entry;
    EXPECT_TRUE(AutomationSettingsFile::load(f.paths.settings).syncWhenDiskConnected);

    f.automation.setSyncWhenConnected(false);
    EXPECT_FALSE(fs::exists(f.paths.autostartEntry));
    EXPECT_FALSE(AutomationSettingsFile::load(f.paths.settings).syncWhenDiskConnected);
}

TEST(Automation, TheLastAutomaticSyncIsToldRelativeToToday) {
    // Pins local time to UTC, so that hours and day boundaries do not depend on the machine
    // running the test.
    qputenv("TZ", "UTC0");
    // With this as the present, day 10 reads as today, day 9 as yesterday and day 2 as a date.
    const QDateTime now(QDate(2024, 3, 10), QTime(18, 0), QTimeZone::utc());
    using Status = UnattendedOutcome::Status;
    const auto at = [](int day, int hour, int minute) {
        return QDateTime(QDate(2024, 3, day), QTime(hour, minute), QTimeZone::utc())
            .toSecsSinceEpoch();
    };
    struct Case {
        QLocale locale;
        UnattendedOutcome outcome;
        const char* expected;
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // German dates and times; the words are translated by the window's German translation.
    const QLocale german(QLocale::German, QLocale::Germany);
    // A failed count of zero is left out of the sentence, and a count of one takes the singular
    // "photo". Number grouping follows the locale: 1234 becomes 1,234 in English and 1.234 in
    // German.
    const Case cases[] = {
        {english,
         {at(10, 9, 12), Status::ended, 14, 0, ""},
         "Last automatic sync: today 9:12 AM, 14 new photos"},
        {english,
         {at(9, 23, 5), Status::ended, 1, 2, ""},
         "Last automatic sync: yesterday 11:05 PM, 1 new photo, 2 failed"},
        {english,
         {at(2, 8, 0), Status::failedToStart, 0, 0, "Can’t reach “Backup”."},
         "Last automatic sync: March 2 8:00 AM, did not start: Can’t reach “Backup”."},
        {english,
         {at(2, 8, 0), Status::interrupted, 1234, 0, "Stopped."},
         "Last automatic sync: March 2 8:00 AM, 1,234 new photos, then: Stopped."},
        {german,
         {at(10, 9, 12), Status::ended, 1234, 0, ""},
         "Last automatic sync: today 09:12, 1.234 new photos"},
        {german,
         {at(2, 8, 0), Status::ended, 1, 0, ""},
         "Last automatic sync: 2. März 08:00, 1 new photo"},
    };
    for (const auto& c : cases) {
        // The sentence function is given no locale, so the process-wide default is what selects
        // the format. It is set back to English after the loop.
        QLocale::setDefault(c.locale);
        // Locale data may put a narrow or ordinary no-break space inside a time or date; both
        // become plain spaces so the expected texts can be typed normally.
        EXPECT_EQ(Automation::lastRunSentence(c.outcome, now)
                      .replace(QChar(0x202F), QLatin1Char(' '))
                      .replace(QChar(0x00A0), QLatin1Char(' ')),
                  QString::fromUtf8(c.expected))
            << c.locale.name().toStdString();
    }
    QLocale::setDefault(english);

    // What an unattended run left behind is what the ready screen reads.
    Fixture f;
    // Before any outcome has been saved the text is empty.
    EXPECT_EQ(f.automation.lastRunText(), QString());
    UnattendedOutcomeFile::save(f.paths.lastOutcome, cases[0].outcome);
    f.automation.refresh();
    // Only the start and end are compared, because no present time is passed here and the wording
    // of the day in between depends on when the test runs.
    EXPECT_TRUE(f.automation.lastRunText().startsWith(QStringLiteral("Last automatic sync: ")));
    EXPECT_TRUE(f.automation.lastRunText().endsWith(QStringLiteral(", 14 new photos")));
}

} // namespace
} // namespace harbory
