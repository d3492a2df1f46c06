// Paints fixture maps into images and checks them by pixel probes, by ImageMagick's
// identify, and against small reference renders kept in tests/data/painting.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include "base/graham_point.h"
#include "base/map_hull.h"
#include "base/node_shapes.h"
#include "layout/default_map_layout_services.h"
#include "layout/drawing_helpers.h"
#include "layout/hull_painter.h"
#include "layout/map_slide_auto_focusser.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "layout/progress_icon_painter.h"
#include "layout/rendering/mind_map_rendering_view.h"
#include "model/cross_link.h"
#include "model/custom_image_store.h"
#include "model/map_slide.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "model/node_icon.h"
#include "styles/hsl_transformer.h"
#include "styles/mind_map_style.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/text_style.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

const Color red = Color::fromRgb(1, 0, 0);
const Color green = Color::fromRgb(0, 0.6, 0);
const Color blue = Color::fromRgb(0, 0, 1);

class PainterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        if (id >= 0)
            QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        initCloudShapePoints();
    }
    void SetUp() override {
        installDefaultLayoutServices();
        map.newMindMap(QString(), false);
    }
    void TearDown() override { MapLayoutServices::setInstance(nullptr); }

    MindMapNode *topic(MindMapNode *parent, const QString &text, QPointF at) {
        MindMapNode *node = map.addNode(parent, at);
        node->setText(text, TextFormatPlain);
        node->setLocation(at);
        return node;
    }
    // A topic without a fill of its own at (80, 50), alone in a rectangle group filled green.
    MindMapNode *topicInFilledGroup(NodeGroup **groupOut = nullptr) {
        MindMapNode *node = topic(nullptr, QStringLiteral("Grouped"), QPointF(80, 50));
        node->setCustomFillColor(Color::clear(), Color::fromRgb(0.3, 0.3, 0.3), std::nullopt);
        NodeGroup *group = map.createNodeGroupLoading({node});
        group->style()->setBorderStyle(GroupRectangle);
        group->style()->setFillColor(green);
        group->style()->setStrokeColor(green);
        map.validateElementStates();
        if (groupOut)
            *groupOut = group;
        return node;
    }
    // Paints the rectangle of the map 1:1 into a white image.
    QImage render(const QRectF &area, MindMapPaintFlags flags = 0, const QRectF &clip = QRectF()) {
        return render(map, area, flags, clip);
    }
    static QImage render(MindMap &map, const QRectF &area, MindMapPaintFlags flags = 0,
                         const QRectF &clip = QRectF()) {
        QImage image(area.size().toSize(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(-area.topLeft());
        MindMapPaintSelection selection(&map);
        selection.setToMindMap();
        MindMapPainter::paintMindMap(painter, &selection, flags, clip);
        painter.end();
        return image;
    }
    static QColor at(const QImage &image, const QRectF &area, QPointF p) {
        return image.pixelColor((p - area.topLeft()).toPoint());
    }
    static ::testing::AssertionResult near(const QColor &a, const QColor &b, int tolerance = 40) {
        return test::colorsNear(a, b, tolerance);
    }
    // A feature a reference render exists for: at least `minimum` pixels of `box` near `color`.
    static ::testing::AssertionResult shows(const QImage &image, const QRect &box, const QColor &color,
                                            int minimum, const char *what) {
        const int found = test::countPixelsNear(image, box, color, 60);
        if (found >= minimum)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << what << ": " << found << " pixels near " << color.name().toStdString()
               << " in the box, at least " << minimum << " expected";
    }
    // Compares with the reference image (written when QUORVIX_UPDATE_REFERENCES is set).
    static void compareWithReference(const QImage &image, const QString &name) {
        const QString path = test::dataPath(QStringLiteral("painting/%1.png").arg(name));
        if (qEnvironmentVariableIsSet("QUORVIX_UPDATE_REFERENCES")) {
            ASSERT_TRUE(image.save(path));
        }
        QImage reference(path);
        ASSERT_FALSE(reference.isNull()) << path.toStdString();
        ASSERT_EQ(reference.size(), image.size());
        const QImage a = image.convertToFormat(QImage::Format_RGB32);
        const QImage b = reference.convertToFormat(QImage::Format_RGB32);
        qint64 differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (!near(a.pixelColor(x, y), b.pixelColor(x, y), 60))
                    ++differing;
        EXPECT_LT(differing, a.width() * a.height() / 100) << name.toStdString();
    }

    MindMap map;
};

// A tapered line to a topic hundreds of thousands of units away (a main topic of a very large
// map) is as solid where it leaves its topic as a shorter one: what is filled of it is what shows.
TEST_F(PainterTest, AVeryLongTaperedLineIsSolidWhereItLeavesItsTopic) {
    for (const double away : {-90000.0, -600000.0, 900000.0}) {
        map.newMindMap(QString(), false);
        MindMapNode *root = topic(nullptr, QStringLiteral("Root"), QPointF(0, 0));
        MindMapNode *far = topic(root, QStringLiteral("Far"), QPointF(240, away));
        RelationStyle *style = far->parentRelation()->style();
        style->changeLineStyle(PenTapered);
        style->changePathStyle(PathBezier);
        map.validateElementStates();
        ASSERT_TRUE(far->parentRelation()->isTapered());
        // As a strict layout routes it: out of the topic's side, then along the column.
        const double side = root->bounds().right() - 5;
        far->parentRelation()->relationPath().setBezierP0(QPointF(side, 0), QPointF(side + 30, 0),
                                                          QPointF(210, away), QPointF(240, away));
        const QRectF area(-300, -400, 700, 800);
        const double clear = root->bounds().height() / 2 + 20;
        for (const QRectF &clip : {area, QRectF()}) {
            const QImage image = render(area, 0, clip);
            // Every tenth row of the picture on the line's side of the topic holds a solid colour
            // (a faint hairline is a few shades off white).
            int rows = 0, solidRows = 0;
            for (int y = 0; y < image.height(); y += 10) {
                const double mapY = area.top() + y;
                if (away < 0 ? mapY > -clear : mapY < clear)
                    continue;
                ++rows;
                bool solid = false;
                for (int x = 0; x < image.width() && !solid; ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    solid = 3 * 255 - qRed(pixel) - qGreen(pixel) - qBlue(pixel) > 300;
                }
                solidRows += solid ? 1 : 0;
            }
            EXPECT_GT(rows, 30);
            EXPECT_EQ(solidRows, rows) << "line to " << away << (clip.isNull() ? ", unclipped" : ", clipped");
        }
    }
}

TEST_F(PainterTest, TopicFillAndBorderWhereTheShapeLies) {
    MindMapNode *theme = topic(nullptr, QStringLiteral("Theme"), QPointF(100, 60));
    theme->style()->changeBorderStyle(BorderRectangle);
    theme->setCustomFillColor(green, blue, std::nullopt);
    theme->style()->changeBorderWidth(3);
    map.validateElementStates();
    const QRectF area(0, 0, 200, 120);
    const QImage image = render(area);
    const QRectF b = theme->bounds();
    // Fill just inside the left edge (away from the text), stroke on the inset outline.
    EXPECT_TRUE(near(at(image, area, QPointF(b.left() + 8, b.center().y())), green.toQColor()));
    const double inset = 5 - theme->borderWidth() / 2;
    EXPECT_TRUE(near(at(image, area, QPointF(b.center().x(), b.top() + inset)), blue.toQColor(), 120))
        << theme->borderWidth() << " " << theme->strokeColor().hexName().toStdString() << " "
        << at(image, area, QPointF(b.center().x(), b.top() + inset)).name().toStdString();
    // Outside the bounds nothing is drawn.
    EXPECT_EQ(at(image, area, QPointF(b.left() - 3, b.center().y())), QColor(Qt::white));
}

TEST_F(PainterTest, ClipRectangleCullsTopicsOutsideIt) {
    MindMapNode *a = topic(nullptr, QStringLiteral("A"), QPointF(60, 60));
    MindMapNode *b = topic(nullptr, QStringLiteral("B"), QPointF(260, 60));
    for (MindMapNode *n : {a, b})
        n->setCustomFillColor(red, red, std::nullopt);
    map.validateElementStates();
    const QRectF area(0, 0, 320, 120);
    const QImage clipped = render(area, 0, a->bounds());
    EXPECT_TRUE(near(at(clipped, area, a->bounds().center() + QPointF(-a->bounds().width() / 2 + 8, 0)),
                     red.toQColor()));
    EXPECT_EQ(at(clipped, area, b->bounds().center()), QColor(Qt::white));
    const QImage full = render(area);
    EXPECT_TRUE(near(at(full, area, b->bounds().center() + QPointF(-b->bounds().width() / 2 + 8, 0)),
                     red.toQColor()));
}

TEST_F(PainterTest, LineColourAlongItsPathAndArrowAtItsEnd) {
    MindMapNode *a = topic(nullptr, QStringLiteral("A"), QPointF(60, 100));
    MindMapNode *b = topic(nullptr, QStringLiteral("B"), QPointF(340, 100));
    CrossLink *link = map.internalAddCrossLinkFromSource(a, b);
    link->style()->changeLineStyle(PenSolidThick);
    link->style()->changePathStyle(PathStraight);
    link->style()->changeLineWidth(4);
    link->style()->setColor(blue);
    link->style()->changeTargetArrow(ArrowFilled);
    map.validateElementStates();
    const QRectF area(0, 0, 400, 200);
    const QImage image = render(area);
    const RelationPath &path = link->relationPath();
    for (double t : {0.3, 0.5, 0.7})
        EXPECT_TRUE(near(at(image, area, path.value(t)), blue.toQColor(), 60)) << t;
    EXPECT_EQ(at(image, area, QPointF(200, 140)), QColor(Qt::white));
    // A thumbnail draws the line but no arrowheads: the pixel beside the tip stays white.
    const ArrowPosition tip = path.calcTargetArrowPosition(b->bounds());
    auto inked = [&](const QImage &img) {
        int count = 0;
        for (int dx = -12; dx <= 0; ++dx)
            for (int dy = -8; dy <= 8; ++dy)
                count += at(img, area, tip.point + QPointF(dx, dy)) != QColor(Qt::white);
        return count;
    };
    const QImage thumb = render(area, PaintThumbnail);
    EXPECT_GT(inked(image), inked(thumb) + 30);
}

TEST_F(PainterTest, DimmingRule) {
    MindMapPaintSelection selection(&map);
    QImage image(4, 4, QImage::Format_ARGB32);
    QPainter painter(&image);
    MindMapPainter pass(painter, &selection, 0, QRectF());
    EXPECT_EQ(pass.getDimmedColor(red, false), red);
    EXPECT_TRUE(pass.getDimmedColor(Color(), true).isClear());
    const Color white = pass.getDimmedColor(Color::fromRgb(1, 1, 1), true);
    EXPECT_NEAR(HSLTransformer::colorToLuminance(white), 1.0, 1e-6);
    const Color black = pass.getDimmedColor(Color::fromRgb(0, 0, 0, 0.5), true);
    EXPECT_NEAR(HSLTransformer::colorToLuminance(black), 0.8, 1e-6);
    EXPECT_EQ(black.alpha(), 1.0);
}

TEST_F(PainterTest, BorderStrokeStyleDashes) {
    struct Case {
        BorderStrokeStyle style;
        double width;
        QList<double> dashes;
    } cases[] = {
        {StrokeSolid, 2, {}}, {StrokeDashS, 2, {2, 3}}, {StrokeDashM, 2, {4, 4}}, {StrokeDashL, 3, {12, 9}}};
    for (const Case &c : cases) {
        QList<double> dashes;
        Qt::PenCapStyle cap = Qt::FlatCap;
        MindMapPainter::applyBorderStrokeStyle(c.style, c.width, dashes, cap);
        EXPECT_EQ(dashes, c.dashes) << c.style;
        EXPECT_EQ(cap, c.dashes.isEmpty() ? Qt::FlatCap : Qt::RoundCap);
    }
}

TEST_F(PainterTest, HullsAreLightAndSuppressedWithDimmedElements) {
    MindMapNode *theme = topic(nullptr, QStringLiteral("Theme"), QPointF(150, 100));
    MindMapNode *child = topic(theme, QStringLiteral("Child"), QPointF(150, 200));
    theme->assureHullStyle();
    map.requestLayout();
    map.validateElementStates();
    const QRectF area(0, 0, 300, 300);
    const QImage image = render(area);
    // Between the two topics, off the line, lies the hull.
    const QPointF probe(theme->bounds().left() + 3, 150);
    const QColor hull = at(image, area, probe);
    EXPECT_NE(hull, QColor(Qt::white));
    EXPECT_GT(HSLTransformer::colorToLuminance(Color::fromQColor(hull)), 0.6);
    EXPECT_FALSE(theme->hullColor().isClear());
    // A slide with suppressed dimming draws no hull and clears the topics' hull colours.
    MapSlideAutoFocusser::updateMindMap(&map, {child});
    const QImage slide = render(area, PaintAutoFocus | PaintSlideshow | PaintSuppressDimmed);
    EXPECT_EQ(at(slide, area, probe), QColor(Qt::white));
    EXPECT_TRUE(theme->hullColor().isClear());
    EXPECT_EQ(at(slide, area, theme->bounds().center()), QColor(Qt::white));
}

MapHull squareHull(double side, const Color &fill, const Color &stroke, double width) {
    MapHull hull;
    hull.copyPoints({GrahamPoint(50, 50), GrahamPoint(50 + side, 50), GrahamPoint(50 + side, 50 + side),
                     GrahamPoint(50, 50 + side)});
    hull.setFillColor(fill);
    hull.setStrokeColor(stroke);
    hull.setStrokeWidth(width);
    return hull;
}

TEST_F(PainterTest, HullPainterOutlines) {
    QImage image(220, 220, QImage::Format_ARGB32);
    auto paint = [&](const MapHull &hull, int kind) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        MindMapPaintSelection selection(&map);
        MindMapPainter pass(painter, &selection, 0, QRectF());
        HullPainter hullPainter(&pass, false);
        if (kind == 0)
            hullPainter.paintHull(hull);
        else if (kind == 1)
            hullPainter.paintCloudHull(hull);
        else
            hullPainter.paintHullSimplified(hull);
    };
    // Smooth: the corner is cut (rounded between 5 before and 5 after it).
    paint(squareHull(100, red, Color(), 0), 0);
    EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::white));
    EXPECT_TRUE(near(image.pixelColor(100, 100), red.toQColor(), 10));
    // Cloud: each edge bulges outward by up to 15.
    paint(squareHull(100, red, Color(), 0), 1);
    EXPECT_TRUE(near(image.pixelColor(100, 40), red.toQColor(), 10));
    EXPECT_EQ(image.pixelColor(100, 30), QColor(Qt::white));
    // Simplified with fill and stroke: the fill only, square corners.
    paint(squareHull(100, red, blue, 6), 2);
    EXPECT_TRUE(near(image.pixelColor(51, 51), red.toQColor(), 10));
    EXPECT_EQ(image.pixelColor(48, 100), QColor(Qt::white));
    // Clear fill with a stroke: outline only; two corners draw nothing.
    paint(squareHull(100, Color(), blue, 4), 0);
    EXPECT_TRUE(near(image.pixelColor(100, 50), blue.toQColor(), 30));
    EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::white));
    MapHull two;
    two.copyPoints({GrahamPoint(0, 0), GrahamPoint(200, 200)});
    two.setFillColor(red);
    paint(two, 0);
    EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::white));
}

