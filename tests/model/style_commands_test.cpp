// The style commands: which element kinds each one changes, its undo step, what it paints, and
// copying and pasting a style.
#include <gtest/gtest.h>

#include "base/node_shapes.h"
#include "editing_fixture.h"
#include "layout/default_map_layout_services.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "model/cross_link.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/mind_map_format.h"
#include "model/mind_map_image.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "platform/string_table.h"
#include "styles/mind_map_style.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/style_preset.h"
#include "styles/style_sheet.h"
#include "styles/text_style.h"
#include "support/test_support.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <functional>

using namespace quorvix;

namespace {

// Theme -> Alpha -> One, Theme -> Beta; a cross link One -> Beta, a free text on Alpha, a group
// around Alpha and One, a free picture on Beta.
class StyleCommandsTest : public ::testing::Test {
public:
    // Builds the map through the editing calls, writes it as XML and reads it back. Services,
    // cloud points and fonts come before the first topic, so that nothing is measured or painted
    // without them. The undo list is emptied last, so a test starts with a count of 0.
    void SetUp() override {
        installDefaultLayoutServices();
        initCloudShapePoints();
        // Fonts of a family the machine has, so that font changes show when painted.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(14);
        QFont bold = font;
        bold.setBold(true);
        // Only the first of the five fonts is bold. It is the one the central theme takes, so
        // Theme is bold and the main branches are not, as the test of the bold toggle needs.
        StyleSheet::changeStyleSheetFonts(bold, font, font, font, font);
        // The copied style belongs to the class, not to one map, so a style copied by an earlier
        // test would still be there.
        MindMap::clearCopiedStyle();
        map.setImageStore(std::make_shared<CustomImageStore>(pictures.path()));
        map.newMindMap(QString(), false);
        map.setEnabled(true);
        theme = topic(nullptr, "Theme", {0, 0});
        alpha = topic(theme, "Alpha", {220, -90});
        beta = topic(theme, "Beta", {220, 90});
        one = topic(alpha, "One", {420, -90});
        // Gives the checkbox colour case something to paint; without a checkbox on the map the
        // picture would not change.
        beta->setCheckboxMode(CheckboxCheck);
        link = map.addCrossLinkFromSource(one, beta);
        note = alpha->addText();
        // Two lines of unequal length, so that a change of alignment moves something when painted.
        note->setText("A note\nof two lines", TextFormatPlain);
        note->setRelLocation({0, 45});
        group = map.createNodeGroupLoading({alpha, one});
        QImage red(24, 24, QImage::Format_ARGB32);
        red.fill(Qt::red);
        picture = beta->addCustomImage(map.imageStore()->storeImage(red), QString());
        picture->setRelLocation({0, 50});
        map.validateElementStates();
        // Read back once, so that the map is exactly what undo restores.
        const QByteArray data = map.dataOfType(MindMapFormatXml);
        // Reading replaces the elements, so the pointers taken while building no longer belong to
        // the map. Each is looked up again: topics by their text, the rest as the first of its
        // kind or the first element in its topic.
        ASSERT_TRUE(map.readFromData(data, QString(), MindMapFormatXml));
        theme = nodeNamed("Theme");
        alpha = nodeNamed("Alpha");
        beta = nodeNamed("Beta");
        one = nodeNamed("One");
        link = map.crossLinks().first().get();
        // The casts rest on what was built above: the note is the one element in Alpha and the
        // picture the one in Beta. Another kind of element added before them would make the cast
        // wrong.
        note = static_cast<MindMapText *>(alpha->containedElements().first().get());
        group = map.nodeGroups().first().get();
        picture = static_cast<MindMapImage *>(beta->containedElements().first().get());
        map.setEnabled(true);
        map.validateElementStates();
        document.undo.removeAllActions();
    }
    // Layout services and sheet fonts are shared by the whole program, so they are put back for
    // the tests that follow.
    void TearDown() override {
        MapLayoutServices::setInstance(nullptr);
        StyleSheet::restoreDefaultFonts();
    }

