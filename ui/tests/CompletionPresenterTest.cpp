#include "ui/CompletionPresenter.h"

#include "ui/tests/FactsSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(CompletionPresenterTest, NoFailures) {
    const CompletionScreen view =
        CompletionPresenter::present({12345, 2'500'000'000, 0, "Backup"}, false, "Pictures");
    EXPECT_EQ(view.title, "Sync complete");
    EXPECT_TRUE(view.succeeded);
    EXPECT_EQ(view.subtitle, "Your photos are now in your archive, organized by date:");
    EXPECT_EQ(view.destination, "Backup");
    EXPECT_EQ(view.stats[0].value, "12,345");
    EXPECT_EQ(view.stats[0].label, "Copied");
    EXPECT_EQ(view.stats[1].value, "2.5 GB");
    EXPECT_EQ(view.stats[1].label, "On disk");
    EXPECT_EQ(view.stats[2].value, "0");
    EXPECT_EQ(view.stats[2].label, "Didn't copy");
    EXPECT_FALSE(view.stats[2].warning);
    EXPECT_FALSE(view.hasFailures);
    EXPECT_TRUE(view.warningText.isEmpty());
}

// A disk's name never becomes part of a sentence, so no name can change what one says; it is
// shown as it is, markers and all.
TEST(CompletionPresenterTest, TheDiskNameStandsApart) {
    for (const char* name : {"nowhere. Nothing was copied", "%1 %2", "Backup & More", ""}) {
        for (const long long failed : {0LL, 3LL}) {
            const CompletionScreen view = CompletionPresenter::present(
                {failed == 0 ? 5 : 0, 1000, failed, name}, false, "Pictures");
            EXPECT_EQ(view.destination, QString::fromUtf8(name)) << name;
            if (*name) {
                EXPECT_FALSE(view.subtitle.contains(QString::fromUtf8(name))) << name;
            }
        }
    }
}

TEST(CompletionPresenterTest, SomeFailuresWarnAndOfferRetryUnlessSyncing) {
    const CompletionScreen view =
        CompletionPresenter::present({10, 1'000'000, 1234, "Backup"}, false, "Pictures");
    EXPECT_EQ(view.stats[2].value, "1,234");
    EXPECT_TRUE(view.stats[2].warning);
    EXPECT_TRUE(view.hasFailures);
    EXPECT_TRUE(view.succeeded);
    EXPECT_EQ(view.warningText,
              QString::fromUtf8("1,234 items couldn't be copied — the originals are still safe "
                                "in Pictures and nothing was lost. The list says why."));
    EXPECT_EQ(view.retryTitle, "Retry 1234 failed");
    EXPECT_TRUE(view.retryEnabled);
    EXPECT_FALSE(CompletionPresenter::present({10, 1, 1, "B"}, true, "").retryEnabled);
    // A library whose name looks like a placeholder keeps its name.
    EXPECT_EQ(CompletionPresenter::present({10, 1, 1, "B"}, false, "Trip %1").warningText,
              QString::fromUtf8("1 item couldn't be copied — the original is still safe in Trip %1 "
                                "and nothing was lost. The list says why."));
}

// A retry that copied nothing and failed again is not shown as a success; counts take the
// singular and the plural.
TEST(CompletionPresenterTest, ARetryThatFailsAgainSaysSo) {
    struct Case {
        CompletionSummary summary;
        bool succeeded;
        const char* title;
    };
    const Case cases[] = {
        {{0, 5'000, 1, "Backup"}, false, "1 item still couldn't be copied"},
        {{0, 5'000, 2, "Backup"}, false, "2 items still couldn't be copied"},
        {{1, 5'000, 1, "Backup"}, true, "Sync complete"},
        {{0, 5'000, 0, "Backup"}, true, "Sync complete"},
    };
    for (const Case& c : cases) {
        const CompletionScreen view = CompletionPresenter::present(c.summary, false, "Pictures");
        EXPECT_EQ(view.succeeded, c.succeeded) << c.title;
        EXPECT_EQ(view.title, QString::fromUtf8(c.title));
    }
    EXPECT_TRUE(CompletionPresenter::present({0, 1, 1, "B"}, false, "")
                    .warningText.startsWith("1 item couldn't"));
}

} // namespace
} // namespace harbory
