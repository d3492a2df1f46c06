// The editing canvas's context menus, the date picker popover and the checkbox click.
#include "editor_fixture.h"

#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>

#include "canvas/element_mover.h"
#include "model/mind_map_relation.h"
#include "model/node_group.h"
#include "platform/notification_center.h"

namespace quorvix {
namespace {

using test::EditorTest;

QStringList titles(QMenu *menu) {
    QStringList list;
    for (QAction *a : menu->actions())
        list.append(a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
}

// The menu key opens the menu of the selection as it is: the topic that lies amid the canvas
// (where the key's menu event points) is not selected in its place, whether the selected topic
// shows or lies outside the canvas.
TEST_F(EditorTest, TheMenuKeyOpensTheMenuOfTheSelection) {
    MindMapNode *far = topic(theme, "Far", {2000, 0});
    map->validateElementStates();
    for (MindMapNode *selected : {b, a1, far}) {
        SCOPED_TRACE(selected->text().toStdString());
        map->setSelectedElement(selected);
        editor->setFocus();
        // The event Qt makes of the key: at the middle of the focus widget's cursor rectangle.
        const QPoint middle = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        ASSERT_EQ(map->hitTestNodes(editor->viewToMapSpace(QPointF(middle)), nullptr, true), theme);
        QContextMenuEvent key(QContextMenuEvent::Keyboard, middle, editor->mapToGlobal(middle));
        QApplication::sendEvent(editor.get(), &key);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu, editor->readWriteEditorMenu());
        EXPECT_EQ(map->selectedElement(), selected);
        EXPECT_EQ(map->selection().size(), 1);
        menu->close();
    }
}

TEST_F(EditorTest, ContextMenusFollowTheCanvasState) {
    // A secondary click on an unselected topic selects it alone; on empty canvas the selection stays.
    map->setSelectedElement(a);
    map->toggleSelection(a1, false);
    QMenu *menu = editor->menuForEvent(at(b->location()));
    EXPECT_EQ(map->selection().size(), 1);
    EXPECT_EQ(map->selectedElement(), b);
    map->toggleSelection(a, false);
    editor->menuForEvent(at(QPointF(0, 250)));
    EXPECT_EQ(map->selection().size(), 2);
    // On one of several selected topics, the menu's commands are left to them all.
    editor->menuForEvent(at(a->location()));
    EXPECT_EQ(map->selection().size(), 2);
    EXPECT_TRUE(a->isSelected() && b->isSelected());

    // Read-write: the Edit items, a separator, the Style items.
    ASSERT_TRUE(menu);
    const QStringList rw = titles(menu);
    EXPECT_TRUE(rw.contains(QStringLiteral("Add Child Topic")));
    EXPECT_TRUE(rw.contains(QStringLiteral("Bold")));
    EXPECT_LT(rw.indexOf(QStringLiteral("Add Child Topic")), rw.lastIndexOf(QStringLiteral("-")));
    EXPECT_GT(rw.indexOf(QStringLiteral("Bold")), rw.lastIndexOf(QStringLiteral("-")));
    EXPECT_EQ(editor->menuForEvent(at(b->location())), menu); // built once, kept

    // Read-only: exit full screen, a separator, Collapse / Expand and Zoom submenus.
    editor->setReadOnly(true);
    QMenu *readOnly = editor->menuForEvent(at(b->location()));
    EXPECT_EQ(titles(readOnly), (QStringList{QStringLiteral("Exit Full Screen"), QStringLiteral("-"),
                                             QStringLiteral("Collapse / Expand"), QStringLiteral("Zoom")}));
    EXPECT_TRUE(readOnly->actions().at(2)->menu());
    EXPECT_TRUE(readOnly->actions().at(0)->shortcut().isEmpty());
    // Locked from outside: the read-write menu.
    editor->setIsForcedLocked(true);
    EXPECT_EQ(editor->menuForEvent(at(b->location())), menu);

    // Presenting slides: only the stop item.
    editor->setPresentingSlides(true);
    EXPECT_EQ(titles(editor->menuForEvent(at(b->location()))), QStringList{QStringLiteral("Stop Slideshow")});
}

TEST_F(EditorTest, ContextMenusCopyTheInstalledSubmenus) {
    editor->setSubmenuProvider([](EditorSubmenu which, QWidget *parent) -> QMenu * {
        if (which != EditorSubmenu::Edit)
            return nullptr;
        auto *menu = new QMenu(QStringLiteral("Edit"), parent);
        menu->addAction(QStringLiteral("From the main menu"));
        return menu;
    });
    const QStringList rw = titles(editor->menuForEvent(at(a->location())));
    EXPECT_EQ(rw.first(), QStringLiteral("From the main menu"));
    EXPECT_TRUE(rw.contains(QStringLiteral("Italic"))); // the default Style items
}

TEST_F(EditorTest, TheDatePickerSetsAndClearsTheDateOfEverySelectedTopic) {
    // The window's picker reports a day or none; this one picks 4 March 2027 or clears.
    QDateTime shownFirst;
    editor->setDatePickerFactory(
        [&](const QDateTime &initial, std::function<void(const QDateTime &)> picked) {
            shownFirst = initial;
            auto *content = new QWidget;
            auto *ok = new QPushButton(QStringLiteral("OK"), content);
            ok->setObjectName(QStringLiteral("pick"));
            QObject::connect(ok, &QPushButton::clicked, content,
                             [picked] { picked(QDate(2027, 3, 4).startOfDay()); });
            auto *clear = new QPushButton(QStringLiteral("Clear"), content);
            clear->setObjectName(QStringLiteral("clear"));
            QObject::connect(clear, &QPushButton::clicked, content, [picked] { picked(QDateTime()); });
            return content;
        });
    map->setSelectedElement(a);
    map->toggleSelection(b, false);
    // A request for another map is ignored.
    MindMap other;
    NotificationCenter::defaultCenter().postNotification(MindMapInvokeDatePickerNotification, &other);
    EXPECT_FALSE(editor->datePickerPopover());

    map->showDatePickerPanel();
    QWidget *popover = editor->datePickerPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(editor->isActionBarVisible());
    EXPECT_FALSE(editor->canAutoSave());
    EXPECT_EQ(shownFirst.date(), QDate::currentDate());
    popover->findChild<QPushButton *>(QStringLiteral("pick"))->click();
    EXPECT_FALSE(editor->datePickerPopover());
    EXPECT_EQ(a->date().date(), QDate(2027, 3, 4));
    EXPECT_EQ(b->date().date(), QDate(2027, 3, 4));
    EXPECT_EQ(a->date().time(), QTime(0, 0));
    EXPECT_EQ(document.undo.undoCount(), 1);

    // Opens on the topic's date; Clear removes it.
    map->showDatePickerPanel();
    popover = editor->datePickerPopover();
    ASSERT_TRUE(popover);
    EXPECT_EQ(shownFirst.date(), QDate(2027, 3, 4));
    popover->findChild<QPushButton *>(QStringLiteral("clear"))->click();
    EXPECT_FALSE(a->hasDate());
    EXPECT_FALSE(b->hasDate());

    // Cancelling the editor modes closes it.
    map->showDatePickerPanel();
    ASSERT_TRUE(editor->datePickerPopover());
    editor->cancelEditorModes();
    EXPECT_FALSE(editor->datePickerPopover());

    // Without a picker installed there is none.
    editor->setDatePickerFactory(nullptr);
    map->showDatePickerPanel();
    EXPECT_FALSE(editor->datePickerPopover());
}

// A topic near the bottom of the screen gets its date popover above it, wholly on the screen.
TEST_F(EditorTest, TheDatePopoverStaysOnTheScreen) {
    editor->setDatePickerFactory([](const QDateTime &, std::function<void(const QDateTime &)>) {
        auto *content = new QWidget;
        content->setFixedSize(240, 260);
        return content;
    });
    const QRect area = editor->screen()->availableGeometry();
    for (const double viewY : {40.0, 570.0}) {
        SCOPED_TRACE(viewY);
        // The topic at the given height of the canvas, the canvas filling the screen's height.
        editor->setGeometry(area.left(), area.top(), 800, area.height());
        editor->setPosition(QPointF(a->location().x() - 400, a->location().y() - viewY));
        map->setSelectedElement(a);
        map->showDatePickerPanel();
        QWidget *popover = editor->datePickerPopover();
        ASSERT_TRUE(popover);
        const QRect topic(editor->mapToGlobal(editor->mapRectToViewRect(a->bounds()).toAlignedRect().topLeft()),
                          editor->mapRectToViewRect(a->bounds()).toAlignedRect().size());
        const QRect placed = popover->frameGeometry();
        EXPECT_TRUE(area.contains(placed)) << placed.y() << " " << placed.height();
        if (topic.bottom() + placed.height() > area.bottom())
            EXPECT_LE(placed.bottom(), topic.top()); // flipped above the topic
        else
            EXPECT_GE(placed.top(), topic.bottom()); // below it where it fits
        editor->cancelEditorModes();
    }
}

TEST_F(EditorTest, ACheckboxClickTogglesOrOpensTheSetupMenu) {
    a->setCheckboxMode(CheckboxCheck);
    b->setCheckboxMode(CheckboxProgress);
    map->validateElementStates();
    map->setSelectedElement(a1);
    EXPECT_TRUE(editor->handleCheckboxClick(a, a->location()));
    EXPECT_EQ(map->selectedElement(), a);
    EXPECT_TRUE(a->checkedState());
    EXPECT_FALSE(editor->checkboxMenu());

    EXPECT_TRUE(editor->handleCheckboxClick(b, b->location()));
    ASSERT_TRUE(editor->checkboxMenu());
    EXPECT_EQ(editor->checkboxMenu()->actions().size(), 4);
    editor->checkboxMenu()->actions().at(1)->trigger();
    EXPECT_EQ(b->checkboxMode(), CheckboxCheck);
    editor->checkboxMenu()->close();

    editor->setReadOnly(true);
    EXPECT_FALSE(editor->handleCheckboxClick(a, a->location()));
    EXPECT_TRUE(a->checkedState());
}

// A secondary click while a topic is dragged brings no menu: the menu selected the
// topic under the pointer, which the drag then moved instead, and took the release,
// so the drag went on until the next click dropped that topic there.
TEST_F(EditorTest, ASecondaryClickDuringADragBringsNoMenu) {
    const QPointF aBefore = a->location();
    const QPoint start = at(b->location());
    QTest::mousePress(editor.get(), Qt::LeftButton, {}, start);
    QTest::mouseMove(editor.get(), start + QPoint(0, 10));
    ASSERT_TRUE(editor->elementMover()->isDragging());
    const QPoint other = at(a->location());
    QTest::mousePress(editor.get(), Qt::RightButton, Qt::NoModifier, other);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, other, editor->mapToGlobal(other));
    QApplication::sendEvent(editor.get(), &menuEvent);
    QTest::mouseRelease(editor.get(), Qt::RightButton, Qt::NoModifier, other);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(map->selectedElement(), b);

