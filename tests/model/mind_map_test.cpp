/*
 * Builds small mind maps in memory and checks what the map, its topics and their helpers report
 * after each change. Most tests start with newMindMap, add topics under the central theme and
 * change them; derived state such as roll-up progress is brought up to date by
 * validateElementStates. Signals to views are collected between beginUpdate and endUpdate and seen
 * through recording listeners. Topics belong to the map: the raw pointers used here end with a
 * clear or a reload unless a shared pointer holds the topic. User defaults and notifications are
 * shared by the whole process.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>

#include <algorithm>

#include "counting_document.h"
#include "base/data_helpers.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/image_utilities.h"
#include "model/mind_map_image.h"
#include "model/node_layout_params.h"

#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_format.h"
#include "model/mind_map_relation.h"
#include "model/node_icon.h"
#include "model/node_reference.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"
#include "platform/user_defaults.h"
#include "recording_editor.h"
#include "support/test_dialogs.h"
#include "support/test_support.h"
#include <QImage>
#include <QTemporaryDir>

using namespace quorvix;
using quorvix::test::RecordingEditor;
using quorvix::test::RecordingHierarchy;

namespace {


// A map's GUID is 24 upper-case hexadecimal digits, an element's 22 characters of the URL-safe
// base64 alphabet, so one can not pass for the other.
const QRegularExpression kMapGuid(QStringLiteral("^[0-9A-F]{24}$"));
const QRegularExpression kElementGuid(QStringLiteral("^[A-Za-z0-9_-]{22}$"));

} // namespace

TEST(MindMap, NewMapWithDefaultThemeIsEnabledAndSelectsIt) {
    MindMap map;
    RecordingEditor editor;
    // The view is attached before the map is made, so that it also hears of the loading.
    map.setNodeEditor(&editor);
    EXPECT_EQ(map.title(), ""); // disabled
    // A null GUID makes the map create its own; the flag asks for a central theme.
    map.newMindMap(QString(), true);
    ASSERT_EQ(map.centralThemes().size(), 1);
    MindMapNode *theme = map.centralThemes().first().get();
    EXPECT_EQ(theme->text(), localizedString("mindmap_default_central_theme_text"));
    EXPECT_EQ(theme->textFormat(), TextFormatPlain);
    EXPECT_EQ(map.selectedNode(), theme);
    EXPECT_TRUE(map.enabled());
    EXPECT_TRUE(kMapGuid.match(map.documentInformation().guid()).hasMatch());
    EXPECT_EQ(map.documentInformation().loadedGuid(), map.documentInformation().guid());
    EXPECT_EQ(map.title(), theme->text());
    EXPECT_EQ(editor.calls.last(), "loaded:1");
    EXPECT_EQ(map.center(), theme->location());
}

// The title is chosen in steps: nothing for a disabled map, then the custom title, then the text
// of the central theme, and fixed texts for a map without topics or with an unnamed theme. The
// test walks through these by taking one source away at a time.
TEST(MindMap, EmptyMapTitlesAndCustomTitleRules) {
    MindMap map;
    map.newMindMap("ABCDEF012345678901234567", false);
    EXPECT_TRUE(map.isEmpty());
    EXPECT_EQ(map.title(), localizedString("mindmap_empty_map"));
    EXPECT_EQ(map.center(), QPointF(400, 400));

    MindMapNode *theme = map.internalAddCentralTheme("Plan A");
    // The custom title is trimmed before it is compared, leaving "Plan A", the theme's own text.
    // It is then not kept, so the title goes on following the theme.
    map.setCustomTitle("  Plan A \n");
    EXPECT_FALSE(map.hasCustomTitle()); // equal to the theme's text once cleaned
    map.setCustomTitle("Other\ntitle");
    EXPECT_EQ(map.customTitle(), "Other title");
    EXPECT_EQ(map.singleLineTitle(), "Other title");
    // With neither a theme text nor a custom title left, the localized name for an unnamed map
    // remains.
    theme->setText("", TextFormatPlain);
    map.setCustomTitle(QString());
    EXPECT_EQ(map.title(), localizedString("mindmap_unnamed_map"));

    map.setCustomTitle("kept");
    // Disabling wins even over a custom title.
    map.setEnabled(false);
    EXPECT_EQ(map.title(), "");
}

TEST(MindMap, ClearAndDisableEmptiesEverythingButKeepsStore) {
    test::CountingDocument document;
    MindMap map(&document);
    EXPECT_EQ(map.undoManager(), &document.undo);
    EXPECT_EQ(document.undo.levelsOfUndo(), 30);
    map.newMindMap(QString(), true);
    // An undo step is put in place first; otherwise canUndo would be false at the end without the
    // clear having done anything.
    document.undo.registerUndo([] {});
    MindMapNode *theme = map.centralThemes().first().get();
    map.addNode(theme, QPointF(10, 10));
    map.clearAndDisableDiagram();
    EXPECT_EQ(map.documentInformation().guid(), "");
    EXPECT_TRUE(map.nodes().isEmpty());
    EXPECT_TRUE(map.centralThemes().isEmpty());
    EXPECT_FALSE(map.enabled());
    EXPECT_FALSE(document.undo.canUndo());
}

// Topics held past a clear (by an undo step, a reference) leave the map unlinked and detached,
// whether they had derived state due or not, and the map counts none of them as pending.
TEST(MindMap, ClearLetsHeldTopicsGoUnlinkedAndUncounted) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *theme = map.centralThemes().first().get();
    MindMapNode *branch = map.addNode(theme, {});
    map.addNode(branch, {});
    map.addNode(branch, {});
    // Brings all topics up to date, so that what is due afterwards comes from the one topic added
    // next.
    map.validateElementStates();
    map.addNode(branch, {}); // added since the validation: its branch is due, the rest is not
    // A copy of the list of shared pointers: it keeps the topics alive when the map drops its own.
    const QList<MindMapNodePtr> held = map.nodes();
    const auto due = std::count_if(held.cbegin(), held.cend(),
                                   [](const MindMapNodePtr &node) { return node->needsValidation(); });
    // Both kinds must be present, due and not due, or the loop below would cover just one of them.
    ASSERT_GT(due, 0);
    ASSERT_LT(due, held.size());
    ASSERT_EQ(map.pendingTopicCount(), due);

    map.clearAndDisableDiagram();
    // Topics that were due leave the count as they leave the map, although they still exist in
    // held.
    EXPECT_EQ(map.pendingTopicCount(), 0);
    for (const MindMapNodePtr &node : held) {
        EXPECT_EQ(node->mindMap(), nullptr);
        EXPECT_EQ(node->parent(), nullptr);
        EXPECT_TRUE(node->children().isEmpty());
        EXPECT_EQ(node->parentRelation()->mindMap(), nullptr);
    }
    // The map counts the topics it takes next, and only those.
    map.newMindMap(QString(), true);
    map.addNode(map.centralThemes().first().get(), {});
    map.validateElementStates();
    EXPECT_EQ(map.pendingTopicCount(), 0);
}

// Signals are noted as flags while a batch is open and sent when the outermost one closes. Asking
// twice therefore sends once, and the order of sending is that of the map, not that of the
// requests.
TEST(MindMap, NestedBatchesFireEachSignalOnceInFixedOrder) {
    MindMap map;
    RecordingEditor editor;
    RecordingHierarchy hierarchy;
    map.newMindMap(QString(), true);
    map.setNodeEditor(&editor);
    map.setHierarchyListener(&hierarchy);
    MindMapNode *theme = map.centralThemes().first().get();
    map.validateElementStates();     // no layout due
    map.setSelectedElement(nullptr); // so that selecting the theme is a change
    editor.clear();

    map.beginUpdate();
    map.beginUpdate();
    map.selectElement(theme);
    map.titleChanged();
    map.elementInvalidated(theme);
    map.endUpdate();
    EXPECT_TRUE(editor.calls.isEmpty()); // nothing before the outer batch closes
    map.selectElement(theme);
    map.hierarchyChanged();
    map.scrollSelectedElementVisible();
    map.updateElementTools(theme);
    map.endUpdate();
    // Scrolling was asked for before the tools, yet comes last, after the repaint. The title
    // change is missing here because it goes out as a notification and not as a call to the view.
    EXPECT_EQ(editor.calls, (QStringList{"selection", "tools", "changed", "scroll"}));
    EXPECT_EQ(hierarchy.changes, 1);

    // A batch closed without a view drops its signals; the next batch starts clean.
    map.setNodeEditor(nullptr);
    // The title change has no view to go to. If it were kept, the next batch would carry more than
    // the repaint it asks for.
    map.beginUpdate();
    map.titleChanged();
    map.endUpdate();
    map.setNodeEditor(&editor);
    editor.clear();
    map.beginUpdate();
    map.elementInvalidated(theme);
    map.endUpdate();
    EXPECT_EQ(editor.calls, QStringList{"changed"});
}

// The observer writes into the list the view records in, which puts notification and view calls
// into one sequence and lets their order be compared.
TEST(MindMap, TitleSignalPrecedesRepaintAndPostsNotification) {
    MindMap map;
    RecordingEditor editor;
    map.newMindMap(QString(), true);
    map.setNodeEditor(&editor);
    int posted = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(MindMapTitleChangedNotification, &map,
                                                                       [&](const Notification &) {
                                                                           ++posted;
                                                                           editor.calls << "title";
                                                                       });
    editor.clear();
    map.beginUpdate();
    // The repaint is requested before the title changes, so the expected order can not come about
    // by mere order of request.
    map.elementInvalidated(nullptr);
    map.centralThemes().first()->setText("New title", TextFormatPlain);
    EXPECT_EQ(posted, 0); // held until the batch ends
    map.endUpdate();
    // The observer refers to locals of this test and must not outlive them.
    NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(map.title(), "New title");
    const qsizetype title = editor.calls.indexOf("title");
    const qsizetype repaint = editor.calls.indexOf("changed");
    // indexOf gives -1 for a missing entry, which would pass as earlier than the repaint; both
    // have to be found first.
    ASSERT_GE(title, 0);
    ASSERT_GE(repaint, 0);
    EXPECT_LT(title, repaint) << editor.calls.join(',').toStdString();
}

// Asking for a GUID creates it, and this counts as a change of the document. Code that just wants
// to know whether there is one must use hasGuid, which leaves the document unmodified.
TEST(MindMapElement, GuidMadeOnFirstUseMarksModifiedOnce) {
    test::CountingDocument document;
    MindMap map(&document);
    map.newMindMap(QString(), true);
    MindMapNode *theme = map.centralThemes().first().get();
    const int before = document.changes;
    EXPECT_FALSE(theme->hasGuid());
    EXPECT_EQ(document.changes, before);
    const QString guid = theme->guid();
    EXPECT_TRUE(kElementGuid.match(guid).hasMatch()) << guid.toStdString();
    EXPECT_EQ(theme->guid(), guid);
    EXPECT_EQ(document.changes, before + 1);
    EXPECT_EQ(map.nodeWithGuid(guid), theme);
    // Setting an empty GUID removes it. An empty string then matches no topic, so topics without a
    // GUID are not taken for equal, and the old GUID no longer finds anything.
    theme->setGuid("");
    EXPECT_FALSE(theme->hasGuid());
    EXPECT_FALSE(theme->hasEqualGuid(""));
    EXPECT_EQ(map.nodeWithGuid(guid), nullptr);
    EXPECT_TRUE(theme->parentRelation()->isLinkType());
    EXPECT_FALSE(theme->isLinkType());
}

// The tree is root with a and b, a1 below a, and second as another central theme. Central themes
// are siblings of each other, so root has a next sibling and second has index 1.
TEST(MindMapNode, TreeNavigationAndLevels) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *root = map.centralThemes().first().get();
    MindMapNode *a = map.addNode(root, {});
    MindMapNode *b = map.addNode(root, {});
    MindMapNode *a1 = map.addNode(a, {});
    MindMapNode *second = map.addNode(nullptr, {500, 0});

    EXPECT_EQ(root->nodeLevel(), 0);
    EXPECT_EQ(a1->nodeLevel(), 2);
    EXPECT_EQ(second->indexInParent(), 1);
    EXPECT_FALSE(root->isLastChild());
    EXPECT_TRUE(b->isLastChild());
    EXPECT_EQ(root->nextSibling(), second);
    // nextNode walks depth first, children before siblings: root, a, a1, b, then on to the next
    // central theme.
    EXPECT_EQ(a->nextNode(), a1);
    EXPECT_EQ(a1->nextNode(), b);
    EXPECT_EQ(b->nextNode(), second);
    // A topic can not go below its own descendant, which would close a loop; a1 may go below b.
    EXPECT_FALSE(a->isValidParentNode(a1));
    EXPECT_TRUE(a1->isValidParentNode(b));
    EXPECT_EQ(a1->getRootNode(), root);
    EXPECT_EQ(root->effectiveLayoutMode(), LayoutFree);
    // With no ancestor that lays out its branch, a topic answers itself.
    EXPECT_EQ(root->autoLayoutParent(), root);

    root->moveChildFromIndex(0, 1);
    EXPECT_EQ(root->childAtIndex(0), b);
    root->moveChildFromIndex(0, 5); // target outside the children: ignored
    EXPECT_EQ(root->childAtIndex(0), b);

    // Levels and the laying-out ancestor follow every relinking, of a lone topic and of a branch,
    // once they were asked for.
    root->setLayout(LayoutStrictHorizontal, 0, 0);
    // Asked before the moves on purpose: if the answer is remembered, each relinking below has to
    // renew it, also for the topics under the moved one.
    EXPECT_EQ(b->autoLayoutParent(), root);
    // Now root, a, a1, b form one chain, which puts b on level 3, still inside the branch that
    // root lays out.
    b->linkToParent(a1);
    EXPECT_EQ(b->nodeLevel(), 3);
    EXPECT_EQ(b->autoLayoutParent(), root);
    // Moving a1 takes b along: second is level 0, a1 is 1, b is 2. Nothing above b lays out its
    // branch any more, so b answers itself.
    a1->linkToParent(second); // a1 and b below it
    EXPECT_EQ(a1->nodeLevel(), 1);
    EXPECT_EQ(b->nodeLevel(), 2);
    EXPECT_EQ(b->autoLayoutParent(), b);
    // Without a parent the topic is a root of its own on level 0.
    b->linkToParent(nullptr);
    EXPECT_EQ(b->nodeLevel(), 0);
    b->linkToParent(a);
    EXPECT_EQ(b->nodeLevel(), 2);
    EXPECT_EQ(b->effectiveLayoutMode(), LayoutStrictHorizontal);
}

TEST(MindMapNode, FreshTopicHoldsNewNodeUpdateState) {
    MindMap map;
    map.newMindMap(QString(), false);
    // A coordinate that is not a number is stored as 0, the valid one is kept: (NaN, 3) becomes
    // (0, 3). The state and the size of 100 by 20 are those before the first validation.
    MindMapNode *node = map.addNode(nullptr, QPointF(qQNaN(), 3));
    EXPECT_EQ(node->updateState(), quint64(NodeUpdateNewNode));
    EXPECT_EQ(node->location(), QPointF(0, 3));
    EXPECT_EQ(node->size(), QSizeF(100, 20));
    map.validateElementStates();
    EXPECT_EQ(node->updateState(), 0u);
}

TEST(MindMapNode, TextAndNoteCleaning) {
    MindMap map;
    RecordingHierarchy hierarchy;
    map.newMindMap(QString(), true);
    map.setHierarchyListener(&hierarchy);
    MindMapNode *node = map.centralThemes().first().get();
    // A tab becomes a space and "\r\n" a single "\n" before the text is stored.
    node->setText("a\tb\r\nc", TextFormatPlain);
    EXPECT_EQ(node->text(), "a b\nc");
    map.validateElementStates();
    // The comparison is made with the cleaned text, so the same raw input is recognised as no
    // change.
    node->setText("a\tb\r\nc", TextFormatPlain);
    EXPECT_EQ(node->updateState(), 0u); // same text and format: nothing requested
    // The same characters in another format can look different, so the display text is due
    // although the text is equal.
    node->setText("a b\nc", TextFormatMarkdown);
    EXPECT_EQ(node->updateState(), quint64(NodeUpdateDisplayText));

    map.validateElementStates();
    // The note's content is not drawn on the topic, but whether it has one is. The first note thus
    // asks for an appearance update and tells the hierarchy; replacing it by another does neither.
    const int before = hierarchy.changes;
    node->setNote("  note text \n", TextFormatPlain);
    EXPECT_EQ(node->note(), "note text");
    EXPECT_EQ(node->updateState() & NodeUpdateAppearance, quint64(NodeUpdateAppearance));
    EXPECT_EQ(hierarchy.changes, before + 1);
    map.validateElementStates();
    node->setNote("other", TextFormatPlain);
    EXPECT_EQ(node->updateState(), 0u); // still has a note: no appearance update
    EXPECT_EQ(hierarchy.changes, before + 1);
}

// Progress is kept within 0 to 100. A plain check box knows only the two ends: on switching to it
// 100 stays checked, while 50 falls back to 0.
TEST(MindMapNode, CheckboxProgressAndRollUp) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *root = map.centralThemes().first().get();
    root->setCheckboxMode(CheckboxProgress);
    root->setProgress(150);
    EXPECT_EQ(root->progress(), 100);
    root->setCheckboxMode(CheckboxCheck);
    EXPECT_EQ(root->progress(), 100); // a checked box stays checked
    root->setProgress(-5);
    EXPECT_EQ(root->progress(), 0);
    root->setProgress(50);
    root->setCheckboxMode(CheckboxProgress);
    root->setCheckboxMode(CheckboxCheck);
    EXPECT_EQ(root->progress(), 0);

    struct Case {
        QList<int> progress;
        int expected;
    };
    // The mean is cut, not rounded: 100, 0 and 50 give 50, while 100, 100 and 0 give 200 / 3 and
    // so 66.
    for (const Case &c : {Case{{100, 0, 50}, 50}, Case{{100, 100, 0}, 66}}) {
        MindMap m;
        m.newMindMap(QString(), true);
        MindMapNode *top = m.centralThemes().first().get();
        MindMapNode *mid = m.addNode(top, {});
        top->setCheckboxMode(CheckboxRollUpProgress);
        mid->setCheckboxMode(CheckboxRollUpProgress);
        for (int p : c.progress) {
            MindMapNode *leaf = m.addNode(mid, {});
            leaf->setCheckboxMode(CheckboxProgress);
            leaf->setProgress(p);
        }
        // Roll-up values are computed in the validation, the lower topic before the one above it,
        // since top takes its value from mid.
        m.validateElementStates();
        EXPECT_EQ(mid->progress(), c.expected);
        EXPECT_EQ(top->progress(), c.expected); // roll-up of a roll-up
    }

    // A roll-up set again after a validation found none left still rolls up.
    MindMap m;
    m.newMindMap(QString(), true);
    MindMapNode *top = m.centralThemes().first().get();
    MindMapNode *leaf = m.addNode(top, {});
    leaf->setCheckboxMode(CheckboxProgress);
    leaf->setProgress(40);
    top->setCheckboxMode(CheckboxRollUpProgress);
    m.validateElementStates();
    EXPECT_EQ(top->progress(), 40);
    // After this validation the map holds no roll-up topic. Setting one again has to bring the
    // computation back: (40 + 100) / 2 is 70.
    top->setCheckboxMode(CheckboxNone);
    m.validateElementStates();
    top->setCheckboxMode(CheckboxRollUpProgress);
    MindMapNode *second = m.addNode(top, {});
    second->setCheckboxMode(CheckboxProgress);
    second->setProgress(100);
    m.validateElementStates();
    EXPECT_EQ(top->progress(), 70);
}

// Folding belongs to the parent and hides what is below it; hiding belongs to the topic and takes
// it away together with its branch. The two are independent, so unfolding root shows leaf again
// but not hiddenChild, which was hidden in the meantime.
TEST(MindMapNode, CollapseHideAndVisibility) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *root = map.centralThemes().first().get();
    MindMapNode *leaf = map.addNode(root, {});
    leaf->setCollapsed(true);
    EXPECT_FALSE(leaf->collapsed()); // a leaf can not be folded
    MindMapNode *hiddenChild = map.addNode(root, {});
    MindMapNode *grandChild = map.addNode(hiddenChild, {});
    root->setCollapsed(true);
    hiddenChild->setIsHidden(true);
    EXPECT_FALSE(hiddenChild->isVisible());
    root->setCollapsed(false);
    EXPECT_TRUE(leaf->isVisible());
    EXPECT_FALSE(hiddenChild->isVisible());
    EXPECT_FALSE(grandChild->isVisible());
    // The line to a hidden topic stays (its unhide marker hangs on it); lines
    // below a topic that is not shown go with it.
    EXPECT_TRUE(hiddenChild->parentRelation()->isVisible());
    EXPECT_FALSE(grandChild->parentRelation()->isVisible());
    root->setCollapsed(true);
    EXPECT_FALSE(hiddenChild->parentRelation()->isVisible());
    EXPECT_FALSE(leaf->isVisible());
    root->setCollapsed(false);

    // Removing the last child of a folded topic unfolds it.
    hiddenChild->setCollapsed(true);
    EXPECT_TRUE(hiddenChild->collapsed());
    hiddenChild->removeChildNode(grandChild);
    EXPECT_FALSE(hiddenChild->collapsed());
}

// Every topic of a branch is shown exactly when it is not hidden and no topic above it is hidden
// or folded, after a load and after a fold is undone, however the branch is nested.
TEST(MindMapNode, VisibilityFollowsEveryAncestor) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *root = map.centralThemes().first().get();
    // Each entry: the parent's index in the list (-1: the root), folded, hidden.
    struct Shape {
        int parent;
        bool collapsed;
        bool hidden;
    };
    // A parent has to stand before its children, because the loop below looks it up among the
    // topics already made.
    const Shape shapes[] = {
        {-1, true, false},  {0, false, false},  {0, false, false},  {2, false, false}, // a folded branch
        {-1, false, true},  {4, false, false},  {5, false, false},                     // a hidden branch
        {-1, false, false}, {7, false, true},   {8, false, false},  {7, false, false}, // a hidden child
        {10, true, false},  {11, false, false}, {10, false, false},                    // a fold deeper down
    };
    QList<MindMapNode *> topics;
    for (const Shape &shape : shapes)
        topics.append(map.addNode(shape.parent < 0 ? root : topics.at(shape.parent), {}));
    // A second pass, since a topic without children can not be folded: the whole tree has to stand
    // first.
    for (qsizetype i = 0; i < topics.size(); ++i) {
        topics.at(i)->setCollapsed(shapes[i].collapsed);
        topics.at(i)->setIsHidden(shapes[i].hidden);
    }
    // Works out the expected visibility from the table alone. Topic 3 is itself open and so is its
    // parent 2, but 0 above them is folded, so it is not shown; topic 11 is folded and yet shown,
    // as a fold concerns just what is below. The list is captured by reference, so the same check
    // serves the topics read back later.
    auto expectShown = [&](const char *when) {
        SCOPED_TRACE(when);
        for (qsizetype i = 0; i < topics.size(); ++i) {
            bool shown = !shapes[i].hidden;
            for (int up = shapes[i].parent; up >= 0 && shown; up = shapes[up].parent)
                shown = !shapes[up].hidden && !shapes[up].collapsed;
            EXPECT_EQ(topics.at(i)->isVisible(), shown) << "topic " << i;
        }
    };
    expectShown("as built");
    root->setCollapsed(true);
    for (MindMapNode *topic : std::as_const(topics))
        EXPECT_FALSE(topic->isVisible());
    root->setCollapsed(false);
    expectShown("after the root's fold is undone");

    MindMap read;
    // Goes through the XML format, where folds and hidden marks arrive while the tree is being
    // built, and not as single changes to a finished tree.
    ASSERT_TRUE(read.readFromData(map.dataOfType(MindMapFormatXml), QString(), MindMapFormatXml));
    ASSERT_EQ(read.nodes().size(), map.nodes().size());
    // The document lists the topics in the order they were added here.
    topics.clear();
    // Index 0 is the central theme, which has no entry in shapes.
    for (qsizetype i = 1; i < read.nodes().size(); ++i)
        topics.append(read.nodes().at(i).get());
    expectShown("after a read");
}

// A palette entry belongs to a main branch, a direct child of the central theme. branchA loses it
// on moving below branchB; deep was not a main branch and keeps its 4.
TEST(MindMapNode, PaletteResetWhenMainBranchMoves) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *root = map.centralThemes().first().get();
    MindMapNode *branchA = map.addNode(root, {});
    MindMapNode *branchB = map.addNode(root, {});
    MindMapNode *deep = map.addNode(branchB, {});
    branchA->setPaletteInfo(3);
    deep->setPaletteInfo(4);
    branchA->setParent(branchB);
    EXPECT_EQ(branchA->paletteInfo(), paletteInfoStyleSheetDefault);
    deep->setParent(branchA);
    EXPECT_EQ(deep->paletteInfo(), 4);
}

TEST(MindMapNode, LinksIconsAndPictures) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *node = map.centralThemes().first().get();
    // The second argument names an element in the target; empty means the link leads to the map as
    // a whole.
    node->linkToCloudDocument("folder/other.qvrx", "");
    ASSERT_NE(node->diagramLink(), nullptr);
    EXPECT_EQ(node->diagramLink()->linkType(), LinkCloudMap);
    EXPECT_TRUE(node->diagramLink()->element().isEmpty());
    // An empty address removes the link instead of storing an empty one.
    node->linkToURL("");
    EXPECT_EQ(node->diagramLink(), nullptr);

    const QString key = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    // The leading "#" marks a custom icon and is not part of the key, so icon and embedded picture
    // here refer to the same picture and the set holds it once.
    node->setIconName("#" + key);
    EXPECT_TRUE(node->icon()->isCustomIcon());
    node->setEmbeddedImageName(key);
    QSet<QString> keys;
    node->collectReferencedImages(keys);
    EXPECT_EQ(keys, QSet<QString>{key});
    EXPECT_TRUE(node->containsImages());
    // A name without the mark is a built-in icon.
    node->setIconName("ok");
    EXPECT_FALSE(node->icon()->isCustomIcon());
}

// The topmost laying-out topic decides for its branch: sub asks for a radial layout but is placed
// by branch. Compressing removes such modes without effect, so sub goes back to a free layout with
// manual direction, while branch keeps its mode.
TEST(MindMap, LayoutModesAndCompression) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *root = map.centralThemes().first().get();
    MindMapNode *branch = map.addNode(root, {});
    MindMapNode *sub = map.addNode(branch, {});
    branch->setDefaultLayoutMode(LayoutStrictVertical);
    sub->setDefaultLayoutMode(LayoutRadial);
    EXPECT_EQ(sub->effectiveLayoutMode(), LayoutStrictVertical);
    EXPECT_EQ(sub->autoLayoutParent(), branch);
    map.compressLayoutModes();
    EXPECT_EQ(branch->layoutMode(), LayoutStrictVertical);
    EXPECT_EQ(sub->layoutMode(), LayoutFree);
    EXPECT_EQ(sub->layoutDirection(), DirectionManual);

    // Layout stays due while it is locked.
    map.lockAutoLayout();
    map.requestLayout();
    map.validateElementStates();
    EXPECT_TRUE(map.needsLayout());
    map.unlockAutoLayout();
    map.validateElementStates();
    EXPECT_FALSE(map.needsLayout());
}

TEST(MindMapEditorScrollState, ZoomPercentageRounding) {
    MindMapEditorScrollState state;
    // 125.5 percent is shown as 126, not cut to 125.
    state.setZoomScale(1.255);
    EXPECT_EQ(state.zoomPercentage(), 126);
    state.setZoomPercentage(150);
    EXPECT_DOUBLE_EQ(state.zoomScale(), 1.5);
}

TEST(MindMap, ScrollStateGoesToViewAtEndOfBatch) {
    MindMap map;
    RecordingEditor editor;
    map.newMindMap(QString(), true);
    map.setNodeEditor(&editor);
    MindMapEditorScrollState state;
    state.setZoomScale(2.0);
    map.beginUpdate();
    // Set inside the batch, the state waits like the other signals and reaches the view when the
    // batch closes; the map keeps it as well.
    map.setEditorScrollState(state);
    EXPECT_FALSE(editor.calls.contains("scrollState"));
    map.endUpdate();
    EXPECT_TRUE(editor.calls.contains("scrollState"));
    EXPECT_DOUBLE_EQ(map.loadedEditorScrollState()->zoomScale(), 2.0);
}

// The older code held direction and flow in one number whose meaning depends on the mode. Bottom
// gives a right-to-left flow for the horizontal linear layout but left-to-right for top-down, and
// a free layout drops the direction altogether.
TEST(NodeLayoutParams, OlderDirectionCodeConversions) {
    struct Case {
        int mode, direction1, direction;
        quint64 flow;
    };
    const Case cases[] = {
        {LayoutHLinear, Direction1Bottom, DirectionBottom, FlowRtl},
        {LayoutTopDown, Direction1Bottom, DirectionBottom, FlowLtr},
        {LayoutList, Direction1TopRtl, DirectionTop, FlowRtl},
        {LayoutFree, Direction1Left, DirectionManual, FlowDefault},
        {LayoutStrictHorizontal, Direction1Left, DirectionLeft, FlowDefault},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const NodeLayoutParams p = NodeLayoutParams::fromDirection1(c.mode, c.direction1);
        EXPECT_EQ(p.direction(), c.direction);
        EXPECT_EQ(p.flow(), c.flow);
    }
    // The way back fills in the mode's own direction for auto, which is bottom for top-down. A
    // direction that does not suit the mode, such as left in a strict vertical layout, becomes
    // auto.
    EXPECT_EQ(NodeLayoutParams(LayoutTopDown, DirectionAuto, FlowDefault).getLayoutDirection1(),
              Direction1Bottom);
    EXPECT_EQ(NodeLayoutParams().getLayoutDirection1(), Direction1Auto);
    EXPECT_EQ(NodeLayoutParams(LayoutStrictVertical, DirectionLeft, FlowDefault).getLayoutDirection1(),
              Direction1Auto);
    EXPECT_EQ(defaultLayoutDirection2(7), DirectionAuto);
    EXPECT_EQ(defaultLayoutDirection2(-1), DirectionAuto);
}

// The plain form of a text loses its markdown markers, that of a note keeps them. The first half
// needs the markdown syntax to be switched on.
TEST(MindMapNode, PlainTextFiltersMarkupButNotMarkdownNotes) {
    MindMap map;
    map.newMindMap(QString(), true);
    MindMapNode *node = map.centralThemes().first().get();
    node->setText("*bold* text", TextFormatMarkdown);
    EXPECT_EQ(node->textAsPlainText(), "bold text");
    node->setNote("*bold* note", TextFormatMarkdown);
    EXPECT_EQ(node->noteAsPlainText(), "*bold* note");
}

TEST(Guids, OutsideIdentifiersAreCheckedAgainstTheirAlphabet) {
    // Both kinds of GUID made here must pass, hexadecimal and base64, and so must shorter names
    // from the same alphabet.
    for (const QString &good : {createGUIDString(), createBase64GUIDString(), QStringLiteral("a-b_C9")})
        EXPECT_TRUE(isValidGuidString(good)) << good.toStdString();
    // Path separators, dots, spaces and letters outside ASCII are refused, and so is an empty
    // string. The 65 letters are all allowed ones, so that row fails on its length alone.
    for (const QString &bad :
         {QString(), QStringLiteral("../etc"), QStringLiteral("a/b"), QStringLiteral("a.b"),
          QStringLiteral("a b"), QStringLiteral("\\x"), QString(65, QLatin1Char('A')), QStringLiteral("é")})
        EXPECT_FALSE(isValidGuidString(bad)) << bad.toStdString();
}

TEST(NodeLayoutParams, NewMapLayoutFromUserDefaults) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // The defaults are shared by the process, so values left by other tests are removed before the
    // case without any setting is checked.
    for (const char *key : {"NewMindMap.LayoutMode", "NewMindMap.LayoutDirection", "NewMindMap.LayoutFlow",
                            "newMindMapLayoutMode2", "newMindMapLayoutDirection2"})
        defaults.removeObjectForKey(key);
    EXPECT_EQ(NodeLayoutParams::getNewMindMapLayoutParams(), NodeLayoutParams());

    // With just the mode given, direction and flow are those that go with it: bottom and
    // left-to-right.
    defaults.setString("NewMindMap.LayoutMode", "top-down");
    EXPECT_EQ(NodeLayoutParams::getNewMindMapLayoutParams(),
              NodeLayoutParams(LayoutTopDown, DirectionBottom, FlowLtr));
    defaults.setString("NewMindMap.LayoutMode", "h-linear");
    // An unknown name is not an error; the default direction of the mode is taken.
    defaults.setString("NewMindMap.LayoutDirection", "sideways");
    EXPECT_EQ(NodeLayoutParams::getNewMindMapLayoutParams().direction(), DirectionAlternatingCompact);

    // The older keys count once the newer mode is missing. The unknown direction still stored
    // under the newer key is then ignored, and "top-rtl" is split into the direction top and the
    // right-to-left flow.
    defaults.removeObjectForKey("NewMindMap.LayoutMode");
    defaults.setString("newMindMapLayoutMode2", "list");
    defaults.setString("newMindMapLayoutDirection2", "top-rtl");
    EXPECT_EQ(NodeLayoutParams::getNewMindMapLayoutParams(),
              NodeLayoutParams(LayoutList, DirectionTop, FlowRtl));

    // Saving writes names under the newer keys, not numbers.
    NodeLayoutParams::saveNewMindMapLayoutParams(NodeLayoutParams(LayoutRadial, DirectionAuto, FlowCompact));
    EXPECT_EQ(defaults.stringForKey("NewMindMap.LayoutMode"), "radial");
    EXPECT_EQ(defaults.stringForKey("NewMindMap.LayoutDirection"), "auto");
    EXPECT_EQ(defaults.stringForKey("NewMindMap.LayoutFlow"), "compact");
}

TEST(MindMap, PicturesRefreshWhenTheirStoreAnnounces) {
    QTemporaryDir dir;
    auto store = std::make_shared<CustomImageStore>(dir.path());
    // The map shares ownership of the store; the temporary directory is declared before both, so
    // it is removed after them.
    MindMap map(nullptr, store);
    EXPECT_EQ(map.imageStore(), store);
    map.newMindMap(QString(), true);
    MindMapNode *theme = map.centralThemes().first().get();
    MindMapNode *contact = map.addNode(theme, QPointF(200, 0));
    // Encodes a picture of 40 by 30 points in memory. The buffer writes straight into the byte
    // array, which is then both the stored data and the source of the key.
    auto pngOf = [](const QColor &colour) {
        QImage picture(40, 30, QImage::Format_ARGB32);
        picture.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes;
    };
    const QByteArray red = pngOf(Qt::red), blue = pngOf(Qt::blue);
    // A picture's key is the SHA-1 of its PNG data, so it is known before the picture is stored.
    const QString key = sha1Hex(red), contactKey = sha1Hex(blue);
    // The elements name their pictures before the store has them.
    MindMapImage *image = theme->addCustomImage(key, QString());
    contact->linkToPhoneContact(QStringLiteral("+1 555 0100"), CustomIconNamePrefix + contactKey);
    // This picture is not put into the store at any point; a key is collected because an element
    // refers to it, whether or not the picture can be found.
    theme->parentRelation()->addCustomImage(QStringLiteral("1111111111111111111111111111111111111111"),
                                            QString());
    EXPECT_TRUE(image->image().isNull());
    EXPECT_TRUE(contact->containsImages());
    // The contact's picture by its key, without the icon prefix.
    EXPECT_EQ(map.collectReferencedImages(),
              QSet<QString>({key, contactKey, QStringLiteral("1111111111111111111111111111111111111111")}));
    map.validateElementStates();
    // Must be clean here, so that the update seen at the end can be traced to the store's
    // announcement.
    ASSERT_EQ(contact->updateState(), 0u);

    // The store announces the pictures: the free picture shows its own, and the
    // topic with the contact picture is measured and drawn again.
    ASSERT_EQ(store->storeImagePngData(red), key);
    EXPECT_EQ(image->image().size(), QSize(40, 30));
    // The red picture is not the contact's, so storing it leaves this topic alone.
    EXPECT_EQ(contact->updateState(), 0u);
    ASSERT_EQ(store->storeImagePngData(blue), contactKey);
    EXPECT_TRUE(contact->updateState() & NodeUpdateSize);
}

TEST(MindMap, LayoutModeCommandsApplyToSelectedRootsAsOneStep) {
    test::CountingDocument document;
    MindMap map(&document);
    map.newMindMap(QString(), true);
    MindMapNode *root = map.centralThemes().first().get();
    MindMapNode *a = map.addNode(root, {});
    MindMapNode *a1 = map.addNode(a, {});
    a1->setDefaultLayoutMode(LayoutRadial);
    int asked = 0;
    test::ScriptedDialogs dialogs;
    // Stands in for the layout dialog: it counts the questions and checks that the present mode is
    // offered, but changes nothing itself. The choice is handed over below through
    // layoutModeSelected.
    dialogs.layoutMode = [&](MindMap *m, const NodeLayoutParams &params) {
        ++asked;
        EXPECT_EQ(m, &map);
        EXPECT_EQ(params.mode(), LayoutFree);
    };
    // Declared after the dialogs it points to, so it ends before them.
    ScopedMindMapDialogs askedHere(&map, &dialogs);
    map.setSelectedElement(a);
    map.changeLayoutMode();
    EXPECT_EQ(asked, 1);
    const int stepsBefore = document.undo.undoCount();
    map.setSelectedElement(a);
    map.toggleSelection(a1, false); // a1 has a selected ancestor: not a root of the selection
    // The new mode goes to a, the root of the selection, and the whole command is one undo step,
    // however many topics it touches.
    map.layoutModeSelected(NodeLayoutParams(LayoutTopDown, DirectionBottom, FlowLtr));
    EXPECT_EQ(document.undo.undoCount(), stepsBefore + 1);
    EXPECT_EQ(a->layoutMode(), LayoutTopDown);
    EXPECT_EQ(a1->layoutMode(), LayoutFree); // compressed: only the top of the branch keeps a mode
    // a now lays out this branch, so a mode for a1 would have no effect.
    map.setSelectedElement(a1);
    map.changeLayoutMode(); // laid out by an ancestor: no dialog
    EXPECT_EQ(asked, 1);
}

// A reference finds its topic again by GUID after the map was reloaded, and
// lets go when the topic is gone.
TEST(NodeReference, FindsItsTopicAfterAnUndoAndLetsGoWhenItIsGone) {
    test::CountingDocument document;
    MindMap map(&document);
    map.newMindMap(QString(), true);
    MindMapNode *theme = map.centralThemes().first().get();
    MindMapNode *child = map.addNode(theme, QPointF(100, 0));
    EXPECT_FALSE(child->hasGuid());
    // Taken before the reference is made, as creating it gives the topic a GUID and thereby
    // modifies the document.
    const int changes = document.changes;
    NodeReference reference(child);
    EXPECT_TRUE(child->hasGuid()); // the reference gives its topic a GUID
    EXPECT_EQ(reference.guid(), child->guid());
    EXPECT_GT(document.changes, changes);
    EXPECT_EQ(reference.resolve(&map), child);

    // A reload replaces every topic: the pointer no longer counts, the GUID does.
    map.setSelectedElement(theme);
    // Records the state that undo goes back to, so it must come before the topic is added.
    map.prepareUndoableOperation(QStringLiteral("action_add_topic"));
    map.addNode(theme, QPointF(100, 100));
    ASSERT_TRUE(document.undo.undo());
    // child points to a topic that undo has replaced and must not be used from here on; the
    // reference has to search by GUID.
    MindMapNode *again = reference.resolve(&map);
    ASSERT_NE(again, nullptr);
    // Checks that the result is one of the topics the map holds now, and not a left-over of the
    // old ones.
    EXPECT_NE(std::find_if(map.nodes().begin(), map.nodes().end(),
                           [again](const MindMapNodePtr &node) { return node.get() == again; }),
              map.nodes().end());
    EXPECT_TRUE(again->hasEqualGuid(reference.guid()));
    EXPECT_EQ(reference.node(), again);

    // A topic that now carries another GUID is not the referenced one.
    NodeReference stale(again->parent());
    // This changes the GUID in the reference, not in the topic. The pointer still leads to a topic
    // of the map, but resolving compares the GUIDs, finds no match and drops the pointer.
    stale.setGuid(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA"));
    EXPECT_EQ(stale.resolve(&map), nullptr);
    EXPECT_EQ(stale.node(), nullptr);

    // Removed from the map: the reference lets go.
    map.removeMindMapNode(again);
    EXPECT_EQ(reference.resolve(&map), nullptr);
    EXPECT_EQ(reference.node(), nullptr);
}

// Ids are plain values that a loader gives to topics and need not be unique; the earliest topic in
// the list wins. The look-ups alternate between early and late positions, so the answers have to
// agree whichever way the search is made.
TEST(MindMap, LoadedIdLookUpAnswersTheFirstTopicWithTheId) {
    // Ids repeated among the first topics and among the later ones: each look-up answers the
    // first topic in the map's list, before and after the later ones made an index necessary.
    MindMap map;
    map.beginLoading();
    QList<MindMapNode *> topics;
    for (int i = 0; i < 40; ++i) {
        topics.append(map.addNodeLoadingAtLocation(QPointF(i, 0)));
        // Each id first equals the position, which makes the repeated ones set below easy to
        // follow.
        topics.last()->temporaryId = i;
    }
    topics.at(9)->temporaryId = 2;  // 2 at positions 2 and 9
    topics.at(33)->temporaryId = 30; // 30 at positions 30 and 33
    topics.at(1)->temporaryId = 31;  // 31 at positions 1 and 31
    EXPECT_EQ(map.findNodeOnId(2), topics.at(2));
    EXPECT_EQ(map.findNodeOnId(31), topics.at(1));
    EXPECT_EQ(map.findNodeOnId(30), topics.at(30));
    // Asked once more after the look-ups of later ids: the answer must still be position 2 and not
    // 9.
    EXPECT_EQ(map.findNodeOnId(2), topics.at(2));
    EXPECT_EQ(map.findNodeOnId(39), topics.at(39));
    // Position 9 gave up its id for 2, so no topic has a 9 any more; 40 and -1 were not given to a
    // topic.
    EXPECT_EQ(map.findNodeOnId(9), nullptr);
    EXPECT_EQ(map.findNodeOnId(40), nullptr);
    EXPECT_EQ(map.findNodeOnId(-1), nullptr);
    map.loadingCompleted();
}
