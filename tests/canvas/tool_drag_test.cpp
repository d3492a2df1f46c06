// Drags of element tool handles as the canvas runs them: a stand-in set of
// tools with one handle right of the selected topic.
#include "canvas_fixture.h"

#include <QMenu>
#include <QTimer>

namespace quorvix {
namespace {

using test::CanvasTest;

class OneHandleTools : public ElementTools {
public:
    using ElementTools::ElementTools;
    NodeToolIndex handle = collapseToolIndex;
    QPointF anchor;
    QList<QPointF> moves;
    int ended = 0, cancelled = 0;
    void attachToSelection() override {
        MindMap *map = nodeEditor() ? nodeEditor()->mindMap() : nullptr;
        MindMapNode *node = map ? map->selectedNode() : nullptr;
        anchor = node ? node->location() + QPointF(60, 0) : QPointF(qQNaN(), qQNaN());
    }
    NodeToolIndex hitTest(const QPointF &p) const override {
        return QLineF(p, anchor).length() < 8 ? handle : noToolIndex;
    }
    QPointF toolLocation(NodeToolIndex) const override { return anchor; }
    bool isDragging() const override { return !moves.isEmpty(); }
    void moveActiveToolTo(const QPointF &p) override { moves.append(p); }
    void endToolMove() override {
        ++ended;
        ElementTools::endToolMove();
    }
    void cancelToolMove() override {
        ++cancelled;
        ElementTools::cancelToolMove();
    }
};

struct ToolDragTest : CanvasTest {
    OneHandleTools *tools = nullptr;
    QStringList menuItems;
    void SetUp() override {
        CanvasTest::SetUp();
        auto owned = std::make_unique<OneHandleTools>(viewer.get());
        tools = owned.get();
        viewer->setElementTools(std::move(owned));
        map->setSelectedElement(a);
    }
    // Closes the next pop-up menu after noting its items.
    void watchMenu() {
        QTimer::singleShot(1200, [this] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    if (!action->isSeparator())
                        menuItems << action->text();
                menu->close();
            }
        });
    }
};

TEST_F(ToolDragTest, AHandleIsDraggedAndReleased) {
    const QPoint handle = at(tools->anchor);
    press(handle);
    EXPECT_EQ(viewer->activeDrag(), MindMapViewer::DragKind::Tool);
    move(handle + QPoint(10, 5));
    release(handle + QPoint(10, 5));
    EXPECT_EQ(tools->ended, 1);
    EXPECT_EQ(tools->moves.size(), 2);
    EXPECT_TRUE(test::pointsNear(tools->moves.last(), tools->anchor + QPointF(10, 5), 1e-9));
    // The press went to the handle: the topic under nothing else stays selected.
    EXPECT_EQ(map->selectedElement(), a);
}

TEST_F(ToolDragTest, EscapeCancelsWithoutAMenu) {
    press(at(tools->anchor));
    key(Qt::Key_Escape);
    EXPECT_EQ(tools->cancelled, 1);
    EXPECT_EQ(viewer->activeDrag(), MindMapViewer::DragKind::None);
    QTest::qWait(900);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    release(at(tools->anchor));
    EXPECT_EQ(tools->ended, 0);
}

TEST_F(ToolDragTest, HoldingTheCollapseHandleOpensItsMenu) {
    QString chosen;
    QObject::connect(viewer.get(), &MindMapViewer::toolMenuCommandChosen,
                     [&](const QString &c) { chosen = c; });
    watchMenu();
    press(at(tools->anchor));
    QTest::qWait(1500);
    EXPECT_EQ(tools->cancelled, 1);
    EXPECT_EQ(menuItems, (QStringList{"Collapse Children", "Expand Children", "Collapse All", "Expand All"}));
    EXPECT_TRUE(chosen.isEmpty());
    release(at(tools->anchor));
}

TEST_F(ToolDragTest, TheHideMenuOfACentralThemeHasNoHideOrShow) {
    tools->handle = hideTopicToolIndex;
    map->setSelectedElement(theme);
    watchMenu();
    press(at(tools->anchor));
    QTest::qWait(1500);
    EXPECT_FALSE(menuItems.isEmpty());
    EXPECT_FALSE(menuItems.contains("Hide"));
    EXPECT_FALSE(menuItems.contains("Show"));
    release(at(tools->anchor));
}

} // namespace
} // namespace quorvix
