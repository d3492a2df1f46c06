// Segments carry no style sheet of their own: they must still take the size and
// show the pixels of a row of tool buttons under the segments' style sheet, in
// every state a segment shows (checked, pressed, disabled, with a menu, with a
// label, right to left, in other colours, drawn from a kept picture).
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QToolButton>

#include <functional>

#include "support/test_support.h"
#include "window/kit/segment_button.h"
#include "window/kit/segmented_control.h"

using namespace quorvix;

namespace {

QIcon segmentTestIcon(const QColor &colour) {
    QPixmap picture(18, 18);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::black);
    painter.drawEllipse(QRectF(2.5, 2.5, 13, 13));
    return QIcon(picture);
}

// The row as it was made before segments drew themselves: plain tool buttons
// under the style sheet, set up as the control sets up its segments.
QWidget *styleSheetRow(const SegmentedControl &control, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setLayoutDirection(control.layoutDirection());
    row->setStyleSheet(QString::fromLatin1(SegmentButton::lookStyleSheet()));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < control.segmentCount(); ++i) {
        const QToolButton *segment = control.segmentButton(i);
        auto *button = new QToolButton(row);
        button->setProperty("segment", segment->property("segment"));
        button->setIcon(segment->icon());
        button->setIconSize(segment->iconSize());
        button->setText(segment->text());
        button->setToolButtonStyle(segment->toolButtonStyle());
        button->setMenu(segment->menu());
        button->setPopupMode(segment->popupMode());
        button->setFocusPolicy(segment->focusPolicy());
        button->setCheckable(segment->isCheckable());
        button->setChecked(segment->isChecked());
        button->setEnabled(segment->isEnabled());
        button->setDown(segment->isDown());
        layout->addWidget(button);
    }
    // The control's font is set after its segments are made (as a labelled
    // toolbar item sets the small size).
    row->setFont(control.font());
    layout->activate();
    row->setFixedSize(layout->sizeHint());
    return row;
}

QPalette darkSegmentPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(45, 45, 48));
    palette.setColor(QPalette::Button, QColor(60, 60, 64));
    palette.setColor(QPalette::Mid, QColor(100, 100, 110));
    palette.setColor(QPalette::Midlight, QColor(90, 90, 140));
    palette.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    palette.setColor(QPalette::Disabled, QPalette::Mid, QColor(80, 40, 40));
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(50, 70, 50));
    return palette;
}

} // namespace

TEST(SegmentLooks, SizesAndPixelsMatchTheStyleSheetRowInEveryState) {
    struct Case {
        const char *name;
        int count;
        std::function<void(SegmentedControl &)> setUp;
        bool cached = false;
        bool dark = false;
    };
    const Case cases[] = {
        {"one segment", 1, [](SegmentedControl &) {}},
        {"three, the middle one selected", 3,
         [](SegmentedControl &c) {
             c.setTrackingMode(SegmentedControl::TrackingSelectOne);
             c.setSelectedSegment(1);
         }},
        {"first selected, last disabled", 4,
         [](SegmentedControl &c) {
             c.setTrackingMode(SegmentedControl::TrackingSelectOne);
             c.setSelectedSegment(0);
             c.setEnabled(3, false);
         }},
        {"a segment pressed", 2, [](SegmentedControl &c) { c.segmentButton(1)->setDown(true); }},
        {"labels in a small font", 2,
         [](SegmentedControl &c) {
             QFont font = QApplication::font();
             font.setPointSizeF(font.pointSizeF() * 0.85);
             c.setFont(font);
             c.setLabel(0, QStringLiteral("100%"));
             c.setLabel(1, QStringLiteral("Fit"));
         }},
        {"menus without an indicator", 2,
         [](SegmentedControl &c) {
             auto *menu = new QMenu(&c);
             menu->addAction(QStringLiteral("One"));
             c.setMenu(menu, 0);
             c.setMenu(menu, 1);
         }},
        {"right to left", 3,
         [](SegmentedControl &c) {
             c.setLayoutDirection(Qt::RightToLeft);
             c.setTrackingMode(SegmentedControl::TrackingSelectAny);
             c.setSelected(true, 0);
         }},
        {"other colours, one disabled", 3, [](SegmentedControl &c) { c.setEnabled(1, false); }, false, true},
        {"kept pictures", 3,
         [](SegmentedControl &c) {
             c.setTrackingMode(SegmentedControl::TrackingSelectOne);
             c.setSelectedSegment(2);
             c.setEnabled(0, false);
         },
         true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The application's colours, as a change of appearance sets them.
        const QPalette applicationPalette = QApplication::palette();
        if (test.dark)
            QApplication::setPalette(darkSegmentPalette());
        const auto restore = qScopeGuard([&] { QApplication::setPalette(applicationPalette); });
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *control = new SegmentedControl(&window);
        control->setLooksCached(test.cached);
        control->setSegmentCount(test.count);
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
        for (int i = 0; i < test.count; ++i)
            control->setImage(i, segmentTestIcon(colours[i]));
        test.setUp(*control);
        control->sizeToFit();
        QWidget *reference = styleSheetRow(*control, &window);
        layout->addWidget(control);
        layout->addWidget(reference);
        window.show();
        QApplication::processEvents();

        EXPECT_EQ(control->size(), reference->size());
        for (int i = 0; i < test.count; ++i)
            EXPECT_EQ(control->segmentButton(i)->geometry(),
                      reference->findChildren<QToolButton *>().at(i)->geometry())
                << "segment " << i;
        // As the window shows them, drawn by the same style as the reference (a kept
        // picture laid over the window may round once).
        const QImage got = window.grab(control->geometry()).toImage();
        EXPECT_LE(test::largestChannelDifference(got, window.grab(reference->geometry()).toImage()), test.cached ? 1 : 0);
        if (test.cached) // Drawn again, now from the kept pictures.
            EXPECT_LE(test::largestChannelDifference(window.grab(control->geometry()).toImage(), got), 0);
    }
}
