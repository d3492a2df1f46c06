// Editor notifications over a canvas stand-in: severity, colours, timing and
// the picture they leave on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "model/feedback_item.h"
#include "window/bars/notification_view_controller.h"

using namespace quorvix;

namespace {

struct NotificationTest : ::testing::Test {
    QWidget area;
    QWidget *canvas = new QWidget(&area);
    NotificationViewController controller;

    void SetUp() override {
        area.resize(700, 500);
        canvas->setGeometry(10, 20, 600, 400);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    }
    void show(quint64 state, const char *message, double duration = 6.0) {
        controller.showEditorNotification(
            std::make_shared<FeedbackItem>(QStringLiteral("Caption"), QString::fromLatin1(message), state),
            duration, canvas);
    }
    QColor colour() { return controller.notificationView()->backgroundColor(); }
};

QColor expected(QRgb rgb) {
    QColor colour(rgb);
    colour.setAlphaF(0.8);
    return colour;
}

} // namespace

TEST_F(NotificationTest, ALessSevereNotificationNeverReplacesAMoreSevereOne) {
    // The first one is coloured although its level is 0 (the level starts at -1).
    EXPECT_EQ(controller.notifyLevel(), -1);
    show(0, "first");
    EXPECT_EQ(colour(), expected(0xB3E5FC));
    show(1, "careful", 3.0);
    EXPECT_EQ(colour(), expected(0xFFD54F));
    show(0, "hello");
    EXPECT_EQ(controller.detailsText()->text(), QStringLiteral("careful"));
    // An error replaces the warning at once, with its own full duration.
    show(2, "broken", 9.0);
    EXPECT_EQ(controller.detailsText()->text(), QStringLiteral("broken"));
    EXPECT_EQ(colour(), expected(0xFF5252));
    EXPECT_EQ(controller.hideTimer().interval(), 9000);
    // Any state above 2 is shown as an error.
    controller.hideEditorNotification();
    show(5, "strange");
    EXPECT_EQ(controller.notifyLevel(), 2);
    EXPECT_EQ(colour(), expected(0xFF5252));
}

TEST_F(NotificationTest, TheBoxGrowsFromTheCanvasCornerAndShowsPlainText) {
    show(1, "<b>Trip.qvrx</b> could not be saved");
    NotificationView *box = controller.notificationView();
    EXPECT_EQ(box->parentWidget(), &area);
    EXPECT_EQ(controller.detailsText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(controller.captionText()->textFormat(), Qt::PlainText);
    // Grown out of the canvas's lower left corner to 320 x 94.
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->geometry() == QRect(10, 20 + 400 - 94, 320, 94); }))
        << "box->geometry()";
    // A grab shows the warning colour at the box's centre, over the area's own background.
    QPalette white = area.palette();
    white.setColor(QPalette::Window, Qt::white);
    area.setPalette(white);
    area.setAutoFillBackground(true);
    controller.captionText()->hide();
    controller.detailsText()->hide();
    const QImage grab = area.grab().toImage();
    const QColor centre = grab.pixelColor(box->geometry().center() + QPoint(0, 20));
    const QColor blended(int(0xFF * 0.8 + 255 * 0.2), int(0xD5 * 0.8 + 255 * 0.2),
                         int(0x4F * 0.8 + 255 * 0.2));
    EXPECT_NEAR(centre.red(), blended.red(), 3);
    EXPECT_NEAR(centre.green(), blended.green(), 3);
    EXPECT_NEAR(centre.blue(), blended.blue(), 3);
}

TEST_F(NotificationTest, ANarrowCanvasNarrowsTheBoxAndKeepsItsCloseButtonInView) {
    canvas->setGeometry(10, 20, 200, 400);
    show(2, "The disk is full: Trip.qvrx was left as it was.");
    NotificationView *box = controller.notificationView();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box->geometry() == QRect(10, 20 + 400 - 94, 200, 94); }))
        << "box->geometry()";
    const QRect button(controller.hideButton()->mapTo(box, QPoint(0, 0)), controller.hideButton()->size());
    EXPECT_TRUE(box->rect().contains(button)) << "close button outside the box";
    // The message wraps inside the box instead of running past its edge.
    EXPECT_LE(controller.detailsText()->geometry().right(), box->rect().right());
}

TEST_F(NotificationTest, TheCloseButtonCancelsThePendingHide) {
    show(0, "short", 0.4);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return controller.notificationView()->height() == NotificationViewController::BoxHeight;
    })) << "controller.notificationView()->height()";
    QTest::mouseClick(controller.hideButton(), Qt::LeftButton);
    EXPECT_FALSE(controller.isShowing());
    EXPECT_FALSE(controller.hideTimer().isActive());
    // A later notification keeps its full time: the earlier timer does not cut it short.
    show(0, "long", 30.0);
    EXPECT_FALSE(controller.hideButton()->isChecked());
    EXPECT_TRUE(controller.isShowing());
    ASSERT_TRUE(controller.hideTimer().isActive());
    EXPECT_GT(controller.hideTimer().remainingTime(), 20000) << "the hide timer runs the new notification's time";
    // Its own time ends it.
    show(0, "ends", 0.2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isShowing(); }));
}

