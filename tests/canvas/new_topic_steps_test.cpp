// A new topic (Tab, Enter) and the opening and closing of the title editor bring
// the map up to date from what changed: the line tapers of the added topic alone,
// the edited topic alone when its box keeps its size. These tests take each step
// on the editing canvas, record what it shows, then count the whole map as
// changed, lay it out and measure it again, and expect the same places, lines,
// tapers, painted extents and pixels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <functional>
#include <memory>

#include "canvas/inplace_editing_view.h"
#include "canvas/mind_map_editor.h"
#include "canvas_fixture.h"
#include "layout/branch_paint_extents.h"
#include "layout/default_map_layout_services.h"
#include "model/map_layout_services.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_relation.h"
#include "styles/mind_map_style.h"
#include "styles/relation_style.h"

namespace quorvix::test {
namespace {

class NewTopicLayoutInstalled {
public:
    NewTopicLayoutInstalled() : m_previous(MapLayoutServices::instance()) { installDefaultLayoutServices(); }
    ~NewTopicLayoutInstalled() { MapLayoutServices::setInstance(m_previous); }

private:
    MapLayoutServices *m_previous;
};

struct NewTopicCase {
    const char *name;
    LayoutMode layout;          // of the central theme's branch
    ConnectionStyle connection; // centred lines are routed per moved topic, the others per map
    RelationLineStyle lines;    // of the map's lines: automatic tapers follow the level
    int focused;                // the topic the step starts from (index in creation order)
    Qt::Key key;                // Tab: a child; Return: a sibling; 0: edit the focused topic
};

void PrintTo(const NewTopicCase &c, std::ostream *out) { *out << c.name; }

// What a map shows after a step, topic by topic in tree order.
struct NewTopicShown {
    QList<QPointF> places;
    QList<QSizeF> sizes;
    QList<QRectF> lines;
    QList<qint64> tapers;
    QList<double> leadOuts;
    QList<QRectF> extents;
    QImage pixels;
};

class NewTopicSteps : public ::testing::TestWithParam<NewTopicCase> {
protected:
    void SetUp() override {
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        for (const char *key : {"editorGlobalScaleFactor", "editorChildMoveDelay", "restoreZoomFactor",
                                "suppressDimmedElements", "applyDefaultWordWrap"})
            defaults.removeObjectForKey(QString::fromLatin1(key));
        const NewTopicCase &c = GetParam();
        map = std::make_unique<MindMap>(&document);
        map->newMindMap(QString(), false);
        map->style()->parentRelationStyle()->setLineStyle(c.lines);
        // Three generations of three or four topics under one theme; topic 9 has a
        // date and no text, so that its box depends on whether it is edited.
        all.append(map->addNode(nullptr, {0, 0}));
        all.first()->setText(QStringLiteral("Theme"), TextFormatPlain);
        for (int i = 1; i <= 40; ++i) {
            MindMapNode *parent = all.at((i - 1) / 3);
            MindMapNode *node = map->addNode(parent, parent->location() + QPointF(180, 30.0 * i));
            if (i != 9)
                node->setText(QStringLiteral("topic %1").arg(i), TextFormatPlain);
            all.append(node);
        }
        all.at(9)->setDate(QDateTime(QDate(2026, 3, 4), QTime(9, 30)));
        all.first()->setLayout(c.layout, DirectionRight, FlowDefault);
        map->changeConnectionStyle(c.connection);
        map->requestLayout();
        map->validateElementStates();
        map->setEnabled(true);
        map->setSelectedElement(nullptr);
        editor = std::make_unique<MindMapEditor>();
        editor->resize(900, 700);
        editor->setMindMap(map.get());
        editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        QApplication::setActiveWindow(editor.get());
        editor->setFocus();
        editor->scrollMindMapToCenter();
        settle();
    }
    void TearDown() override {
        editor.reset();
        map.reset();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    NewTopicShown shown() {
        NewTopicShown s;
        s.pixels = QImage(900, 700, QImage::Format_ARGB32_Premultiplied);
        s.pixels.fill(Qt::white);
        {
            QPainter painter(&s.pixels);
            editor->paintCanvas(painter, QRectF(0, 0, 900, 700));
        }
        QList<MindMapNode *> order;
        for (const MindMapNodePtr &theme : map->centralThemes())
            theme->collectNodeAndChildrenInArray(order);
        for (MindMapNode *node : std::as_const(order)) {
            s.places.append(node->location());
            s.sizes.append(node->size());
            RelationPath &path = node->parentRelation()->relationPath();
            s.lines.append(path.bounds());
            s.tapers.append(path.taperWidth);
            s.leadOuts.append(path.leadOutWidth);
            s.extents.append(node->branchPaintBounds());
        }
        return s;
    }
    // The same map with everything counted as changed: laid out, tapered and measured afresh.
    NewTopicShown shownAfresh() {
        map->noteGeometryChanged();
        map->requestLayout();
        map->validateElementStates();
        return shown();
    }
    void expectSame(const NewTopicShown &step, const NewTopicShown &afresh, const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(step.places, afresh.places);
        EXPECT_EQ(step.sizes, afresh.sizes);
        EXPECT_EQ(step.lines, afresh.lines);
        EXPECT_EQ(step.tapers, afresh.tapers);
        EXPECT_EQ(step.leadOuts, afresh.leadOuts);
        EXPECT_EQ(step.extents, afresh.extents);
        EXPECT_TRUE(step.pixels == afresh.pixels) << "the canvas differs from the one drawn afresh";
    }

    CanvasDocument document;
    std::unique_ptr<MindMap> map;
    QList<MindMapNode *> all;
    std::unique_ptr<MindMapEditor> editor;
};

TEST_P(NewTopicSteps, EachStepShowsWhatTheWholeMapLaidOutAfreshShows) {
    const NewTopicLayoutInstalled layout;
    const NewTopicCase &c = GetParam();
    const qsizetype topics = map->nodes().size();
    MindMapNode *focused = all.at(c.focused);
    map->setSelectedElement(focused);
    settle();
    if (c.key)
        QTest::keyClick(editor.get(), c.key);
    else
        editor->startEditingExistingNode(focused);
    settle();
    ASSERT_TRUE(editor->isInplaceEditing());
    ASSERT_EQ(map->nodes().size(), topics + (c.key ? 1 : 0));
    if (c.key)
        EXPECT_GT(map->selectedNode()->nodeLevel(), 0);
    expectSame(shown(), shownAfresh(), "editing");

    // Typed and committed; then the editor opened and closed again without a change.
    QTest::keyClicks(editor->editingView()->textView(), QStringLiteral("New words"));
    QTest::keyClick(editor->editingView()->textView(), Qt::Key_Return);
    settle();
    ASSERT_FALSE(editor->isInplaceEditing());
    expectSame(shown(), shownAfresh(), "committed");
    editor->startEditingExistingNode(map->selectedNode());
    settle();
    expectSame(shown(), shownAfresh(), "edited again");
    editor->stopEditing(InplaceStopCancel);
    settle();
    expectSame(shown(), shownAfresh(), "cancelled");
}

const NewTopicCase kNewTopicCases[] = {
    {"strict_tab_on_theme", LayoutStrictHorizontal, ConnectionCentered, PenAutoTapered, 0, Qt::Key_Tab},
    {"strict_tab_on_middle", LayoutStrictHorizontal, ConnectionCentered, PenAutoTapered, 5, Qt::Key_Tab},
    {"strict_tab_on_leaf", LayoutStrictHorizontal, ConnectionCentered, PenAutoTapered, 30, Qt::Key_Tab},
    {"strict_sibling_first", LayoutStrictHorizontal, ConnectionCentered, PenAutoTapered, 4, Qt::Key_Return},
    {"strict_sibling_last", LayoutStrictHorizontal, ConnectionCentered, PenTapered, 12, Qt::Key_Return},
    {"strict_left_right", LayoutStrictHorizontal, ConnectionLeftRight, PenAutoTapered, 7, Qt::Key_Tab},
    {"strict_baseline", LayoutStrictHorizontal, ConnectionBaseline, PenReverseTapered, 7, Qt::Key_Tab},
    {"list_tab", LayoutList, ConnectionCentered, PenAutoTapered, 2, Qt::Key_Tab},
    {"top_down_tab", LayoutTopDown, ConnectionCentered, PenAutoTapered, 2, Qt::Key_Tab},
    {"free_tab", LayoutFree, ConnectionCentered, PenAutoTapered, 3, Qt::Key_Tab},
    {"edit_dated_topic", LayoutStrictHorizontal, ConnectionCentered, PenAutoTapered, 9, Qt::Key(0)},
    {"edit_titled_topic", LayoutStrictHorizontal, ConnectionCentered, PenAutoTapered, 8, Qt::Key(0)},
};

INSTANTIATE_TEST_SUITE_P(Steps, NewTopicSteps, ::testing::ValuesIn(kNewTopicCases),
                         [](const ::testing::TestParamInfo<NewTopicCase> &info) {
                             return std::string(info.param.name);
                         });

// A topic added while the tapers are current, with another line's style or level
// changed before the next validation: every taper is as a full pass gives.
TEST(NewTopicTapers, ChangesBesideAnAddedTopicStillReachEveryLine) {
    const NewTopicLayoutInstalled layout;
    CanvasDocument document;
    struct Change {
        const char *name;
        std::function<void(MindMap &, QList<MindMapNode *> &)> apply;
    };
    const Change changes[] = {
        {"a line restyled",
         [](MindMap &, QList<MindMapNode *> &nodes) {
             nodes.at(2)->parentRelation()->style()->changeLineStyle(PenReverseTapered);
         }},
        {"a branch moved deeper",
         [](MindMap &, QList<MindMapNode *> &nodes) { nodes.at(2)->setParent(nodes.at(3)); }},
        {"the map's lines restyled",
         [](MindMap &map, QList<MindMapNode *> &) { map.style()->parentRelationStyle()->setLineStyle(PenTapered); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        MindMap map(&document);
        map.newMindMap(QString(), false);
        map.style()->parentRelationStyle()->setLineStyle(PenAutoTapered);
        QList<MindMapNode *> nodes{map.addNode(nullptr, {0, 0})};
        for (int i = 1; i < 12; ++i)
            nodes.append(map.addNode(nodes.at((i - 1) / 2), {150.0 * i, 20.0 * i}));
        nodes.first()->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
        map.requestLayout();
        map.validateElementStates();
        ASSERT_TRUE(map.tapersCurrent());

        map.beginUpdate();
        map.addMindMapNodeAsChild(nodes.at(1), nodes.at(1)->location());
        change.apply(map, nodes);
        map.endUpdate();
        map.validateElementStates();
        QList<std::pair<qint64, double>> step;
        for (const MindMapNodePtr &node : map.nodes())
            step.append({node->parentRelation()->relationPath().taperWidth,
                         node->parentRelation()->relationPath().leadOutWidth});
        map.updatePathTapers();
        for (qsizetype i = 0; i < map.nodes().size(); ++i) {
            const RelationPath &path = map.nodes().at(i)->parentRelation()->relationPath();
            EXPECT_EQ(step.at(i).first, path.taperWidth) << "topic " << i;
            EXPECT_EQ(step.at(i).second, path.leadOutWidth) << "topic " << i;
        }
    }
}

} // namespace
} // namespace quorvix::test
