#include "ui/CompletionPresenter.h"

#include "ui/tests/FactsSupport.h"

#include <gtest/gtest.h>

namespace harbory {
namespace {

TEST(CompletionPresenterTest, NoFailures) {
    const CompletionScreen view =
        CompletionPresenter::present({12345, 2'500'000'000, 0, "Backup"}, false, "Pictures");
    EXPECT_EQ(view.subtitle, "Your photos are now on Backup, organized by date");
    EXPECT_EQ(view.stats[0].value, "12,345");
    EXPECT_EQ(view.stats[0].label, "Downloaded");
    EXPECT_EQ(view.stats[1].value, "2.5 GB");
    EXPECT_EQ(view.stats[1].label, "On disk");
    EXPECT_EQ(view.stats[2].value, "0");
    EXPECT_EQ(view.stats[2].label, "Didn't download");
    EXPECT_FALSE(view.stats[2].warning);
    EXPECT_FALSE(view.hasFailures);
    EXPECT_TRUE(view.warningText.isEmpty());
}

TEST(CompletionPresenterTest, SomeFailuresWarnAndOfferRetryUnlessSyncing) {
    const CompletionScreen view =
        CompletionPresenter::present({10, 1'000'000, 1234, "Backup"}, false, "Pictures");
    EXPECT_EQ(view.stats[2].value, "1,234");
    EXPECT_TRUE(view.stats[2].warning);
    EXPECT_TRUE(view.hasFailures);
    EXPECT_EQ(view.warningText,
              QString::fromUtf8("1234 items couldn't be downloaded from Pictures — they're still "
                                "safe in Pictures and weren't lost. Retrying usually fixes most "
                                "of them."));
    EXPECT_EQ(view.retryTitle, "Retry 1234 failed");
    EXPECT_TRUE(view.retryEnabled);
    EXPECT_FALSE(CompletionPresenter::present({10, 1, 1, "B"}, true, "").retryEnabled);
}

} // namespace
} // namespace harbory