namespace {

// Whether the lines of a label's text all lie where the label is seen.
bool wholeTextShows(const QLabel *label) {
    const QRect shown = label->visibleRegion().boundingRect();
    const QRect text = label->fontMetrics().boundingRect(
        label->contentsRect(), Qt::TextWordWrap | label->alignment(), label->text());
    return shown.contains(text);
}

} // namespace

// A refusal naming a long path grew no taller than the short box and lost its
// end; the box now fits the text, in a light and a dark appearance alike, up to
// a height beyond which the rest scrolls into view.
TEST_F(NotificationTest, ALongMessageIsShownWhole) {
    const QString path = QStringLiteral("/home/someone/Documents/projects/travel planning 2026/"
                                        "scripts/prepare-the-itinerary-for-everyone.sh");
    const QString refusal =
        QStringLiteral("\u201C%1\u201D is a program or script. Links from a map never start programs.")
            .arg(path);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xea));
    for (const QPalette &palette : {QPalette(Qt::white), dark}) {
        SCOPED_TRACE(palette.color(QPalette::Window).name().toStdString());
        area.setPalette(palette);
        controller.showEditorNotification(
            std::make_shared<FeedbackItem>(QStringLiteral("The link was not opened"), refusal, 2), 6.0,
            canvas);
        NotificationView *box = controller.notificationView();
        QLabel *details = controller.detailsText();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !box->findChild<QPropertyAnimation *>(); }));
        EXPECT_EQ(box->geometry().bottom(), canvas->geometry().bottom());
        EXPECT_GT(box->height(), NotificationViewController::BoxHeight);
        EXPECT_TRUE(wholeTextShows(details));
        EXPECT_TRUE(wholeTextShows(controller.captionText()));

        // Far more than fits: the box stops growing and the end scrolls into view.
        // A word wider than the box does not widen the lines past it.
        QString report = QStringLiteral("/a/file_name_with_no_place_at_which_a_line_could_break_it.qvrx ");
        for (int i = 0; i < 12; ++i)
            report += refusal + QLatin1Char(' ');
        controller.showEditorNotification(
            std::make_shared<FeedbackItem>(QStringLiteral("Caption"), report, 2), 6.0, canvas);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !box->findChild<QPropertyAnimation *>(); }));
        EXPECT_EQ(box->height(), NotificationViewController::MaxBoxHeight);
        EXPECT_FALSE(wholeTextShows(details));
        auto *scroller = box->findChild<QScrollArea *>();
        ASSERT_NE(scroller, nullptr);
        QScrollBar *bar = scroller->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        EXPECT_LE(details->width(), scroller->viewport()->width());
        const QRect text = details->fontMetrics().boundingRect(
            details->contentsRect(), Qt::TextWordWrap | details->alignment(), report);
        bar->setValue(bar->maximum());
        EXPECT_GE(details->visibleRegion().boundingRect().bottom(), text.bottom());
        bar->setValue(0);
        EXPECT_LE(details->visibleRegion().boundingRect().top(), text.top());
        controller.hideEditorNotification();
    }
    // A canvas lower than that limit bounds the box.
    canvas->setGeometry(10, 20, 600, 150);
    controller.showEditorNotification(
        std::make_shared<FeedbackItem>(QStringLiteral("Caption"), refusal + refusal + refusal, 2), 6.0,
        canvas);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !controller.notificationView()->findChild<QPropertyAnimation *>(); }));
    EXPECT_EQ(controller.notificationView()->geometry(), QRect(10, 20, 320, 150));
}

// A word wider than the box (a server's address, a file name without spaces) ran past the box's
// edge and its end was never seen; it now breaks over lines, at its separators where it has any.
TEST_F(NotificationTest, AWordWiderThanTheBoxBreaksOverLines) {
    const QStringList words = {
        QStringLiteral("https://files.example.net/remote.php/dav/files/someone/Maps/"
                       "Travel%20planning%202026/itinerary-for-everyone.qvrx"),
        QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                       "ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
        QStringLiteral("\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605\U0001F606"
                       "\U0001F607\U0001F608\U0001F609\U0001F60A\U0001F60B\U0001F60C\U0001F60D"
                       "\U0001F60E\U0001F60F\U0001F610\U0001F611\U0001F612\U0001F613")};
    for (const QString &word : words) {
        SCOPED_TRACE(word.toStdString());
        controller.showEditorNotification(
            std::make_shared<FeedbackItem>(word, QStringLiteral("Not uploaded: ") + word, 2), 6.0, canvas);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !controller.notificationView()->findChild<QPropertyAnimation *>(); }));
        EXPECT_TRUE(wholeTextShows(controller.detailsText()));
        EXPECT_TRUE(wholeTextShows(controller.captionText()));
        // Nothing of the text is lost or changed but for the invisible breaks, and no character
        // outside the basic plane is cut in two.
        QString shown = controller.detailsText()->text();
        EXPECT_TRUE(shown.isValidUtf16());
        shown.remove(QChar(0x200B));
        EXPECT_EQ(shown, QStringLiteral("Not uploaded: ") + word);
        controller.hideEditorNotification();
    }
    // An ordinary message is shown as it stands.
    show(2, "The map was saved to the folder you chose.");
    EXPECT_EQ(controller.detailsText()->text(), QStringLiteral("The map was saved to the folder you chose."));
}
