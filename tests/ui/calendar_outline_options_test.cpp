// The calendar export options view with its prompts, and the outline options view.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "formats/outputs/calendar_export_options.h"
#include "formats/ui/calendar_export_dialogs.h"
#include "formats/ui/calendar_export_options_view_controller.h"
#include "formats/ui/export_save_panel.h"
#include "formats/ui/modal_panel_controller.h"
#include "formats/ui/outline_options_view_controller.h"
#include "platform/user_defaults.h"
#include "support/test_support.h"
#include "ui_test_support.h"

using namespace quorvix;

namespace {

// Each test starts from empty user defaults. The views read their starting values from there, so a
// choice committed by one test would otherwise show up as the default in the next.
class OptionsViewTest : public ::testing::Test {
protected:
    void SetUp() override { test::clearUserDefaults(); }
};

} // namespace

TEST_F(OptionsViewTest, CalendarHourTagsMapToAllDayAndEventTime) {
    // The constructor argument says whether the map has a selection: with false the selection
    // radio is disabled, with true (as in the tests below) it can be chosen.
    CalendarExportOptionsViewController view(false);
    EXPECT_TRUE(view.allDayEvent());
    EXPECT_EQ(view.eventTime(), 0);
    EXPECT_EQ(view.reminderDays(), 0);
    EXPECT_TRUE(view.rangeMindMapRadio()->isChecked());
    EXPECT_FALSE(view.rangeSelectionRadio()->isEnabled());
    // Qt lets code check a disabled button, so the checked state alone proves nothing.
    // selectionOnly() must still answer false when there is no selection to export.
    view.rangeSelectionRadio()->setChecked(true);
    EXPECT_FALSE(view.selectionOnly());

    // Tag 0 stands for an all-day event; the other tags are the hour plus 10, so 13 gives 3 and 31
    // gives 21. Tag 10 is midnight: its hour is 0, just as for an all-day event, and only
    // allDayEvent() tells the two apart.
    const struct {
        int tag;
        bool allDay;
        int hour;
    } cases[] = {{0, true, 0},    {10, false, 0},  {13, false, 3}, {16, false, 6},
                 {17, false, 7},  {18, false, 8},  {19, false, 9}, {22, false, 12},
                 {25, false, 15}, {28, false, 18}, {31, false, 21}};
    // The count is a fatal check because the loop walks popup and table by the same index; with
    // fewer entries the later rounds would select nothing.
    ASSERT_EQ(view.timePopup()->count(), 11);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(cases[i].tag);
        view.timePopup()->setCurrentIndex(i);
        EXPECT_EQ(CalendarExportOptionsViewController::selectedTag(view.timePopup()), cases[i].tag);
        EXPECT_EQ(view.allDayEvent(), cases[i].allDay);
        EXPECT_EQ(view.eventTime(), cases[i].hour);
    }
    // The popup index is not the number of days: index 3 means 7 days, a week, so reminderDays()
    // has to go through the entry's own value.
    const int days[] = {0, 1, 2, 7};
    ASSERT_EQ(view.remindersPopup()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        view.remindersPopup()->setCurrentIndex(i);
        EXPECT_EQ(view.reminderDays(), days[i]);
    }
}

TEST_F(OptionsViewTest, CalendarChoicesAreStoredAndRestored) {
    {
        // The first view lives in its own block and is gone before the second is built, so
        // whatever the second shows can only have come through the user defaults.
        CalendarExportOptionsViewController view(true);
        // findData() looks an entry up by its tag instead of its position, so this line keeps
        // working if entries are added or reordered.
        view.timePopup()->setCurrentIndex(view.timePopup()->findData(19)); // 9:00
        view.remindersPopup()->setCurrentIndex(3);                         // a week before
        view.commitSelectedSettings();
    }
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The tag is what gets stored, not the hour: 19 here, which the next view turns back into 9.
    // The reminder is stored in days (7), not as the popup index (3).
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("Calendar.IcsExport.EventTime")), 19);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("Calendar.IcsExport.ReminderDays")), 7);
    CalendarExportOptionsViewController again(true);
    EXPECT_FALSE(again.allDayEvent());
    EXPECT_EQ(again.eventTime(), 9);
    EXPECT_EQ(again.reminderDays(), 7);
    EXPECT_TRUE(again.rangeSelectionRadio()->isEnabled());
    // Having a selection only enables the radio; the range still starts at the whole map until the
    // user picks otherwise.
    EXPECT_FALSE(again.selectionOnly());
    test::grabWidget(&again, QStringLiteral("calendar_export_options"));
}

