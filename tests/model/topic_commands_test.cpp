// The topic commands of folding, hiding, branch transforms, ordering, links,
// icons, checkboxes, dates and pictures: each one's undo step (the localised
// name), what it changes and what stays selected.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

#include "editing_fixture.h"
#include "model/custom_image_settings.h"
#include "model/custom_image_store.h"
#include "model/map_command_conditions.h"
#include "model/mind_map_image.h"
#include "model/mind_map_text.h"
#include "model/node_hull_style.h"
#include "model/node_icon.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "styles/node_style.h"
#include "support/test_dialogs.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// The undo step the last command left, as the menu shows it.
QString lastStep(SmallMap &m) {
    return m.document.undo.undoActionName();
}

// Looks the key up and fails the running test when the lookup hands the key itself back, because
// comparing a step name with an untranslated key could otherwise pass unnoticed. EXPECT does not
// stop the test, so the caller's own comparison still runs.
QString checkedText(const char *key) {
    const QString localized = localizedString(QString::fromLatin1(key));
    EXPECT_NE(localized, QString::fromLatin1(key)) << key << " has no text";
    return localized;
}

// Counts the undo steps by undoing them, so the map is back at its earliest recorded state
// afterwards; call it once the other checks are done. The limit of 100 ends the loop should an
// undo ever leave canUndo() true for good.
int steps(SmallMap &m) {
    int n = 0;
    while (m.document.undo.canUndo() && n < 100) {
        m.document.undo.undo();
        ++n;
    }
    return n;
}

} // namespace

