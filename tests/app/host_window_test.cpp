// The editor window with real widgets: undo follows the keyboard focus, the
// status line shows notifications for their time, the read-only lock shows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/host_editor_window.h"
#include "app/menus/editor_main_menu.h"
#include "app_fixture.h"
#include "canvas/auto_focusser.h"
#include "canvas/mind_map_viewer.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "model/mind_map_listeners.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// An outliner stand-in: a tree view that is the map's hierarchy listener.
class OutlinerStandIn : public QTreeWidget, public HierarchyListener {
public:
    bool isFocused() const override { return hasFocus(); }
};

struct HostWindowTest : AppFixture {
    HostEditorWindow *window = nullptr;
    QV1EditorDocument *editor = nullptr;

    void SetUp() override {
        AppFixture::SetUp();
        controller->setWindowHostFactory(nullptr); // real windows
        local()->addMap("A", "Alpha", {"one", "two"});
        editor = controller->verifySingletonDocumentVisible();
        window = dynamic_cast<HostEditorWindow *>(editor->windowHost());
        ASSERT_NE(window, nullptr);
        editor->openStorage(local(), "A", QVariant());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::setActiveWindow(window);
    }
    void focus(QWidget *widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5));
        QApplication::processEvents();
        ASSERT_TRUE(widget->hasFocus());
    }
};

} // namespace

TEST_F(HostWindowTest, UndoIsOfferedOnlyWhileTheCanvasOrTheOutlinerHasTheFocus) {
    auto *search = new QLineEdit;
    auto *outliner = new OutlinerStandIn;
    auto *dock = new QDockWidget;
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(search);
    layout->addWidget(outliner);
    dock->setWidget(panel);
    window->addDockWidget(Qt::RightDockWidgetArea, dock);
    editor->mindMap()->setHierarchyListener(outliner);
    QApplication::processEvents();

    // Canvas focused, no step yet: disabled.
    focus(window->canvas());
    window->updateActions();
    EXPECT_FALSE(window->undoAction()->isEnabled());

    editor->mindMap()->setSelectedElement(editor->mindMap()->mainCentralTheme());
    editor->mindMap()->addChildNode();
    // The new topic opens for typing; its step is recorded when the edit is confirmed.
    QApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), "Idea");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(editor->mindMap()->nodes().size(), 4);
    window->updateActions();
    EXPECT_TRUE(window->undoAction()->isEnabled());

    // The search field has the focus: the map's step is not offered, and its Ctrl+Z is the field's own.
    focus(search);
    EXPECT_FALSE(window->undoAction()->isEnabled());
    QTest::keyClicks(search, "plan");
    QTest::keyClick(search, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->mindMap()->nodes().size(), 4);

    // The outliner: offered, and the focus stays there after the undo.
    focus(outliner);
    EXPECT_TRUE(window->undoAction()->isEnabled());
    QTest::keyClick(outliner, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->mindMap()->nodes().size(), 3);
    EXPECT_TRUE(outliner->hasFocus());
    EXPECT_TRUE(window->redoAction()->isEnabled());

    // The canvas: redo from the keyboard.
    focus(window->canvas());
    ASSERT_TRUE(window->redoAction()->isEnabled());
    QTest::keyClick(window->canvas(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->mindMap()->nodes().size(), 4);
    EXPECT_TRUE(window->canvas()->hasFocus());
    editor->mindMap()->setHierarchyListener(nullptr);
}

TEST_F(HostWindowTest, TheStatusLineShowsNotificationsForTheirTimeAndTheLock) {
    FeedbackCenter::feedbackCenter().showEditorNotification("Saved", "All maps are safe", 0, 0.6);
    EXPECT_TRUE(window->notificationLabel()->text().contains("All maps are safe"));
    QTRY_VERIFY_WITH_TIMEOUT(window->notificationLabel()->text().isEmpty(), 10000);

    // A second editor of the same map is read-only and says so.
    QV1EditorDocument *second = controller->openInAssistantEditor(local(), "A");
    auto *secondWindow = dynamic_cast<HostEditorWindow *>(second->windowHost());
    ASSERT_NE(secondWindow, nullptr);
    EXPECT_TRUE(secondWindow->readOnlyLabel()->isVisibleTo(secondWindow));
    EXPECT_FALSE(window->readOnlyLabel()->isVisibleTo(window));
    // Its canvas is read-only and shows the lock badge.
    EXPECT_TRUE(secondWindow->canvas()->isReadOnly());
    EXPECT_TRUE(secondWindow->canvas()->isForcedLocked());
    EXPECT_FALSE(window->canvas()->isForcedLocked());
    EXPECT_TRUE(secondWindow->windowTitle().startsWith("Alpha"));

    // Closing the first editor's map hands the lock over.
    editor->openStorage(nullptr, QString(), QVariant());
    EXPECT_FALSE(secondWindow->readOnlyLabel()->isVisibleTo(secondWindow));
    EXPECT_FALSE(secondWindow->canvas()->isForcedLocked());
    secondWindow->close();
    QApplication::processEvents();
    EXPECT_EQ(controller->editorDocuments().size(), 1);
}