    MindMapNode *topic(MindMapNode *parent, const QString &text, QPointF at) {
        MindMapNode *node = map.addNode(parent, at);
        node->setText(text, TextFormatPlain);
        node->setLocation(at);
        return node;
    }
    // Clears the selection, then adds the elements in the order given. The first one becomes the
    // focused element, which matters to commands that follow the focus: select({theme, alpha,
    // beta}) focuses Theme.
    void select(const QList<MindMapElement *> &elements) {
        map.setSelectedElement(nullptr);
        for (MindMapElement *element : elements)
            map.selectElement(element, true);
    }
    // Validates the map and paints a fixed part of it on the map's background. The area does not
    // depend on the contents, so images of different states have the same size and can be compared
    // pixel by pixel.
    QImage render() {
        map.validateElementStates();
        const QRectF area(-150, -220, 750, 420);
        QImage image(area.size().toSize(), QImage::Format_ARGB32);
        image.fill(map.style()->backgroundColor().toQColor()); // as the canvas does
        QPainter painter(&image);
        // Moves the area's corner (-150, -220) to the image's origin, so map point (x, y) lands on
        // pixel (x + 150, y + 220). Alpha's location (220, -90) falls on (370, 130). A test that
        // looks at single pixels has to add the same offsets.
        painter.translate(-area.topLeft());
        MindMapPaintSelection selection(&map);
        selection.setToMindMap();
        MindMapPainter::paintMindMap(painter, &selection, 0, QRectF());
        painter.end();
        return image;
    }
    // Finds the first topic with exactly this text, or gives null. Tests use it after an undo,
    // since undo reads the map again and leaves the fixture's pointers stale.
    MindMapNode *nodeNamed(const QString &text) {
        for (const MindMapNodePtr &node : map.nodes())
            if (node->text() == text)
                return node.get();
        return nullptr;
    }

    // Members are destroyed in reverse order: the map goes first, then the document it was given a
    // pointer to, then the folder with its pictures. Moving the map above the document would let
    // it outlive what it points to.
    QTemporaryDir pictures;
    test::MarkingDocument document;
    MindMap map{&document};
    MindMapNode *theme = nullptr, *alpha = nullptr, *beta = nullptr, *one = nullptr;
    CrossLink *link = nullptr;
    MindMapText *note = nullptr;
    NodeGroup *group = nullptr;
    MindMapImage *picture = nullptr;
};

// Captures the look of the map's elements that the commands touch, so that a case can compare the
// state after undo with the state before.
QString describe(MindMap &map) {
    QStringList parts;
    for (const MindMapNodePtr &node : map.nodes()) {
        // The customised bits are written along with the values, so a property that becomes
        // customised changes the text even if its value stays the same. The fill is asked of the
        // topic, not of its style.
        const NodeStyle *s = node->style();
        parts << QString("%1:%2/%3/%4/%5/%6/%7/%8/%9")
                     .arg(node->text())
                     .arg(s->customizedProps())
                     .arg(s->borderStyle())
                     .arg(s->borderWidth())
                     .arg(s->strokeStyle())
                     .arg(s->fontScale())
                     .arg(s->fontStyle())
                     .arg(node->fillColor().hexName())
                     .arg(node->paletteInfo());
        for (const ContainedElementPtr &contained : node->containedElements())
            if (auto *text = dynamic_cast<MindMapText *>(contained.get()))
                parts << QString("text:%1/%2/%3/%4/%5")
                             .arg(text->style()->customizedProps())
                             .arg(text->resolvedFillColor().hexName())
                             .arg(text->style()->callOut())
                             .arg(text->style()->alignment())
                             .arg(text->style()->fontScale());
        // Asked of every topic, the central theme included, so parentRelation must be there even
        // where there is no parent. Path and arrow styles are not among the values: a change of
        // them can show only through the customised bits.
        const RelationStyle *line = node->parentRelation()->style();
        parts << QString("line:%1/%2/%3")
                     .arg(line->customizedProps())
                     .arg(line->lineStyle())
                     .arg(line->lineWidth());
    }
    for (const CrossLinkPtr &link : map.crossLinks())
        parts << QString("link:%1/%2/%3")
                     .arg(link->style()->customizedProps())
                     .arg(link->strokeColor().hexName())
                     .arg(link->asHierarchy());
    for (const NodeGroupPtr &group : map.nodeGroups())
        parts << QString("group:%1/%2/%3/%4/%5/%6")
                     .arg(group->style()->strokeStyle())
                     .arg(group->style()->fillColor().hexName())
                     .arg(group->style()->borderStyle())
                     .arg(group->style()->borderWidth())
                     .arg(group->style()->padding())
                     .arg(group->style()->strokeColor().hexName());
    parts << QString("map:%1/%2/%3/%4/%5")
                 .arg(map.style()->customizedProps())
                 .arg(map.autoNumberStyle())
                 .arg(map.connectionStyle())
                 .arg(map.style()->backgroundColor().hexName())
                 .arg(map.style()->checkboxColor().hexName());
    return parts.join(' ');
}

} // namespace

