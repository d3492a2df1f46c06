// The editor window of a real editor document with its main menu: undo
// follows the keyboard focus, notifications show for their time, the
// read-only lock shows, the menu's commands reach the canvas.
#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/map_recovery_files.h"
#include "app/menus/editor_main_menu.h"
#include "app_fixture.h"
#include "canvas/auto_focusser.h"
#include "canvas/mind_map_editor.h"
#include "canvas/text_view_ex.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "explorers/base/explorer_texts.h"
#include "explorers/sidebar/navigation_items.h"
#include "model/feedback_center.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_listeners.h"
#include "model/mind_map_node.h"
#include "model/mind_map_serializer.h"
#include "platform/pasteboard.h"
#include "support/test_support.h"
#include "window/bars/notification_view_controller.h"
#include "window/kit/menu_action.h"
#include "window/kit/segmented_control.h"
#include "window/kit/toolbar_item.h"
#include "window/shell/main_editor_window_controller.h"
#include "window/toolbar/qv_toolbar.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// An outliner stand-in: a tree view that is the map's hierarchy listener.
class OutlinerStandIn : public QTreeWidget, public HierarchyListener {
public:
    bool isFocused() const override { return hasFocus(); }
};

struct EditorWindowTest : WindowFixture {
    void SetUp() override {
        WindowFixture::SetUp();
        editor->openStorage(local(), "A", QVariant());
    }
    MindMapEditor *canvas() const { return window->mindMapView(); }
    void focus(QWidget *widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(5, 5));
        QApplication::processEvents();
        ASSERT_TRUE(widget->hasFocus());
    }
};

} // namespace

