// A user's sequence of editing commands over every kind of thing a topic can carry, undone to the
// start, redone to the end, saved and read back: each state must come back byte for byte.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <functional>

#include "editing_fixture.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "layout/default_map_layout_services.h"
#include "model/contained_element.h"
#include "model/cross_link.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/mind_map_format.h"
#include "model/mind_map_image.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "model/node_layout_params.h"
#include "platform/pasteboard.h"

using namespace quorvix;

namespace {

// One step of a sequence. The command runs once per map, while undo and redo go through the undo
// manager. The same edits run on two maps, so a command finds its elements through the map it is
// given and must not keep pointers from an earlier run.
struct Edit {
    const char *name;
    std::function<void(test::SmallMap &)> command;
};

void select(test::SmallMap &m, std::initializer_list<MindMapElement *> elements) {
    // Clears first; the first element then replaces the selection and the later ones extend it.
    // For {A1, A2} the calls pass false for A1 and true for A2. An empty list only clears.
    m.map.setSelectedElement(nullptr);
    bool first = true;
    for (MindMapElement *element : elements) {
        m.map.selectElement(element, !first);
        first = false;
    }
}

// The map's document without its view state: an undone step puts back the selection it was taken
// with, which the next command of a sequence may have changed before its own step.
QByteArray written(MindMap &map) {
    // Brings pending element states up to date, so that the text does not depend on whether a
    // layout was still due.
    map.validateElementStates();
    // A step names the selection by GUID, so undo and redo may give a topic one it lacked.
    auto named = [](CompositeElement *element) {
        element->guid();
        for (const ContainedElementPtr &contained : element->containedElements())
            contained->guid();
    };
    for (const MindMapNodePtr &node : map.nodes()) {
        named(node.get());
        named(node->parentRelation());
    }
    for (const CrossLinkPtr &link : map.crossLinks())
        named(link.get());
    for (const NodeGroupPtr &group : map.nodeGroups())
        group->guid();
    QByteArray kept;
    // Works on lines, so it relies on the writer putting these two tags on lines of their own.
    // Each kept line gets a line break, the last one too; the extra one at the end is the same on
    // both sides of a comparison, since both come from here.
    for (const QByteArray &line : QvrxMindMapWriter::writeMindMap(&map).split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.startsWith("<selection ") && !trimmed.startsWith("<scrollstate"))
            kept += line + '\n';
    }
    return kept;
}

// Waits until the map has written the snapshot of its present state ahead, as it does while the
// user pauses between commands.
void waitUntilTakenAhead(MindMap &map) {
    // Polls while the event loop runs, for at most 60 seconds. The assertion ends only this
    // helper, so after a timeout the caller goes on with the failure recorded.
    ASSERT_TRUE(QTest::qWaitFor([&map] { return map.undoStateAheadReady(); }, 60000));
}

// Runs the edits one by one, then undoes and redoes them all; every state must be the one the
// edits made.
void runUndoneAndRedone(test::SmallMap &m, const QList<Edit> &edits, bool ahead) {
    // Drops the steps left from building the map. From here on states[i] and steps[i] are the
    // document and the undo count after i edits, so edit i leads from entry i to entry i + 1.
    m.document.undo.removeAllActions();
    QList<QByteArray> states{written(m.map)};
    QList<int> steps{0};
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        if (ahead)
            waitUntilTakenAhead(m.map);
        edit.command(m);
        // A command may record more than one step, so the count is stored instead of assuming one
        // per edit.
        EXPECT_GT(m.document.undo.undoCount(), steps.last()) << "the command recorded no step";
        steps << m.document.undo.undoCount();
        states << written(m.map);
        // An edit without effect would make the undo check below pass without proving anything.
        // Documents are compared inside EXPECT_TRUE so that a failure does not print them in full.
        EXPECT_TRUE(states.last() != states.at(states.size() - 2)) << "the command changed nothing";
    }
    // Undoes edit by edit down to the count before each one. With counts 0, 1, 3 the second edit
    // takes two undos to return to 1, and the first takes one more to reach 0. The index is signed
    // because the loop ends at -1.
    for (qsizetype i = edits.size() - 1; i >= 0; --i) {
        SCOPED_TRACE(edits.at(i).name);
        while (m.document.undo.undoCount() > steps.at(i)) {
            if (ahead)
                waitUntilTakenAhead(m.map);
            m.document.undo.undo();
        }
        EXPECT_TRUE(written(m.map) == states.at(i)) << "undone";
    }
    for (qsizetype i = 1; i < states.size(); ++i) {
        SCOPED_TRACE(edits.at(i - 1).name);
        // canRedo ends the loop if there are too few steps to redo; the comparison below then
        // tells whether the state is right.
        while (m.document.undo.undoCount() < steps.at(i) && m.document.undo.canRedo()) {
            if (ahead)
                waitUntilTakenAhead(m.map);
            m.document.undo.redo();
        }
        EXPECT_TRUE(written(m.map) == states.at(i)) << "redone";
    }
}

