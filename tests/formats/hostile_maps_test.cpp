// Map documents crafted to break the reader or what comes after it: absurd
// coordinates and sizes, branches nested far deeper than any real map, start
// tags with huge numbers of attributes and texts of millions of characters.
// Each must open (or be refused) without crashing or freezing.
#include <gtest/gtest.h>

#include <QFile>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

#include "base/relation_path.h"
#include "base/string_helpers.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "formats/document/xml_element_helpers.h"
#include "layout/default_map_layout_services.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_image.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_text.h"
#include "styles/mind_map_style.h"
#include "styles/node_style.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

QByteArray doc(const QByteArray &body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quorvix-mindmaps doc-version=\"3\" "
           "generator=\"QuorvixOSXN\"><mindmap>" +
           body + "</mindmap></quorvix-mindmaps>";
}

bool load(MindMap &map, const QByteArray &data, QuorvixError *error = nullptr) {
    return map.readFromData(data, QString(), MindMapFormatXml, error);
}

// Installs the automatic layout for the life of a test.
struct WithLayout {
    WithLayout() { installDefaultLayoutServices(); }
    ~WithLayout() { MapLayoutServices::setInstance(nullptr); }
};

// A paint device that only counts what reaches its engine.
class RecordingEngine : public QPaintEngine {
public:
    int calls = 0;
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPath(const QPainterPath &) override { ++calls; }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++calls; }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++calls; }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {
        ++calls;
    }
    void drawTextItem(const QPointF &, const QTextItem &) override { ++calls; }
    Type type() const override { return User; }
};

class RecordingDevice : public QPaintDevice {
public:
    mutable RecordingEngine engine;
    QPaintEngine *paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 400;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 72;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 1;
        }
    }
};

bool finite(const QRectF &r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

} // namespace

// Coordinates and sizes far outside any drawing are kept to a sane range as
// they are read, and the map draws.
TEST(HostileMaps, AbsurdCoordinatesAndSizesAreBoundedAndTheMapDraws) {
    const QByteArray data = test::readFile(test::dataPath("fuzz/map_reader/crash-huge-coordinates.xml"));
    ASSERT_FALSE(data.isEmpty());
    MindMap map;
    ASSERT_TRUE(load(map, data));
    ASSERT_FALSE(map.nodes().isEmpty());
    const double limit = kMaximumFileCoordinate;
    for (const MindMapNodePtr &node : map.nodes()) {
        EXPECT_LE(std::abs(node->location().x()), limit);
        EXPECT_LE(std::abs(node->location().y()), limit);
        EXPECT_LE(node->style()->minWidth(), kMaximumFileLength);
        EXPECT_LE(node->style()->borderWidth(), kMaximumFileLength);
        for (const ContainedElementPtr &element : node->containedElements()) {
            EXPECT_LE(std::abs(element->relLocation().x()), limit);
            EXPECT_LE(std::abs(element->relLocation().y()), limit);
        }
        const QPointF offset = node->parentRelation()->relationPath().customOffset();
        EXPECT_LE(std::abs(offset.x()), limit);
        EXPECT_LE(std::abs(offset.y()), limit);
    }
    map.validateElementStates();
    EXPECT_TRUE(finite(map.getVisualArea(true)));
    const QImage thumbnail = MindMapPainter::createThumbnailImage(&map, QSize(256, 256), 0);
    EXPECT_EQ(thumbnail.size(), QSize(256, 256));
}