// Runs each row on its own map: prepare builds the start state and the selection, command runs,
// and then the step name, result and focus are checked. A new command needs just another row.
TEST(FoldingCommands, StepsStatesAndSelection) {
    struct Case {
        const char *what;
        std::function<void(SmallMap &)> prepare;
        std::function<void(MindMap &)> command;
        // A key, not the shown name; the loop turns it into text before comparing. Collapse and
        // expand share their keys with the children variants, while the branch-wide commands have
        // keys of their own.
        const char *step;
        // Reads the state after the command and returns whether it is as expected, so a failure
        // shows just the row's name from the trace and not which part of the condition broke.
        std::function<bool(SmallMap &)> result;
    };
    const Case cases[] = {
        {"collapse a branch", [](SmallMap &m) { m.map.setSelectedElement(m.a); },
         [](MindMap &map) { map.collapse(); }, "undoable_op_collapse",
         [](SmallMap &m) { return m.a->collapsed() && !m.a1->isVisible(); }},
        {"collapse a leaf records but changes nothing", [](SmallMap &m) { m.map.setSelectedElement(m.b); },
         [](MindMap &map) { map.collapse(); }, "undoable_op_collapse",
         [](SmallMap &m) { return !m.b->collapsed(); }},
        {"expand",
         [](SmallMap &m) {
             m.a->setCollapsed(true);
             m.map.setSelectedElement(m.a);
         },
         [](MindMap &map) { map.expand(); }, "undoable_op_expand",
         [](SmallMap &m) { return !m.a->collapsed() && m.a1->isVisible(); }},
        {"expand children of a collapsed topic",
         [](SmallMap &m) {
             // Both A and the theme start folded. Unfolding the theme's children must open A and
             // leave the theme itself folded, which tells this command apart from a plain expand.
             m.a->setCollapsed(true);
             m.theme->setCollapsed(true);
             m.map.setSelectedElement(m.theme);
         },
         [](MindMap &map) { map.expandChildren(); }, "undoable_op_expand",
         [](SmallMap &m) { return m.theme->collapsed() && !m.a->collapsed(); }},
        {"collapse children", [](SmallMap &m) { m.map.setSelectedElement(m.theme); },
         [](MindMap &map) { map.collapseChildren(); }, "undoable_op_collapse",
         [](SmallMap &m) { return !m.theme->collapsed() && m.a->collapsed() && !m.b->collapsed(); }},
        {"collapse all", [](SmallMap &m) { m.map.setSelectedElement(m.theme); },
         [](MindMap &map) { map.fullCollapse(); }, "collapse_full",
         [](SmallMap &m) { return m.theme->collapsed() && m.a->collapsed() && !m.a->isVisible(); }},
        {"expand all",
         [](SmallMap &m) {
             m.theme->fullCollapse();
             m.map.setSelectedElement(m.theme);
         },
         [](MindMap &map) { map.fullExpand(); }, "expand_full",
         [](SmallMap &m) { return !m.theme->collapsed() && !m.a->collapsed() && m.a2->isVisible(); }},
        {"toggle a collapsed topic",
         [](SmallMap &m) {
             // Toggling a folded topic has to record the expand key; the step name depends on the
             // state the toggle finds.
             m.a->setCollapsed(true);
             m.map.setSelectedElement(m.a);
         },
         [](MindMap &map) { map.toggleCollapsed(); }, "undoable_op_expand",
         [](SmallMap &m) { return !m.a->collapsed(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh map for every row keeps the undo step and the folding of one row from satisfying
        // the checks of the next.
        SmallMap m;
        c.prepare(m);
        // Taken after prepare, which sets the selection, and before the command, so the last check
        // compares the focus across the command alone.
        MindMapElement *selected = m.map.focusedElement();
        c.command(m.map);
        EXPECT_EQ(lastStep(m), text(c.step));
        EXPECT_TRUE(c.result(m));
        EXPECT_EQ(m.map.focusedElement(), selected);
    }
}

TEST(FoldingCommands, CollapseAllOfALargeBranchMatchesCollapsingEachTopic) {
    // The branch-wide fold gives exactly what folding topic by topic gives.
    SmallMap m;
    MindMapNode *deep = m.a1;
    // Each new topic becomes the parent of the next, so a chain of 30 hangs below A1. All of them
    // have one child except the last, which is a leaf and must not end up folded.
    for (int i = 0; i < 30; ++i)
        deep = m.map.addNode(deep, QPointF(500 + i, 0));
    m.a1->setCollapsed(true); // already folded in the middle
    m.a->fullCollapse();
    for (const MindMapNodePtr &node : m.map.nodes()) {
        // The theme and B lie outside A's branch, so the rule checked below does not apply to
        // them: the theme has children, yet it stays open.
        if (node.get() == m.theme || node.get() == m.b)
            continue;
        SCOPED_TRACE(node->nodeLevel());
        // Leaves are the edge case here: A2 and the end of the chain have no children, so they are
        // expected to be unfolded even after a fold of the whole branch.
        EXPECT_EQ(node->collapsed(), node->childCount() > 0);
        // A alone stays in view. Everything below it has a folded topic above it, whatever its own
        // state.
        EXPECT_EQ(node->isVisible(), node.get() == m.a);
    }
    m.a->fullExpand();
    // This loop leaves nothing out: the theme and B were never folded, and A1, folded before the
    // branch-wide command, must be open again too.
    for (const MindMapNodePtr &node : m.map.nodes())
        EXPECT_TRUE(node->isVisible() && !node->collapsed());
}

TEST(HidingCommands, HideAndShowTopicsAndSelection) {
    {
        SmallMap m;
        m.map.hideTopic(m.theme);
        EXPECT_FALSE(m.document.undo.canUndo()) << "a central theme cannot be hidden";
        m.map.hideTopic(m.a);
        EXPECT_EQ(lastStep(m), checkedText("action_hide"));
        EXPECT_TRUE(m.a->isHidden());
        EXPECT_FALSE(m.a1->isVisible());
        // A hidden topic gives up the focus to its parent, which for A is the theme.
        EXPECT_EQ(m.map.focusedElement(), m.theme);
        m.map.showTopic(m.a);
        EXPECT_EQ(lastStep(m), checkedText("action_show"));
        EXPECT_TRUE(m.a1->isVisible());
    }
    {
        // A central theme and a child: only the child hides; the theme last clears the selection.
        SmallMap m;
        // The order matters: A is selected first and the theme added after it, which makes the
        // theme the last one the command looks at.
        m.map.setSelectedElement(m.a);
        m.map.toggleSelection(m.theme, false);
        m.map.hideSelected();
        EXPECT_EQ(lastStep(m), checkedText("action_hide"));
        EXPECT_TRUE(m.a->isHidden());
        EXPECT_FALSE(m.theme->isHidden());
        EXPECT_TRUE(m.map.selection().isEmpty());
    }
    {
        // A parent line stands for its child and stays selected.
        SmallMap m;
        // Selects the line that leads to B rather than B itself. Hiding leaves the line selected,
        // whereas showing moves the selection on to the topic.
        m.map.setSelectedElement(m.b->parentRelation());
        m.map.hideSelected();
        EXPECT_TRUE(m.b->isHidden());
        EXPECT_EQ(m.map.focusedElement(), m.b->parentRelation());
        m.map.showSelected();
        EXPECT_FALSE(m.b->isHidden());
        EXPECT_EQ(m.map.focusedElement(), m.b);
    }
    {
        SmallMap m;
        m.map.setSelectedElement(m.a);
        // Here the selection ends up empty, unlike hideSelected on an ordinary topic, where the
        // parent takes over. The theme therefore has to be selected by hand before fullShow.
        m.map.fullHide();
        EXPECT_TRUE(m.a->isHidden() && m.a1->isHidden() && m.a2->isHidden());
        EXPECT_TRUE(m.map.selection().isEmpty()) << "the hidden focus leaves the selection";
        m.map.setSelectedElement(m.theme);
        m.map.fullShow();
        EXPECT_FALSE(m.a->isHidden() || m.a1->isHidden());
        EXPECT_EQ(lastStep(m), checkedText("action_show"));
        m.map.hideChildren();
        EXPECT_TRUE(m.a->isHidden() && m.b->isHidden());
        // hideChildren marks the direct children and goes no deeper. A1 is out of sight because A
        // is hidden, but its own flag stays clear, while fullHide above set it on A1 and A2 as
        // well.
        EXPECT_FALSE(m.a1->isHidden());
        EXPECT_EQ(m.map.focusedElement(), m.theme);
        m.map.showChildren();
        EXPECT_TRUE(m.a->isVisible() && m.b->isVisible());
    }
}

namespace {

// The whole small map after a command: each topic as its name with `h` when
// hidden, `c` when collapsed and `~` when not shown; then the selection in
// order (a parent line as `^` and its child's name, the focus starred) and the
// undo step the command left.
QString mapState(SmallMap &m) {
    // The order of this list is the order of the topics in the result, so changing it would break
    // every expected string in the table below.
    const QList<std::pair<MindMapNode *, QString>> names = {
        {m.theme, "T"}, {m.a, "A"}, {m.a1, "A1"}, {m.a2, "A2"}, {m.b, "B"}};
    // Names a topic or a parent line. The cast is valid because the element type is checked first,
    // and from then on the line is treated as the topic it leads to.
    auto nameOf = [&](MindMapElement *element) {
        QString prefix;
        if (element->elementType() == ElementTypeParentRelation) {
            element = static_cast<MindMapRelation *>(element)->targetNode();
            prefix = "^";
        }
        for (const auto &[node, name] : names)
            if (node == element)
                return prefix + name;
        // Any element other than the five topics and their parent lines, such as an added topic or
        // a picture, shows up as a question mark.
        return QStringLiteral("?");
    };
    QStringList parts;
    // The flags tell a topic's own state from the effect of those above it: with A hidden, A reads
    // "Ah~" but its child A1 just "A1~", since A1 carries no flag of its own.
    for (const auto &[node, name] : names)
        parts << name + (node->isHidden() ? "h" : "") + (node->collapsed() ? "c" : "") +
                     (node->isVisible() ? "" : "~");
    QStringList selected;
    // With the theme focused and A selected as well, this part reads "T* A".
    for (const MindMapElementPtr &element : m.map.selection())
        selected << nameOf(element.get()) + (element.get() == m.map.focusedElement() ? "*" : "");
    // With nothing selected and nothing recorded the last two parts are empty, giving "T A A1 A2 B
    // |  | ". That is why the expected states for such rows end in a bar and a space.
    return parts.join(' ') + " | " + selected.join(' ') + " | " + m.document.undo.undoActionName();
}

} // namespace

TEST(VisibilityCommands, WhatEachCommandLeavesOnTheSmallMap) {
    struct Case {
        const char *what;
        std::function<void(SmallMap &)> prepare;
        // A pointer to a member function without arguments, called on the row's own map, so just
        // commands of that form fit this table.
        void (MindMap::*command)();
        // With no key the expected step name is empty, so the row also proves that its preparation
        // recorded nothing.
        const char *step;  // the undo step's key; none when the command does nothing
        const char *state; // mapState() without the step
    };
    // Builds a row's prepare function from the elements to select and an optional change to the
    // map. The first element listed gets the focus and the others join in order, so the order of a
    // list is part of the case.
    auto select = [](std::function<QList<MindMapElement *>(SmallMap &)> elements,
                     std::function<void(SmallMap &)> before = {}) {
        // Captures by copy, because the returned function is stored in the table and runs long
        // after the parameters of select are gone.
        return [=](SmallMap &m) {
            if (before)
                before(m);
            const QList<MindMapElement *> list = elements(m);
            // The list must not be empty, since its first element is taken without a check. Rows
            // without a selection therefore use a plain lambda instead.
            m.map.setSelectedElement(list.first());
            for (qsizetype i = 1; i < list.size(); ++i)
                m.map.toggleSelection(list.at(i), false);
        };
    };
    const Case cases[] = {
        {"hide two leaves: the last one's parent takes the selection", select([](SmallMap &m) {
             // B comes last, so its parent T ends up selected, and not A, the parent of A1.
             return QList<MindMapElement *>{m.a1, m.b};
         }),
         &MindMap::hideSelected, "action_hide", "T A A1h~ A2 Bh~ | T*"},
        {"hide through parent lines: the last one alone stays selected", select([](SmallMap &m) {
             // Neither parent topic takes over here. Of the two selected lines, the one to A1
             // stays because it is the last, and the line to B drops out.
             return QList<MindMapElement *>{m.b->parentRelation(), m.a1->parentRelation()};
         }),
         &MindMap::hideSelected, "action_hide", "T A A1h~ A2 Bh~ | ^A1*"},
        {"hide the children of the focused topic",
         select([](SmallMap &m) { return QList<MindMapElement *>{m.a}; }), &MindMap::hideChildren,
         "action_hide", "T A A1h~ A2h~ B | A*"},
        {"hide the children of a theme and of its child: the hidden child leaves the selection",
         select([](SmallMap &m) {
             // A holds the focus at first but is hidden as a child of T, so the focus has to pass
             // to T. A1 and A2 are hidden in their own right as the children of A.
             return QList<MindMapElement *>{m.a, m.theme};
         }),
         &MindMap::hideChildren, "action_hide", "T Ah~ A1h~ A2h~ Bh~ | T*"},
        {"hide a whole branch from its central theme: the theme stays",
         select([](SmallMap &m) { return QList<MindMapElement *>{m.theme}; }), &MindMap::fullHide,
         "action_hide", "T Ah~ A1h~ A2h~ Bh~ | T*"},
        {"hide with nothing selected", [](SmallMap &) {}, &MindMap::hideSelected, nullptr, "T A A1 A2 B | "},
        {"show through parent lines: the last one's topic takes the selection",
         select(
             [](SmallMap &m) {
                 return QList<MindMapElement *>{m.a->parentRelation(), m.b->parentRelation()};
             },
             [](SmallMap &m) {
                 m.a->setIsHidden(true);
                 m.b->setIsHidden(true);
             }),
         &MindMap::showSelected, "action_show", "T A A1 A2 B | B*"},
        {"show the children of two topics",
         select(
             [](SmallMap &m) {
                 // The two parents cover different levels: T brings back B, and A brings back A1
                 // and A2. Were just the focused topic handled, the leaves would stay hidden.
                 return QList<MindMapElement *>{m.theme, m.a};
             },
             [](SmallMap &m) {
                 m.a1->setIsHidden(true);
                 m.a2->setIsHidden(true);
                 m.b->setIsHidden(true);
             }),
         &MindMap::showChildren, "action_show", "T A A1 A2 B | T* A"},
        {"show a whole hidden branch",
         select([](SmallMap &m) { return QList<MindMapElement *>{m.theme}; },
                [](SmallMap &m) {
                    // Every level carries its own hidden flag, so the command must clear them all
                    // the way down; showing A alone would leave A1 and A2 marked.
                    for (MindMapNode *node : {m.a, m.a1, m.a2, m.b})
                        node->setIsHidden(true);
                }),
         &MindMap::fullShow, "action_show", "T A A1 A2 B | T*"},
        {"show with nothing selected", [](SmallMap &) {}, &MindMap::showChildren, nullptr, "T A A1 A2 B | "},
        {"collapse a topic inside a folded theme unfolds the theme",
         select([](SmallMap &m) { return QList<MindMapElement *>{m.a}; },
                [](SmallMap &m) { m.theme->setCollapsed(true); }),
         &MindMap::collapse, "undoable_op_collapse", "T Ac A1~ A2~ B | A*"},
        {"expand a hidden folded topic shows it",
         select([](SmallMap &m) { return QList<MindMapElement *>{m.a}; },
                [](SmallMap &m) {
                    // Folded and hidden at once: unfolding really changes A, and that also brings
                    // it back into view. In the next row there is nothing to unfold, so A stays
                    // hidden although the step is still recorded.
                    m.a->setCollapsed(true);
                    m.a->setIsHidden(true);
                }),
         &MindMap::expand, "undoable_op_expand", "T A A1 A2 B | A*"},
        {"expand an unfolded hidden topic leaves it hidden",
         select([](SmallMap &m) { return QList<MindMapElement *>{m.a}; },
                [](SmallMap &m) { m.a->setIsHidden(true); }),
         &MindMap::expand, "undoable_op_expand", "T Ah~ A1~ A2~ B | A*"},
        {"collapse the children of a hidden topic shows it; leaves do not fold",
         select([](SmallMap &m) { return QList<MindMapElement *>{m.a}; },
                [](SmallMap &m) { m.a->setIsHidden(true); }),
         &MindMap::collapseChildren, "undoable_op_collapse", "T A A1 A2 B | A*"},
        {"collapse the children of a hidden leaf leaves it hidden",
         select([](SmallMap &m) { return QList<MindMapElement *>{m.b}; },
                [](SmallMap &m) { m.b->setIsHidden(true); }),
         &MindMap::collapseChildren, "undoable_op_collapse", "T A A1 A2 Bh~ | B*"},
        {"expand the children of two topics",
         select(
             [](SmallMap &m) {
                 // A is a child of T and folded, so it opens. The children of A are leaves with
                 // nothing to open, and both topics stay selected with the focus on T.
                 return QList<MindMapElement *>{m.theme, m.a};
             },
             [](SmallMap &m) { m.a->setCollapsed(true); }),
         &MindMap::expandChildren, "undoable_op_expand", "T A A1 A2 B | T* A"},
        {"fold commands skip a selected parent line",
         select([](SmallMap &m) { return QList<MindMapElement *>{m.a->parentRelation()}; }),
         &MindMap::collapse, nullptr, "T A A1 A2 B | ^A*"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmallMap m;
        c.prepare(m);
        (m.map.*c.command)();
        // One comparison covers flags, selection, focus and step. For the first row the whole
        // string is "T A A1h~ A2 Bh~ | T* | " followed by the shown name of the hide step.
        EXPECT_EQ(mapState(m), QString::fromUtf8(c.state) + " | " + (c.step ? text(c.step) : QString()));
    }
}

TEST(BranchTransforms, RotateAndFlipAroundTheRoot) {
    SmallMap m; // A at (200, 0) with A1 (400, -30) and A2 (400, 30)
    // Placed exactly on A, the point the branch turns around, so its offset is zero and the
    // rotation must leave it where it is.
    MindMapNode *onCentre = m.map.addNode(m.a, QPointF(200, 0));
    m.map.setSelectedElement(m.a);
    m.map.toggleSelection(m.a1, false); // a selected descendant is no separate root
    // With y pointing down, a quarter turn takes an offset (x, y) from A to (-y, x). A1 is at
    // offset (200, -30), which becomes (30, 200) and so the point (230, 200); A2 goes from (200,
    // 30) to (-30, 200), the point (170, 200).
    m.map.rotateBranchBy(M_PI / 2);
    EXPECT_EQ(lastStep(m), checkedText("undoable_op_rotate"));
    EXPECT_TRUE(pointsNear(m.a1->location(), QPointF(230, 200), 1e-3))
        << "a quarter turn clockwise on screen";
    EXPECT_TRUE(pointsNear(m.a2->location(), QPointF(170, 200), 1e-3));
    EXPECT_EQ(onCentre->location(), QPointF(200, 0));
    EXPECT_EQ(m.a->location(), QPointF(200, 0));
    EXPECT_EQ(m.map.focusedElement(), m.a);

    // A second map keeps the rotation out of the undo count at the end.
    SmallMap f;
    f.a->setLocation(QPointF(300, 0));
    f.a1->setLocation(QPointF(380, 10));
    f.map.setSelectedElement(f.a);
    // True mirrors left and right about the root: A1 is 80 to the right of A at x 300, so it lands
    // 80 to the left at x 220, and its y of 10 does not change.
    f.map.flipBranch(true);
    EXPECT_EQ(lastStep(f), checkedText("undoable_op_flip"));
    EXPECT_EQ(f.a1->location(), QPointF(220, 10));
    EXPECT_EQ(f.a->location(), QPointF(300, 0));
    // False mirrors up and down about A's y of 0, so 10 becomes -10 while x keeps the 220 from the
    // first flip.
    f.map.flipBranch(false);
    EXPECT_EQ(f.a1->location(), QPointF(220, -10));
    // Undo restores the first flip's start.
    EXPECT_EQ(steps(f), 2);
    f.map.setSelectedElement(nullptr);
}

TEST(OrderingCommands, SiblingsLevelsAndCentralThemes) {
    {
        SmallMap m;
        // Appended after A1 and A2, so it starts at index 2, the last place.
        MindMapNode *a3 = m.map.addNode(m.a, QPointF(400, 90));
        m.map.setSelectedElement(a3);
        m.map.orderSelectedNodeInDirection(true);
        EXPECT_EQ(lastStep(m), checkedText("undoable_op_reorder_element"));
        EXPECT_EQ(m.a->childAtIndex(0), a3) << "forward from the last place wraps to the first";
        // Backward wraps as well: from index 0 the topic goes to the last place, index 2.
        m.map.orderElementBackward();
        EXPECT_EQ(m.a->childAtIndex(2), a3);
    }
    {
        SmallMap m;
        m.map.setSelectedElement(m.a1);
        // Ordering down makes a topic the child of the sibling before it. A1 is the first child
        // and has no such sibling, so its parent stays the same.
        m.map.orderDownSelectedNode();
        EXPECT_EQ(lastStep(m), checkedText("undoable_op_reorder_element"))
            << "recorded, though a first child cannot move";
        EXPECT_EQ(m.a1->parent(), m.a);
        m.map.setSelectedElement(m.a2);
        // The link has to exist before the move, because the move turns its two ends into parent
        // and child.
        m.map.addCrossLinkFromSource(m.a2, m.a1);
        m.map.orderDownSelectedNode();
        EXPECT_EQ(m.a2->parent(), m.a1);
        EXPECT_TRUE(m.map.crossLinks().isEmpty()) << "links between the topic and its new parent go";
        // Ordering up puts the topic back beside its former parent and directly after it: A1 is at
        // index 0, so A2 returns to index 1.
        m.map.orderUpSelectedNode();
        EXPECT_EQ(m.a2->parent(), m.a);
        EXPECT_EQ(m.a->indexOfChild(m.a2), 1);
        m.map.setSelectedElement(m.b);
        // B sits directly under the theme, so one level up means having no parent: it becomes a
        // central theme, at the end of their list.
        m.map.orderUpSelectedNode();
        EXPECT_EQ(m.b->parent(), nullptr);
        EXPECT_EQ(m.map.centralThemes().last().get(), m.b);
        EXPECT_EQ(m.map.focusedElement(), m.b);
    }
    {
        // The main central theme moved under the previous theme: the first remaining becomes main.
        SmallMap m;
        MindMapNode *second = m.map.addNode(nullptr, QPointF(0, 400));
        m.map.setMainCentralTheme(second);
        m.map.setSelectedElement(second);
        // The theme before it takes the second one in as its last child. That leaves one central
        // theme, and the role of main theme must pass to it since a child cannot hold it.
        m.map.orderDownSelectedNode();
        EXPECT_EQ(second->parent(), m.theme);
        EXPECT_EQ(m.theme->children().last().get(), second);
        EXPECT_EQ(m.map.mainCentralTheme(), m.theme);
        EXPECT_EQ(m.map.centralThemes().size(), 1);
    }
    {
        SmallMap m;
        m.map.setSelectedElement(m.theme);
        MindMapNode *second = m.map.addNode(nullptr, QPointF(0, 400));
        m.map.setSelectedElement(second);
        m.map.makeMainCentralTheme();
        EXPECT_EQ(m.map.mainCentralTheme(), second);
        EXPECT_EQ(lastStep(m), checkedText("action_set_main_central_theme"));
    }
}

TEST(LinkCommands, StepsAndTargets) {
    SmallMap m;
    m.map.addDiagramLink("https://example.org", QString(), LinkURL);
    EXPECT_FALSE(m.document.undo.canUndo()) << "nothing focused: nothing recorded";
    m.map.setSelectedElement(m.a1);
    m.map.toggleSelection(m.b, false);
    // Folding A puts the focused A1 out of sight, which sets up the check below that linking
    // brings it back into view.
    m.a->setCollapsed(true);
    // Two topics are selected, but the link goes to the focused A1, and the selection shrinks to a
    // single element.
    m.map.addDiagramLink("https://example.org", QString(), LinkURL);
    EXPECT_EQ(lastStep(m), checkedText("action_add_hyperlink"));
    ASSERT_NE(m.a1->diagramLink(), nullptr);
    EXPECT_EQ(m.a1->diagramLink()->linkType(), LinkURL);
    EXPECT_EQ(m.map.selection().size(), 1);
    EXPECT_TRUE(m.a1->isVisible()) << "the linked topic is made visible";

    // When a cloud path is given it wins over the file URL, and it is stored with a leading slash
    // added.
    m.map.linkToFileURL(QUrl::fromLocalFile("/work/elsewhere/ignored.pdf"), "maps/Budget.qvrx", "E9");
    EXPECT_EQ(m.a1->diagramLink()->linkType(), LinkCloudMap);
    EXPECT_EQ(m.a1->diagramLink()->linkID(), "/maps/Budget.qvrx");

    const int before = m.document.undo.canUndo() ? 1 : 0;
    m.map.addContactLink("ann@example.org", QString(), LinkURL);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(lastStep(m), checkedText("action_add_hyperlink")) << "a wrong kind records and changes nothing";
    EXPECT_EQ(m.a1->diagramLink()->linkType(), LinkCloudMap);
    // The same call with a contact kind does replace the cloud link, so it was the kind that held
    // the previous call back.
    m.map.addContactLink("ann@example.org", QString(), LinkEmailContact);
    EXPECT_EQ(m.a1->diagramLink()->linkType(), LinkEmailContact);

    // The topic is passed in, so the selection at that moment does not matter; B takes the focus
    // afterwards.
    m.map.linkNodeToURL(m.b, "https://b.example");
    EXPECT_EQ(lastStep(m), checkedText("action_link_to_document"));
    EXPECT_EQ(m.map.focusedElement(), m.b);
    // Adds A1 to the selected B, so that removing the link has to work on both topics and not just
    // on the focused one.
    m.map.toggleSelection(m.a1, false);
    m.map.clearHyperlink();
    EXPECT_EQ(lastStep(m), checkedText("action_remove_link"));
    EXPECT_EQ(m.a1->diagramLink(), nullptr);
    EXPECT_EQ(m.b->diagramLink(), nullptr);
}

TEST(IconAndCheckboxCommands, StepsAndResults) {
    SmallMap m;
    m.map.setSelectedElement(m.a);
    m.map.toggleSelection(m.b, false);
    m.map.selectIcon("ic8_48_ok", 0.5);
    EXPECT_EQ(lastStep(m), checkedText("undoable_op_change_icon"));
    EXPECT_EQ(m.a->iconName(), "ic8_48_ok");
    EXPECT_EQ(m.b->iconName(), "ic8_48_ok");
    EXPECT_EQ(m.a->icon()->customScale(), NoIconCustomScale) << "stock icons keep no scale";
    m.map.selectIcon("", 0);
    EXPECT_EQ(m.a->icon(), nullptr);
    EXPECT_EQ(m.b->icon(), nullptr);

    // Starts at 95 to reach the upper limit: each toggle adds 10 but stops at 100, so 95 gives
    // 100, a full topic starts again at 0, and the next toggle gives 10.
    m.map.applyCheckedState(CheckboxProgress, 95);
    EXPECT_EQ(lastStep(m), checkedText("topic_menu_topic_checkboxes"));
    m.map.toggleCheckedState();
    EXPECT_EQ(m.a->progress(), 100);
    m.map.toggleCheckedState();
    EXPECT_EQ(m.a->progress(), 0);
    m.map.toggleCheckedState();
    EXPECT_EQ(m.a->progress(), 10);

    m.map.applyCheckedState(CheckboxRollUpProgress, 40);
    EXPECT_EQ(m.a->checkboxMode(), CheckboxRollUpProgress);
    EXPECT_EQ(m.a->progress(), 10) << "a roll-up keeps the progress the topic computes";

    SmallMap n;
    // A has progress but no checkbox yet. The first toggle creates the box and drops the old 100,
    // and just the second one checks it.
    n.a->setProgress(100);
    n.map.setSelectedElement(n.a);
    n.map.toggleCheckedState();
    EXPECT_EQ(n.a->checkboxMode(), CheckboxCheck);
    EXPECT_EQ(n.a->progress(), 0) << "a new box is unchecked";
    n.map.toggleCheckedState();
    EXPECT_TRUE(n.a->checkedState());
    n.map.resetCheckedState();
    EXPECT_FALSE(n.a->checkedState());

    // With a free image focused the topic commands do nothing (a topic joining
    // that selection would replace it, so it never holds both kinds).
    SmallMap mixed;
    MindMapImage *image = mixed.a->addCustomImage(QString(40, 'a'), QString());
    mixed.map.setSelectedElement(mixed.a);
    mixed.map.toggleSelection(image, false);
    mixed.map.selectIcon("ok", 0);
    mixed.map.toggleCheckedState();
    mixed.map.applyDate(QDateTime::currentDateTime());
    EXPECT_FALSE(mixed.document.undo.canUndo());
    EXPECT_EQ(mixed.a->icon(), nullptr);
}

TEST(DateAndBorderCommands, StepsAndResults) {
    SmallMap m;
    QStringList posted;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        MindMapInvokeDatePickerNotification, &m.map, [&](const Notification &n) { posted << n.name; });
    // Nothing is selected yet, and the request is still posted. It arrives during the call, since
    // the observer is gone before the list is checked.
    m.map.showDatePickerPanel();
    // The observer writes to a local list by reference while the notification center is shared, so
    // it must be removed before the test ends.
    NotificationCenter::defaultCenter().removeObserver(token);
    // Comparing the whole list also catches a notification that is posted twice.
    EXPECT_EQ(posted, QStringList({"MindMap.InvokeDatePicker"}));

    m.map.setSelectedElement(m.a);
    const QDateTime date(QDate(2025, 3, 4), QTime(9, 0));
    m.map.applyDate(date);
    EXPECT_EQ(lastStep(m), checkedText("action_set_date"));
    EXPECT_EQ(m.a->date(), date);
    // A default-made QDateTime is invalid, and applying it takes the date away instead of storing
    // it.
    m.map.applyDate(QDateTime());
    EXPECT_FALSE(m.a->hasDate());
    m.map.toggleShowHull();
    EXPECT_EQ(lastStep(m), checkedText("action_show_branch_border"));
    EXPECT_TRUE(m.a->showHull());
    m.map.toggleShowHull();
    EXPECT_FALSE(m.a->showHull());
}

TEST(PictureCommands, FreeImagesAndEmbeddedPictures) {
    SmallMap m;
    QTemporaryDir dir;
    auto store = std::make_shared<CustomImageStore>(dir.path());
    // The map gets the same store the picture is written to below, so the key resolves when the
    // map needs the picture.
    m.map.setImageStore(store);
    QImage red(120, 60, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString key = store->storeImage(red);
    // Nothing is stored under this key in the test. changeImage takes it all the same, so
    // replacing a picture does not depend on its data being there.
    const QString other = QString(40, 'b');
    const double defaultScale = CustomImageSettings::customImageSettings().defaultImageScale();

    m.map.setSelectedElement(m.a);
    // A scale of 0.01 is too small to be used, so the picture gets the default scale from the
    // settings; the 0.9 passed further down is kept as it is.
    MindMapImage *low = m.map.addCustomImageWithHash(key, QString(), "https://x.example", 0.01, nullptr);
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(lastStep(m), checkedText("action_add_image"));
    EXPECT_EQ(low->scale(), defaultScale);
    EXPECT_EQ(m.map.focusedElement(), low);
    // Adding the first picture moved the focus to it, so A is selected again before the second one
    // is added.
    m.map.setSelectedElement(m.a);
    MindMapImage *image = m.map.addCustomImageWithHash(key, QString(), QString(), 0.9, nullptr);
    EXPECT_DOUBLE_EQ(image->scale(), 0.9);

    // The same picture and link again: no step, the scale still reset.
    m.document.undo.removeAllActions();
    m.map.changeImage(image, key, QString(), QString(), nullptr);
    EXPECT_FALSE(m.document.undo.canUndo());
    // The scale falls from 0.9 to the default although no step was recorded, so undo cannot bring
    // the 0.9 back.
    EXPECT_EQ(image->scale(), defaultScale);
    m.map.changeImage(image, other, QString(), QString(), nullptr);
    EXPECT_EQ(lastStep(m), checkedText("undoable_op_change_image"));
    EXPECT_EQ(image->imageHash(), other);

    // The link dialog: unchanged or padded text records nothing; a new one is trimmed.
    ScriptedDialogs dialogs;
    ScopedMindMapDialogs scoped(&m.map, &dialogs);
    QString answer = "  https://new.example \n";
    // Plays a user who confirms the dialog: it writes the padded answer and returns true. The
    // answer is captured by reference and must live as long as the dialogs are in use.
    dialogs.imageLink = [&](MindMap *, const QString &, QString *edited) {
        *edited = answer;
        return true;
    };
    m.document.undo.removeAllActions();
    m.map.editImageLink();
    EXPECT_EQ(lastStep(m), checkedText("undoable_op_change_image"));
    EXPECT_EQ(image->imageLink(), "https://new.example");
    m.document.undo.removeAllActions();
    // The dialog gives the same padded text again. Trimmed, it equals the stored link, so there is
    // no change to record.
    m.map.editImageLink();
    EXPECT_FALSE(m.document.undo.canUndo());

    // Locking follows the first selected image.
    low->setPositionLocked(true);
    // The locked picture is selected first and the unlocked one second. The command unlocks both
    // instead of flipping each one, and the next call, finding the first unlocked, locks both.
    m.map.setSelectedElement(low);
    m.map.toggleSelection(image, false);
    m.map.toggleImagePositionLocked();
    EXPECT_EQ(lastStep(m), checkedText("action_unlock_position"));
    EXPECT_FALSE(low->positionLocked() || image->positionLocked());
    m.map.toggleImagePositionLocked();
    EXPECT_EQ(lastStep(m), checkedText("action_lock_position"));
    EXPECT_TRUE(low->positionLocked() && image->positionLocked());

    // Embedded pictures on the selected topics.
    m.map.setSelectedElement(m.b);
    m.map.selectEmbeddedImage(key, std::nullopt);
    EXPECT_EQ(lastStep(m), checkedText("undoable_op_change_image"));
    ASSERT_TRUE(m.b->hasEmbeddedImage());
    // The embedded picture takes its size from the stored 120 by 60 image, so this also shows that
    // the key was found in the store.
    EXPECT_EQ(m.b->embeddedImage()->size(), QSizeF(120, 60));
    m.map.clearEmbeddedImage();
    EXPECT_FALSE(m.b->hasEmbeddedImage());
}

TEST(PictureCommands, PictureTopicWithAFreeTextFocused) {
    SmallMap m;
    MindMapText *label = m.a->addText();
    ASSERT_NE(label, nullptr);
    m.map.setSelectedElement(label);
    // Counted before the command, so the check below does not depend on how many themes the map
    // starts with.
    const qsizetype themes = m.map.centralThemes().size();
    // The focus is on a text and not on a topic, so the new topic has no parent to go under and
    // becomes a central theme, even though the text belongs to A.
    MindMapNode *topic = m.map.addImageAsTopicWithHash(QString(40, 'c'), std::nullopt);
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(lastStep(m), checkedText("topic_menu_image_as_topic"));
    EXPECT_EQ(topic->parent(), nullptr);
    EXPECT_EQ(m.map.centralThemes().size(), themes + 1);
    // An exact match: the fill and the border style are set on the topic itself, and a further
    // customised property would fail the test.
    EXPECT_EQ(topic->style()->customizedProps(), NodeStyle::FillColorBit | NodeStyle::BorderStyleBit);
    EXPECT_EQ(topic->style()->borderStyle(), BorderNone);
    EXPECT_EQ(m.map.focusedElement(), topic);
    EXPECT_TRUE(topic->hasEmbeddedImage());

    m.map.setSelectedElement(m.b);
    // With a topic focused, the same call adds a child to it instead of a central theme.
    MindMapNode *child = m.map.addImageAsTopicWithHash(QString(40, 'c'), std::nullopt);
    EXPECT_EQ(child->parent(), m.b);
}

TEST(CommandConditions, WhenTheTopicCommandsCanRun) {
    SmallMap m;
    EXPECT_FALSE(MapCommandConditions::canEditFocusedTopic(m.map));
    // Needs no focused topic, because the picture can become a central theme of its own.
    EXPECT_TRUE(MapCommandConditions::canAddImageAsTopic(m.map));
    m.map.setSelectedElement(m.a);
    EXPECT_TRUE(MapCommandConditions::canCollapse(m.map));
    EXPECT_FALSE(MapCommandConditions::canExpand(m.map));
    EXPECT_TRUE(MapCommandConditions::canTransformBranch(m.map));
    EXPECT_FALSE(MapCommandConditions::canClearHyperlink(m.map));
    // A is the first child of the theme, so no sibling stands before it to take it in; moving up
    // is possible because it has a parent.
    EXPECT_FALSE(MapCommandConditions::canOrderDownSelectedNode(m.map));
    EXPECT_TRUE(MapCommandConditions::canOrderUpSelectedNode(m.map));
    m.a->setLayout(LayoutStrictHorizontal, DirectionAuto, FlowDefault);
    EXPECT_FALSE(MapCommandConditions::canTransformBranch(m.map)) << "a root with a layout mode";
    // A1 has no layout set here; what rules it out is the layout mode of A above it.
    m.map.setSelectedElement(m.a1);
    EXPECT_FALSE(MapCommandConditions::canTransformBranch(m.map)) << "inside an automatic layout";
    // B follows A under the theme, so it has a sibling to move into.
    m.map.setSelectedElement(m.b);
    EXPECT_TRUE(MapCommandConditions::canOrderDownSelectedNode(m.map));
    m.map.setReadOnly(true);
    EXPECT_FALSE(MapCommandConditions::canEditFocusedTopic(m.map));
    // Hiding and showing stay possible in a read-only map, while editing a topic does not.
    EXPECT_TRUE(MapCommandConditions::canHideOrShow(m.map));
    // Switched back so that the last check fails the command for being on the main theme, not for
    // being read-only.
    m.map.setReadOnly(false);
    m.map.setSelectedElement(m.theme);
    EXPECT_FALSE(MapCommandConditions::canMakeMainCentralTheme(m.map)) << "already the main theme";
}
