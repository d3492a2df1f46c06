// A clip skips whole branches outside it, yet everything reaching into it, a
// line or a free text of a branch whose topics lie outside included, is painted
// exactly as in a render of the whole map.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

#include "layout/default_map_layout_services.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "base/node_shapes.h"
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

} // namespace
} // namespace quorvix