// Saves the map and reads the saved document into another map: it must be the map that was saved.
void expectSavedAndReopened(MindMap &map) {
    QuorvixError error;
    const QByteArray saved = map.dataOfType(MindMapFormatXml, &error);
    ASSERT_FALSE(saved.isEmpty()) << error.failureReason.toStdString();
    MindMap reopened;
    ASSERT_TRUE(reopened.readFromData(saved, QString(), MindMapFormatXml, &error))
        << error.failureReason.toStdString();
    // Written only after saving, which works because runUndoneAndRedone has already passed the map
    // through written(). A GUID first given here would be absent from the saved data and could
    // differ in the reopened map.
    const QByteArray expected = written(map);
    EXPECT_TRUE(written(reopened) == expected) << "reopened";
}

// The edits on a fresh small map, once at once and once with the snapshots taken ahead between
// them; the map is saved and reopened at the end.
void runSequence(const QList<Edit> &edits, const std::function<void(test::SmallMap &)> &prepare = {}) {
    // Each way starts from its own new map, with prepare run before the undo steps are cleared, so
    // what it sets up belongs to the start state and is not undone.
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "snapshots taken ahead" : "snapshots taken at the command");
        test::SmallMap m;
        if (prepare)
            prepare(m);
        runUndoneAndRedone(m, edits, ahead);
        expectSavedAndReopened(m.map);
    }
}

} // namespace

TEST(EditingSequence, AttachmentsUndoRedoSaveAndReopen) {
    const QList<Edit> edits = {
        {"progress",
         [](test::SmallMap &m) {
             select(m, {m.a1, m.a2});
             m.map.applyCheckedState(CheckboxProgress, 40);
         }},
        {"toggle progress",
         [](test::SmallMap &m) {
             select(m, {m.a1});
             m.map.toggleCheckedState();
         }},
        {"rolled up",
         [](test::SmallMap &m) {
             select(m, {m.a});
             m.map.applyCheckedState(CheckboxRollUpProgress, 0);
         }},
        {"checkbox",
         [](test::SmallMap &m) {
             // Two toggles in one edit. They must not bring B back to its first state, or the
             // check for a changed document would fail.
             select(m, {m.b});
             m.map.toggleCheckedState();
             m.map.toggleCheckedState();
         }},
        {"date",
         [](test::SmallMap &m) {
             select(m, {m.b});
             m.map.applyDate(QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC));
         }},
        {"icon",
         [](test::SmallMap &m) {
             select(m, {m.a2});
             m.map.selectIcon("ic8_48_ok", 0.5);
         }},
        {"web link",
         [](test::SmallMap &m) {
             select(m, {m.a1});
             m.map.addDiagramLink("https://example.com/x", QString(), LinkURL);
         }},
        {"note",
         [](test::SmallMap &m) {
             select(m, {m.b});
             // setNote changes the topic directly, so the step is recorded by hand: the operation
             // is prepared before the change and pushed after it with the token. Preparing later
             // would take the changed note for the state to return to.
             const QByteArray token = m.map.prepareDelayedUndoableOperation("undoable_op_edit_note");
             m.b->setNote("a note\nof two lines", TextFormatPlain);
             m.map.pushDelayedUndoableOperation(token);
         }},
        {"free text",
         [](test::SmallMap &m) {
             select(m, {m.a});
             m.map.addText();
         }},
        {"branch border",
         [](test::SmallMap &m) {
             select(m, {m.a});
             m.map.toggleShowHull();
         }},
        {"group border",
         [](test::SmallMap &m) {
             select(m, {m.a1, m.b});
             m.map.addNodeGroup();
         }},
        {"cross link", [](test::SmallMap &m) { m.map.addCrossLinkFromSource(m.a2, m.b); }},
        {"font size",
         [](test::SmallMap &m) {
             select(m, {m.a, m.b});
             m.map.changeFontSize(23);
         }},
        {"move", [](test::SmallMap &m) { m.map.reconnectNode(m.a2, m.b, 0); }},
    };
    runSequence(edits);
}