// A selection holds elements of one kind (lines of both kinds may mix), so each kind a command
// serves is a case of its own.
struct SetterCase {
    const char *name;
    // Returns the elements to select.
    std::function<QList<MindMapElement *>(StyleCommandsTest *)> selection;
    std::function<void(MindMap &)> command;
    // Empty: nothing is recorded and nothing changes.
    const char *stepKey;
    // Null where the step key is empty: the test returns before it would be called, and calling an
    // empty function object would throw.
    std::function<void(StyleCommandsTest *)> check;
    // The step is recorded although nothing changes.
    bool changes = true;
};

// The parameter is an index into the list of cases, and the test fetches its case by it. The
// lambdas take the fixture as an argument because the list is built once, while every test has its
// own map and elements.
class StyleCommandsTable : public StyleCommandsTest, public ::testing::WithParamInterface<int> {
public:
    static const QList<SetterCase> &cases();
};

using Elements = QList<MindMapElement *>;

const QList<SetterCase> &StyleCommandsTable::cases() {
    using T = StyleCommandsTest;
    const char *style = "undoable_op_change_style";
    // The same argument can mean different things by kind. changeLineStyle(2) becomes StrokeDashM
    // on topics and groups but PenDouble on a parent line, and a topic's BorderRectangle is stored
    // in a group as the same number, which is why that check compares integers.
    // applyPaletteIndex(6) shows as paletteInfo 7, one above the index.
    static const QList<SetterCase> list = {
        {"BorderStyleOnTopics",
         [](T *t) {
             return Elements{t->alpha, t->beta};
         },
         [](MindMap &m) { m.changeBorderStyle(BorderRectangle); }, style,
         [](T *t) {
             EXPECT_EQ(t->alpha->style()->borderStyle(), BorderRectangle);
             EXPECT_EQ(t->beta->style()->borderStyle(), BorderRectangle);
         }},
        {"BorderStyleOnAGroupSameNumber", [](T *t) { return Elements{t->group}; },
         [](MindMap &m) { m.changeBorderStyle(BorderRectangle); }, style,
         [](T *t) { EXPECT_EQ(int(t->group->style()->borderStyle()), int(BorderRectangle)); }},
        {"StrokeWidthOnTopics", [](T *t) { return Elements{t->alpha}; },
         [](MindMap &m) { m.changeStrokeWidth(2.5); }, style,
         [](T *t) { EXPECT_DOUBLE_EQ(t->alpha->style()->borderWidth(), 2.5); }},
        {"StrokeWidthOnLines",
         [](T *t) {
             return Elements{t->link, t->alpha->parentRelation()};
         },
         [](MindMap &m) { m.changeStrokeWidth(2.5); }, style,
         [](T *t) {
             // One command, different properties: a stroke width goes to borderWidth on topics and
             // groups and to lineWidth on lines of both kinds.
             EXPECT_DOUBLE_EQ(t->link->style()->lineWidth(), 2.5);
             EXPECT_DOUBLE_EQ(t->alpha->parentRelation()->style()->lineWidth(), 2.5);
         }},
        {"StrokeWidthOnAGroup", [](T *t) { return Elements{t->group}; },
         [](MindMap &m) { m.changeStrokeWidth(2.5); }, style,
         [](T *t) { EXPECT_DOUBLE_EQ(t->group->style()->borderWidth(), 2.5); }},
        {"LineStyleOnTextsDoesNothing", [](T *t) { return Elements{t->note}; },
         [](MindMap &m) { m.changeLineStyle(StrokeDashM); }, "", nullptr},
        {"LineStyleOnTopics", [](T *t) { return Elements{t->alpha}; },
         [](MindMap &m) { m.changeLineStyle(2); }, style,
         [](T *t) { EXPECT_EQ(t->alpha->style()->strokeStyle(), StrokeDashM); }},
        {"LineStyleOnLines", [](T *t) { return Elements{t->one->parentRelation()}; },
         [](MindMap &m) { m.changeLineStyle(2); }, style,
         [](T *t) { EXPECT_EQ(t->one->parentRelation()->style()->lineStyle(), PenDouble); }},
        {"LineStyleOnAGroup", [](T *t) { return Elements{t->group}; },
         [](MindMap &m) { m.changeLineStyle(2); }, style,
         [](T *t) { EXPECT_EQ(t->group->style()->strokeStyle(), StrokeDashM); }},
        {"FontSizeOnTopics", [](T *t) { return Elements{t->alpha}; },
         [](MindMap &m) { m.changeFontSize(24); }, style,
         [](T *t) { EXPECT_DOUBLE_EQ(t->alpha->style()->fontSize(), 24); }},
        {"FontSizeOnTexts", [](T *t) { return Elements{t->note}; }, [](MindMap &m) { m.changeFontSize(24); },
         style, [](T *t) { EXPECT_DOUBLE_EQ(t->note->style()->fontSize(), 24); }},
        {"FontStyle", [](T *t) { return Elements{t->beta}; }, [](MindMap &m) { m.changeFontStyle(1 | 2); },
         style, [](T *t) { EXPECT_EQ(t->beta->style()->fontStyle(), 3); }},
        {"TextAlignmentOnTexts", [](T *t) { return Elements{t->note}; },
         [](MindMap &m) { m.changeTextAlignment(AlignLeft); }, style,
         [](T *t) { EXPECT_EQ(t->note->style()->alignment(), AlignLeft); }},
        {"MinWidthIsAResize", [](T *t) { return Elements{t->beta}; },
         [](MindMap &m) { m.changeMinWidth(160); }, "drag_to_resize_hint",
         [](T *t) { EXPECT_DOUBLE_EQ(t->beta->style()->minWidth(), 160); }},
        {"MinHeightIsAResize", [](T *t) { return Elements{t->beta}; },
         [](MindMap &m) { m.changeMinHeight(70); }, "drag_to_resize_hint",
         [](T *t) { EXPECT_DOUBLE_EQ(t->beta->style()->minHeight(), 70); }},
        {"CallOut", [](T *t) { return Elements{t->note}; },
         [](MindMap &m) { m.changeCallOutStyle(CallOutTapered); }, style,
         [](T *t) { EXPECT_EQ(t->note->style()->callOut(), CallOutTapered); }},
        {"GroupPadding", [](T *t) { return Elements{t->group}; },
         [](MindMap &m) { m.changeGroupPadding(20); }, style,
         [](T *t) { EXPECT_EQ(t->group->style()->padding(), 20); }},
        {"PathAndArrows",
         [](T *t) {
             return Elements{t->link, t->beta->parentRelation()};
         },
         [](MindMap &m) {
             // Three commands in one case, so more than one step can be recorded. The test
             // therefore asks for at least one step and undoes until none is left.
             m.changePathStyle(PathStraight);
             m.changeSourceArrowStyle(ArrowFilled);
             m.changeTargetArrowStyle(ArrowOpen);
         },
         style,
         [](T *t) {
             for (MindMapRelation *line : {static_cast<MindMapRelation *>(t->link),
                                           static_cast<MindMapRelation *>(t->beta->parentRelation())}) {
                 EXPECT_EQ(line->style()->relationPathStyle(), PathStraight);
                 EXPECT_EQ(line->style()->sourceArrowStyle(), ArrowFilled);
                 EXPECT_EQ(line->style()->targetArrowStyle(), ArrowOpen);
             }
         }},
        {"PaletteIndex", [](T *t) { return Elements{t->beta}; }, [](MindMap &m) { m.applyPaletteIndex(6); },
         "undoable_op_apply_palette_color", [](T *t) { EXPECT_EQ(t->beta->paletteInfo(), 7); }},
        {"ColourPanelOnTopics", [](T *t) { return Elements{t->alpha}; },
         [](MindMap &m) { m.changeColor(Color::fromRgb255(200, 0, 200)); }, "undoable_op_apply_custom_color",
         [](T *t) { EXPECT_EQ(t->alpha->fillColor(), Color::fromRgb255(200, 0, 200)); }},
        {"ColourPanelOnLines", [](T *t) { return Elements{t->link}; },
         [](MindMap &m) { m.changeColor(Color::fromRgb255(200, 0, 200)); }, "undoable_op_apply_custom_color",
         [](T *t) { EXPECT_EQ(t->link->strokeColor(), Color::fromRgb255(200, 0, 200)); }},
        {"ColourPanelWithAPictureFocusedDoesNothing", [](T *t) { return Elements{t->picture}; },
         [](MindMap &m) { m.changeColor(Color::fromRgb255(200, 0, 200)); }, "", nullptr},
        {"StrokeWellOnTopics", [](T *t) { return Elements{t->alpha}; },
         [](MindMap &m) { m.changeElementColor(Color::fromRgb255(0, 0, 255), NodeStyle::StrokeColorBit); },
         style,
         [](T *t) {
             EXPECT_EQ(t->alpha->strokeColor(), Color::fromRgb255(0, 0, 255));
             // On topics the bit selects the colour to change. On lines it makes no difference:
             // the case that passes TextColorBit changes the line's stroke. On texts the stroke
             // bit changes nothing, yet a step is recorded, hence the false that ends that case.
             EXPECT_TRUE(t->alpha->style()->isPropCustomized(NodeStyle::StrokeColorBit));
         }},
        {"StrokeWellLeavesTextsAlone", [](T *t) { return Elements{t->note}; },
         [](MindMap &m) { m.changeElementColor(Color::fromRgb255(0, 0, 255), NodeStyle::StrokeColorBit); },
         style, [](T *t) { EXPECT_EQ(t->note->style()->customizedProps(), 0u); }, false},
        {"AnyWellColoursALine", [](T *t) { return Elements{t->link}; },
         [](MindMap &m) { m.changeElementColor(Color::fromRgb255(0, 150, 0), NodeStyle::TextColorBit); },
         style, [](T *t) { EXPECT_EQ(t->link->strokeColor(), Color::fromRgb255(0, 150, 0)); }},
        {"FillWellOnTexts", [](T *t) { return Elements{t->note}; },
         [](MindMap &m) { m.changeElementColor(Color::fromRgb255(255, 220, 0), NodeStyle::FillColorBit); },
         style, [](T *t) { EXPECT_EQ(*t->note->style()->fillColor(), Color::fromRgb255(255, 220, 0)); }},
        {"FillWellOnGroups", [](T *t) { return Elements{t->group}; },
         [](MindMap &m) { m.changeElementColor(Color::fromRgb255(255, 220, 0), NodeStyle::FillColorBit); },
         style, [](T *t) { EXPECT_EQ(t->group->style()->fillColor(), Color::fromRgb255(255, 220, 0)); }},
        {"ClearingAGroupDoesNothing", [](T *t) { return Elements{t->group}; },
         [](MindMap &m) { m.clearStyleCustomization(); }, "", nullptr},
        {"ClearingATopic", [](T *t) { return Elements{t->one}; },
         [](MindMap &m) { m.clearStyleCustomization(); }, "undoable_op_clear_customization",
         [](T *t) { EXPECT_EQ(t->one->style()->customizedProps(), 0u); }},
        {"ClearingAspects", [](T *t) { return Elements{t->one}; },
         [](MindMap &m) { m.clearStyleCustomizationAspects(NodeStyle::BorderStyleBit); },
         "undoable_op_clear_customization",
         [](T *t) { EXPECT_FALSE(t->one->style()->isPropCustomized(NodeStyle::BorderStyleBit)); }},
        {"CrossLinkLikeAParentLine",
         [](T *t) {
             // The parent line is listed first and has the focus, so the command has to look
             // through the selection for the cross link. With the parent line alone it finds none
             // and does nothing.
             return Elements{t->alpha->parentRelation(), t->link};
         },
         [](MindMap &m) { m.toggleCrossLinkStyledAsHierarchy(); },
         "action_toggle_cross_link_styled_as_hierarchy_relation",
         [](T *t) { EXPECT_TRUE(t->link->asHierarchy()); }},
        {"CrossLinkToggleWithoutCrossLinkDoesNothing",
         [](T *t) { return Elements{t->alpha->parentRelation()}; },
         [](MindMap &m) { m.toggleCrossLinkStyledAsHierarchy(); }, "", nullptr},
        {"BackgroundColour", [](T *) { return Elements{}; },
         [](MindMap &m) { m.changeBackgroundColor(Color::fromRgb255(20, 40, 60)); }, style,
         [](T *t) {
             EXPECT_EQ(t->map.style()->backgroundColor(), Color::fromRgb255(20, 40, 60));
             EXPECT_TRUE(t->map.style()->isPropCustomized(MindMapStyleBase::BackgroundColorBit));
         }},
        {"ConnectionStyle", [](T *) { return Elements{}; },
         [](MindMap &m) { m.changeConnectionStyle(ConnectionLeftRight); }, style,
         [](T *t) { EXPECT_EQ(t->map.connectionStyle(), ConnectionLeftRight); }},
        {"CheckboxColour", [](T *) { return Elements{}; },
         [](MindMap &m) { m.changeCheckboxColor(Color::fromRgb255(0, 128, 0)); }, style,
         [](T *t) { EXPECT_EQ(t->map.style()->checkboxColor(), Color::fromRgb255(0, 128, 0)); }},
        {"AutoNumbering", [](T *) { return Elements{}; },
         [](MindMap &m) { m.changeAutoNumberingStyle(AutoNumberInside); }, style,
         [](T *t) { EXPECT_EQ(t->map.autoNumberStyle(), AutoNumberInside); }},
        {"AutoNumberingUnchangedRecordsNothing", [](T *) { return Elements{}; },
         [](MindMap &m) { m.changeAutoNumberingStyle(AutoNumberOff); }, "", nullptr},
        {"ClearingMapAspectsThatAreNotSetRecordsNothing", [](T *) { return Elements{}; },
         [](MindMap &m) { m.clearMapStyleCustomizationAspects(MindMapStyleBase::CheckboxColorBit); }, "",
         nullptr},
        {"ClearingMapAspects", [](T *) { return Elements{}; },
         [](MindMap &m) { m.clearMapStyleCustomizationAspects(MindMapStyleBase::ConnectionStyleBit); }, style,
         [](T *t) { EXPECT_FALSE(t->map.style()->isPropCustomized(MindMapStyleBase::ConnectionStyleBit)); }},
    };
    return list;
}