TEST_F(EditorWindowTest, UndoFollowsTheFocusAndTheSearchFieldKeepsItsOwn) {
    auto *search = new QLineEdit;
    auto *outliner = new OutlinerStandIn;
    auto *dock = new QDockWidget;
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(search);
    layout->addWidget(outliner);
    dock->setWidget(panel);
    window->window()->addDockWidget(Qt::RightDockWidgetArea, dock);
    editor->mindMap()->setHierarchyListener(outliner);
    QApplication::processEvents();

    // Canvas focused, no step yet: disabled.
    focus(canvas());
    window->windowDidUpdate();
    EXPECT_FALSE(item("undo")->isEnabled());

    editor->mindMap()->setSelectedElement(editor->mindMap()->mainCentralTheme());
    editor->mindMap()->addChildNode();
    // The new topic opens for typing; its step is recorded when the edit is confirmed.
    QApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), "Idea");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(editor->mindMap()->nodes().size(), 4);
    window->windowDidUpdate();
    EXPECT_TRUE(item("undo")->isEnabled());

    // The search field has the focus: the map's step is not offered, and its Ctrl+Z is the field's own.
    focus(search);
    EXPECT_FALSE(item("undo")->isEnabled());
    QTest::keyClicks(search, "plan");
    QTest::keyClick(search, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->mindMap()->nodes().size(), 4);

    // The outliner: offered, and the focus stays there after the undo.
    focus(outliner);
    EXPECT_TRUE(item("undo")->isEnabled());
    QTest::keyClick(outliner, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor->mindMap()->nodes().size(), 3);
    EXPECT_TRUE(outliner->hasFocus());
    // The window's update pass after the key enables Redo.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item("redo")->isEnabled(); }));

    // The canvas: redo from the keyboard.
    focus(canvas());
    ASSERT_TRUE(item("redo")->isEnabled());
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->mindMap()->nodes().size(), 4);
    EXPECT_TRUE(canvas()->hasFocus());
    // Ctrl+Y redoes as well, whatever the desktop binds to Redo.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("undo")->isEnabled(); }));
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(editor->mindMap()->nodes().size(), 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("redo")->isEnabled(); }));
    QTest::keyClick(canvas(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(editor->mindMap()->nodes().size(), 4);
    editor->mindMap()->setHierarchyListener(nullptr);
}

// After a change made with a button, a list, a pop-up, a spin box's arrows or a menu closed with
// Escape, Undo and Redo (menu and Ctrl+Z) act on the map; a text editor with the focus undoes
// its own typing, from the menu as from the keyboard.
TEST_F(EditorWindowTest, UndoActsOnTheMapAfterAChangeAnywhereButInATextEditor) {
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    auto *button = new QPushButton(QStringLiteral("Apply"));
    auto *list = new QListWidget;
    list->addItems({QStringLiteral("Slide 1"), QStringLiteral("Slide 2")});
    auto *popUp = new QComboBox;
    popUp->addItems({QStringLiteral("Thin"), QStringLiteral("Thick")});
    auto *spin = new QSpinBox;
    auto *field = new QLineEdit;
    auto *note = new QTextEdit;
    for (QWidget *widget : std::initializer_list<QWidget *>{button, list, popUp, spin, field, note})
        layout->addWidget(widget);
    auto *dock = new QDockWidget;
    dock->setWidget(panel);
    window->window()->addDockWidget(Qt::RightDockWidgetArea, dock);
    QApplication::processEvents();
    MindMap *map = editor->mindMap();
    const QString before = theme(editor)->text();

    const struct {
        const char *name;
        QWidget *control;
        std::function<void()> use;
    } controls[] = {
        {"button", button, [&] { QTest::mouseClick(button, Qt::LeftButton); }},
        {"list", list, [&] { QTest::keyClick(list, Qt::Key_Down); }},
        {"pop-up", popUp, [&] { QTest::keyClick(popUp, Qt::Key_Down); }},
        {"spin box arrows", spin, [&] { QTest::keyClick(spin, Qt::Key_Up); }},
    };
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        if (c.control == popUp) { // a click would open its list
            popUp->setFocus(Qt::MouseFocusReason);
            QApplication::processEvents();
        } else {
            focus(c.control);
        }
        c.use();
        edit(editor, QStringLiteral("Changed"));
        window->windowDidUpdate();
        ASSERT_TRUE(c.control->hasFocus());
        EXPECT_TRUE(item("undo")->isEnabled());
        QTest::keyClick(c.control, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(theme(editor)->text(), before);
        EXPECT_TRUE(c.control->hasFocus());
        window->windowDidUpdate();
        EXPECT_TRUE(item("redo")->isEnabled());
        QTest::keyClick(c.control, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(theme(editor)->text(), QStringLiteral("Changed"));
        item("undo")->trigger();
        EXPECT_EQ(theme(editor)->text(), before);
    }

    // Text editors: the menu's Undo takes back their typing, not the map's step.
    for (QWidget *text : std::initializer_list<QWidget *>{field, note}) {
        SCOPED_TRACE(text->metaObject()->className());
        edit(editor, QStringLiteral("Changed"));
        focus(text);
        window->windowDidUpdate();
        EXPECT_FALSE(item("undo")->isEnabled()) << "nothing typed yet";
        QTest::keyClicks(text, "plan");
        const auto typed = [text] {
            auto *line = qobject_cast<QLineEdit *>(text);
            return line ? line->text() : static_cast<QTextEdit *>(text)->toPlainText();
        };
        ASSERT_EQ(typed(), QStringLiteral("plan"));
        ASSERT_TRUE(item("undo")->isEnabled());
        item("undo")->trigger();
        EXPECT_EQ(typed(), QString());
        EXPECT_EQ(theme(editor)->text(), QStringLiteral("Changed"));
        QTest::keyClicks(text, "x");
        QTest::keyClick(text, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(typed(), QString());
        EXPECT_EQ(theme(editor)->text(), QStringLiteral("Changed"));
        canvas()->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(canvas()->hasFocus());
        QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(theme(editor)->text(), before);
    }
    // A spin box's typed value is its own too.
    edit(editor, QStringLiteral("Changed"));
    focus(spin);
    spin->selectAll();
    QTest::keyClicks(spin, "7");
    window->windowDidUpdate();
    ASSERT_TRUE(item("undo")->isEnabled());
    QTest::keyClick(spin, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(theme(editor)->text(), QStringLiteral("Changed"));

    // A menu closed with Escape.
    focus(button);
    const QString earlier = theme(editor)->text();
    edit(editor, QStringLiteral("Changed again"));
    QMenuBar *bar = window->window()->menuBar();
    QAction *editMenu = nullptr;
    for (QAction *top : bar->actions())
        if (top->menu() && top->menu()->actions().contains(item("undo")))
            editMenu = top;
    ASSERT_NE(editMenu, nullptr);
    bar->setActiveAction(editMenu);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editMenu->menu()->isVisible(); }));
    QTest::keyClick(editMenu->menu(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : bar, Qt::Key_Escape);
    ASSERT_FALSE(editMenu->menu()->isVisible());
    window->windowDidUpdate();
    EXPECT_TRUE(item("undo")->isEnabled());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window->window(), Qt::Key_Z,
                    Qt::ControlModifier);
    EXPECT_EQ(theme(editor)->text(), earlier);
}

// In a presentation the map is read-only: neither the menu, Ctrl+Z nor the toolbar's Undo
// changes it, even when the toolbar is clicked before it was validated again.
TEST_F(EditorWindowTest, NothingUndoesAChangeOfAReadOnlyMap) {
    focus(canvas());
    const QString before = theme(editor)->text();
    edit(editor, QStringLiteral("Changed"));
    auto *undoItem = qobject_cast<SegmentedToolbarItem *>(
        window->toolbar()->itemWithIdentifier(EditorToolbarItemIdentifier::UndoCommands));
    ASSERT_NE(undoItem, nullptr);
    SegmentedControl *segments = undoItem->segmentedControl();
    window->windowDidUpdate();
    ASSERT_TRUE(segments->isEnabledForSegment(0));

    window->togglePresentationMode();
    ASSERT_EQ(window->editorMode(), EditorModePresentation);
    // Clicked before the window's next update pass: the click is validated as it comes.
    segments->setEnabled(0, true);
    QTest::mouseClick(segments->segmentButton(0), Qt::LeftButton);
    EXPECT_EQ(theme(editor)->text(), QStringLiteral("Changed"));
    window->windowDidUpdate();
    EXPECT_FALSE(segments->isEnabledForSegment(0));
    EXPECT_FALSE(item("undo")->isEnabled());
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(theme(editor)->text(), QStringLiteral("Changed"));

    // Back in the normal window both undo again.
    window->togglePresentationMode();
    window->windowDidUpdate();
    ASSERT_TRUE(segments->isEnabledForSegment(0));
    QTest::mouseClick(segments->segmentButton(0), Qt::LeftButton);
    EXPECT_EQ(theme(editor)->text(), before);
}

TEST_F(EditorWindowTest, NotificationsShowForTheirTimeAndASecondEditorIsLocked) {
    NotificationViewController *notifications = window->notificationViewController();
    ASSERT_NE(notifications, nullptr);
    FeedbackCenter::feedbackCenter().showEditorNotification("Saved", "All maps are safe", 0, 0.6);
    EXPECT_TRUE(notifications->isShowing());
    EXPECT_EQ(notifications->detailsText()->text(), "All maps are safe");
    ASSERT_EVENTUALLY_WITHIN(!notifications->isShowing(), 10000);

    // A second editor of the same map is read-only and shows the lock.
    QV1EditorDocument *second = controller->openInAssistantEditor(local(), "A");
    auto *secondWindow = dynamic_cast<AssistantEditorWindowController *>(second->windowHost());
    ASSERT_NE(secondWindow, nullptr);
    EXPECT_TRUE(secondWindow->mindMapView()->isReadOnly());
    EXPECT_TRUE(secondWindow->mindMapView()->isForcedLocked());
    EXPECT_FALSE(canvas()->isForcedLocked());
    // Window titles name the application, not the map.
    EXPECT_EQ(secondWindow->window()->windowTitle(), QGuiApplication::applicationDisplayName());

    // Closing the first editor's map hands the lock over.
    editor->openStorage(nullptr, QString(), QVariant());
    EXPECT_FALSE(secondWindow->mindMapView()->isForcedLocked());
    EXPECT_FALSE(secondWindow->mindMapView()->isReadOnly());
    secondWindow->window()->close();
    QApplication::processEvents();
    EXPECT_EQ(controller->editorDocuments().size(), 1);
}

// A new window on the shown map shows its edits, saved first: while they cannot be saved no window
// opens, as it would show the older file (and edit it once this window lets the map go).
TEST_F(EditorWindowTest, ANewWindowOnTheShownMapShowsItsUnsavedEdits) {
    edit(editor, QStringLiteral("Alpha, edited"));
    const qsizetype documents = controller->editorDocuments().size();
    local()->failCommits = true;
    item("openInAssistantEditor")->trigger();
    EXPECT_EQ(controller->editorDocuments().size(), documents) << "a window opened on the older file";
    EXPECT_TRUE(editor->isDocumentEdited());

    local()->failCommits = false;
    item("openInAssistantEditor")->trigger();
    ASSERT_EQ(controller->editorDocuments().size(), documents + 1);
    QV1EditorDocument *assistant = controller->editorDocuments().last();
    EXPECT_TRUE(assistant->isAssistantEditor());
    ASSERT_NE(assistant->mindMap(), nullptr);
    EXPECT_EQ(theme(assistant)->text(), QStringLiteral("Alpha, edited"));
    EXPECT_FALSE(editor->isDocumentEdited());
    auto *assistantWindow = dynamic_cast<AssistantEditorWindowController *>(assistant->windowHost());
    ASSERT_NE(assistantWindow, nullptr);
    assistantWindow->window()->close();
    QApplication::processEvents();
    EXPECT_EQ(controller->editorDocuments().size(), documents);
}

TEST_F(EditorWindowTest, AnEditedMapIsSavedWithTheKeyboard) {
    focus(canvas());
    editor->mindMap()->setSelectedElement(editor->mindMap()->mainCentralTheme());
    editor->mindMap()->addChildNode();
    window->windowDidUpdate();
    EXPECT_TRUE(item("saveDocument")->isEnabled());
    QTest::keyClick(canvas(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(editor->isDocumentEdited());
    EXPECT_EQ(local()->commitLog, QStringList({"A"}));
}

// The close button quits as Quit does: while a map can be kept neither by its save nor in a
// recovery copy, the window stays open and the error shows; once a copy can be written, the
// window closes, the quit follows and one copy is kept, without the save tried and shown again.
TEST_F(EditorWindowTest, TheCloseButtonStopsLikeQuitWhenAMapCannotBeKept) {
    // Counts the error alerts shown, in any window.
    struct AlertCounter : QObject {
        int shown = 0;
        bool eventFilter(QObject *object, QEvent *event) override {
            if (event->type() == QEvent::Show && object->objectName() == QLatin1String("errorAlert"))
                ++shown;
            return false;
        }
    } alerts;
    qApp->installEventFilter(&alerts);
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(MapRecoveryFiles::PendingFilesKey);
    edit(editor, "Alpha unsaved");
    local()->failCommits = true;
    const QString blocker = blockRecoveryFolder();

    EXPECT_FALSE(window->window()->close());
    QApplication::processEvents();
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(terminations, 0);
    EXPECT_FALSE(editor->isTerminated());
    EXPECT_TRUE(editor->isDocumentEdited());
    EXPECT_EQ(window->window()->findChildren<QMessageBox *>("errorAlert").size(), 1);

    ASSERT_TRUE(QFile::remove(blocker));
    EXPECT_TRUE(window->window()->close());
    QApplication::processEvents();
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(defaults.stringListForKey(MapRecoveryFiles::PendingFilesKey).size(), 1);
    EXPECT_EQ(alerts.shown, 1);
    defaults.removeObjectForKey(MapRecoveryFiles::PendingFilesKey);
}

// The question asked before the edits of a map gone are let go: Save As is the default, and
// what Return and Escape answer; only Discard lets the edits go.
TEST_F(EditorWindowTest, TheQuestionBeforeTheEditsOfAMapGoneGoLetsThemGoOnlyOnDiscard) {
    const struct {
        const char *name;
        std::function<void(QMessageBox *)> answer;
        bool saveAs;
    } cases[] = {
        {"Save As", [](QMessageBox *box) { box->findChild<QPushButton *>("saveAsButton")->click(); }, true},
        {"Discard", [](QMessageBox *box) { box->button(QMessageBox::Discard)->click(); }, false},
        {"Return", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); }, true},
        {"Escape", [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Escape); }, true},
    };
    const QuorvixError error = QuorvixErrorWithDetails(RecoveryFileWriteError, "The map went away.", "No room.");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked;
        QTimer answering;
        answering.setInterval(10);
        QObject::connect(&answering, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                answering.stop();
                asked << box->text() + QLatin1Char('|') + box->informativeText();
                c.answer(box);
            }
        });
        answering.start();
        EXPECT_EQ(window->askSaveAsBeforeEditsGo(error), c.saveAs);
        EXPECT_EQ(asked, QStringList{QStringLiteral("The map went away.|No room.")});
    }
}