TEST(EditingSequence, LayoutModesSwitchedInTurnUndoRedoSaveAndReopen) {
    // Laid out by the real layouters, as in the application.
    MapLayoutServices *before = MapLayoutServices::instance();
    installDefaultLayoutServices();
    // The services are process-wide. The guard puts the former ones back even if the test leaves
    // early, so later tests do not lay out with these.
    const auto restore = qScopeGuard([before] { MapLayoutServices::setInstance(before); });
    QList<Edit> edits;
    // The order has to follow the numeric values of the modes: a mode takes the entry one below
    // its value, except the free layout, which takes entry 6 whatever its value.
    static const char *const names[] = {"strict horizontal", "strict vertical", "list", "top down",
                                        "horizontal linear", "radial",          "free"};
    for (int mode : {LayoutStrictHorizontal, LayoutStrictVertical, LayoutList, LayoutTopDown, LayoutHLinear,
                     LayoutRadial, LayoutFree}) {
        // The mode is captured by value, as the command runs after this loop has ended.
        edits.append({names[mode == LayoutFree ? 6 : mode - 1], [mode](test::SmallMap &m) {
                          select(m, {m.map.mainCentralTheme()});
                          m.map.layoutModeSelected(NodeLayoutParams(mode, 0, FlowDefault));
                      }});
    }
    runSequence(edits);
}

TEST(EditingSequence, BranchesCopiedPastedAndDeletedUndoRedoSaveAndReopen) {
    const QList<Edit> edits = {
        {"decorate",
         [](test::SmallMap &m) {
             select(m, {m.a1});
             m.map.applyCheckedState(CheckboxCheck, 100);
             // Prepares the branch for copying: one line runs between A1 and A2, both inside
             // branch A, and one leaves it for the theme. A border around both topics and a free
             // text on A2 are added below.
             m.map.addCrossLinkFromSource(m.a1, m.a2);
             m.map.addCrossLinkFromSource(m.a2, m.theme);
             select(m, {m.a1, m.a2});
             m.map.addNodeGroup();
             select(m, {m.a2});
             m.map.addText();
         }},
        {"paste",
         [](test::SmallMap &m) {
             // The copied branch holds both ends of one line but only one end of the other, so the
             // paste meets both cases.
             select(m, {m.a});
             m.map.copy();
             select(m, {m.b});
             m.map.paste();
         }},
        {"delete keeping children",
         [](test::SmallMap &m) {
             select(m, {m.a});
             m.map.deleteAlt();
         }},
    };
    runSequence(edits);
}