// Runs one case through do and undo. With an empty key the map must stay as it was, with no step
// recorded. Otherwise the step must carry the right name, the change must show in the description
// and in the painted picture, and undoing must bring both back.
TEST_P(StyleCommandsTable, OneStepThatUndoes) {
    const SetterCase &c = cases()[GetParam()];
    SCOPED_TRACE(c.name);
    // Something customised to clear.
    one->style()->changeBorderStyle(BorderCloud);
    // The value is set and then marked as customised by hand, so that ClearingMapAspects finds a
    // bit to clear. It also makes the ConnectionStyle case start from a value other than
    // ConnectionLeftRight.
    map.style()->setConnectionStyle(ConnectionBaseline);
    map.style()->setPropCustomized(MindMapStyleBase::ConnectionStyleBit, true);
    map.validateElementStates();
    document.undo.removeAllActions();
    select(c.selection(this));
    const QString before = describe(map);
    const QImage beforeImage = render();

    c.command(map);

    if (QByteArray(c.stepKey).isEmpty()) {
        EXPECT_EQ(document.undo.undoCount(), 0);
        EXPECT_EQ(describe(map), before);
        return;
    }
    EXPECT_GE(document.undo.undoCount(), 1);
    EXPECT_EQ(document.undo.undoActionName(), localizedString(c.stepKey));
    c.check(this);
    const QImage afterImage = render();
    // For a command that records a step for an element it does not affect: the description must be
    // equal, and neither the picture nor undo is looked at.
    if (!c.changes) {
        EXPECT_EQ(describe(map), before);
        return;
    }
    EXPECT_NE(describe(map), before);
    EXPECT_FALSE(afterImage == beforeImage) << "the change shows when painted";
    // The pictures stay in the temporary folder, one for each case that gets this far. Nothing
    // checks that saving worked, so a folder that cannot be written does not fail the test.
    static QDir out(QDir::temp().filePath("quorvix-style-commands"));
    out.mkpath(".");
    afterImage.save(out.filePath(QString("%1.png").arg(c.name)));

    // Undo reads the map again, so from here on the fixture's element pointers are stale; only the
    // map itself is used.
    while (document.undo.canUndo())
        document.undo.undo();
    EXPECT_EQ(describe(map).toStdString(), before.toStdString());
    EXPECT_TRUE(render() == beforeImage) << "undo paints the map as before";
}