TEST_F(EditorWindowTest, DeletingEveryTopicAsksInTheWindowFirst) {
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

// A paste that is refused changes nothing, and the map is not marked changed: neither the Save
// item nor the document says so, and no step is recorded.
TEST_F(EditorWindowTest, ARefusedPasteLeavesTheMapUnchanged) {
    MindMap *map = editor->mindMap();
    QByteArray deep = "<quorvix-mindmaps doc-version=\"3\"><selection type=\"node\"><topics>";
    for (int i = 0; i < kMaximumTopicDepth; ++i)
        deep += "<topic id=\"" + QByteArray::number(i) + "\" parent=\"" + QByteArray::number(i - 1) + "\" text=\"t\"/>";
    deep += "</topics></selection></quorvix-mindmaps>";
    const struct {
        const char *name;
        QByteArray parcel;
        bool topicSelected;
    } cases[] = {
        {"nested too deeply", deep, true},
        {"a picture with no topic to take it",
         "<quorvix-mindmaps><selection type=\"image\"><image name=\"abc\"/></selection></quorvix-mindmaps>", false},
    };
    focus(canvas());
    ASSERT_FALSE(editor->isDocumentEdited());
    const qsizetype topics = map->nodes().size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Pasteboard::generalPasteboard().setContents({{MindMapPasteboardType, c.parcel}});
        if (c.topicSelected)
            map->setSelectedElement(map->mainCentralTheme()->children().first().get());
        else
            map->dropSelection();
        ASSERT_TRUE(item("paste")->isEnabled());
        item("paste")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(map->nodes().size(), topics);
        EXPECT_FALSE(editor->isDocumentEdited());
        EXPECT_FALSE(editor->canUndo());
        window->windowDidUpdate();
        EXPECT_FALSE(item("saveDocument")->isEnabled());
    }
    // A paste that is made is a change, and one step.
    map->setSelectedElement(map->mainCentralTheme()->children().first().get());
    item("copy")->trigger();
    item("paste")->trigger();
    EXPECT_EQ(map->nodes().size(), topics + 1);
    EXPECT_TRUE(editor->isDocumentEdited());
    EXPECT_TRUE(editor->canUndo());
    Pasteboard::generalPasteboard().clearContents();
}