TEST_F(PainterTest, ProgressIcons) {
    QImage image(32, 32, QImage::Format_ARGB32);
    ProgressIconPainter icon;
    auto paint = [&](CheckboxMode mode, int progress) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        icon.setCheckboxMode(mode);
        icon.setProgress(progress);
        icon.draw(painter, QRectF(0, 0, 40, 32));
    };
    paint(CheckboxProgress, 100); // tinted circle with a white tick
    EXPECT_EQ(icon.bounds(), QRectF(0, 0, 32, 32));
    EXPECT_DOUBLE_EQ(icon.scale(), 2.0);
    EXPECT_TRUE(near(image.pixelColor(16, 6), QColor(0, 122, 255), 30));
    paint(CheckboxProgress, 25); // a quarter pie, clockwise from twelve o'clock
    EXPECT_TRUE(near(image.pixelColor(20, 12), QColor(0, 122, 255), 30));
    EXPECT_TRUE(near(image.pixelColor(12, 20), QColor(Qt::white), 10));
    paint(CheckboxNone, 50);
    EXPECT_EQ(image.pixelColor(16, 16), QColor(Qt::white));
    icon.setGrayScale(true);
    paint(CheckboxCheck, 100); // white box, grey tick
    EXPECT_TRUE(near(image.pixelColor(4, 27), QColor(Qt::white), 10));
    EXPECT_TRUE(icon.getDimmedColor(Color()) == icon.backgroundColor());
}

