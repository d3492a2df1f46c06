// The explorers' outline view on a real widget: deferred reloads, select-all,
// the controller's menu and right clicks on names.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTest>

#include "window/kit/mind_map_outline_view.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// Drives the outline view as a shown widget over a flat model of three rows, with a controller
// that counts how often it is asked for a menu. The tests cover reloads requested during a reload,
// a select-all that must leave the selection alone, and a right click that must reach the
// controller without opening a name editor. Mouse and menu events go to the viewport, in whose
// coordinates the row positions are given.
class MenuController : public CloudTableViewDelegate {
public:
    QMenu *menuForEvent(QContextMenuEvent *) override {
        ++asked;
        return &menu;
    }
    QMenu menu;
    int asked = 0;
};

struct OutlineViewFixture {
    OutlineViewFixture() {
        for (const char *name : {"Folder", "Map one", "Map two"}) {
            auto *item = new QStandardItem(QString::fromLatin1(name));
            item->setEditable(true);
            model.appendRow(item);
        }
        view.setModel(&model);
        // With SelectedClicked, a click on a selected name can start an edit, which the
        // right-click test relies on.
        view.setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                             QAbstractItemView::EditKeyPressed);
        view.resize(300, 200);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Declared before the view, so the view is destroyed first and never outlives its model.
    QStandardItemModel model;
    MindMapOutlineView view;
};

TEST(MindMapOutlineView, AReloadAskedInsideAReloadRunsExactlyOnceMoreOnALaterTurn) {
    OutlineViewFixture f;
    int nested = 0;
    QObject::connect(&f.view, &MindMapOutlineView::reloading, &f.view, [&] {
        EXPECT_TRUE(f.view.isReloadingData());
        // Only the first reload asks again; without the counter each reload would request another.
        // Its two requests merge into one, so the count ends at 2, not 3.
        if (nested++ == 0) {
            f.view.reloadData();
            f.view.reloadData();
        }
    });
    f.view.reloadData();
    EXPECT_EQ(f.view.reloadCount(), 1);
    EXPECT_FALSE(f.view.isReloadingData());
    ASSERT_EVENTUALLY(f.view.reloadCount() == 2);
    // Nothing else follows.
    QTest::qWait(50);
    EXPECT_EQ(f.view.reloadCount(), 2);
}

TEST(MindMapOutlineView, SelectAllKeepsTheSelection) {
    OutlineViewFixture f;
    // In this mode a select-all could take all three rows, so keeping just one is a real result.
    f.view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    f.view.setCurrentIndex(f.model.index(1, 0));
    f.view.setFocus();
    QTest::keyClick(&f.view, Qt::Key_A, Qt::ControlModifier);
    f.view.selectAll();
    EXPECT_EQ(f.view.selectionModel()->selectedRows(), QModelIndexList{f.model.index(1, 0)});
}

TEST(MindMapOutlineView, ARightClickOnANameOpensTheControllersMenuWithoutRenaming) {
    OutlineViewFixture f;
    // Destroyed before the view, as it is declared later; by then the view's controller has been
    // set to null.
    MenuController controller;
    f.view.setController(&controller);
    const QPoint name = f.view.visualRect(f.model.index(2, 0)).center();
    // The row is selected already: a left click on its name would start renaming it.
    f.view.setCurrentIndex(f.model.index(2, 0));
    QTest::mouseClick(f.view.viewport(), Qt::RightButton, Qt::NoModifier, name);
    // The simulated click sends only press and release, so the menu event is built and sent by
    // hand.
    QContextMenuEvent event(QContextMenuEvent::Mouse, name, f.view.viewport()->mapToGlobal(name));
    QApplication::sendEvent(f.view.viewport(), &event);
    EXPECT_EQ(controller.asked, 1);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_TRUE(controller.menu.isVisible());
    // Closed here, or the last check would find this menu still open as the active popup.
    controller.menu.close();
    for (QLineEdit *editor : f.view.viewport()->findChildren<QLineEdit *>())
        EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(f.view.currentIndex(), f.model.index(2, 0));

    // No controller, no menu.
    f.view.setController(nullptr);
    QContextMenuEvent again(QContextMenuEvent::Mouse, name, f.view.viewport()->mapToGlobal(name));
    QApplication::sendEvent(f.view.viewport(), &again);
    // Still 1 from the first event: the detached controller was not asked again.
    EXPECT_EQ(controller.asked, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

} // namespace
