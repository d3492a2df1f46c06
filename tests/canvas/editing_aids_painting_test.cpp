// The editing aids as the canvas shows them, probed on grabbed pictures: tool
// handles, a snap guide line while a topic is dragged, and auto focus dimming.
#include "canvas_fixture.h"

#include <QDir>

#include "base/color.h"
#include "canvas/auto_focusser.h"
#include "canvas/snap_engine.h"
#include "styles/mind_map_style.h"

namespace quorvix {
namespace {

using test::CanvasTest;

// Keeps a picture for a look when QUORVIX_CANVAS_SHOTS names a folder.
void keep(const QImage &image, const char *name) {
    const QString folder = qEnvironmentVariable("QUORVIX_CANVAS_SHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        image.save(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
}

QImage grab(MindMapViewer *viewer) {
    return viewer->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Pixels of a box that are clearly blue (the accent blue, also where anti-aliasing lightens it).
int bluish(const QImage &image, const QRect &box) {
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.blue() - c.red() > 40 && c.blue() - c.green() > 20;
        }
    return count;
}

struct AidsTest : CanvasTest {
    const QColor fill{30, 160, 90};
    void SetUp() override {
        CanvasTest::SetUp();
        a1a = topic(a1, "A1a", {600, -30});
        for (const MindMapNodePtr &node : map->nodes())
            node->setColor(Color::fromRgb255(fill.red(), fill.green(), fill.blue()));
        map->validateElementStates();
    }
    void TearDown() override {
        SnapEngineOptions::instance().loadFromDefaults();
        CanvasTest::TearDown();
    }
    // A point of a topic's fill away from its text and border.
    QPoint fillPoint(MindMapNode *node) const {
        const QRectF r = viewer->mapRectToViewRect(node->bounds());
        return QPoint(int(r.left() + r.width() * 0.12), int(r.center().y()));
    }
    MindMapNode *a1a = nullptr;
};

TEST_F(AidsTest, TheSelectedTopicShowsItsHandles) {
    map->setSelectedElement(a);
    viewer->tools()->setVisible(false);
    QImage image = grab(viewer.get());
    viewer->updateElementToolsVisibility();
    const QPoint create = at(viewer->tools()->toolLocation(creatorToolIndex));
    const QRect box(create - QPoint(7, 7), QSize(14, 14));
    const QColor grey = QColor::fromRgbF(0.4, 0.4, 0.4);
    EXPECT_LT(test::countPixelsNear(image, box, grey, 30), 5);
    image = grab(viewer.get());
    keep(image, "tools_of_a_topic");
    EXPECT_GT(test::countPixelsNear(image, box, grey, 30), 20);
    // The plus glyph: white around the centre.
    EXPECT_GT(test::countPixelsNear(image, QRect(create - QPoint(2, 2), QSize(5, 5)), Qt::white, 60), 3);
}

TEST_F(AidsTest, AGuideLineShowsWhileATopicIsDragged) {
    SnapEngineOptions &options = SnapEngineOptions::instance();
    options.setSnapEnabled(true);
    options.setActiveGuideLines(GuideLineCenterX);
    options.setSnapToGrid(false);
    // B is dragged below A, 5 points right of A's centre line: it snaps onto it.
    const QPoint start = at(b);
    press(start);
    move(start + QPoint(2, 40));
    move(start + QPoint(5, 100));
    ASSERT_EQ(viewer->snapEngine()->getGuideLineCount(), 1);
    EXPECT_EQ(b->location().x(), 200);
    const QImage image = grab(viewer.get());
    keep(image, "guide_line");
    // Between A and B the vertical guide line is drawn dashed in the accent blue.
    const QRect strip(at(QPointF(200, 40)).x() - 2, at(QPointF(200, 40)).y(), 5, 100);
    EXPECT_GT(bluish(image, strip), 50);
    release(start + QPoint(5, 100));
    EXPECT_EQ(viewer->snapEngine()->getGuideLineCount(), 0);
    EXPECT_EQ(bluish(grab(viewer.get()), strip), 0);
}

TEST_F(AidsTest, AutoFocusDimsWhatIsOutOfFocus) {
    map->setSelectedElement(a);
    viewer->setUserScaleFactor(0.5);
    viewer->scrollMapPointToCenter(QPointF(300, 0));
    AutoFocusser *focusser = viewer->autoFocusser();
    auto strong = [&](const QImage &image, MindMapNode *node) {
        return test::colorsNear(image.pixelColor(fillPoint(node)), fill, 30);
    };
    QImage image = grab(viewer.get());
    keep(image, "auto_focus_off");
    for (MindMapNode *node : {theme, a, b, a1, a1a})
        EXPECT_TRUE(strong(image, node)) << node->text().toStdString();
    struct Case {
        int mode;
        const char *shot;
        QList<MindMapNode *> focused, dimmed;
    };
    for (const Case &c : {Case{1, "auto_focus_selection", {a}, {theme, b, a1, a1a}},
                          Case{2, "auto_focus_children", {a, a1, a2}, {theme, b, a1a}},
                          Case{3, "auto_focus_branch", {a, a1, a2, a1a}, {theme, b}}}) {
        SCOPED_TRACE(c.mode);
        focusser->setAutoFocusMode(c.mode);
        image = grab(viewer.get());
        keep(image, c.shot);
        for (MindMapNode *node : c.focused)
            EXPECT_TRUE(strong(image, node)) << node->text().toStdString();
        for (MindMapNode *node : c.dimmed)
            EXPECT_FALSE(strong(image, node)) << node->text().toStdString();
    }
    focusser->setAutoFocusMode(AutoFocusOff);
}

} // namespace
} // namespace quorvix