// Showing a tab by its key while the slides have the keyboard puts it in the tab shown, or back
// on the map where that tab takes none: never on a page, the hidden one or the bare new one,
// where keys do nothing.
TEST_F(EditorWindowTest, ATabShownByItsKeyTakesTheFocusFromTheHiddenSlides) {
    const struct {
        Qt::Key key;
        const char *tab;
    } tabs[] = {{Qt::Key_3, "IconTab"}, {Qt::Key_4, "StylesheetTab"}, {Qt::Key_5, "StyleTab"}, {Qt::Key_1, "OutlineTab"}};
    for (const auto &[key, tab] : tabs) {
        SCOPED_TRACE(tab);
        item("showSlidesPanel")->trigger();
        QApplication::processEvents();
        QWidget *slides = QApplication::focusWidget();
        ASSERT_TRUE(slides && slides->isVisible());
        ASSERT_NE(slides, canvas());
        QTest::keyClick(slides, key, Qt::ControlModifier);
        QApplication::processEvents();
        ASSERT_EQ(window->inspectorTabs()->currentWidget()->objectName(), QLatin1String(tab));
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // A widget that takes keys: not the tab's bare page.
        EXPECT_TRUE(focus->isVisible() && focus->focusPolicy() != Qt::NoFocus) << focus->metaObject()->className();
        EXPECT_TRUE(focus == canvas() || window->inspectorTabs()->currentWidget()->isAncestorOf(focus))
            << focus->metaObject()->className();
    }
}

TEST_F(EditorWindowTest, TheViewMenuZoomsTheCanvasWithinItsLimits) {
    MindMapViewer *canvas = this->canvas();
    ASSERT_TRUE(canvas->enabled());
    window->windowDidUpdate();
    EXPECT_FALSE(item("zoomActualSize")->isEnabled());
    item("zoomIn")->trigger();
    EXPECT_NEAR(canvas->userScaleFactor(), 1.1, 1e-6);
    window->windowDidUpdate();
    EXPECT_TRUE(item("zoomActualSize")->isEnabled());
    // Zooming with the wheel updates the commands as well.
    canvas->setUserScaleFactor(5.0);
    window->windowDidUpdate();
    EXPECT_FALSE(item("zoomIn")->isEnabled());
    item("zoomActualSize")->trigger();
    EXPECT_EQ(canvas->userScaleFactor(), 1.0);
    window->windowDidUpdate();
    EXPECT_TRUE(item("zoomIn")->isEnabled());
    // Without a map nothing is offered.
    editor->openStorage(nullptr, QString(), QVariant());
    window->windowDidUpdate();
    EXPECT_FALSE(item("zoomContents")->isEnabled());
}