TEST_F(HostWindowTest, AnEditedMapIsMarkedInTheTitleAndSavedWithTheKeyboard) {
    focus(window->canvas());
    editor->mindMap()->setSelectedElement(editor->mindMap()->mainCentralTheme());
    editor->mindMap()->addChildNode();
    EXPECT_TRUE(window->isWindowModified());
    EXPECT_TRUE(window->saveAction()->isEnabled());
    QTest::keyClick(window->canvas(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(local()->commitLog, QStringList({"A"}));
}

TEST_F(HostWindowTest, DeletingEveryTopicAsksInTheWindowFirst) {
    MindMap *map = editor->mindMap();
    map->selectAll(1); // every topic
    QString question;
    auto answer = [&](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [&, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            question = box->text();
            QTest::mouseClick(static_cast<QWidget *>(box->button(button)), Qt::LeftButton);
        });
    };
    answer(QMessageBox::Cancel);
    map->deleteSelection();
    EXPECT_FALSE(question.isEmpty());
    EXPECT_EQ(map->nodes().size(), 3);

    answer(QMessageBox::Ok);
    map->deleteSelection();
    EXPECT_EQ(map->nodes().size(), 0);
    EXPECT_TRUE(editor->isDocumentEdited());
}

TEST_F(HostWindowTest, TheViewMenuZoomsTheCanvasWithinItsLimits) {
    MindMapViewer *canvas = window->canvas();
    ASSERT_TRUE(canvas->enabled());
    window->updateActions();
    EXPECT_FALSE(window->zoomActualSizeAction()->isEnabled());
    window->zoomInAction()->trigger();
    EXPECT_NEAR(canvas->userScaleFactor(), 1.1, 1e-6);
    EXPECT_TRUE(window->zoomActualSizeAction()->isEnabled());
    // Zooming with the wheel updates the commands as well.
    canvas->setUserScaleFactor(5.0);
    EXPECT_FALSE(window->zoomInAction()->isEnabled());
    window->zoomActualSizeAction()->trigger();
    EXPECT_EQ(canvas->userScaleFactor(), 1.0);
    EXPECT_TRUE(window->zoomInAction()->isEnabled());
    // Without a map nothing is offered.
    editor->openStorage(nullptr, QString(), QVariant());
    window->updateActions();
    EXPECT_FALSE(window->zoomToFitAction()->isEnabled());
}

TEST_F(HostWindowTest, TheAutoFocusCommandsGoToTheCanvasAndAreTicked) {
    MindMapViewer *canvas = window->canvas();
    AutoFocusser *focusser = canvas->autoFocusser();
    // The Zoom menu's items: the four modes, the lock and the cross-link option.
    QList<QAction *> items;
    for (int tag = 0; tag < 4; ++tag)
        items << window->mainMenu()->actionNamed(QStringLiteral("changeAutoFocusMode"), tag);
    items << window->mainMenu()->actionNamed(QStringLiteral("toggleAutoFocusLock"))
          << window->mainMenu()->actionNamed(QStringLiteral("toggleAutoFocusIncludeCrossLinks"));
    for (QAction *item : items)
        ASSERT_NE(item, nullptr);
    window->updateActions();
    // Each mode command chooses the focusser's mode; the menu ticks it.
    for (int mode : {2, 3, 1}) {
        items.at(mode)->trigger();
        EXPECT_EQ(focusser->autoFocusMode(), mode);
    }
    window->updateActions();
    EXPECT_TRUE(items.at(1)->isChecked());
    EXPECT_FALSE(items.at(0)->isChecked());
    // Locking takes the selected topic's branch.
    MindMap *map = canvas->mindMap();
    map->setSelectedElement(map->mainCentralTheme());
    window->updateActions();
    items.at(4)->trigger();
    EXPECT_EQ(focusser->autoFocusMode(), AutoFocusLocked);
    ASSERT_EQ(focusser->lockedNodeReferences().size(), 1);
    // The cross-link option flips the shared value.
    const bool include = AutoFocusser::includeCrossLinkedNodes();
    items.at(5)->trigger();
    EXPECT_NE(AutoFocusser::includeCrossLinkedNodes(), include);
    items.at(5)->trigger();
    items.at(0)->trigger();
    EXPECT_FALSE(focusser->enabled());
}