    QTest::mouseMove(editor.get(), start + QPoint(-50, 80));
    QTest::mouseRelease(editor.get(), Qt::LeftButton, {}, start + QPoint(-50, 80));
    EXPECT_EQ(editor->activeDrag(), MindMapViewer::DragKind::None);
    EXPECT_TRUE(test::pointsNear(b->location(), QPointF(150, 180), 1e-9));
    EXPECT_EQ(a->location(), aBefore);
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

} // namespace
} // namespace quorvix

namespace quorvix {
namespace {

class ActionBarTest : public test::EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Far topics, so that the kept margin does not hold the viewport near the small map.
        topic(theme, "far left", {-3000, -3000});
        topic(theme, "far right", {3000, 3000});
        map->validateElementStates();
        editor->setActionBarFactory([this](int type, MindMapElement *, QWidget *parent) {
            lastType = type;
            auto *content = new QWidget(parent);
            content->setFixedSize(120, 44);
            return content;
        });
    }
    // Shows topic A's top edge at a view y.
    void placeTopOfA(double y) {
        const QRectF r = a->bounds();
        editor->setPosition(QPointF(r.center().x() - 400, r.top() - y));
    }
    int lastType = 0;
};

TEST_F(ActionBarTest, TheCanvasScrollsWhenThereIsNoRoomAboveTheElement) {
    struct Case {
        double top;
        double scrolled;
    } cases[] = {{30, -34}, {64, 0}, {200, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.top);
        placeTopOfA(c.top);
        map->setSelectedElement(a);
        const QPointF before = editor->position();
        editor->invokeElementActionBar();
        ASSERT_TRUE(editor->actionBar());
        EXPECT_EQ(lastType, int(ElementTypeNode));
        EXPECT_NEAR(editor->position().y() - before.y(), c.scrolled, 0.5);
        EXPECT_TRUE(editor->isActionBarVisible());
        // The bar sits above the topic.
        const QPoint barBottom = editor->mapFromGlobal(editor->actionBar()->geometry().bottomLeft());
        EXPECT_LE(barBottom.y(), editor->mapRectToViewRect(a->bounds()).top() + 1);
        editor->cancelEditorModes();
        EXPECT_FALSE(editor->actionBar());
    }
}