TEST_F(PainterTest, ThumbnailsHaveTheirSizesAndFrame) {
    MindMapNode *theme = topic(nullptr, QStringLiteral("Theme"), QPointF(0, 0));
    topic(theme, QStringLiteral("Child"), QPointF(200, 0));
    map.validateElementStates();
    QTemporaryDir dir;
    struct Case {
        QSize size;
        quint32 options;
    } cases[] = {
        {QSize(108, 72), 0}, {QSize(192, 108), ThumbnailHighResolution}, {QSize(108, 72), ThumbnailNoFrame}};
    for (const Case &c : cases) {
        const QImage thumb = MindMapPainter::createThumbnailImage(&map, c.size, c.options);
        const QString path = dir.filePath(QStringLiteral("t%1.png").arg(c.options));
        ASSERT_TRUE(thumb.save(path));
        if (test::toolAvailable(QStringLiteral("identify"))) {
            const test::ToolResult r = test::runTool(
                QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), path});
            EXPECT_EQ(QString::fromUtf8(r.out),
                      QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height()));
        }
        if (c.options & ThumbnailNoFrame)
            EXPECT_NE(thumb.pixelColor(c.size.width() / 2, 0), QColor(0, 122, 255));
        else
            EXPECT_TRUE(near(thumb.pixelColor(c.size.width() / 2, 0), QColor(0, 122, 255), 40))
                << thumb.pixelColor(c.size.width() / 2, 0).name().toStdString();
    }
    EXPECT_EQ(MindMapPainter::createThumbnailImage(&map).size(), QSize(108, 72));
    EXPECT_EQ(MindMapPainter::emptyMindMapThumbnail().size(), QSize(108, 72));
    EXPECT_EQ(MindMapPainter::visualAreaToImageBounds(QRectF()), QRectF(-30, -30, 60, 60));
}