// Zoom In answers Ctrl+= as well as Ctrl++: on most keyboards + is Shift and =, and the key
// without Shift zooms in as Ctrl+- beside it zooms out.
TEST_F(EditorWindowTest, TheZoomKeysZoomTheCanvasWithOrWithoutShift) {
    const struct {
        QKeyCombination key;
        double scale;
    } keys[] = {{Qt::ControlModifier | Qt::Key_Plus, 1.1},
                {Qt::ControlModifier | Qt::Key_Equal, 1.1},
                {Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus, 1.1},
                {Qt::ControlModifier | Qt::Key_Minus, 0.9}};
    focus(canvas());
    for (const auto &[key, scale] : keys) {
        SCOPED_TRACE(qPrintable(QKeySequence(key).toString()));
        canvas()->setUserScaleFactor(1.0);
        window->windowDidUpdate();
        QTest::keyClick(canvas(), key.key(), key.keyboardModifiers());
        EXPECT_NEAR(canvas()->userScaleFactor(), scale, 1e-6);
    }
}

TEST_F(EditorWindowTest, TheAutoFocusCommandsGoToTheCanvasAndAreTicked) {
    MindMapViewer *canvas = this->canvas();
    AutoFocusser *focusser = canvas->autoFocusser();
    // The Zoom menu's items: the four modes, the lock and the cross-link option.
    QList<QAction *> items = {item("autoFocusDisabled"),   item("autoFocusSelected"),
                              item("autoFocusChildren"),   item("autoFocusBranch"),
                              item("autoFocusLockBranch"), item("toggleAFIncludeCrossLinkedNodes")};
    for (QAction *item : items)
        ASSERT_NE(item, nullptr);
    window->windowDidUpdate();
    // Each mode command chooses the focusser's mode; the menu ticks it.
    for (int mode : {2, 3, 1}) {
        items.at(mode)->trigger();
        EXPECT_EQ(focusser->autoFocusMode(), mode);
    }
    validateMenus();
    EXPECT_TRUE(items.at(1)->isChecked());
    EXPECT_FALSE(items.at(0)->isChecked());
    // Locking takes the selected topic's branch.
    MindMap *map = canvas->mindMap();
    map->setSelectedElement(map->mainCentralTheme());
    window->windowDidUpdate();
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

// A cloud that the set-up list's button switches on and off.
class SwitchableSidebarCloud : public MindMapProvider {
public:
    SwitchableSidebarCloud() : MindMapProvider(ProviderType::Nutstore) {}
    QString title() const override { return QStringLiteral("Switchable"); }
    bool enabled() const override { return m_on; }
    void connectToCloud(QObject *) override { switchTo(true); }
    void disconnectFromCloud(QObject *) override { switchTo(false); }

private:
    void switchTo(bool on) {
        m_on = on;
        enabledChanged();
    }
    bool m_on = false;
};

// The real main window with the cloud registered before it was made.
struct SidebarCloudSwitchTest : WindowFixture {
    std::shared_ptr<SwitchableSidebarCloud> cloud = std::make_shared<SwitchableSidebarCloud>();
    void SetUp() override {
        MindMapProviders::instance().registerProvider(cloud);
        WindowFixture::SetUp();
    }
    void TearDown() override {
        WindowFixture::TearDown();
        MindMapProviders::instance().unregisterProvider(cloud.get());
    }
};

// Connect in the sidebar's set-up list switches the cloud on: its row offers
// Disconnect and the sidebar gains the cloud's button; Disconnect takes both back.
TEST_F(SidebarCloudSwitchTest, ConnectInTheSetupListFlipsTheRowsButtonAndTheSidebarButton) {
    auto *main = dynamic_cast<MainEditorWindowController *>(window);
    ASSERT_NE(main, nullptr);
    const SidebarEntries &entries = main->explorerNavigationItems();
    int cloudEntry = -1;
    CloudSetupViewController *setup = nullptr;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i]->provider() == cloud.get())
            cloudEntry = i;
        if (auto *item = dynamic_cast<SetupNavigationItem *>(entries[i].get()))
            setup = item->controller();
    }
    ASSERT_GE(cloudEntry, 0);
    ASSERT_NE(setup, nullptr);
    const int row = int(setup->providers().indexOf(cloud));
    ASSERT_GE(row, 0);
    ASSERT_NE(setup->view(), nullptr);
    QListView *list = setup->tableView();
    ASSERT_NE(list, nullptr);
    const auto rowButton = [&] {
        QWidget *cell = list->indexWidget(list->model()->index(row, 0));
        return cell ? cell->findChild<QPushButton *>() : nullptr;
    };
    SegmentedControl *segments = main->explorerSegments();
    const auto tags = [segments] {
        QList<qint64> list;
        for (int segment = 0; segment < segments->segmentCount(); ++segment)
            list << segments->tag(segment);
        return list;
    };
    const QList<qint64> before = tags();
    ASSERT_FALSE(before.contains(cloudEntry));
    ASSERT_NE(rowButton(), nullptr);
    EXPECT_EQ(rowButton()->text(), explorerText("action_connect"));

    rowButton()->click();
    EXPECT_TRUE(cloud->enabled());
    EXPECT_EQ(rowButton()->text(), explorerText("action_disconnect"));
    const QList<qint64> on = tags();
    EXPECT_EQ(on.size(), before.size() + 1);
    EXPECT_TRUE(on.contains(cloudEntry));

    rowButton()->click();
    EXPECT_FALSE(cloud->enabled());
    EXPECT_EQ(rowButton()->text(), explorerText("action_connect"));
    EXPECT_EQ(tags(), before);
}

