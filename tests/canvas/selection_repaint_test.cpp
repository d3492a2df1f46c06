// A change of the selection repaints only what it changes (the selected look and the element
// tools, where they were and where they are), and the screen then shows what a repaint of the
// whole canvas shows.
#include "canvas_fixture.h"

#include <QPaintEvent>
#include <QScreen>

#include "canvas/auto_focusser.h"
#include "model/cross_link.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "styles/text_style.h"
#include "support/test_support.h"

namespace quorvix::test {
namespace {

// Collects the regions the canvas paints.
class PaintSpy : public QObject {
public:
    QRegion painted;
    // Regions add up over several paint events until a test clears them. Returning false passes
    // the event on, so the canvas still paints.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

// The rectangles of a QRegion do not overlap, so no pixel counts twice: two 10 by 10 squares
// sharing a 5 by 10 strip give 150, not 200.
qint64 areaOf(const QRegion &region) {
    qint64 area = 0;
    for (const QRect &rect : region)
        area += qint64(rect.width()) * rect.height();
    return area;
}

class SelectionRepaintTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        link = map->addCrossLinkFromSource(a1, b);
        text = b->addText();
        text->setText(QStringLiteral("Call-out"), TextFormatPlain);
        text->style()->setPropCustomized(TextStyle::CallOutBit, true);
        text->style()->setCallOut(CallOutTapered);
        text->setRelLocation(QPointF(-160, 90));
        group = map->createNodeGroupLoading({a2, b});
        map->validateElementStates();
        map->setSelectedElement(nullptr);
        // The spy has to be installed before settle(), which waits for a paint event that only the
        // spy records.
        viewer->installEventFilter(&spy);
        settle();
    }
    // Waits for the repaint the last change asked for.
    void settle() {
        // Cleared first, so that an earlier paint cannot end the wait at once.
        spy.painted = QRegion();
        viewer->update(QRect(0, 0, 1, 1)); // something to wait for when nothing else is due
        ASSERT_EVENTUALLY(!spy.painted.isEmpty());
        QApplication::processEvents();
    }
    // Reads the pixels the window system holds, including stale ones that a too small repaint
    // would leave behind.
    QImage onScreen() const {
        return viewer->screen()->grabWindow(viewer->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Draws the canvas afresh into a pixmap, so it holds no stale pixels. This sends the viewer a
    // paint event that the spy records too, so painted has to be checked before this is called.
    QImage wholeRepaint() const { return viewer->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    CrossLink *link = nullptr;
    MindMapText *text = nullptr;
    NodeGroup *group = nullptr;
    PaintSpy spy;
};

TEST_F(SelectionRepaintTest, OnlyTheChangedLookIsRepaintedAndTheScreenMatchesAWholeRepaint) {
    struct Step {
        const char *what;
        std::function<void()> change;
        bool wholeView; // the look of the whole canvas changes with it
    };
    // The order matters: each step starts from the selection the one before it left. The arrow key
    // needs a selected, and the second topic joins a2.
    const QList<Step> steps = {
        {"click a topic (the tools appear)",
         [&] { QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, at(a)); }, false},
        {"arrow key to its parent", [&] { key(Qt::Key_Left); }, false},
        {"click another topic", [&] { QTest::mouseClick(viewer.get(), Qt::LeftButton, {}, at(b)); }, false},
        {"a cross link", [&] { map->setSelectedElement(link); }, false},
        {"a free text with a call-out", [&] { map->setSelectedElement(text); }, false},
        {"a group", [&] { map->setSelectedElement(group); }, false},
        {"a topic again", [&] { map->setSelectedElement(a2); }, false},
        {"a second topic", [&] { map->toggleSelection(a1, false); }, true},
        {"one topic again", [&] { map->setSelectedElement(a); }, true},
        {"nothing (the tools go)", [&] { map->setSelectedElement(nullptr); }, false},
    };
    const qint64 whole = qint64(viewer->width()) * viewer->height();
    QList<MindMapElementPtr> before = map->selection();
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        QTest::qWait(QApplication::doubleClickInterval() + 50); // apart, as a user's clicks are
        spy.painted = QRegion();
        step.change();
        // A step that left the selection alone would prove nothing about repainting.
        EXPECT_NE(map->selection(), before);
        before = map->selection();
        ASSERT_EVENTUALLY(!spy.painted.isEmpty());
        QApplication::processEvents();
        // Going to or from a multiple selection is exempt from the area limit, but not from the
        // image comparison below. For a view of 800 by 600 the limit is 240,000 of 480,000 pixels.
        if (!step.wholeView)
            EXPECT_LT(areaOf(spy.painted), whole / 2)
                << spy.painted.boundingRect().width() << " x " << spy.painted.boundingRect().height();
        // A difference of up to 2 in a colour channel is tolerated; a region missed by the repaint
        // would show up as a larger one.
        EXPECT_LE(test::largestChannelDifference(onScreen(), wholeRepaint()), 2);
    }
}

TEST_F(SelectionRepaintTest, WithAutoFocusTheWholeViewFollowsTheSelection) {
    viewer->autoFocusser()->setAutoFocusMode(AutoFocusBranch);
    map->setSelectedElement(a);
    settle();
    // settle() returns with the regions it waited for still in the spy, so they are dropped before
    // the change under test.
    spy.painted = QRegion();
    map->setSelectedElement(b);
    ASSERT_EVENTUALLY(!spy.painted.isEmpty());
    QApplication::processEvents();
    // Compared before wholeRepaint() runs, whose own full paint would otherwise satisfy this
    // check.
    EXPECT_EQ(spy.painted.boundingRect(), viewer->rect());
    EXPECT_LE(test::largestChannelDifference(onScreen(), wholeRepaint()), 2);
}

} // namespace
} // namespace quorvix::test