TEST_F(PainterTest, SlideImages) {
    MindMapNode *theme = topic(nullptr, QStringLiteral("Theme"), QPointF(0, 0));
    MindMapNode *child = topic(theme, QStringLiteral("Child"), QPointF(200, 0));
    map.validateElementStates();
    const QImage empty = MindMapPainter::createSlideThumbnail(&map, {}, QSize(160, 90), false);
    EXPECT_TRUE(near(empty.pixelColor(80, 45), QColor(255, 59, 48), 60)); // red cross
    // At two pixels to the point the same picture in points: as large, the frame a point wide,
    // the cross and the topic where they were.
    const QImage single = MindMapPainter::createSlideThumbnail(&map, {child}, QSize(160, 90), false);
    const QImage twice = MindMapPainter::createSlideThumbnail(&map, {child}, QSize(160, 90), false, 2);
    const QImage emptyTwice = MindMapPainter::createSlideThumbnail(&map, {}, QSize(160, 90), false, 2);
    for (const QImage &image : {twice, emptyTwice}) {
        EXPECT_EQ(image.size(), QSize(320, 180));
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(160, 90));
    }
    EXPECT_TRUE(near(emptyTwice.pixelColor(160, 90), QColor(255, 59, 48), 60));
    const QColor frame(0, 122, 255), background = single.pixelColor(30, 20);
    const struct {
        QPoint pixel;
        QColor color;
    } probes[] = {{{1, 1}, frame}, {{318, 178}, frame}, {{1, 90}, frame}, {{3, 3}, background},
                  {{120, 90}, single.pixelColor(60, 45)}, {{60, 40}, background}};
    for (const auto &probe : probes)
        EXPECT_TRUE(near(twice.pixelColor(probe.pixel), probe.color, 40)) << probe.pixel.x() << "," << probe.pixel.y();
    EXPECT_TRUE(MindMapPainter::createSlideExport(&map, {}, 1.0, false).isNull());
    const QImage slide = MindMapPainter::createSlideExport(&map, {child}, 2.0, true);
    const QRectF b = MindMapPainter::visualAreaToImageBounds(child->bounds());
    EXPECT_EQ(slide.width(), qRound(qRound(b.width()) * 2.0));
    EXPECT_TRUE(child->isAutoFocused());
    EXPECT_FALSE(theme->isAutoFocused());
    EXPECT_FALSE(child->parentRelation()->isAutoFocused());
    // The slide model marks through the painter's focusser once it is installed.
    MapSlideAutoFocusser::install();
    MapSlide mapSlide(&map);
    mapSlide.captureState({theme});
    EXPECT_TRUE(mapSlide.updateAutoFocus());
    EXPECT_TRUE(theme->isAutoFocused());
    EXPECT_FALSE(child->isAutoFocused());
    MapSlide::setAutoFocusHandler(nullptr);
}