// Backspace deletes the selected topic in the canvas, also once there is a map to go back to:
// the Back item keeps its other keys and never takes the editing key.
TEST_F(EditorWindowTest, BackspaceDeletesInTheCanvasWhileBackIsOffered) {
    local()->addMap("B", "Beta", {"b1", "b2"});
    editor->openStorage(local(), "B", QVariant());
    ASSERT_TRUE(editor->canNavigateBackward());
    ASSERT_TRUE(item("navigateBackward")->isEnabled());
    focus(canvas());
    MindMap *map = editor->mindMap();
    map->setSelectedElement(map->mainCentralTheme()->children().first().get());
    QTest::keyClick(canvas(), Qt::Key_Backspace);
    EXPECT_EQ(editor->mindMap()->nodes().size(), 2u);
    // Alt+Left still goes back.
    QTest::keyClick(canvas(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->title() == QLatin1String("Alpha"); }));
}

// No key of the window starts two commands, and none of the window-wide ones is a plain editing
// key the canvas, the outline and the lists act on themselves.
TEST_F(EditorWindowTest, NoKeyOfTheWindowIsTakenTwice) {
    const QList<QKeySequence> editingKeys = {
        QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Return),
        QKeySequence(Qt::Key_Enter),     QKeySequence(Qt::Key_Tab),    QKeySequence(Qt::Key_Space),
        QKeySequence(Qt::Key_Escape),    QKeySequence(Qt::Key_Left),   QKeySequence(Qt::Key_Right),
        QKeySequence(Qt::Key_Up),        QKeySequence(Qt::Key_Down)};
    // Each key with the commands (name and tag) of the window-wide items it starts.
    QMap<QString, QSet<QString>> commands;
    for (QAction *action : window->window()->findChildren<QAction *>()) {
        if (action->shortcutContext() != Qt::WindowShortcut &&
            action->shortcutContext() != Qt::ApplicationShortcut)
            continue;
        const QString command =
            menuActionName(action) + QLatin1Char('/') + QString::number(menuActionTag(action));
        for (const QKeySequence &key : action->shortcuts()) {
            EXPECT_FALSE(editingKeys.contains(key))
                << qPrintable(key.toString()) << " " << qPrintable(command);
            commands[key.toString()].insert(command);
        }
    }
    EXPECT_FALSE(commands.isEmpty());
    for (auto it = commands.cbegin(); it != commands.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1)
            << qPrintable(it.key()) << " starts "
            << qPrintable(QStringList(it.value().cbegin(), it.value().cend()).join(", "));

    // A panel's own keys (the outline's) are none of the window's: Qt would start neither.
    ASSERT_TRUE(menu().router().sendAction(QStringLiteral("showOutlinerPanel")));
    int panelKeys = 0;
    for (QAction *action : window->window()->findChildren<QAction *>()) {
        if (action->shortcutContext() != Qt::WidgetShortcut &&
            action->shortcutContext() != Qt::WidgetWithChildrenShortcut)
            continue;
        for (const QKeySequence &key : action->shortcuts()) {
            ++panelKeys;
            EXPECT_FALSE(commands.contains(key.toString()))
                << qPrintable(key.toString()) << " " << qPrintable(action->objectName()) << " starts "
                << qPrintable(QStringList(commands.value(key.toString()).cbegin(),
                                          commands.value(key.toString()).cend())
                                  .join(", "));
        }
    }
    EXPECT_GT(panelKeys, 0);
}