INSTANTIATE_TEST_SUITE_P(Commands, StyleCommandsTable,
                         ::testing::Range(0, int(StyleCommandsTable::cases().size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores, so the case names have to keep to that.
                             return std::string(StyleCommandsTable::cases()[info.param].name);
                         });

TEST_F(StyleCommandsTest, ToggleBoldFollowsTheFocusedElement) {
    // The central theme is bold by the sheet's font, the main branches are not; Theme is the focus.
    alpha->style()->changeFontStyle(0, 0, 14);
    // Theme is bold, so the toggle turns bold off for the whole selection. Alpha and Beta are not
    // bold and stay as they are; toggling each one by itself would have made them bold.
    select({theme, alpha, beta});
    map.toggleFontStyleAspect(1);
    EXPECT_EQ(theme->style()->fontStyle() & 1, 0);
    EXPECT_EQ(alpha->style()->fontStyle() & 1, 0) << "those that were not bold stay so";
    EXPECT_EQ(beta->style()->fontStyle() & 1, 0);
    select({beta, alpha});
    map.toggleFontStyleAspect(2);
    EXPECT_EQ(alpha->style()->fontStyle() & 2, 2);
    EXPECT_EQ(beta->style()->fontStyle() & 2, 2);
    // One step for each toggle, not for each element: three and then two elements give two steps.
    // The style changed directly at the start recorded none.
    EXPECT_EQ(document.undo.undoCount(), 2);
}

TEST_F(StyleCommandsTest, FontDefaultsComeFromTheSheetFontOrAnAncestorStyle) {
    FontStyle style = 0;
    // Both variables are outputs: the call returns the element's own style and fills them with the
    // defaults that apply to it. A picture has no text style, so the answer for it is null.
    double size = cTextBaseFontSize;
    EXPECT_EQ(MindMap::getElementTextStyleDefaults(picture, &style, &size), nullptr);
    EXPECT_EQ(MindMap::getElementTextStyleDefaults(alpha, &style, &size), alpha->style());
    ASSERT_TRUE(alpha->styleSheetFont());
    EXPECT_EQ(size, alpha->styleSheetFont()->pointSizeF());
    EXPECT_EQ(style, fontTraitMaskToFontStyle(*alpha->styleSheetFont()));
    // A map style that customises the free-text font decides the defaults of a free text.
    map.style()->textStyle()->setFontStyle(2);
    map.style()->textStyle()->setFontSize(30);
    // Marks the font as customised. This one bit stands for both the style 2 and the size 30 set
    // above, and both come back as defaults.
    map.style()->textStyle()->setPropCustomized(TextStyle::FontBit, true);
    EXPECT_EQ(MindMap::getElementTextStyleDefaults(note, &style, &size), note->style());
    EXPECT_EQ(style, 2);
    EXPECT_DOUBLE_EQ(size, 30);
}

TEST_F(StyleCommandsTest, PastingAStyleStopsAtTheFirstElementOfAnotherKind) {
    alpha->style()->changeBorderStyle(BorderDiamond);
    alpha->style()->changeBorderWidth(4);
    select({alpha});
    map.copyStyle();
    // The copied style is asked for by type, since one slot holds the style of a topic or of a
    // line, whichever was copied last.
    ASSERT_TRUE(std::dynamic_pointer_cast<NodeStyle>(MindMap::copiedStyle()));
    EXPECT_EQ(document.undo.undoCount(), 0) << "copying records nothing";
    // A free picture focused keeps the copied style.
    select({picture});
    map.copyStyle();
    EXPECT_TRUE(std::dynamic_pointer_cast<NodeStyle>(MindMap::copiedStyle()));

    select({beta, theme});
    map.pasteStyle();
    EXPECT_EQ(beta->style()->borderStyle(), BorderDiamond);
    EXPECT_DOUBLE_EQ(beta->style()->borderWidth(), 4);
    EXPECT_EQ(theme->style()->borderStyle(), BorderDiamond);
    EXPECT_EQ(document.undo.undoActionName(), localizedString("undoable_op_change_style"));

    // A topic's style on lines: a notification, no change, and the recorded step undoes nothing.
    const int notices = FeedbackCenter::feedbackCenter().count();
    select({one->parentRelation(), link});
    map.pasteStyle();
    EXPECT_EQ(one->parentRelation()->style()->customizedProps(), 0u);
    EXPECT_EQ(link->style()->customizedProps(), 0u);
    EXPECT_EQ(FeedbackCenter::feedbackCenter().count(), notices)
        << "a notification over the editor, not logged";
    EXPECT_EQ(document.undo.undoCount(), 2);
    // The first undo takes back the paste onto the lines, which changed nothing, and the second
    // the paste onto the two topics. After that the elements must be looked up anew.
    document.undo.undo();
    document.undo.undo();
    EXPECT_NE(nodeNamed("Beta")->style()->borderStyle(), BorderDiamond);
    EXPECT_EQ(nodeNamed("One")->parentRelation()->style()->customizedProps(), 0u);

    // A line's style goes onto lines (undo read the map again: the link is a new object).
    link = map.crossLinks().first().get();
    link->style()->changeLineWidth(6);
    link->style()->changeTargetArrow(ArrowFilled);
    select({link});
    map.copyStyle();
    // The source link is itself among the targets and keeps its width of 6. The parent lines take
    // the style of a cross link, as both kinds of line count as one here.
    select({nodeNamed("Beta")->parentRelation(), nodeNamed("Alpha")->parentRelation(), link});
    map.pasteStyle();
    EXPECT_DOUBLE_EQ(nodeNamed("Beta")->parentRelation()->style()->lineWidth(), 6);
    EXPECT_EQ(nodeNamed("Alpha")->parentRelation()->style()->targetArrowStyle(), ArrowFilled);
    EXPECT_DOUBLE_EQ(link->style()->lineWidth(), 6);
}

TEST_F(StyleCommandsTest, PresetsMergeIntoTopicsLinesAndTextsAndReplaceGroupStyles) {
    // Alpha loses its border, so that a preset with only a border width has to bring one along.
    alpha->style()->changeBorderStyle(BorderNone);
    NodeStylePreset border;
    border.nodeStyle()->setBorderWidth(7);
    border.nodeStyle()->setStrokeColor(Color::fromRgb255(0, 160, 0));
    // The bits say what the preset carries. Only width and stroke colour are marked, so the other
    // properties of the target stay, apart from the border that the width needs.
    border.nodeStyle()->setCustomizedProps(NodeStyle::BorderWidthBit | NodeStyle::StrokeColorBit);
    select({picture});
    map.applyStylePresetToSelection(border.style());
    EXPECT_EQ(document.undo.undoCount(), 0) << "a picture is outside the mask";
    select({link});
    map.applyStylePresetToSelection(border.style());
    EXPECT_EQ(link->style()->customizedProps(), 0u) << "a line ignores a topic preset";
    select({alpha});
    map.applyStylePresetToSelection(border.style());
    EXPECT_EQ(document.undo.undoActionName(), localizedString("undoable_op_change_style"));
    EXPECT_EQ(alpha->style()->borderStyle(), BorderRoundRect) << "a border width needs a border";
    EXPECT_DOUBLE_EQ(alpha->style()->borderWidth(), 7);
    EXPECT_EQ(alpha->strokeColor(), Color::fromRgb255(0, 160, 0));

    const QImage image = render();
    // The border shows at the left edge of Alpha.
    const QRectF bounds = alpha->bounds();
    // The box of 8 by 6 pixels lies across the middle of Alpha's left edge, starting 2 pixels
    // before it; 150 and 220 are the offsets used when painting. More than 5 of its 48 pixels must
    // be near the green, which leaves room for smoothed edges.
    EXPECT_GT(test::countPixelsNear(
                  image, QRect(int(bounds.left() + 150) - 2, int(bounds.center().y() + 220) - 3, 8, 6),
                  QColor(0, 160, 0), 40),
              5);

    NodeGroupStylePreset cloud;
    cloud.nodeGroupStyle()->setBorderStyle(GroupCloud);
    cloud.nodeGroupStyle()->setPadding(9);
    TextStylePreset label;
    label.textStyle()->setCallOut(CallOutLine);
    // A text preset is merged, so it has to mark the property it brings. The group preset above
    // marks none: it replaces the group's style as a whole.
    label.textStyle()->setPropCustomized(TextStyle::CallOutBit, true);
    select({group});
    map.applyStylePresetToSelection(cloud.style());
    EXPECT_EQ(group->style()->borderStyle(), GroupCloud);
    EXPECT_EQ(group->style()->padding(), 9);
    select({note});
    map.applyStylePresetToSelection(label.style());
    EXPECT_EQ(note->style()->callOut(), CallOutLine);
    map.applyStylePresetToSelection(nullptr);
    // Six calls have been made and four steps are expected, so two calls must leave none; the
    // picture's is one of them.
    EXPECT_EQ(document.undo.undoCount(), 4);
}

TEST_F(StyleCommandsTest, WordWrapAndPathShapesAsTheirOwnSteps) {
    beta->setText("A rather long topic text that asks to be wrapped onto several lines", TextFormatPlain);
    map.validateElementStates();
    const QSizeF unwrapped = beta->textSize();
    select({beta});
    map.applyDefaultWordWrap();
    map.validateElementStates();
    EXPECT_EQ(document.undo.undoActionName(), localizedString("undoable_op_word_wrap"));
    // Wrapping trades width for height, so both are checked: a text that was merely cut would be
    // narrower but no taller.
    EXPECT_LT(beta->textSize().width(), unwrapped.width());
    EXPECT_GT(beta->textSize().height(), unwrapped.height());

    // Set directly on the link, so that there is something for the command to clear.
    link->setHasCustomPath(true);
    select({link});
    map.clearPathCustomization();
    EXPECT_EQ(document.undo.undoActionName(), localizedString("undoable_op_clear_path_customization"));
    EXPECT_FALSE(link->hasCustomPath());
}