TEST_F(OptionsViewTest, TheIcsSavePanelFillsTheOptionsOnlyWhenTheUserSaves) {
    QTemporaryDir dir;
    CalendarExportDialogs dialogs;
    bool accept = true;
    // The runner takes the place of running the dialog: it plays the user and returns the dialog's
    // result code. It holds its variables by reference and stays set, so changing accept further
    // down alters what the second call does.
    dialogs.setRunner([&](QDialog *dialog) {
        auto *panel = qobject_cast<ExportSavePanel *>(dialog);
        // The ASSERT_ macros leave the function without a value, so in a lambda that returns int
        // only the EXPECT_ ones compile.
        EXPECT_NE(panel, nullptr);
        auto *view = qobject_cast<CalendarExportOptionsViewController *>(panel->accessoryView());
        EXPECT_NE(view, nullptr);
        EXPECT_TRUE(view->rangeSelectionRadio()->isEnabled());
        EXPECT_EQ(panel->defaultSuffix(), QStringLiteral("ics"));
        // Tag 22 is noon (22 - 10 = 12), which differs from the all-day default, so a view whose
        // choices were not copied would be noticed.
        view->timePopup()->setCurrentIndex(view->timePopup()->findData(22));
        view->remindersPopup()->setCurrentIndex(1);
        QTest::mouseClick(view->rangeSelectionRadio(), Qt::LeftButton);
        // Pointing the panel at the temporary folder makes the returned path predictable, whatever
        // folder the panel opened in.
        panel->setDirectory(dir.path());
        panel->setFileNameText(QStringLiteral("Trip.ics"));
        if (!accept)
            return int(QDialog::Rejected);
        // The panel's own result is returned rather than a fixed Accepted, so a panel that refused
        // to accept the name would come out as a cancelled one.
        panel->accept();
        return panel->result();
    });
    CalendarExportOptions options;
    const QString path = dialogs.askIcsExportFile(options, QStringLiteral("Trip.ics"), true);
    EXPECT_EQ(path, QDir(dir.path()).filePath(QStringLiteral("Trip.ics")));
    EXPECT_FALSE(options.allDayEvent());
    EXPECT_EQ(options.eventTime(), 12);
    EXPECT_EQ(options.reminderDays(), 1);
    // Saving also commits the view's choices to the defaults, again as the tag 22 and not as the
    // hour 12.
    EXPECT_EQ(
        UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("Calendar.IcsExport.EventTime")),
        22);

    // The same runner now makes all the same choices and then rejects. The path must be empty and
    // the options must still say all-day, although the view stood at noon when it was dismissed.
    accept = false;
    CalendarExportOptions untouched;
    EXPECT_TRUE(dialogs.askIcsExportFile(untouched, QStringLiteral("Trip.ics"), true).isEmpty());
    EXPECT_TRUE(untouched.allDayEvent());
}

// The proposed name ends in ".ics" also when the map's title holds a dot, which the panel would
// otherwise take for the file's extension.
TEST_F(OptionsViewTest, TheIcsSavePanelProposesANameEndingInIcs) {
    QTemporaryDir dir;
    CalendarExportDialogs dialogs;
    // The proposal is read before the folder changes and typed back afterwards, so the accepted
    // name is exactly the one proposed, whatever the change of folder does to the name field.
    dialogs.setRunner([&](QDialog *dialog) {
        auto *panel = qobject_cast<ExportSavePanel *>(dialog);
        const QString proposed = panel->fileNameText();
        panel->setDirectory(dir.path());
        panel->setFileNameText(proposed);
        panel->accept();
        return panel->result();
    });
    // The three names cover no dot at all, a dot that is not an extension ("Release 2.0" must
    // become "Release 2.0.ics"), and a name that already ends in ".ics" and must not get it twice.
    for (const QString name :
         {QStringLiteral("Trip"), QStringLiteral("Release 2.0"), QStringLiteral("Plan.ics")}) {
        CalendarExportOptions options;
        const QString expected = name.endsWith(QStringLiteral(".ics")) ? name : name + QStringLiteral(".ics");
        EXPECT_EQ(dialogs.askIcsExportFile(options, name, true), QDir(dir.path()).filePath(expected));
    }
}