// One popup per element kind, kept: a content answered again stays, one answered no more goes.
TEST_F(ActionBarTest, ThePopupIsKeptAndHoldsOnlyTheContentAnswered) {
    QPointer<QWidget> kept;
    bool answerKept = true;
    editor->setActionBarFactory([&](int, MindMapElement *, QWidget *parent) -> QWidget * {
        if (!kept || !answerKept) {
            kept = new QWidget(parent);
            kept->setFixedSize(120, 44);
        }
        return kept;
    });
    map->setSelectedElement(a);
    editor->invokeElementActionBar();
    QPointer<QWidget> popup = editor->actionBar();
    QPointer<QWidget> first = kept;
    ASSERT_TRUE(popup);
    editor->cancelEditorModes();
    EXPECT_FALSE(editor->actionBar());
    ASSERT_TRUE(popup) << "closed, not deleted";
    EXPECT_FALSE(popup->isVisible());

    editor->invokeElementActionBar();
    EXPECT_EQ(editor->actionBar(), popup.data());
    EXPECT_EQ(kept, first);
    EXPECT_TRUE(popup->isVisible());
    // A popup closed by a click elsewhere counts as closed.
    popup->close();
    EXPECT_FALSE(editor->actionBar());
    EXPECT_FALSE(editor->isActionBarVisible());

    answerKept = false;
    editor->invokeElementActionBar();
    EXPECT_EQ(editor->actionBar(), popup.data());
    EXPECT_FALSE(first) << "the content answered no more is deleted";
    EXPECT_EQ(popup->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_EQ(popup->size(), QSize(120, 44));
    editor->cancelEditorModes();

    // A line has a popup of its own; a new factory gets new popups.
    map->setSelectedElement(b->parentRelation());
    editor->invokeElementActionBar();
    EXPECT_NE(editor->actionBar(), popup.data());
    editor->setActionBarFactory(nullptr);
    EXPECT_FALSE(popup);
}

TEST_F(ActionBarTest, ABarPerElementKindAndNoneForAGroup) {
    map->setSelectedElement(a);
    map->toggleSelection(b, false);
    map->addNodeGroup();
    ASSERT_EQ(map->nodeGroups().size(), 1);
    map->setSelectedElement(map->nodeGroups().first().get());
    lastType = 0;
    editor->invokeElementActionBar();
    EXPECT_FALSE(editor->actionBar());
    EXPECT_EQ(lastType, 0);

    map->setSelectedElement(b->parentRelation());
    editor->invokeElementActionBar();
    EXPECT_EQ(lastType, int(ElementTypeParentRelation));
    editor->cancelEditorModes();

    // Without a factory nothing is shown.
    editor->setActionBarFactory(nullptr);
    map->setSelectedElement(a);
    editor->invokeElementActionBar();
    EXPECT_FALSE(editor->actionBar());
    EXPECT_FALSE(editor->isActionBarVisible());
}

} // namespace
} // namespace quorvix
