// A clip skips whole branches outside it, yet everything reaching into it, a
// line or a free text of a branch whose topics lie outside included, is painted
// exactly as in a render of the whole map.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

#include "base/node_shapes.h"
#include "layout/branch_paint_extents.h"
#include "layout/default_map_layout_services.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_text.h"

namespace quorvix {
namespace {

class PainterCullingTest : public ::testing::Test {
protected:
    void SetUp() override {
        installDefaultLayoutServices();
        initCloudShapePoints();
        map.newMindMap(QString(), false);
    }
    void TearDown() override { MapLayoutServices::setInstance(nullptr); }

    MindMapNode *topic(MindMapNode *parent, const QString &text, QPointF at) {
        MindMapNode *node = map.addNode(parent, at);
        node->setText(text, TextFormatPlain);
        node->setLocation(at);
        return node;
    }
    QImage render(const QRectF &area, const QRectF &clip = QRectF()) {
        QImage image(area.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-area.topLeft());
        MindMapPaintSelection selection(&map);
        selection.setToMindMap();
        MindMapPainter::paintMindMap(painter, &selection, 0, clip);
        painter.end();
        return image;
    }
    // Largest channel difference inside the clip, and how many pixels there are not white.
    static int maxDifference(const QImage &a, const QImage &b, const QRect &clip, int *inked) {
        int worst = 0;
        *inked = 0;
        for (int y = clip.top(); y <= clip.bottom(); ++y)
            for (int x = clip.left(); x <= clip.right(); ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                                  std::abs(p.blue() - q.blue())});
                if (q != QColor(Qt::white))
                    ++*inked;
            }
        return worst;
    }

    MindMap map;
};

TEST_F(PainterCullingTest, ClippedRenderMatchesTheFullRenderInsideTheClip) {
    MindMapNode *root = topic(nullptr, QStringLiteral("Root"), QPointF(80, 300));
    MindMapNode *a = topic(root, QStringLiteral("Upper"), QPointF(420, 80));
    MindMapNode *b = topic(root, QStringLiteral("Lower"), QPointF(420, 540));
    MindMapNode *b1 = topic(b, QStringLiteral("Far"), QPointF(700, 560));
    topic(a, QStringLiteral("Away"), QPointF(700, 60));
    // A free text of the upper branch hanging down into the clip.
    MindMapText *text = a->addText();
    text->setText(QStringLiteral("Hanging note"), TextFormatPlain);
    text->setLocation(QPointF(330, 360));
    map.validateElementStates();

    // The line from the root to the lower topic crosses the clip; every topic
    // of both branches lies outside it.
    const QRectF clip(180, 330, 260, 140);
    for (MindMapNode *n : {root, a, b, b1})
        ASSERT_FALSE(n->bounds().intersects(clip)) << n->text().toStdString();
    ASSERT_TRUE(text->bounds().intersects(clip));

    const QRectF area(0, 0, 900, 650);
    const QImage full = render(area);
    for (int pass = 0; pass < 2; ++pass) { // the second pass reuses the measured extents
        const QImage clipped = render(area, clip);
        int inked = 0;
        EXPECT_LE(maxDifference(clipped, full, clip.toRect().adjusted(0, 0, -1, -1), &inked), 2);
        EXPECT_GT(inked, 50); // the line and the note really reach into the clip
        // Branches wholly outside were not painted at all.
        EXPECT_EQ(clipped.pixelColor(b1->bounds().center().toPoint()), QColor(Qt::white));
        EXPECT_NE(full.pixelColor((b1->bounds().topLeft() + QPointF(2, b1->bounds().height() / 2)).toPoint()),
                  QColor(Qt::white));
    }

    // Moving a topic afterwards moves what the clip lets through.
    b1->setLocation(QPointF(300, 400));
    map.validateElementStates();
    const QImage moved = render(area, clip);
    const QImage movedFull = render(area);
    int inked = 0;
    EXPECT_LE(maxDifference(moved, movedFull, clip.toRect().adjusted(0, 0, -1, -1), &inked), 2);
    EXPECT_NE(moved.pixelColor(b1->bounds().center().toPoint() + QPoint(-b1->bounds().width() / 2 + 4, 0)),
              QColor(Qt::white));
}

// A click's hit test skips the branches whose measured extent misses the point; it answers what
// the walk over every topic answers, free texts and hidden or collapsed branches included.
TEST_F(PainterCullingTest, HitTestsSkipBranchesTheirExtentsRuleOutAndAnswerAsTheWholeWalk) {
    MindMapNode *root = topic(nullptr, QStringLiteral("Root"), QPointF(0, 0));
    for (int i = 0; i < 4; ++i) {
        MindMapNode *branch = topic(root, QStringLiteral("Branch %1").arg(i), QPointF(200, -240 + 160 * i));
        for (int j = 0; j < 3; ++j) {
            MindMapNode *leaf = topic(branch, QStringLiteral("Leaf %1.%2").arg(i).arg(j),
                                      QPointF(420 + 40 * j, -280 + 160 * i + 40 * j));
            if (i == 2 && j == 1)
                leaf->setCollapsed(true);
            if (j == 2)
                topic(leaf, QStringLiteral("Deep"), QPointF(620, -260 + 160 * i));
        }
        // A free text hanging far from its topic, over another branch.
        MindMapText *text = branch->addText();
        text->setText(QStringLiteral("Far note %1").arg(i), TextFormatPlain);
        text->setLocation(QPointF(-120 + 40 * i, 120 - 160 * i));
    }
    map.validateElementStates();
    ASSERT_NE(map.paintExtentsGeneration(), map.geometryGeneration()) << "no extents measured yet";
    QList<MindMapElement *> walked;
    const QRectF area(-300, -400, 1100, 800);
    for (double y = area.top(); y <= area.bottom(); y += 7)
        for (double x = area.left(); x <= area.right(); x += 7)
            walked.append(map.hitTestNodes(QPointF(x, y), nullptr, true));
    BranchPaintExtents::update(&map);
    ASSERT_EQ(map.paintExtentsGeneration(), map.geometryGeneration());
    qsizetype i = 0, hits = 0;
    for (double y = area.top(); y <= area.bottom(); y += 7)
        for (double x = area.left(); x <= area.right(); x += 7) {
            MindMapElement *hit = map.hitTestNodes(QPointF(x, y), nullptr, true);
            EXPECT_EQ(hit, walked.at(i++)) << x << "," << y;
            hits += hit != nullptr;
        }
    EXPECT_GT(hits, 200);
}

} // namespace
} // namespace quorvix
