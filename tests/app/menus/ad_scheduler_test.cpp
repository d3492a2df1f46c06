// The occasional tip and the version texts.
#include <gtest/gtest.h>

#include "app/menus/ad_scheduler.h"
#include "app/menus/version_info_utils.h"
#include "platform/user_defaults.h"

using namespace quorvix;

namespace {

// Drives the tip scheduler with a settable clock, a scripted prompt and a counting help opener, so
// days pass by changing `now` and no dialog opens. SetUp removes the stored date, last message id
// and done flag before it installs the three hooks; the hooks capture the fixture, so TearDown has
// to clear them before it is destroyed. The tests call the check and read its effect back from the
// user defaults through scheduled() and done(). A separate test feeds version entries in and reads
// the parts as numbers.
struct AdSchedulerTest : ::testing::Test {
    QDateTime now = QDateTime(QDate(2026, 1, 10), QTime(12, 0), Qt::UTC);
    AdScheduler::EditorTipChoice answer = AdScheduler::EditorTipChoice::MaybeLater;
    int shown = 0;
    int helpOpened = 0;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();

    void SetUp() override {
        // The defaults are shared by the process, so a date or done flag left by an earlier test
        // would change when the tip is due.
        for (const QString &key : {AdScheduler::ScheduledDateKey, AdScheduler::LastMessageKey,
                                   AdScheduler::doneKey(AdScheduler::EditorMessageId)})
            defaults.removeObjectForKey(key);
        AdScheduler::setClock([this] { return now; });
        AdScheduler::setEditorTipPrompt([this] {
            ++shown;
            return answer;
        });
        AdScheduler::setHelpOpener([this] { ++helpOpened; });
    }
    void TearDown() override {
        AdScheduler::setClock(nullptr);
        AdScheduler::setEditorTipPrompt(nullptr);
        AdScheduler::setHelpOpener(nullptr);
    }
    QDateTime scheduled() const { return defaults.objectForKey(AdScheduler::ScheduledDateKey).toDateTime(); }
    bool done() const { return defaults.hasStoredValue(AdScheduler::doneKey(AdScheduler::EditorMessageId)); }
};

TEST_F(AdSchedulerTest, TheFirstCheckStartsTheClockAndLaterChecksComeWeekly) {
    AdScheduler::checkScheduledAds();
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(scheduled(), now.addSecs(432000)) << "five days";

    now = now.addDays(4);
    AdScheduler::checkScheduledAds();
    EXPECT_EQ(shown, 0) << "not due yet";
    // An early check leaves the date alone: five days from the start is one day from the moved
    // clock.
    EXPECT_EQ(scheduled(), now.addDays(1));

    // Due: "maybe later" keeps the tip due for the next week.
    now = now.addDays(1).addSecs(1);
    // The clock is one second past the stored date, so the tip is due. The next date counts from
    // this check, 7 × 86400 = 604800 seconds on, not from the date that was missed.
    AdScheduler::checkScheduledAds();
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(done());
    EXPECT_EQ(scheduled(), now.addSecs(604800));
    EXPECT_EQ(defaults.stringForKey(AdScheduler::LastMessageKey), "EDITOR");

    now = now.addDays(7).addSecs(1);
    answer = AdScheduler::EditorTipChoice::ShowHelp;
    AdScheduler::checkScheduledAds();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(helpOpened, 1);
    EXPECT_TRUE(done());

    // Done: the date still moves a week, nothing is shown.
    now = now.addDays(8);
    AdScheduler::checkScheduledAds();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(scheduled(), now.addSecs(604800));
}

TEST_F(AdSchedulerTest, NoThanksMarksTheTipDoneAndAReentrantCheckReturns) {
    // A date one second in the past makes the tip due at once, without the five days a first check
    // would set.
    defaults.setObject(AdScheduler::ScheduledDateKey, now.addSecs(-1));
    answer = AdScheduler::EditorTipChoice::NoThanks;
    AdScheduler::setEditorTipPrompt([this] {
        ++shown;
        // The nested check has to return without prompting, or `shown` would pass 1 and the prompt
        // would call itself again.
        AdScheduler::checkScheduledAds(); // from inside the dialog
        return answer;
    });
    AdScheduler::checkScheduledAds();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(done());
    EXPECT_EQ(helpOpened, 0);

    // Unknown last id: the search starts at the first tip; other ids count as done at once.
    AdScheduler scheduler({"OTHER", "EDITOR"});
    EXPECT_EQ(scheduler.indexOfMessageId("EDITOR"), 1);
    EXPECT_EQ(scheduler.indexOfMessageId("GONE"), -1);
    EXPECT_TRUE(scheduler.handleMessage(0));
}

TEST(VersionInfoUtilsTest, VersionPartsAreReadAsNumbers) {
    struct Case {
        const char *entry;
        int major, minor, release;
    } cases[] = {
        {"2.7.31", 2, 7, 31}, {"4.1", 4, 1, 0}, {"3.2.b5", 3, 2, 0}, {" 5.-1.9x", 5, -1, 9}, {"x", 0, 0, 0}};
    for (const Case &c : cases) {
        VersionInfoUtils::setInfoEntry("CFBundleVersion", c.entry);
        // No case expects -9, so a part the call leaves unwritten is noticed. Missing or
        // unreadable parts must be written as 0: "4.1" gives release 0, and so does "b5", while
        // "9x" still gives 9.
        int major = -9, minor = -9, release = -9;
        VersionInfoUtils::extractVersionParts("CFBundleVersion", &major, &minor, &release);
        EXPECT_EQ(major, c.major) << c.entry;
        EXPECT_EQ(minor, c.minor) << c.entry;
        EXPECT_EQ(release, c.release) << c.entry;
    }
    VersionInfoUtils::setInfoEntry("CFBundleVersion", "1.0.412");
    VersionInfoUtils::setInfoEntry("CFBundleShortVersionString", "1.0");
    EXPECT_EQ(VersionInfoUtils::readibleVersionBuildNumber(), QString::fromUtf8("\u200E1.0 build 412"));
    // The entries are set through static calls and outlive the test, so both are set to null
    // strings at the end.
    VersionInfoUtils::setInfoEntry("CFBundleVersion", QString());
    VersionInfoUtils::setInfoEntry("CFBundleShortVersionString", QString());
    EXPECT_TRUE(SystemVersion::isAtLeast(10, 13, 0));
}

} // namespace