TEST(EditingSequence, PicturesLabelsLinesAndStylesUndoRedoSaveAndReopen) {
    QTemporaryDir pictures;
    QImage red(24, 24, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // Static so that the lambdas can use it without a capture. The edits are listed before it has
    // a value; store fills it at the start of each run, before a command reads it.
    static QString picture;
    const auto store = [&pictures, &red](test::SmallMap &m) {
        m.map.setImageStore(std::make_shared<CustomImageStore>(pictures.path()));
        picture = m.map.imageStore()->storeImage(red);
        ASSERT_FALSE(picture.isEmpty());
    };
    auto image = [](test::SmallMap &m) {
        // The cast is unchecked: it holds because the free picture of the first edit is the first
        // thing A contains.
        return static_cast<MindMapImage *>(m.a->containedElements().first().get());
    };
    const QList<Edit> edits = {
        {"free picture",
         [](test::SmallMap &m) {
             select(m, {m.a});
             m.map.addCustomImageWithHash(picture, QString(), "https://example.com/p", 0.5, nullptr);
         }},
        {"lock picture",
         [image](test::SmallMap &m) {
             select(m, {image(m)});
             m.map.toggleImagePositionLocked();
         }},
        {"embedded picture",
         [](test::SmallMap &m) {
             select(m, {m.b});
             m.map.selectEmbeddedImage(picture, std::nullopt);
         }},
        {"picture topic",
         [](test::SmallMap &m) {
             select(m, {m.a2});
             m.map.addImageAsTopicWithHash(picture, std::nullopt);
         }},
        {"cross link label",
         [](test::SmallMap &m) {
             // Later edits find this line again as crossLinks().first(), so it has to stay the
             // first cross link of the sequence.
             CrossLink *link = m.map.addCrossLinkFromSource(m.a1, m.b);
             select(m, {link});
             m.map.addText();
             auto *label = static_cast<MindMapText *>(link->containedElements().first().get());
             const QByteArray token = m.map.prepareDelayedUndoableOperation("undoable_op_edit_text");
             label->setText("label", TextFormatPlain);
             m.map.pushDelayedUndoableOperation(token);
         }},
        {"label style",
         [](test::SmallMap &m) {
             select(m, {m.map.crossLinks().first()->containedElements().first().get()});
             m.map.changeFontSize(17);
         }},
        {"line as hierarchy",
         [](test::SmallMap &m) {
             select(m, {m.map.crossLinks().first().get()});
             m.map.toggleCrossLinkStyledAsHierarchy();
         }},
        {"line reconnected",
         [](test::SmallMap &m) { m.map.reconnectCrossLink(m.map.crossLinks().first().get(), m.a2, m.b); }},
        {"contact link",
         [](test::SmallMap &m) {
             select(m, {m.a1});
             m.map.addContactLink("someone@example.com", QString(), LinkEmailContact);
         }},
        {"file link",
         [](test::SmallMap &m) {
             select(m, {m.b});
             m.map.linkToFileURL(QUrl::fromLocalFile("/tmp/notes.txt"), "notes.txt", QString());
         }},
        {"link removed",
         [](test::SmallMap &m) {
             select(m, {m.a1});
             m.map.clearHyperlink();
         }},
        {"border and member",
         [](test::SmallMap &m) {
             select(m, {m.a1});
             m.map.addNodeGroup();
             m.map.toggleNode(m.b, m.map.nodeGroups().first().get());
         }},
        {"palette",
         [](test::SmallMap &m) {
             select(m, {m.a, m.b});
             m.map.applyPaletteIndex(3);
         }},
        {"colour",
         [](test::SmallMap &m) {
             select(m, {m.a1});
             m.map.changeColor(Color::fromRgb(0.2, 0.5, 0.1, 1));
         }},
        {"style pasted",
         [](test::SmallMap &m) {
             // A1 was coloured by the edit before, so there is a style of its own to copy. The
             // next edit clears it from A1 after the theme has received it.
             select(m, {m.a1});
             m.map.copyStyle();
             select(m, {m.theme});
             m.map.pasteStyle();
         }},
        {"style cleared",
         [](test::SmallMap &m) {
             select(m, {m.a1});
             m.map.clearStyleCustomization();
         }},
        {"numbering", [](test::SmallMap &m) { m.map.changeAutoNumberingStyle(AutoNumberInside); }},
        {"hidden",
         [](test::SmallMap &m) {
             select(m, {m.a2});
             m.map.hideSelected();
         }},
        {"collapsed",
         [](test::SmallMap &m) {
             select(m, {m.a});
             m.map.collapse();
         }},
        {"rotated",
         [](test::SmallMap &m) {
             select(m, {m.a});
             m.map.rotateBranchBy(M_PI / 2);
         }},
        {"second theme pasted",
         [](test::SmallMap &m) {
             select(m, {m.b});
             m.map.copy();
             m.map.pasteAsCentralTheme();
         }},
        {"main theme",
         [](test::SmallMap &m) {
             // Picks the theme pasted by the edit before as the last in the list. The next edit
             // asks for last() again, because making a theme the main one may change the order.
             select(m, {m.map.centralThemes().last().get()});
             m.map.makeMainCentralTheme();
         }},
        {"theme moved down",
         [](test::SmallMap &m) {
             select(m, {m.map.centralThemes().last().get()});
             m.map.orderDownSelectedNode();
         }},
    };
    runSequence(edits, store);
}

TEST(EditingSequence, TopicsAddedMovedAndStyledUndoRedoSaveAndReopen) {
    const QList<Edit> edits = {
        {"text dropped",
         [](test::SmallMap &m) {
             select(m, {m.b});
             m.map.textDropped(QStringLiteral("dropped text"), QPointF(900, 900));
         }},
        {"brainstorm",
         [](test::SmallMap &m) {
             select(m, {m.a});
             m.map.addBrainstormNodeWithText("idea");
         }},
        {"cut and pasted",
         [](test::SmallMap &m) {
             select(m, {m.a2});
             // No later edit uses m.a2, since the topic need not be part of the map after the cut.
             m.map.cut();
             select(m, {m.b});
             m.map.paste();
         }},
        {"list pasted",
         [](test::SmallMap &m) {
             // Replaces what the cut left on the pasteboard. The tab puts "two" one level below
             // "one", so the list has more than one level.
             Pasteboard::generalPasteboard().setContents(
                 {{PasteboardTypeString, QByteArray("one\n\ttwo\nthree")}});
             select(m, {m.a1});
             m.map.pasteTextAsList();
         }},
        {"title", [](test::SmallMap &m) { m.map.setCustomTitle("A title"); }},
        {"bold",
         [](test::SmallMap &m) {
             select(m, {m.a, m.b});
             m.map.toggleFontStyleAspect(1);
         }},
        {"alignment",
         [](test::SmallMap &m) {
             select(m, {m.a});
             m.map.changeTextAlignment(2);
         }},
        {"widths",
         [](test::SmallMap &m) {
             select(m, {m.a});
             m.map.changeMinWidth(120);
             m.map.changeStrokeWidth(3);
         }},
        {"border",
         [](test::SmallMap &m) {
             select(m, {m.b});
             m.map.changeBorderStyle(3);
             m.map.changeLineStyle(2);
         }},
        {"call-out",
         [](test::SmallMap &m) {
             select(m, {m.b});
             m.map.addText();
             // B has no contained element before this edit, so the text just added is its first.
             select(m, {m.b->containedElements().first().get()});
             m.map.changeCallOutStyle(1);
         }},
        {"line",
         [](test::SmallMap &m) {
             select(m, {m.a1->parentRelation()});
             m.map.changePathStyle(2);
             m.map.changeTargetArrowStyle(1);
             m.map.changeElementColor(Color::fromRgb(0.9, 0.1, 0.1, 1), 32);
         }},
        {"group padding",
         [](test::SmallMap &m) {
             select(m, {m.a1});
             m.map.addNodeGroup();
             select(m, {m.map.nodeGroups().first().get()});
             m.map.changeGroupPadding(12);
         }},
        {"order",
         [](test::SmallMap &m) {
             // B starts without children; it has one here because the cut topic was pasted under
             // it. Without that edit first() would read from an empty list.
             select(m, {m.b->children().first().get()});
             m.map.orderSelectedNodeInDirection(true);
         }},
        {"one level up",
         [](test::SmallMap &m) {
             select(m, {m.a1});
             m.map.orderUpSelectedNode();
         }},
        {"flipped",
         [](test::SmallMap &m) {
             select(m, {m.theme});
             m.map.flipBranch(true);
         }},
    };
    runSequence(edits);
}