TEST_F(PainterTest, PaintSelectionOfSelectedBranch) {
    MindMapNode *a = topic(nullptr, QStringLiteral("A"), QPointF(0, 0));
    MindMapNode *a1 = topic(a, QStringLiteral("A1"), QPointF(150, 0));
    MindMapNode *b = topic(nullptr, QStringLiteral("B"), QPointF(0, 300));
    map.internalAddCrossLinkFromSource(a, a1);
    map.internalAddCrossLinkFromSource(a1, b);
    map.validateElementStates();
    map.setSelectedElement(a);
    map.toggleSelection(a1, false);
    MindMapPaintSelection selection(&map);
    selection.setToSelection();
    EXPECT_EQ(selection.roots(), QList<MindMapNode *>{a});
    EXPECT_EQ(selection.crossLinks().size(), 1);
    EXPECT_FALSE(selection.visualArea().contains(b->bounds().center()));
    MindMapPaintSelection slide(&map);
    slide.setToNodes({});
    EXPECT_TRUE(slide.roots().isEmpty());
}

// ---- reference renders: every border style, line style, arrow, marker, hull and group style ----

TEST_F(PainterTest, ReferenceBorderStylesAndMarkers) {
    map.setAutoNumberStyle(AutoNumberBelow);
    const QStringList names = {"Rr", "Hr", "Dr", "El", "Ci", "Re", "Di", "Cl", "Ra", "La", "Pa", "No"};
    QList<MindMapNode *> nodes;
    for (int i = 0; i < 12; ++i) {
        MindMapNode *n = topic(nullptr, names[i], QPointF(70 + (i % 4) * 130, 50 + (i / 4) * 100));
        n->style()->changeBorderWidth(2.5);
        n->style()->changeBorderStyle(NodeBorderStyle(i));
        n->style()->changeStrokeStyle(BorderStrokeStyle(i % 4));
        n->setCustomFillColor(Color::fromRgb(1, 0.9, 0.6), Color::fromRgb(0.2, 0.4, 0.8), std::nullopt);
        nodes.append(n);
    }
    nodes[0]->setNote(QStringLiteral("note"), TextFormatPlain);
    nodes[1]->setCheckboxMode(CheckboxCheck);
    nodes[1]->setProgress(100);
    nodes[2]->setCheckboxMode(CheckboxProgress);
    nodes[2]->setProgress(40);
    nodes[3]->linkToURL(QStringLiteral("https://example.org"));
    nodes[4]->linkToLocalMap(QStringLiteral("ABC"), QString(), false);
    nodes[5]->setDate(QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    topic(nodes[6], QStringLiteral("kid"), QPointF(0, 0));
    nodes[6]->setCollapsed(true);
    map.validateElementStates();
    const QRectF area(0, 0, 540, 320);
    const QImage image = render(area);
    compareWithReference(image, QStringLiteral("borders"));
    // The markers the reference is there for, each where it belongs.
    const QColor markerBlue(0x33, 0x66, 0xCC);
    EXPECT_TRUE(shows(image, QRect(86, 14, 12, 12), QColor(0xFF, 0xF5, 0x9D), 20, "note marker"));
    EXPECT_TRUE(shows(image, QRect(170, 41, 16, 16), markerBlue, 100, "checkbox"));
    EXPECT_TRUE(shows(image, QRect(299, 41, 16, 16), markerBlue, 25, "progress pie"));
    EXPECT_TRUE(shows(image, QRect(470, 41, 16, 16), markerBlue, 30, "web link icon"));
    EXPECT_TRUE(shows(image, QRect(80, 142, 16, 16), markerBlue, 25, "map link icon"));
    EXPECT_TRUE(shows(image, QRect(143, 160, 16, 16), QColor(0xE5, 0x39, 0x35), 30, "date icon"));
    EXPECT_TRUE(
        shows(image, QRect(263, 143, 14, 14), QColor(0x84, 0x9D, 0xFF), 6, "collapsed-branch marker"));
    EXPECT_TRUE(shows(image, QRect(43, 79, 14, 14), QColor(0x18, 0x18, 0x18), 8, "outline number below"));
}

TEST_F(PainterTest, ReferenceLineStylesAndArrows) {
    QList<MindMapNode *> sources;
    for (int i = 0; i < 10; ++i) {
        MindMapNode *a = topic(nullptr, QString::number(i), QPointF(40, 20 + i * 34));
        MindMapNode *b = topic(nullptr, QString::number(i), QPointF(480, 20 + i * 34));
        a->style()->changeBorderStyle(BorderNone);
        b->style()->changeBorderStyle(BorderNone);
        CrossLink *link = map.internalAddCrossLinkFromSource(a, b);
        link->style()->changeLineStyle(RelationLineStyle(i));
        link->style()->changePathStyle(PathStraight);
        link->style()->changeLineWidth(RelationStyle::defaultLineWidth(i) + 1);
        link->style()->setColor(Color::fromRgb(0.1, 0.3, 0.6));
        link->style()->changeSourceArrow(RelationArrowStyle((i + 4) % 9));
        link->style()->changeTargetArrow(RelationArrowStyle(i % 9 == 0 ? 8 : i % 9));
    }
    map.validateElementStates();
    const QImage image = render(QRectF(0, 0, 520, 360));
    compareWithReference(image, QStringLiteral("lines"));
    // Arrow heads: far more line colour at the end than along the line's middle.
    const QColor lineBlue(0x00, 0x33, 0xFF);
    auto inRow = [&](int row, int x) {
        return test::countPixelsNear(image, QRect(x, 13 + row * 34, 16, 14), lineBlue, 120);
    };
    const struct {
        int row;
        int x;
        const char *what;
    } heads[] = {{0, 444, "filled diamond"},
                 {2, 58, "filled circle at the source"},
                 {4, 58, "filled diamond at the source"},
                 {6, 444, "filled circle"},
                 {3, 444, "open triangle"}};
    for (const auto &head : heads)
        EXPECT_GE(inRow(head.row, head.x), inRow(head.row, 250) + 20) << head.what << " in row " << head.row;
}

TEST_F(PainterTest, ReferenceHullsAndGroups) {
    MindMapNode *theme = topic(nullptr, QStringLiteral("Hull"), QPointF(80, 60));
    topic(theme, QStringLiteral("a"), QPointF(80, 140));
    theme->assureHullStyle();
    for (int i = 0; i < 8; ++i) {
        MindMapNode *n =
            topic(nullptr, QStringLiteral("G%1").arg(i), QPointF(220 + (i % 4) * 110, 60 + (i / 4) * 110));
        NodeGroup *group = map.createNodeGroupLoading({n});
        group->style()->setBorderStyle(GroupBorderStyle(i));
        group->style()->setFillColor(Color::fromRgb(0.85, 0.95, 0.85));
        group->style()->setStrokeColor(Color::fromRgb(0.2, 0.6, 0.2));
        group->style()->setBorderWidth(2);
        group->style()->setStrokeStyle(BorderStrokeStyle(i % 4));
    }
    map.requestLayout();
    map.validateElementStates();
    const QImage image = render(QRectF(0, 0, 660, 230));
    compareWithReference(image, QStringLiteral("hulls_groups"));
    EXPECT_TRUE(shows(image, QRect(22, 90, 12, 30), QColor(0xE6, 0xEA, 0xFF), 200, "branch hull fill"));
    EXPECT_TRUE(
        shows(image, QRect(74, 90, 12, 20), QColor(0xFF, 0x00, 0x00), 40, "parent line inside the hull"));
    const QColor groupFill(0xD9, 0xF2, 0xD9);
    EXPECT_TRUE(shows(image, QRect(165, 25, 12, 60), groupFill, 300, "rectangle group fill"));
    EXPECT_TRUE(shows(image, QRect(120, 160, 30, 20), groupFill, 300, "diamond group fill"));
}

// A topic's embedded picture comes from the map's store under its own key.
TEST_F(PainterTest, EmbeddedPictureIsDrawnFromTheMapsStore) {
    QTemporaryDir dir;
    auto store = std::make_shared<CustomImageStore>(dir.path());
    MindMap pictured(nullptr, store);
    pictured.newMindMap(QString(), false);
    QImage picture(40, 40, QImage::Format_ARGB32);
    const QColor magenta(200, 0, 200);
    picture.fill(magenta);
    const QString key = store->storeImage(picture);
    ASSERT_EQ(key.size(), 40);
    MindMapNode *node = pictured.addNode(nullptr, QPointF(100, 60));
    node->setText(QStringLiteral("Picture"), TextFormatPlain);
    node->setEmbeddedImageName(key);
    pictured.validateElementStates();
    const QRectF box = node->embeddedImageBounds();
    ASSERT_FALSE(box.isEmpty());
    const QImage image = render(pictured, QRectF(0, 0, 200, 140));
    const QRect inside = box.toAlignedRect().adjusted(1, 1, -1, -1);
    EXPECT_TRUE(shows(image, inside, magenta, inside.width() * inside.height() * 9 / 10, "embedded picture"));
}

// A call-out's pointer reaches far outside its text box: a repaint of only the
// pointer's area must still draw it, so a map painted tile by tile is the same
// picture as the whole render.
TEST_F(PainterTest, TiledRepaintEqualsTheWholeRenderWithCallOuts) {
    MindMapNode *theme = topic(nullptr, QStringLiteral("Theme"), QPointF(60, 60));
    MindMapNode *child = topic(theme, QStringLiteral("Child"), QPointF(80, 220));
    const struct {
        CompositeElement *holder;
        CallOutStyle style;
        QPointF offset;
    } labels[] = {{theme, CallOutLine, QPointF(230, 10)}, {child, CallOutTapered, QPointF(240, -30)}};
    for (const auto &l : labels) {
        MindMapText *text = l.holder->addText();
        text->setText(QStringLiteral("Call-out"), TextFormatPlain);
        text->style()->setPropCustomized(TextStyle::CallOutBit, true);
        text->style()->setCallOut(l.style);
        text->style()->setFillColor(Color::fromRgb(1, 0.85, 0.4));
        text->setRelLocation(l.offset);
    }
    map.validateElementStates();
    const QRectF area(0, 0, 360, 280);
    const QImage whole = render(area);
    QImage tiled(whole.size(), whole.format());
    tiled.fill(Qt::white);
    const int tile = 40;
    for (int y = 0; y < whole.height(); y += tile) {
        for (int x = 0; x < whole.width(); x += tile) {
            const QRect cell(x, y, tile, tile);
            const QImage part = render(area, 0, QRectF(cell).translated(area.topLeft()));
            QPainter painter(&tiled);
            painter.drawImage(cell.topLeft(), part, cell);
        }
    }
    int differing = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (whole.pixel(x, y) != tiled.pixel(x, y))
                ++differing;
    EXPECT_EQ(differing, 0);
}

// A topic left outside every filled group paints its own colours again: no
// colour of a deleted group stays behind when no branch border is shown.
TEST_F(PainterTest, NoGroupColourStaysOnATopicAfterItsGroupIsGone) {
    NodeGroup *group = nullptr;
    MindMapNode *node = topicInFilledGroup(&group);
    const QRectF area(0, 0, 200, 100);
    const QPointF inside(node->bounds().left() + 8, node->bounds().center().y());
    EXPECT_TRUE(near(at(render(area), area, inside), green.toQColor()));
    map.removeNodeGroup(group);
    map.validateElementStates();
    EXPECT_EQ(at(render(area), area, inside), QColor(Qt::white));
}

// A topic without a fill of its own inside a filled group is painted on the group's colour by
// every pass: the canvas's frames after the first and an exported picture's bands only read the
// map, and showed such a topic as a box of the background's colour in the group.
TEST_F(PainterTest, AFilledGroupsColourStaysUnderItsTopicsInPassesThatOnlyReadTheMap) {
    MindMapNode *node = topicInFilledGroup();
    const QRectF area(0, 0, 200, 100);
    const QPointF inside(node->bounds().left() + 8, node->bounds().center().y());
    EXPECT_TRUE(near(at(render(area), area, inside), green.toQColor())) << "ordinary pass";
    for (int frame = 1; frame <= 2; ++frame)
        EXPECT_TRUE(near(at(render(area, PaintReadOnlyPass), area, inside), green.toQColor()))
            << "read-only frame " << frame;
    QuorvixError error;
    const QImage exported = MindMapRenderingView::createImageWithMindMap(&map, MindMapExportOptions(), &error);
    ASSERT_FALSE(exported.isNull()) << error.failureReason.toStdString();
    const QRectF bounds = MindMapPainter::visualAreaToImageBounds(map.getVisualArea(false));
    EXPECT_TRUE(near(at(exported, bounds, inside), green.toQColor())) << "exported picture";
}

// The rearrange marker lies in the band the drop goes to, between the children,
// never across its reference topic.
TEST_F(PainterTest, RearrangeMarkerIsDrawnInItsBandNotOverItsTopic) {
    MindMapNode *theme = topic(nullptr, QStringLiteral("Parent topic"), QPointF(80, 50));
    MindMapNode *a = topic(theme, QStringLiteral("First"), QPointF(250, 30));
    MindMapNode *b = topic(theme, QStringLiteral("Second"), QPointF(250, 110));
    map.validateElementStates();
    const QRectF gap(qMin(a->bounds().left(), b->bounds().left()), a->bounds().bottom(),
                     qMax(a->bounds().width(), b->bounds().width()),
                     b->bounds().top() - a->bounds().bottom());
    RearrangeMarker &marker = map.rearrangeMarker();
    marker.setRefNode(theme);
    marker.setIndex(1);
    marker.setInfo(0);
    marker.setHorizontal(true);
    marker.setBounds(gap);
    marker.setVisible(true);
    const QRectF area(0, 0, 340, 160);
    const QImage image = render(area, PaintDesigning);
    const QColor markerColour(82, 82, 255);
    EXPECT_TRUE(shows(image, gap.toAlignedRect(), markerColour, 20, "rearrange marker"));
    EXPECT_EQ(test::countPixelsNear(image, theme->bounds().toAlignedRect(), markerColour, 60), 0);
}

// A branch laid out automatically shows its marker at the tool handles' width, 14 points, at the
// topic's lower right corner; exports never show it.
TEST_F(PainterTest, TheLayoutMarkerIsAsWideAsTheToolHandles) {
    MindMapNode *root = topic(nullptr, QStringLiteral("Laid out"), QPointF(100, 50));
    topic(root, QStringLiteral("Child"), QPointF(250, 50));
    root->setDefaultLayoutMode(LayoutStrictHorizontal);
    map.validateElementStates();
    const QRectF area(0, 0, 340, 120);
    const QImage image = render(area, PaintDesigning);
    const QRectF b = root->bounds();
    const double y = b.bottom() + 0.5;
    auto inked = [&](const QImage &picture, double x) {
        return picture.pixelColor((QPointF(x, y) - area.topLeft()).toPoint()).lightness() < 200;
    };
    // The middle line runs from 16 to 2 points left of the right edge.
    for (double x : {b.right() - 15.0, b.right() - 9.0, b.right() - 3.0})
        EXPECT_TRUE(inked(image, x)) << x - b.right();
    EXPECT_FALSE(inked(image, b.right() - 0.5));
    EXPECT_FALSE(inked(render(area), b.right() - 9.0));
}

// The drop target's glow is a soft shadow: strongest at the topic, fading
// smoothly outward, never a banded or near-opaque ring.
TEST_F(PainterTest, DropTargetGlowIsASoftShadow) {
    MindMapNode *target = topic(nullptr, QStringLiteral("Target"), QPointF(150, 100));
    target->setCustomFillColor(Color::fromRgb(1, 1, 1), Color::fromRgb(0.5, 0.5, 0.5), std::nullopt);
    map.validateElementStates();
    map.setDropTarget(target);
    const QRectF area(0, 0, 300, 200);
    const QImage image = render(area, PaintDesigning);
    // Along a line from the topic's right edge outward: how blue each pixel is.
    const int y = int(target->bounds().center().y());
    const int edge = int(std::ceil(target->bounds().right())) + 1;
    QList<int> blueness;
    for (int x = edge; x < edge + 60; ++x) {
        const QColor c = image.pixelColor(x, y);
        EXPECT_GE(c.blue(), c.red() - 2) << "x " << x; // blue only, nothing else
        blueness << 255 - c.red();
    }
    EXPECT_GT(blueness.at(2), 40);  // clearly there at the topic
    EXPECT_LT(blueness.at(2), 170); // and soft: no near-opaque ring
    EXPECT_GT(blueness.at(15), 10); // it reaches out
    EXPECT_LT(blueness.last(), 12); // and fades away
    for (int i = 1; i < blueness.size(); ++i) {
        EXPECT_LE(blueness.at(i), blueness.at(i - 1) + 2) << "step " << i;           // only fades outward
        EXPECT_LE(std::abs(blueness.at(i) - blueness.at(i - 1)), 8) << "step " << i; // without bands
    }
}

} // namespace
} // namespace quorvix

