// The panel bases and the date picker on real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <ctime>

#include "formats/ui/modal_panel_controller.h"
#include "platform/user_defaults.h"
#include "window/dialogs/date_picker_view_controller.h"
#include "window/dialogs/modeless_panel_controller.h"

using namespace quorvix;

namespace {

// Ends the next modal dialog the way `finish` says, once it shows.
void whenModal(std::function<void(ModalPanelController *)> finish) {
    // The zero timer fires on the first turn of an event loop, here the one the modal panel runs
    // inside showPanelModal(). It must therefore be set before that call. `finish` is captured by
    // copy because this function has returned by then.
    QTimer::singleShot(0, [finish] {
        auto *panel = qobject_cast<ModalPanelController *>(QApplication::activeModalWidget());
        ASSERT_NE(panel, nullptr);
        finish(panel);
    });
}

} // namespace

TEST(ModalPanel, OkAnswersYesOnceAndAnythingElseNo) {
    // The panel's parent, made active first so that the end of each case can check that activation
    // goes back to it.
    QWidget before;
    before.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&before));
    QApplication::setActiveWindow(&before);
    struct Case {
        const char *name;
        std::function<void(ModalPanelController *)> finish;
        bool ok;
    };
    const Case cases[] = {
        {"OK", [](ModalPanelController *p) { QTest::mouseClick(p->okButton(), Qt::LeftButton); }, true},
        {"Cancel", [](ModalPanelController *p) { QTest::mouseClick(p->cancelButton(), Qt::LeftButton); },
         false},
        {"close button", [](ModalPanelController *p) { p->close(); }, false},
        {"Escape", [](ModalPanelController *p) { QTest::keyClick(p, Qt::Key_Escape); }, false},
    };
    // `c.ok` drives two things: the expected answer and whether the panel gets an information
    // text. The OK case covers the visible label and the other three the hidden one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *view = new QLabel(QStringLiteral("options"));
        ModalPanelController panel(view, c.ok ? QStringLiteral("Shown <b>as is</b>") : QString(), &before);
        panel.setWindowTitle(QStringLiteral("Export"));
        int finished = 0;
        QObject::connect(&panel, &QDialog::finished, [&] { ++finished; });
        // showPanelModal() blocks until the panel ends, so the step that ends it has to be queued
        // beforehand.
        whenModal(c.finish);
        EXPECT_EQ(panel.showPanelModal(), c.ok);
        EXPECT_EQ(panel.result(),
                  c.ok ? ModalPanelController::ResponseOK : ModalPanelController::ResponseAbort);
        EXPECT_EQ(finished, 1); // the run ends exactly once
        EXPECT_FALSE(panel.isVisible());
        // Activation moves by window events that may arrive after showPanelModal() returns, so
        // this waits instead of checking once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &before; }))
            << "QApplication::activeWindow()";
        // The text given above contains tags. Plain format makes them appear as typed instead of
        // turning "as is" bold.
        EXPECT_EQ(panel.infoLabel()->textFormat(), Qt::PlainText);
        // The panel is closed by now, so isVisible() would be false in every case. isVisibleTo()
        // tells whether the label would show if the panel did.
        EXPECT_EQ(panel.infoLabel()->isVisibleTo(&panel), c.ok);
    }
}

TEST(ModalPanel, TheHostedViewSitsTwentyPointsInside) {
    auto *view = new QLabel(QStringLiteral("options"));
    // 300 wide plus a margin of 20 on each side gives the 340 the panel must reach below.
    view->setMinimumSize(300, 120);
    ModalPanelController panel(view);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->geometry().topLeft() == QPoint(20, 20); }))
        << "view->geometry().topLeft()"; // no information line
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.width() >= 340; }));
    // QRect::right() is the last column inside, x + width - 1, hence the extra 1. A view at x 20
    // and 300 wide has right 319, and in a panel 340 wide the margin is 340 - 319 - 1 = 20.
    EXPECT_EQ(panel.width() - view->geometry().right() - 1, 20)
        << panel.width() << " " << view->geometry().x() << " " << view->geometry().width();
    // mapTo() gives the button's top in panel coordinates, whatever widget it sits in. With the
    // view at y 20 and 120 high, bottom is 139 and the button belongs at y 160.
    EXPECT_EQ(panel.okButton()->mapTo(&panel, QPoint(0, 0)).y() - view->geometry().bottom() - 1, 20);
    panel.reject();
}

TEST(ModelessPanel, ClosesWhenTheUserTurnsToAnythingElse) {
    struct Case {
        const char *name;
        std::function<void(QWidget *other)> turn;
    };
    const Case cases[] = {
        {"another window",
         [](QWidget *other) {
             other->activateWindow();
             QApplication::setActiveWindow(other);
         }},
        {"a menu opening",
         [](QWidget *other) {
             // popup() returns at once, unlike exec(), so the test goes on while the menu is open.
             // The menu is a child of `other` and is deleted with it at the end of the round.
             auto *menu = new QMenu(other);
             menu->addAction(QStringLiteral("Item"));
             menu->popup(QPoint(10, 10));
         }},
        {"a shortcut",
         [](QWidget *other) {
             QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_K), other);
             QShortcutEvent event(shortcut.key(), false);
             // sendEvent() delivers before it returns, so the shortcut and the event can live on
             // the stack and no real key press is needed.
             QApplication::sendEvent(&shortcut, &event);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget other;
        other.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        // The test deletes no panel itself. The QPointer turns null when the object is destroyed,
        // which is how the last check of the round sees that closing also deletes the panel.
        QPointer<ModelessPanelController> panel = new ModelessPanelController(QString());
        panel->resize(200, 120);
        panel->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        // The panel has to be active before the user can turn away from it, so the case waits for
        // that before it acts.
        QApplication::setActiveWindow(panel);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->isActiveWindow(); }));
        c.turn(&other);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel; })); // closed and gone
    }
}