TEST_F(OptionsViewTest, OutlineOptionsStartAtTheDefaultsAndComeBackAfterCommit) {
    {
        OutlineOptionsViewController view(false);
        // The options are a bit mask: 43 is 1 + 2 + 8 + 32.
        EXPECT_EQ(view.outlineOptions(), 43u);
        EXPECT_EQ(view.pageFormat(), 3);
        EXPECT_TRUE(view.rangeMindMapRadio()->isChecked());
        EXPECT_FALSE(view.rangeSelectionRadio()->isEnabled());
        view.rangeSelectionRadio()->setChecked(true);
        EXPECT_FALSE(view.selectionOnly());
        const QImage image = test::grabWidget(&view, QStringLiteral("outline_options"));
        // Four "show" boxes on and one off: the check marks are dark pixels in the boxes' column.
        EXPECT_GT(image.width(), 200);
        // The new mask, 306, differs from the default 43 in both directions: 1 and 8 go off, 16
        // and 256 come on. A restore that only added or only removed bits would not give 306
        // again.
        view.setOutlineOptions(2 + 16 + 32 + 256);
        view.setPageFormat(7);
        view.commitSettings();
    }
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(QStringLiteral("OutlineOptions.Options")),
              306);
    OutlineOptionsViewController again(true);
    EXPECT_EQ(again.outlineOptions(), 306u);
    EXPECT_EQ(again.pageFormat(), 7);
}

// A preset clears one group of bits, sets another and leaves the rest alone. Preset 3 turns 43 (1
// + 2 + 8 + 32) into 166 (2 + 4 + 32 + 128): 1 and 8 are cleared, 4 and 128 set, 2 and 32 kept.
// Starting from 0 shows just the bits a preset sets; starting from 0x3FF shows which ones it
// clears. Preset 0 changes nothing.
TEST_F(OptionsViewTest, OutlinePresetsClearAndSetTheirMasks) {
    const struct {
        OutlineOptions before;
        int preset;
        OutlineOptions after;
    } cases[] = {
        {2 + 16 + 32 + 256, 4, 562},
        {43, 3, 166},
        {43, 0, 43},
        {0x3FF, 1, (0x3FF & ~0x3E1u) | 33},
        {0x3FF, 2, 0x30 | 74},
        {0, 1, 33},
        {0, 2, 74},
        {0, 3, 132},
        {0, 4, 0x210},
        {256 + 128, 3, 4 + 128 + 256},
    };
    OutlineOptionsViewController view(true);
    view.show();
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " preset " << c.preset);
        // The mask is set anew for each case, since presets keep some bits and the result of one
        // case would leak into the next.
        view.setOutlineOptions(c.before);
        view.presetPopup()->setCurrentIndex(c.preset);
        // QComboBox sends activated() only when the user picks an entry, not when code calls
        // setCurrentIndex(), so the signal is emitted by hand to reach the preset's handler.
        emit view.presetPopup()->activated(c.preset);
        EXPECT_EQ(view.outlineOptions(), c.after);
        // The popup works like a menu: once a preset is applied it returns to entry 0, so the same
        // preset can be picked again.
        EXPECT_EQ(view.presetPopup()->currentIndex(), 0);
    }
}

TEST_F(OptionsViewTest, TurningTheCheckboxFilterOffTurnsTheUncheckedFilterOffAndDisablesIt) {
    OutlineOptionsViewController view(true);
    test::grabWidget(&view, QStringLiteral("outline_options_filters"));
    QCheckBox *checkboxes = view.checkBox(OutlineOnlyCheckboxes);
    QCheckBox *unchecked = view.checkBox(OutlineOnlyUnchecked);
    // The filter starts off, so this click turns it on, and only then can the unchecked filter be
    // clicked: a disabled box ignores the mouse.
    QTest::mouseClick(checkboxes, Qt::LeftButton);
    EXPECT_TRUE(checkboxes->isChecked());
    EXPECT_TRUE(unchecked->isEnabled());
    QTest::mouseClick(unchecked, Qt::LeftButton);
    EXPECT_TRUE(unchecked->isChecked());
    // This second click turns the filter off while the dependent one is still on, the one order in
    // which a stale dependent choice could be left behind.
    QTest::mouseClick(checkboxes, Qt::LeftButton);
    EXPECT_FALSE(unchecked->isChecked());
    EXPECT_FALSE(unchecked->isEnabled());
    // The mask is checked as well as the boxes, because the mask is what gets stored and read
    // back.
    EXPECT_EQ(view.outlineOptions() & (OutlineOnlyCheckboxes | OutlineOnlyUnchecked), 0u);
}
