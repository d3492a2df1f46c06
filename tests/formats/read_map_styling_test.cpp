// A map read from a document or imported gets its style sheet's defaults applied once, before the
// first validation; what every topic then shows must be what applying them once more (the topic
// marked as new and validated again) gives: its colours, font, levels, size, line taper and place.
#include <gtest/gtest.h>

#include "base/value_sets.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "layout/default_map_layout_services.h"
#include "model/cross_link.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_relation.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/style_sheet.h"
#include "support/test_support.h"

#include <QFile>

namespace quorvix {
namespace {

// QString::arg writes a double with six significant digits, so 123.4567 becomes "123.457".
// Rounding noise in the last bits of a position does not fail the comparison.
QString pointText(QPointF p) {
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// Puts the style's values beside those worked out for the path: taper, lead-out and both end
// points. A line whose style is right but whose path was computed from older values still shows a
// difference.
QString lineText(MindMapRelation *line) {
    const RelationPath &path = line->relationPath();
    return QStringLiteral("line level %1 width %2 taper %3 lead-out %4 from %5 to %6")
        .arg(line->style()->level())
        .arg(line->style()->lineWidth())
        .arg(path.taperWidth)
        .arg(path.leadOutWidth)
        .arg(pointText(path.p0), pointText(path.p3));
}

// Everything the style sheet's defaults and what follows from them decide, topic by topic.
QStringList resolvedLook(MindMap &map) {
    // The look is kept as text, one entry per topic and one per cross link, in the map's own
    // order. Two looks compare as plain lists, and a failure prints the topics that differ.
    QStringList look;
    for (const MindMapNodePtr &node : map.nodes()) {
        // A topic without a font of its own yields a default QFont here, so its entry stays
        // comparable. The style sheet's font is listed separately and is empty text when there is
        // none.
        const QFont font = node->font().value_or(QFont());
        look << QStringLiteral(
                    "%1: fill %2 stroke %3 text %4 palette %5 level %6 font %7 sheet font %8 size %9x%10 "
                    "at %11 %12 %13")
                    .arg(node->text(), node->fillColor().hexName(), node->strokeColor().hexName(),
                         node->textColor().hexName())
                    .arg(node->paletteInfo())
                    .arg(node->style()->level())
                    .arg(font.toString(),
                         node->styleSheetFont() ? node->styleSheetFont()->toString() : QString())
                    .arg(node->size().width())
                    .arg(node->size().height())
                    .arg(pointText(node->location()),
                         node->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                         lineText(node->parentRelation()));
    }
    for (const CrossLinkPtr &link : map.crossLinks())
        look << QStringLiteral("cross link: ") + lineText(link.get());
    return look;
}

// Styles, overrides, folded and hidden branches, hand-set tapers, a cross link and a branch in
// every layout mode, under the given style sheet.
QByteArray styledMapDocument(const QString &sheetKey) {
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Centre"));
    map.applyStyleSheetWithKey(sheetKey);
    MindMapNode *theme = map.centralThemes().first().get();
    QList<MindMapNode *> deepest;
    // The bounds are inclusive, one branch per layout mode. The lines below pick branches by index
    // up to 6, so the loop has to make at least seven.
    for (int mode = LayoutFree; mode <= highLayoutMode; ++mode) {
        // Branches are placed 80 apart: mode 1 is at y = -170 and mode 2 at y = -90.
        MindMapNode *branch = map.addNode(theme, QPointF(200, 80 * mode - 250));
        branch->setText(QStringLiteral("branch %1").arg(mode), TextFormatPlain);
        branch->setDefaultLayoutMode(mode);
        MindMapNode *below = branch;
        for (int depth = 2; depth <= 6; ++depth) { // past the levels the automatic taper narrows over
            // `below` moves down one level each round, 150 to the right of its parent, so the
            // branch grows into a chain. The topic added next to it goes under the same parent, 40
            // lower, so that each level has siblings to lay out.
            below = map.addNode(below, below->location() + QPointF(150, 0));
            below->setText(QStringLiteral("%1.%2 *deep*").arg(mode).arg(depth), TextFormatMarkdown);
            map.addNode(below->parent(), below->location() + QPointF(0, 40))
                ->setText(QStringLiteral("%1.%2 beside").arg(mode).arg(depth), TextFormatPlain);
        }
        // After the inner loop `below` is the topic at depth 6, the end of this branch's chain;
        // the cross link is drawn between two of these.
        deepest << below;
    }
    const QList<MindMapNodePtr> branches = theme->children();
    branches.at(1)->setColorPaletteIndex(4);
    {
        NodeStyle *style = branches.at(2)->children().first()->style();
        // Fill and font are marked as customized and then given values, so the document carries
        // overrides that a second pass of the sheet's defaults could wrongly replace.
        style->setPropCustomized(NodeStyle::FillColorBit | NodeStyle::FontBit, true);
        style->setFillColor(Color::fromRgb255(200, 30, 30));
        style->setFontStyle(1);
        style->setFontScale(1.5);
    }
    {
        RelationStyle *tapered = branches.at(3)->parentRelation()->style();
        // This line has both its taper and its width set by hand. The reverse taper below marks
        // only the line style, so its width is still left to the sheet.
        tapered->setPropCustomized(RelationStyle::LineStyleBit | RelationStyle::LineWidthBit, true);
        tapered->setLineStyle(PenTapered);
        tapered->setLineWidth(5);
        RelationStyle *reverse = branches.at(4)->children().first()->parentRelation()->style();
        reverse->setPropCustomized(RelationStyle::LineStyleBit, true);
        reverse->setLineStyle(PenReverseTapered);
    }
    // The folded and the hidden topic each have a chain below them, so the comparison also covers
    // topics that are not shown because of a topic above them.
    branches.at(5)->children().first()->setCollapsed(true);
    branches.at(6)->children().first()->setIsHidden(true);
    // The link joins the deepest topics of the first and the fourth branch, so its end points
    // depend on how two whole branches are laid out.
    map.internalAddCrossLinkFromSource(deepest.at(0), deepest.at(3));
    // A null parent makes the topic a further central theme, so the sheet has to style more than
    // one tree.
    MindMapNode *second = map.addNode(nullptr, QPointF(-600, 400));
    second->setText(QStringLiteral("Second centre"), TextFormatPlain);
    map.addNode(second, QPointF(-400, 400))->setText(QStringLiteral("its branch"), TextFormatPlain);
    // The changes made above are validated before the map is written.
    map.validateElementStates();
    return QvrxMindMapWriter::writeMindMap(&map);
}

// Each case sets exactly one of the two pointers. The test branches on `sheetKey`, so an import
// case has to leave it null.
struct ReadCase {
    const char *name;
    const char *sheetKey;     // a map built under this sheet and read from its document
    const char *importedFile; // or this file of the test data imported
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Without it a failing case is printed as the raw bytes of its pointers.
void PrintTo(const ReadCase &c, std::ostream *os) {
    *os << c.name;
}

class ReadMapStyling : public ::testing::TestWithParam<ReadCase> {
protected:
    // The layout services are one instance for the whole process. They are installed for each test
    // and taken away after it, so that tests running later do not lay out maps by accident.
    void SetUp() override { installDefaultLayoutServices(); }
    void TearDown() override { MapLayoutServices::setInstance(nullptr); }
};

TEST_P(ReadMapStyling, TopicsLookAsWithTheSheetAppliedAgain) {
    const ReadCase &c = GetParam();
    MindMap map;
    if (c.sheetKey) {
        // The map that produced the document is gone by the time it is read, so all that is
        // compared here comes from the document's bytes.
        ASSERT_TRUE(map.readFromData(styledMapDocument(QString::fromLatin1(c.sheetKey)), QString(),
                                     MindMapFormatXml));
        // Without this check the test could pass under another sheet than the one the case names.
        ASSERT_EQ(map.styleSheet()->styleKeyName(), QString::fromLatin1(c.sheetKey));
    } else {
        QFile file(QStringLiteral(QUORVIX_TEST_DATA_DIR "/") + QString::fromLatin1(c.importedFile));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(map.readFromData(file.readAll(), QString(), MindMapFormatFreeMind));
    }
    // An empty map would give two equal, empty looks; this keeps the comparison from passing
    // without topics.
    ASSERT_GT(map.nodes().size(), 3);
    // The look has to be taken before the topics are marked as new, since the second pass changes
    // the same map in place.
    const QStringList read = resolvedLook(map);

    // Marking every topic as new makes the validation below treat it as just added, so the
    // defaults are applied to it again. The layout is requested as well, so that the places are
    // worked out afresh.
    for (const MindMapNodePtr &node : map.nodes())
        node->includeNodeUpdateState(NodeUpdateNewNode);
    map.requestLayout();
    map.validateElementStates();
    EXPECT_EQ(resolvedLook(map), read);
}

// The last argument names each case after its `name` field, so that text may hold only letters and
// digits and has to be unique within the list.
INSTANTIATE_TEST_SUITE_P(
    SheetsAndSources, ReadMapStyling,
    ::testing::Values(ReadCase{"AutoTaperedPalette", "system.natural-material-colors", nullptr},
                      ReadCase{"CentredCircles", "system.colored-circles", nullptr},
                      ReadCase{"LevelColours", "system.aqua-levels", nullptr},
                      ReadCase{"ImportedOutline", nullptr, "conversions/project.mm"}),
    [](const ::testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace quorvix