TEST(ModelessPanel, PanelsOfOneNameOpenAtTheStoredFrameAndOthersCentred) {
    // A frame left by an earlier run would be used at once, and the first panel would not open
    // centred.
    UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("PickerFrame"));
    QRect stored;
    {
        auto *panel = new ModelessPanelController(QStringLiteral("PickerFrame"));
        panel->resize(220, 140);
        panel->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        const QRect centred = panel->geometry();
        EXPECT_EQ(centred.center(), panel->screen()->availableGeometry().center());
        panel->setGeometry(40, 50, 260, 150);
        stored = panel->geometry();
        // Checked before close(): the frame is stored when the panel changes, as "x y width
        // height", for example "40 50 260 150". The position is read back from the panel because
        // the window system may have put it elsewhere.
        EXPECT_EQ(UserDefaults::standardUserDefaults().stringForKey("PickerFrame"),
                  QStringLiteral("%1 %2 260 150").arg(stored.x()).arg(stored.y()));
        panel->close();
    }
    // These panels get no resize(), so their size must come from the stored frame as well. The
    // second round would show an offset if each new panel were moved on from the last.
    for (int i = 0; i < 2; ++i) {
        auto *panel = new ModelessPanelController(QStringLiteral("PickerFrame"));
        panel->showWindow();
        EXPECT_EQ(panel->geometry(), stored); // not cascaded
        panel->close();
    }
}

TEST(DatePicker, ReportsTheStartOfTheShownDayOrNone) {
    QList<QDateTime> reports;
    const QDateTime now = QDateTime::currentDateTime();
    DatePickerViewController *picker =
        DatePickerViewController::pickerReportingTo([&](const QDateTime &date) { reports << date; }, now);
    // Declared after `reports`, so the picker is destroyed before the list its callback writes to.
    std::unique_ptr<QWidget> owner(picker);
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    // OK has the keyboard when the popover opens.
    EXPECT_TRUE(QTest::qWaitFor([&] { return picker->okButton()->hasFocus(); }));

    QTest::mouseClick(picker->okButton(), Qt::LeftButton);
    ASSERT_EQ(reports.size(), 1);
    // `now` was read once and also given to the picker, so the comparison holds even if midnight
    // passes during the test.
    EXPECT_EQ(reports[0], now.date().startOfDay());
    EXPECT_EQ(reports[0].time(), QTime(0, 0));

    QTest::mouseClick(picker->clearButton(), Qt::LeftButton);
    ASSERT_EQ(reports.size(), 2);
    // Clear still reports, with an invalid QDateTime that stands for no date.
    EXPECT_FALSE(reports[1].isValid());

    // A single click on a day only selects it; a double click picks it.
    picker->datePicker()->setSelectedDate(QDate(2031, 5, 17));
    EXPECT_EQ(reports.size(), 2);
    // The signal is emitted by hand in place of the double click; the picker must answer it
    // without OK being pressed.
    emit picker->datePicker()->activated(QDate(2031, 5, 17));
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports[2], QDate(2031, 5, 17).startOfDay());
}

TEST(DatePicker, ADayThatStartsAtADaylightSavingChangeIsStillThatDay) {
    // In São Paulo the clocks went from 00:00 to 01:00 on 4 November 2018: that day has no midnight.
    const QByteArray zone = qgetenv("TZ");
    // The C library keeps the zone it has read, so tzset() must follow each change of TZ.
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    const QDate day(2018, 11, 4);
    // Noon comes after the change, when the zone is at -2 hours, or -7200 seconds. Any other
    // offset means the zone's rules were not found and the checks below would prove nothing.
    if (QDateTime(day, QTime(12, 0)).offsetFromUtc() != -2 * 3600) {
        qputenv("TZ", zone);
        tzset();
        GTEST_SKIP() << "no time zone data";
    }
    QList<QDateTime> reports;
    DatePickerViewController *picker = DatePickerViewController::pickerReportingTo(
        [&](const QDateTime &date) { reports << date; }, QDateTime(day, QTime(15, 30)));
    std::unique_ptr<QWidget> owner(picker);
    // The handler is called directly, so the picker need not be shown or clicked.
    picker->okButtonClicked();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].isValid());
    EXPECT_EQ(reports[0].date(), day);
    EXPECT_EQ(reports[0].time(), QTime(1, 0));
    // The same truncation without a picker: 15:30 goes back to 01:00, the first moment of that
    // day.
    EXPECT_EQ(DatePickerViewController::truncateDate(QDateTime(day, QTime(15, 30))), reports[0]);
    qputenv("TZ", zone);
    tzset();
}
