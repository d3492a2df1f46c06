/*
 * Checks a breadcrumb bar widget: how a path string becomes items, which buttons fit a given
 * width, what the back arrow's menu offers, and how mouse, keyboard and palette act on it. The
 * fixture builds a bar over a known path and attaches a listener that records the reported paths,
 * so navigation is compared as plain string lists. The width and menu tests use a bar that is not
 * shown and fit its buttons through setWidth. The pointer and colour tests show the bar and wait
 * until it is exposed before they compute points from its button rectangles.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "explorers/cloud/breadcrumb_bar.h"
#include "support/test_shots.h"

namespace quorvix::test {
namespace {

// Keeps the reported paths in order, so a test can tell a missing navigation from a repeated one.
struct RecordingBreadcrumbListener : BreadcrumbBarListener {
    void navigateToBreadcrumbPath(const QString &path) override { paths << path; }
    QStringList paths;
};

// A bar at a width over the path "/Maps/Work/Project Alpha/" (root "/").
struct BreadcrumbFixture {
    explicit BreadcrumbFixture(int width, const QString &path = QStringLiteral("/Maps/Work/Project Alpha/")) {
        bar.setRootPath(QStringLiteral("/"));
        bar.setRootCaption(QStringLiteral("Cloud"));
        QImage icon(14, 14, QImage::Format_ARGB32_Premultiplied);
        // A QImage made from a size holds uninitialised pixels, so it is filled before use.
        icon.fill(QColor(30, 136, 229));
        bar.setRootImage(icon);
        bar.setNavigationListener(&listener);
        bar.resize(width, 22);
        bar.setPathItems(BreadcrumbBar::relativePathToPathItems(path));
    }
    // The root and the back arrow get placeholders in angle brackets, which cannot be mistaken for
    // the folder captions used here.
    QStringList visibleCaptions() const {
        QStringList captions;
        for (const BreadcrumbBarButton &button : bar.visibleButtons())
            captions << (button.kind == BreadcrumbBarButton::Root        ? QStringLiteral("<root>")
                         : button.kind == BreadcrumbBarButton::BackArrow ? QStringLiteral("<back>")
                                                                         : button.caption);
        return captions;
    }
    // The width at which nothing has to be hidden. The back arrow is left out of the sum because
    // it shows only once something is hidden.
    double fullWidth() const {
        double total = BreadcrumbBar::RootButtonWidth;
        for (const BreadcrumbBarButton &button : bar.pathButtons())
            total += button.width;
        return total;
    }
    // A hidden bar hears of its new size only when shown: fit the buttons now.
    void setWidth(int width) {
        bar.resize(width, 22);
        bar.updateVisibleButtons();
    }
    // Takes an index among the visible buttons, not among the path items: with the root showing,
    // index 0 is the root and the first folder is 1.
    QPoint centreOf(int visibleIndex) const { return bar.visibleButtonRect(visibleIndex).center().toPoint(); }

    BreadcrumbBar bar;
    RecordingBreadcrumbListener listener;
};

TEST(BreadcrumbBar, RelativePathToPathItems) {
    using Items = BreadcrumbBarPathItems;
    // The null string, the empty string and a lone slash give no items. Otherwise each item's path
    // grows from the one before and gains both outer slashes, even if the input had none: "a/b"
    // gives "/a/" and then "/a/b/".
    const struct {
        QString path;
        Items expected;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral(""), {}},
        {QStringLiteral("/"), {}},
        {QStringLiteral("a/b"), {{QStringLiteral("a"), QStringLiteral("/a/")}, {QStringLiteral("b"), QStringLiteral("/a/b/")}}},
        {QStringLiteral("/Maps/Work/"),
         {{QStringLiteral("Maps"), QStringLiteral("/Maps/")}, {QStringLiteral("Work"), QStringLiteral("/Maps/Work/")}}},
    };
    for (const auto &entry : cases)
        EXPECT_EQ(BreadcrumbBar::relativePathToPathItems(entry.path), entry.expected) << entry.path.toStdString();
}

TEST(BreadcrumbBar, ButtonWidthsAndWhichShowAtThreeWidths) {
    BreadcrumbFixture wide(800);
    const QList<BreadcrumbBarButton> &buttons = wide.bar.pathButtons();
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0].kind, BreadcrumbBarButton::Path);
    // A folder before the last is its text plus 12, but at least 16: a text of 30 gives 42, and a
    // text of 2 gives 16 instead of 14.
    EXPECT_DOUBLE_EQ(buttons[0].width, std::max(16.0, buttons[0].textWidth + 12));
    EXPECT_EQ(buttons[2].kind, BreadcrumbBarButton::Last);
    // The last folder adds only 4 to its text: 30 gives 34, and 2 is raised from 6 to 16.
    EXPECT_DOUBLE_EQ(buttons[2].width, std::max(16.0, buttons[2].textWidth + 4));
    // Wide: the root, every folder, no back arrow.
    EXPECT_EQ(wide.visibleCaptions(),
              (QStringList{"<root>", "Maps", "Work", "Project Alpha"}));

    // Narrower by a little: the root goes first and the back arrow comes in front.
    BreadcrumbFixture narrow(800);
    // The cast drops the fraction and 2 more are taken off: a full width of 250.7 gives 248. The
    // three folders still fit because the back arrow needs less room than the root it replaces.
    narrow.setWidth(int(narrow.fullWidth()) - 2);
    EXPECT_EQ(narrow.visibleCaptions(), (QStringList{"<back>", "Maps", "Work", "Project Alpha"}));
    const double workAndLast = narrow.bar.pathButtons()[1].width + narrow.bar.pathButtons()[2].width;
    // The added 1 makes up for the fraction lost in the cast: 150.6 becomes 151, not 150. That is
    // just enough for the arrow and two folders, so "Maps" is hidden too.
    narrow.setWidth(int(workAndLast + BreadcrumbBar::BackArrowButtonWidth) + 1);
    EXPECT_EQ(narrow.visibleCaptions(), (QStringList{"<back>", "Work", "Project Alpha"}));

    // A last folder wider than the bar still shows.
    BreadcrumbFixture tiny(30, QStringLiteral("/Maps/A folder with a very long name indeed/"));
    // The caption keeps its whole text although the button has far less room than it needs.
    EXPECT_EQ(tiny.visibleCaptions(), (QStringList{"<back>", "A folder with a very long name indeed"}));
}

TEST(BreadcrumbBar, BackArrowMenuListsHiddenFoldersNearestFirstThenRootWithIcon) {
    BreadcrumbFixture fixture(800, QStringLiteral("/R&D/Work/Project Alpha/"));
    // Room for the arrow and the last folder only, so two folders and the root have to go to the
    // menu.
    fixture.setWidth(int(fixture.bar.pathButtons()[2].width + BreadcrumbBar::BackArrowButtonWidth) + 1);
    ASSERT_EQ(fixture.visibleCaptions(), (QStringList{"<back>", "Project Alpha"}));
    // The caller owns the menu.
    std::unique_ptr<QMenu> menu(fixture.bar.makeBackArrowMenu());
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    // "&" is shown as itself, never as a mnemonic.
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Work"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("R&&D"));
    // The target path travels in the action's data, where the ampersand is not doubled as it is in
    // the text.
    EXPECT_EQ(actions[1]->data().toString(), QStringLiteral("/R&D/"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Cloud"));
    EXPECT_EQ(actions[2]->data().toString(), QStringLiteral("/"));
    EXPECT_FALSE(actions[2]->icon().isNull());
    EXPECT_TRUE(actions[0]->icon().isNull());
    // Triggering the action reaches the listener without the menu ever being shown.
    actions[1]->trigger();
    EXPECT_EQ(fixture.listener.paths, QStringList{"/R&D/"});
}

TEST(BreadcrumbBar, PressDragAndReleaseNavigateToTheButtonUnderTheLastPoint) {
    // Visible indexes keep their meaning in both directions; only the positions are mirrored, so
    // the same steps serve both rounds.
    for (const bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        BreadcrumbFixture fixture(600);
        fixture.bar.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        fixture.bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture.bar));
        // Visible: root, Maps, Work, Project Alpha.
        const QPoint maps = fixture.centreOf(1);
        const QPoint work = fixture.centreOf(2);
        if (rtl)
            EXPECT_GT(maps.x(), work.x());
        EXPECT_EQ(fixture.bar.visibleButtonIndexAt(maps), 1);

        QTest::mousePress(&fixture.bar, Qt::LeftButton, Qt::NoModifier, maps);
        EXPECT_TRUE(fixture.bar.isPressed());
        // A move has no button that caused it, hence NoButton, while the held left button is given
        // in the button state. That makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(work), fixture.bar.mapToGlobal(QPointF(work)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&fixture.bar, &move);
        QTest::mouseRelease(&fixture.bar, Qt::LeftButton, Qt::NoModifier, work);
        // Only the button under the release counts: the press on "Maps" has left no entry.
        EXPECT_EQ(fixture.listener.paths, QStringList{"/Maps/Work/"});

        // Released past the last button: nothing.
        const QPoint beyond = rtl ? QPoint(2, 10) : QPoint(595, 10);
        EXPECT_EQ(fixture.bar.visibleButtonIndexAt(beyond), -1);
        // This click, the cancelled press and the click on the disabled bar are checked together
        // by the next comparison of the list, which must not have grown.
        QTest::mouseClick(&fixture.bar, Qt::LeftButton, Qt::NoModifier, beyond);
        // Escape cancels a press.
        QTest::mousePress(&fixture.bar, Qt::LeftButton, Qt::NoModifier, maps);
        QTest::keyClick(&fixture.bar, Qt::Key_Escape);
        EXPECT_FALSE(fixture.bar.isPressed());
        // The release still arrives after Escape, and must not navigate now that the press is
        // gone.
        QTest::mouseRelease(&fixture.bar, Qt::LeftButton, Qt::NoModifier, maps);
        // A disabled bar takes no clicks.
        fixture.bar.setEnabled(false);
        QTest::mouseClick(&fixture.bar, Qt::LeftButton, Qt::NoModifier, maps);
        EXPECT_EQ(fixture.listener.paths, QStringList{"/Maps/Work/"});
        // The root button leads to the root path.
        fixture.bar.setEnabled(true);
        QTest::mouseClick(&fixture.bar, Qt::LeftButton, Qt::NoModifier, fixture.centreOf(0));
        EXPECT_EQ(fixture.listener.paths, (QStringList{"/Maps/Work/", "/"}));
    }
}

TEST(BreadcrumbBar, PressedFillFollowsThePointerAndDisabledButtonsAreUnfilled) {
    BreadcrumbFixture fixture(420);
    // Fixed colours keep the pixel checks independent of the desktop's theme.
    QPalette light = QApplication::palette();
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Button, QColor(250, 250, 250));
    light.setColor(QPalette::ButtonText, Qt::black);
    fixture.bar.setPalette(light);
    // Paints the Window colour behind the buttons, which is what the probe must read where a
    // button has no fill.
    fixture.bar.setAutoFillBackground(true);
    fixture.bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fixture.bar));
    const QPoint work = fixture.centreOf(2);
    // Probe a point inside the button away from its caption.
    const QPoint probe(int(fixture.bar.visibleButtonRect(2).left() + fixture.bar.visibleButtons()[2].textWidth + 4),
                       fixture.bar.height() / 2);
    // "Work" is not the last folder, so its button is at least 12 wider than its text. The probe,
    // 4 past the text width, therefore lies inside it.
    EXPECT_EQ(fixture.bar.grab().toImage().pixelColor(probe), QColor(250, 250, 250));
    QTest::mousePress(&fixture.bar, Qt::LeftButton, Qt::NoModifier, work);
    const QImage pressed = fixture.bar.grab().toImage();
    EXPECT_EQ(pressed.pixelColor(probe), QColor(160, 160, 160));
    saveShot(pressed, QStringLiteral("breadcrumb_pressed.png"));
    // Ends the press without a release, so the next picture shows the bar at rest.
    fixture.bar.cancelOperation();
    saveShot(fixture.bar.grab(), QStringLiteral("breadcrumb_wide.png"));
    fixture.bar.setEnabled(false);
    const QImage disabled = fixture.bar.grab().toImage();
    // The Window colour shows through where the button was filled before.
    EXPECT_EQ(disabled.pixelColor(probe), QColor(236, 236, 236));
    saveShot(disabled, QStringLiteral("breadcrumb_disabled.png"));
    fixture.bar.setEnabled(true);
    fixture.bar.resize(150, 22);
    saveShot(fixture.bar.grab(), QStringLiteral("breadcrumb_narrow.png"));
    fixture.bar.setLayoutDirection(Qt::RightToLeft);
    fixture.bar.resize(420, 22);
    saveShot(fixture.bar.grab(), QStringLiteral("breadcrumb_rtl.png"));

    // Dark: the dark button colour and the accent while pressed.
    QPalette dark = light;
    // Button keeps its light value from the copied palette; only the roles set here change.
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor(0, 122, 255));
    fixture.bar.setLayoutDirection(Qt::LeftToRight);
    fixture.bar.setPalette(dark);
    // With a dark palette the fill does not come from the Button role, which is still 250, 250,
    // 250. The expected fractions are 94, 98 and 101 out of 255.
    EXPECT_EQ(fixture.bar.buttonColor(), QColor::fromRgbF(0.3686274509803922f, 0.3843137254901961f, 0.396078431372549f));
    EXPECT_EQ(fixture.bar.pressedButtonColor(), QColor(0, 122, 255));
    // The point was computed at a width of 420 from left to right. It still hits "Work" because
    // both were put back above.
    QTest::mousePress(&fixture.bar, Qt::LeftButton, Qt::NoModifier, work);
    saveShot(fixture.bar.grab(), QStringLiteral("breadcrumb_dark_pressed.png"));
    QTest::mouseRelease(&fixture.bar, Qt::LeftButton, Qt::NoModifier, work);
}

} // namespace
} // namespace quorvix::test