// In full screen the menu bar hides with the toolbar and both show at the screen's top edge.
// While they are hidden the menus' shortcuts act as in the normal window, the canvas keeps its
// own keys (the slide keys, Escape), and the normal window afterwards shows both as before.
TEST_F(EditorWindowTest, InFullScreenTheBarsHideAndTheMenusShortcutsStillAct) {
    editor->slides()->add();
    editor->slides()->add();
    QMainWindow *frame = window->window();
    QMenuBar *bar = frame->menuBar();
    QvToolbar *toolbar = window->toolbar();
    const QRect barBefore = bar->geometry();
    const QRect toolbarBefore = toolbar->geometry();
    ASSERT_TRUE(bar->isVisible() && toolbar->isVisible());
    const auto key = [this](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : canvas(), Qt::Key(key),
                        modifiers);
    };
    struct Mode {
        const char *command;
        std::function<void()> keysAct;
    };
    const Mode modes[] = {
        {"toggleFullScreenMode",
         [&] {
             edit(editor, "Edited in full screen");
             window->windowDidUpdate();
             key(Qt::Key_S, Qt::ControlModifier);
             EXPECT_FALSE(editor->isDocumentEdited()) << "Save";
         }},
        {"togglePresentationMode",
         [&] {
             key(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
             EXPECT_TRUE(window->isStyleToolbarVisible()) << "Toggle Style Toolbar";
             key(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
             EXPECT_FALSE(window->isStyleToolbarVisible()) << "Toggle Style Toolbar";
         }},
        {"toggleSlideShow",
         [&] {
             ASSERT_EQ(window->presentedSlideIndex(), 0);
             key(Qt::Key_Right);
             EXPECT_EQ(window->presentedSlideIndex(), 1) << "the next slide";
             key(Qt::Key_Left);
             EXPECT_EQ(window->presentedSlideIndex(), 0) << "the previous slide";
         }},
    };
    for (const Mode &mode : modes) {
        SCOPED_TRACE(mode.command);
        focus(canvas());
        ASSERT_TRUE(menu().router().sendAction(QString::fromLatin1(mode.command)));
        ASSERT_TRUE(window->isFullScreen());
        EXPECT_TRUE(bar->isHidden());
        EXPECT_TRUE(toolbar->isHidden());
        mode.keysAct();

        // The pointer at the top edge shows both; below them it hides them again.
        QTest::mouseMove(frame->windowHandle(), QPoint(frame->width() / 2, 0));
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(toolbar->isVisible());
        QTest::mouseMove(frame->windowHandle(),
                         QPoint(frame->width() / 2, toolbar->geometry().bottom() + 20));
        EXPECT_TRUE(bar->isHidden());
        EXPECT_TRUE(toolbar->isHidden());

        // Escape leaves (a first one lets go of a selection).
        editor->mindMap()->setSelectedElement(nullptr);
        key(Qt::Key_Escape);
        EXPECT_FALSE(window->isFullScreen());
        EXPECT_EQ(window->editorMode(), EditorModeNormal);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(toolbar->isVisible());
        ASSERT_EVENTUALLY(bar->geometry() == barBefore && toolbar->geometry() == toolbarBefore);
    }
}

// The slides fold the map as each shows it; leaving the show gives back the user's own folding
// and selection, with no step to undo and the map as saved.
TEST_F(EditorWindowTest, TheSlideShowLeavesTheMapFoldedAsTheUserHadIt) {
    MindMap *map = editor->mindMap();
    MindMapNode *one = theme(editor)->children().at(0).get();
    MindMapNode *two = theme(editor)->children().at(1).get();
    map->addChildToNode(one);
    map->addChildToNode(two);
    const auto takeSlide = [&](MindMapNode *folded, MindMapNode *shown) {
        folded->setCollapsed(true);
        editor->slides()->add()->captureState({shown});
        folded->setCollapsed(false);
    };
    takeSlide(one, two);
    takeSlide(two, one);
    // The user's own: the second branch folded, the first topic selected; saved.
    two->setCollapsed(true);
    map->setSelectedElement(one);
    editor->saveDocument();
    ASSERT_FALSE(editor->isDocumentEdited());
    ASSERT_FALSE(editor->canUndo());

    focus(canvas());
    ASSERT_TRUE(menu().router().sendAction(QStringLiteral("toggleSlideShow")));
    ASSERT_EQ(window->presentedSlideIndex(), 0);
    EXPECT_TRUE(one->collapsed() && !two->collapsed()) << "the first slide's folding";
    QTest::keyClick(canvas(), Qt::Key_Right);
    ASSERT_EQ(window->presentedSlideIndex(), 1);
    EXPECT_TRUE(!one->collapsed() && two->collapsed()) << "the second slide's folding";
    QTest::keyClick(canvas(), Qt::Key_Left);
    QTest::keyClick(canvas(), Qt::Key_Escape);
    ASSERT_FALSE(window->isFullScreen());

    EXPECT_FALSE(one->collapsed());
    EXPECT_TRUE(two->collapsed());
    EXPECT_EQ(map->selectedElement(), one);
    EXPECT_EQ(map->selection().size(), 1);
    EXPECT_FALSE(editor->isDocumentEdited());
    EXPECT_FALSE(editor->canUndo());
    // The next command's step, the snapshot taken ahead once the map rests, holds the user's
    // folding: its undo keeps it.
    ASSERT_TRUE(QTest::qWaitFor([map] { return map->undoStateAheadReady(); }));
    edit(editor, QStringLiteral("After the show"));
    editor->undo();
    EXPECT_FALSE(theme(editor)->children().at(0)->collapsed());
    EXPECT_TRUE(theme(editor)->children().at(1)->collapsed());
}

// The checkbox choices stay enabled in every menu that holds them; on a map that cannot be
// changed they change nothing, by their key or by a click.
TEST_F(EditorWindowTest, TheCheckboxChoicesLeaveAReadOnlyMapAlone) {
    focus(canvas());
    MindMap *map = editor->mindMap();
    MindMapNode *topic = map->mainCentralTheme()->children().first().get();
    map->setSelectedElement(topic);
    map->applyCheckedState(CheckboxCheck, 100);
    ASSERT_EQ(topic->checkboxMode(), CheckboxCheck);
    ASSERT_TRUE(editor->isDocumentEdited());
    ASSERT_TRUE(editor->commitEditor());
    window->togglePresentationMode();
    ASSERT_TRUE(map->readOnly());

    QTest::keyClick(canvas(), Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier); // no checkbox
    QTest::keyClick(canvas(), Qt::Key_Space, Qt::ControlModifier);                     // toggle
    validateMenus();
    for (QAction *choice : window->window()->menuBar()->findChildren<QAction *>())
        if (choice->text() == QLatin1String("Progress 50%") ||
            choice->text() == QLatin1String("Reset Checked State")) {
            EXPECT_TRUE(choice->isEnabled());
            choice->trigger();
        }
    QApplication::processEvents();
    EXPECT_EQ(topic->checkboxMode(), CheckboxCheck);
    EXPECT_EQ(topic->progress(), 100);
    EXPECT_FALSE(editor->isDocumentEdited());
}

// The canvas's menu offers what the clicked element allows, whatever the menu bar showed last.
TEST_F(EditorWindowTest, TheCanvasMenuOffersWhatTheClickedElementAllows) {
    focus(canvas());
    MindMap *map = editor->mindMap();
    MindMapNode *one = map->mainCentralTheme()->children().at(0).get();
    const auto rightClick = [&](MindMapNode *node) -> QMenu * {
        const QPoint at =
            node ? canvas()->mapToViewSpace(node->textBounds().center()).toPoint() : QPoint(5, 5);
        // The press, then the menu's event, as the desktop sends them.
        QTest::mouseClick(canvas(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, canvas()->mapToGlobal(at));
        QApplication::sendEvent(canvas(), &event);
        QMenu *menu = canvas()->findChild<QMenu *>(QStringLiteral("readWriteEditorMenu"));
        EXPECT_TRUE(menu && QTest::qWaitFor([menu] { return menu->isVisible(); }));
        return menu;
    };
    const auto offered = [](QMenu *menu, const char *action) {
        for (QAction *entry : menu->actions())
            if (menuActionName(entry) == QLatin1String(action))
                return entry->isEnabled();
        ADD_FAILURE() << action << " is not in the menu";
        return false;
    };

    // The menu bar shown with nothing selected, then the menu of a topic; then, nothing selected
    // again, the menu of the empty canvas.
    map->setSelectedElement(nullptr);
    validateMenus();
    ASSERT_FALSE(item("delete")->isEnabled());
    QMenu *menu = rightClick(one);
    ASSERT_TRUE(menu);
    EXPECT_EQ(map->selectedElement(), one);
    EXPECT_TRUE(offered(menu, "delete"));
    EXPECT_TRUE(offered(menu, "editText"));
    EXPECT_FALSE(offered(menu, "clearPathCustomization")); // a line's command
    menu->close();
    map->setSelectedElement(nullptr);
    rightClick(nullptr);
    EXPECT_FALSE(offered(menu, "delete"));
    EXPECT_FALSE(offered(menu, "editText"));
    menu->close();
}

// While a topic's text is typed in the canvas, the Font menu's items format the selected
// characters, by the menu and by their keys; the topic keeps the formatting as one step.
TEST_F(EditorWindowTest, TheFontItemsFormatTheTextBeingTyped) {
    focus(canvas());
    MindMap *map = editor->mindMap();
    MindMapNode *topic = map->mainCentralTheme()->children().first().get();
    map->setSelectedElement(topic);
    EXPECT_TRUE(item("toggleFontStyleAspect", FontStyleItalic)->isEnabled()); // the topic's style
    EXPECT_FALSE(item("superscript")->isEnabled());

    map->editText();
    auto *typing = qobject_cast<TextViewEx *>(QApplication::focusWidget());
    ASSERT_TRUE(typing);
    typing->selectAll();
    QTest::keyClick(typing, Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(typing->textCursor().charFormat().fontItalic());
    ASSERT_TRUE(item("superscript")->isEnabled());
    item("superscript")->trigger();
    EXPECT_EQ(typing->textCursor().charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
    EXPECT_FALSE(item("removeFormatting")->isEnabled()); // the canvas's editor has no base font
    QTest::keyClick(typing, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(topic->textFormat(), TextFormatRich);
    EXPECT_NE(topic->text(), QStringLiteral("one"));
    ASSERT_TRUE(canvas()->hasFocus());
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(map->mainCentralTheme()->children().first()->text(), QStringLiteral("one"));
}

// While a text is typed (a topic's text in the canvas, a field of the window), the Edit menu's
// Cut, Copy, Paste and Delete act on its selected characters, as their keys do, never on the
// map's topics.
TEST_F(EditorWindowTest, TheEditItemsCutCopyPasteAndDeleteTheTextBeingTyped) {
    MindMap *map = editor->mindMap();
    MindMapNode *topic = map->mainCentralTheme()->children().first().get();
    auto *field = new QLineEdit;
    auto *dock = new QDockWidget;
    dock->setWidget(field);
    window->window()->addDockWidget(Qt::RightDockWidgetArea, dock);
    QApplication::processEvents();
    const int topics = int(map->nodes().size());

    struct Case {
        const char *name;
        std::function<QWidget *()> open; // the editor, focused, holding the text "one"
        std::function<QString()> text;
    };
    TextViewEx *typing = nullptr;
    const Case cases[] = {
        {"the canvas's editor",
         [&]() -> QWidget * {
             focus(canvas());
             map->setSelectedElement(topic);
             map->editText();
             typing = qobject_cast<TextViewEx *>(QApplication::focusWidget());
             return typing;
         },
         [&] { return typing->toPlainText(); }},
        {"a field",
         [&]() -> QWidget * {
             field->setText(QStringLiteral("one"));
             focus(field);
             return field;
         },
         [&] { return field->text(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *editing = c.open();
        ASSERT_TRUE(editing);
        ASSERT_EQ(c.text(), QStringLiteral("one"));
        QTest::keyClick(editing, Qt::Key_End);
        EXPECT_FALSE(item("copy")->isEnabled()); // nothing selected
        EXPECT_FALSE(item("cut")->isEnabled());
        EXPECT_FALSE(item("delete")->isEnabled());
        QTest::keyClick(editing, Qt::Key_A, Qt::ControlModifier);
        QApplication::clipboard()->clear();
        ASSERT_TRUE(item("copy")->isEnabled());
        item("copy")->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("one"));
        ASSERT_TRUE(item("cut")->isEnabled());
        item("cut")->trigger();
        EXPECT_EQ(c.text(), QString());
        ASSERT_TRUE(item("paste")->isEnabled());
        item("paste")->trigger();
        item("paste")->trigger();
        EXPECT_EQ(c.text(), QStringLiteral("oneone"));
        QTest::keyClick(editing, Qt::Key_Left, Qt::ShiftModifier);
        ASSERT_TRUE(item("delete")->isEnabled());
        item("delete")->trigger();
        EXPECT_EQ(c.text(), QStringLiteral("oneon"));
        EXPECT_EQ(QApplication::focusWidget(), editing);
        EXPECT_EQ(int(map->nodes().size()), topics);
    }
    // The canvas's edit is the topic's text once it ends, one step.
    focus(canvas());
    EXPECT_EQ(topic->text(), QStringLiteral("oneon"));
    QTest::keyClick(canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(map->mainCentralTheme()->children().first()->text(), QStringLiteral("one"));
}