// A painter whose transform is not a number paints nothing instead of handing
// it to the graphics library.
TEST(HostileMaps, PainterRefusesNonFiniteTransforms) {
    MindMap map;
    map.newMindMap(QString(), true);
    map.validateElementStates();
    RecordingDevice device;
    {
        QPainter painter(&device);
        painter.setWorldTransform(QTransform(std::nan(""), 0, 0, std::nan(""), 0, 0));
        MindMapPaintSelection selection(&map);
        selection.setToMindMap();
        MindMapPainter::paintMindMap(painter, &selection, 0, QRectF());
    }
    EXPECT_EQ(device.engine.calls, 0);
    {
        QPainter painter(&device); // the same map with a sane transform is drawn
        MindMapPaintSelection selection(&map);
        selection.setToMindMap();
        MindMapPainter::paintMindMap(painter, &selection, 0, QRectF());
    }
    EXPECT_GT(device.engine.calls, 0);

    // A map whose elements lie at the ends of the coordinate range still fits a thumbnail.
    MindMapNode *theme = map.centralThemes().first().get();
    theme->linkToURL(QStringLiteral("https://example.org"));
    theme->setDate(QDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    theme->addText()->setRelLocation(QPointF(1e308, 1e308));
    theme->addText()->setRelLocation(QPointF(-1e308, -1e308));
    map.validateElementStates();
    const QImage thumbnail = MindMapPainter::createThumbnailImage(&map, QSize(64, 64), 0);
    EXPECT_EQ(thumbnail.size(), QSize(64, 64));
}

// A chain of topics nested deeper than any map a person makes is refused with
// an error, so that no walk over it can run out of stack; a deep but sane
// chain opens, lays out with every connection style and draws.
TEST(HostileMaps, AbsurdlyDeepBranchesAreRefusedAndDeepOnesDraw) {
    WithLayout layout;
    auto chain = [](int depth) {
        QByteArray topics = "<topics>";
        topics.reserve(depth * 40);
        topics += "<topic id=\"0\" text=\"root\"/>";
        for (int i = 1; i <= depth; ++i)
            topics += "<topic id=\"" + QByteArray::number(i) + "\" parent=\"" + QByteArray::number(i - 1) +
                      "\" text=\"t\"/>";
        return doc(topics + "</topics>");
    };
    {
        MindMap map;
        QuorvixError error;
        EXPECT_FALSE(load(map, chain(kMaximumTopicDepth + 1), &error));
        EXPECT_EQ(error.code, MapTooDeeplyNestedError);
        EXPECT_FALSE(error.failureReason.isEmpty());
    }
    for (ConnectionStyle style : {ConnectionCentered, ConnectionBaseline, ConnectionLeftRight}) {
        SCOPED_TRACE(int(style));
        MindMap map;
        ASSERT_TRUE(load(map, chain(kMaximumTopicDepth)));
        map.style()->setPropCustomized(MindMapStyleBase::ConnectionStyleBit, true);
        map.style()->setConnectionStyle(style);
        map.requestLayout();
        map.validateElementStates();
        const QImage thumbnail = MindMapPainter::createThumbnailImage(&map, QSize(64, 64), 0);
        EXPECT_EQ(thumbnail.size(), QSize(64, 64));
    }
}

// The depth is found however the topics are numbered: from 0 in document order (as this program
// writes them), from elsewhere, or backwards; the chain is linked as it is numbered.
TEST(HostileMaps, DepthIsFoundWhateverTheNumbering) {
    const struct {
        const char *name;
        qint64 (*idOf)(int position, int count);
    } numberings[] = {
        {"in order", [](int position, int) { return qint64(position); }},
        {"from 7", [](int position, int) { return qint64(position) + 7; }},
        {"backwards", [](int position, int count) { return qint64(count - 1 - position); }},
    };
    for (const auto &numbering : numberings) {
        SCOPED_TRACE(numbering.name);
        auto chain = [&numbering](int depth) {
            QByteArray topics = "<topics>";
            for (int i = 0; i <= depth; ++i) {
                const qint64 parent = i == 0 ? -1 : numbering.idOf(i - 1, depth + 1);
                topics += "<topic id=\"" + QByteArray::number(numbering.idOf(i, depth + 1)) + "\" parent=\"" +
                          QByteArray::number(parent) + "\"/>";
            }
            return doc(topics + "</topics>");
        };
        MindMap refused;
        QuorvixError error;
        EXPECT_FALSE(load(refused, chain(kMaximumTopicDepth + 1), &error));
        EXPECT_EQ(error.code, MapTooDeeplyNestedError);
        MindMap map;
        ASSERT_TRUE(load(map, chain(kMaximumTopicDepth)));
        ASSERT_EQ(map.centralThemes().size(), 1);
        int depth = 0;
        for (MindMapNode *node = map.centralThemes().first().get(); node->childCount() > 0;
             node = node->children().first().get())
            ++depth;
        EXPECT_EQ(depth, kMaximumTopicDepth);
    }
}

// Only the first part of a topic's or label's huge text is laid out; the text
// itself is kept whole.
TEST(HostileMaps, HugeTextsAreLaidOutOnlyInPart) {
    const QString huge = QStringLiteral("word ").repeated(400000); // two million characters
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *theme = map.centralThemes().first().get();
    theme->setText(huge, TextFormatPlain);
    MindMapText *label = theme->addText();
    label->setText(huge, TextFormatMarkdown);
    map.validateElementStates();
    label->validateState();
    EXPECT_EQ(theme->text(), huge);
    EXPECT_LE(theme->displayText().length(), kMaximumDisplayTextLength + 1);
    EXPECT_TRUE(theme->displayText().string().endsWith(QChar(0x2026)));
    EXPECT_LE(label->displayText().length(), kMaximumDisplayTextLength + 1);
    EXPECT_EQ(label->text().size(), huge.trimmed().size());
}