namespace quorvix {
namespace {

// Glows are kept and drawn again while unchanged: what is drawn must be what a
// fresh glow draws, and a changed shape, place or colour must not reuse one.
TEST(PaintGlow, AGlowDrawnAgainIsTheSameAsAFreshOne) {
    auto draw = [](const QPainterPath &path, const QColor &color) {
        QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintGlow(painter, path, color, 20);
        return image;
    };
    QPainterPath a, b, moved;
    a.addRoundedRect(QRectF(40, 30, 100, 40), 10, 10);
    b.addEllipse(QRectF(40, 30, 100, 40));
    moved.addRoundedRect(QRectF(41, 30, 100, 40), 10, 10);
    const QImage first = draw(a, Qt::blue);
    const QImage ellipse = draw(b, Qt::blue);
    const QImage shifted = draw(moved, Qt::blue);
    const QImage red = draw(a, Qt::red);
    EXPECT_NE(ellipse, first);
    EXPECT_NE(shifted, first);
    EXPECT_NE(red, first);
    // Drawn again after others: the same pixels.
    EXPECT_EQ(draw(a, Qt::blue), first);
    EXPECT_EQ(draw(moved, Qt::blue), shifted);
}

} // namespace
} // namespace quorvix

namespace quorvix {
namespace {

// Paints a path whole and cut to a rectangle into the view the same way: the whole one must have
// some ink, and the two pictures differ in at most one pixel of 50 of it.
template <typename Paint>
void expectSameInView(const QRectF &view, const QPainterPath &whole, const QPainterPath &cut, Paint paint) {
    auto painted = [&view, &paint](const QPainterPath &p) {
        QImage image(view.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, p);
        return image;
    };
    const QImage a = painted(whole);
    const QImage b = painted(cut);
    int dark = 0;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const int ga = qGray(a.pixel(x, y));
            const int gb = qGray(b.pixel(x, y));
            dark += ga < 128 ? 1 : 0;
            differing += std::abs(ga - gb) > 96 ? 1 : 0;
        }
    EXPECT_GT(dark, 100);
    EXPECT_LE(differing, dark / 50);
}

// A long line stroked only where it can show must look as the whole line does there: straight
// segments cut at the rectangle, long curves split into pieces near it, the pen lifted between
// the parts; and what is left to stroke stays close to the rectangle.
TEST(StrokeClipping, TheClippedPathPaintsAsTheWholeOneInsideTheRectangle) {
    const QRectF view(0, 0, 300, 200);
    const QRectF reach = view.adjusted(-14, -14, 14, 14);
    QPainterPath steepCurve(QPointF(40, -40000));
    steepCurve.cubicTo(QPointF(60, 30000), QPointF(250, -20000), QPointF(260, 50000));
    QPainterPath polyline(QPointF(-5000, -3000));
    polyline.lineTo(QPointF(150, 100));
    polyline.lineTo(QPointF(9000, 120));
    polyline.lineTo(QPointF(9000, -9000));
    polyline.lineTo(QPointF(-9000, 180)); // leaves and crosses again
    QPainterPath outAndBack(QPointF(-900, 50));
    outAndBack.cubicTo(QPointF(400, -800), QPointF(900, 900), QPointF(-600, 150));
    for (const QPainterPath &path : {steepCurve, polyline, outAndBack}) {
        const QPainterPath clipped = clipPathForStroke(path, reach);
        EXPECT_TRUE(reach.adjusted(-40, -40, 40, 40).contains(clipped.controlPointRect()))
            << clipped.controlPointRect().top() << " " << clipped.controlPointRect().bottom();
        expectSameInView(view, path, clipped,
                         [](QPainter &painter, const QPainterPath &p) { painter.strokePath(p, QPen(Qt::black, 2)); });
    }
}

// A filled outline cut to a rectangle fills the rectangle as the whole outline does, and what is
// left of it stays close to the rectangle but for straight chords.
TEST(StrokeClipping, TheClippedOutlineFillsAsTheWholeOneInsideTheRectangle) {
    const QRectF view(0, 0, 300, 200);
    const QRectF reach = view.adjusted(-14, -14, 14, 14);
    QPainterPath band(QPointF(40, 80)); // out of the view's middle and up along a column
    band.cubicTo(QPointF(70, 80), QPointF(200, -30000), QPointF(240, -30000));
    band.lineTo(QPointF(300, -30000));
    band.cubicTo(QPointF(260, -30000), QPointF(90, 120), QPointF(40, 120));
    band.closeSubpath();
    QPainterPath ring; // two subpaths, the inner one cut out by the odd-even rule
    ring.addEllipse(QPointF(150, 100), 9000, 7000);
    ring.addEllipse(QPointF(150, 100), 120, 60);
    for (const QPainterPath &path : {band, ring}) {
        const QPainterPath clipped = clipPathForFill(path, reach);
        int curvesFarOut = 0;
        for (int i = 0; i < clipped.elementCount(); ++i)
            curvesFarOut += clipped.elementAt(i).type == QPainterPath::CurveToElement &&
                            !reach.adjusted(-40, -40, 40, 40).contains(clipped.elementAt(i));
        EXPECT_EQ(curvesFarOut, 0);
        expectSameInView(view, path, clipped,
                         [](QPainter &painter, const QPainterPath &p) { painter.fillPath(p, Qt::black); });
    }
}

} // namespace
} // namespace quorvix
