// The main and assistant editor windows on real widgets: the layout kept in
// the user defaults, the inspector and its tab bar, the toolbar, the sidebar
// and the activity pane, the update pass and closing.
#include "window_fixture.h"

#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPropertyAnimation>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>

#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/provider_type.h"
#include "support/test_support.h"
#include "window/bars/notification_view_controller.h"
#include "window/kit/menu_action.h"
#include "window/kit/segmented_control.h"
#include "window/kit/window_frames.h"
#include "window/shell/feedback_controller.h"
#include "window/shell/window_factories.h"
#include "window/shell/window_notifications.h"
#include "window/toolbar/qv_toolbar.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

UserDefaults &defaults() {
    return UserDefaults::standardUserDefaults();
}

namespace I = EditorToolbarItemIdentifier;
namespace T = InspectorTabIdentifier;

// An inspector panel that records what the window tells it.
class SpyPanel : public InspectorPanel {
public:
    explicit SpyPanel(QString name) : name(std::move(name)) {}
    QWidget *view() override {
        if (!widget)
            widget = new QWidget;
        return widget;
    }
    void setHidden(bool value) override { hidden.append(value); }
    void setReadOnly(bool value) override { readOnly.append(value); }
    void mindMapChanged(MindMap *map) override { shownMaps.append(map); }
    void selectionChanged(MindMapElement *element) override { selections.append(element); }
    QString name;
    QWidget *widget = nullptr;
    QList<bool> hidden;
    QList<bool> readOnly;
    QList<MindMap *> shownMaps;
    QList<MindMapElement *> selections;
};

// The style panels' factory stand-in: spies for the Icon and Style tabs.
class SpyFactory : public WindowPanelFactory {
public:
    InspectorPanel *makeInspectorPanel(const QString &identifier, EditorWindowController *) override {
        if (identifier != T::Icon && identifier != T::Style)
            return nullptr;
        auto *panel = new SpyPanel(identifier);
        panels.insert(identifier, panel);
        return panel;
    }
    QHash<QString, SpyPanel *> panels;
};

} // namespace

TEST_F(WindowTest, AFirstStartShowsTheInspectorOnItsOutlineAndNoStyleStrip) {
    MainEditorWindowController *window = openMain();
    EXPECT_FALSE(window->isInspectorCollapsed());
    EXPECT_EQ(window->selectedTabIdentifier(), T::Outline);
    EXPECT_EQ(window->styleToolsState(), 1);
    EXPECT_EQ(window->tabIdentifiers(),
              QStringList({T::Outline, T::Note, T::Icon, T::Stylesheet, T::Style, T::Slides}));
    // The title names the application for every map.
    EXPECT_EQ(window->window()->windowTitle(),
              window->windowTitleForDocumentDisplayName(QStringLiteral("Trip")));
    EXPECT_EQ(window->window()->centralWidget(), window->splitView());
    EXPECT_EQ(window->splitView()->count(), 3); // sidebar, editor area, inspector
    // On a screen smaller than the default size (the test screen is) the
    // window still leaves room above it for the window manager's title bar.
    const QRect screen = window->window()->screen()->availableGeometry();
    const QRect frame = window->window()->geometry();
    EXPECT_GE(frame.top() - screen.top(), 30) << "room for the title bar";
    EXPECT_TRUE(screen.contains(frame));
}

TEST_F(WindowTest, StoredLayoutValuesAreReadAsThePartSaysAndKeptApartPerWindowKind) {
    struct Case {
        const char *name;
        QVariant width, tab, strip;
        int expectedWidth; // -1: the natural width
        QString expectedTab;
        int expectedStripState;
    };
    const Case cases[] = {
        {"width 1.0 ignored, unknown tab ignored, missing strip hidden", 1.0, "Nowhere", QVariant(), -1,
         T::Outline, 1},
        {"width, tab and strip kept", 300.0, "Style", 1, 300, T::Style, 0},
        {"a text for the strip means hidden", 280.0, "Note", "yes", 280, T::Note, 1},
        {"a zero strip means hidden", 260.0, "Slides", 0, 260, T::Slides, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearWindowDefaults();
        defaults().setObject("mainwindow.inspector.width", c.width);
        defaults().setObject("mainwindow.inspector.activetab", c.tab);
        if (c.strip.isValid())
            defaults().setObject("mainwindow.styletoolbar.visible1", c.strip);
        // The assistant's keys say something else and are not read by the main window.
        defaults().setDouble("assistantwindow.inspector.width", 222);
        defaults().setString("assistantwindow.inspector.activetab", "Icon");
        MainEditorWindowController *window = openMain();
        EXPECT_EQ(window->inspectorDividerIndex(), 1);
        if (c.expectedWidth > 0)
            EXPECT_EQ(window->inspectorWidth(), c.expectedWidth);
        else
            EXPECT_NE(window->inspectorWidth(), 222);
        EXPECT_EQ(window->selectedTabIdentifier(), c.expectedTab);
        EXPECT_EQ(window->styleToolsState(), c.expectedStripState);
        main.reset();
    }
    AssistantEditorWindowController *assistantWindow = openAssistant();
    EXPECT_EQ(assistantWindow->inspectorDividerIndex(), 0);
    EXPECT_EQ(assistantWindow->inspectorWidth(), 222);
    EXPECT_EQ(assistantWindow->selectedTabIdentifier(), T::Icon);
    EXPECT_EQ(assistantWindow->splitView()->count(), 2); // no sidebar
}

TEST_F(WindowTest, TheInspectorStateAndTheFrameSurviveTheWindow) {
    MainEditorWindowController *window = openMain();
    window->showInspectorPanelWithIdentifier(T::Stylesheet);
    window->hideInspectorPanel();
    const QRect frame = window->window()->geometry();
    window->window()->close();
    EXPECT_TRUE(defaults().boolForKey("mainwindow.inspector.closed"));
    EXPECT_EQ(defaults().stringForKey("mainwindow.inspector.activetab"), T::Stylesheet);
    EXPECT_FALSE(defaults().stringForKey("Quorvix.MainWindowFrame").isEmpty());
    EXPECT_TRUE(defaults().stringForKey("Quorvix.AssistantEditorWindowFrame").isEmpty());
    main.reset();

    window = openMain();
    EXPECT_TRUE(window->isInspectorCollapsed());
    EXPECT_EQ(window->window()->geometry().size(), frame.size());
    // A stored frame larger than the screen is fitted to it.
    main.reset();
    defaults().setString("Quorvix.MainWindowFrame", "-5000 -5000 90000 90000");
    window = openMain();
    const QRect screen = window->window()->screen()->availableGeometry();
    const QRect fitted = window->window()->geometry();
    EXPECT_LE(fitted.width(), screen.width());
    EXPECT_LE(fitted.height(), screen.height());
    EXPECT_TRUE(screen.intersects(fitted));
}

// Windows for other maps cascade down and right from the ones shown, where every one opened
// on the same frame and hid the others under it (all titled alike, nothing told them apart).
TEST_F(WindowTest, WindowsForOtherMapsCascadeFromTheOnesShown) {
    const QRect area(0, 0, 1000, 800);
    const QRect frame(100, 100, 600, 400);
    const QRect low(380, 380, 600, 400);  // a step from leaving the area
    const QRect small(960, 760, 40, 40); // too small to be made smaller
    const struct {
        const char *name;
        QRect start;
        QList<QRect> shown;
        QRect placed;
    } cases[] = {
        {"nothing shown", frame, {}, frame},
        {"another corner", frame, {QRect(300, 300, 600, 400)}, frame},
        {"one on the frame", frame, {frame}, frame.translated(24, 24)},
        {"a few pixels off", frame, {frame.translated(3, -4)}, frame.translated(24, 24)},
        {"two in a cascade", frame, {frame, frame.translated(24, 24)}, frame.translated(48, 48)},
        {"the step leaves the area: a little smaller", low, {low}, QRect(404, 404, 596, 396)},
        {"too small then: the area's corner", small, {small}, QRect(0, 0, 40, 40)},
        {"the area's corner taken too", small, {small, QRect(0, 0, 600, 400)}, QRect(24, 24, 40, 40)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cascadedFrame(c.start, c.shown, area), c.placed);
    }
    // Every window of the area taken: the cascade ends.
    QList<QRect> full;
    for (int x = 0; x < 1000; x += 24)
        for (int y = 0; y < 800; y += 24)
            full << QRect(x, y, 10, 10);
    cascadedFrame(QRect(0, 0, 600, 400), full, area);

    // On screen: the main window and two windows for other maps, each at a corner of its own.
    openMain();
    openAssistant();
    FakeWindowDocument thirdDocument{true};
    AssistantEditorWindowController third(&thirdDocument);
    show(&third);
    const QList<QPoint> corners = {main->window()->geometry().topLeft(),
                                   assistant->window()->geometry().topLeft(),
                                   third.window()->geometry().topLeft()};
    EXPECT_NE(corners[0], corners[1]);
    EXPECT_NE(corners[0], corners[2]);
    EXPECT_NE(corners[1], corners[2]);
    const QRect screen = third.window()->screen()->availableGeometry();
    for (QWidget *window : {assistant->window(), third.window()})
        EXPECT_TRUE(screen.contains(window->geometry()));
}

// Asked to show (a later start of the program with nothing to open) while minimised, the window
// comes back in the state it had, where it stayed an icon and the start seemed to do nothing.
TEST_F(WindowTest, AMinimisedWindowAskedToShowComesBackAsItWas) {
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "in its frame");
        MainEditorWindowController *window = openMain();
        if (maximised)
            window->window()->showMaximized();
        window->window()->setWindowState(window->window()->windowState() | Qt::WindowMinimized);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->window()->isMinimized(); }));
        window->showWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->window()->isMinimized(); }));
        EXPECT_TRUE(window->window()->isVisible());
        EXPECT_EQ(window->window()->isMaximized(), maximised);
        main.reset();
    }
}

// A window closed maximised opens maximised again, and keeps the frame it had before, which
// it takes when it is no longer maximised; a window closed in its frame opens in it.
TEST_F(WindowTest, AMaximisedWindowOpensMaximisedOverItsOwnFrame) {
    MainEditorWindowController *window = openMain();
    const QRect frame = window->window()->geometry();
    window->window()->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->window()->geometry() != frame; }));
    window->window()->close();
    EXPECT_EQ(frameFromString(defaults().stringForKey("Quorvix.MainWindowFrame")), frame);
    main.reset();

    window = openMain();
    EXPECT_TRUE(window->window()->isMaximized());
    window->window()->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->window()->geometry().size() == frame.size(); }));
    window->window()->close();
    main.reset();

    window = openMain();
    EXPECT_FALSE(window->window()->isMaximized());
    EXPECT_EQ(window->window()->geometry().size(), frame.size());
}

TEST_F(WindowTest, TheTabBarOpensTabsAndTheActiveSegmentClosesTheInspector) {
    MainEditorWindowController *window = openMain();
    SegmentedControl *bar = window->toolbar()->inspectorTabBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->segmentCount(), 6);
    EXPECT_EQ(bar->selectedSegment(), 0);

    QTest::mouseClick(bar->segmentButton(4), Qt::LeftButton);
    EXPECT_EQ(window->selectedTabIdentifier(), T::Style);
    EXPECT_EQ(bar->selectedSegment(), 4);
    // The active tab's segment closes the inspector and leaves no segment selected.
    QTest::mouseClick(bar->segmentButton(4), Qt::LeftButton);
    EXPECT_TRUE(window->isInspectorCollapsed());
    EXPECT_EQ(bar->selectedSegment(), -1);
    // A second click opens it again on that tab.
    QTest::mouseClick(bar->segmentButton(4), Qt::LeftButton);
    EXPECT_FALSE(window->isInspectorCollapsed());
    EXPECT_EQ(window->selectedTabIdentifier(), T::Style);
    EXPECT_EQ(bar->selectedSegment(), 4);

    // An unknown identifier still shows the pane and answers no.
    window->hideInspectorPanel();
    EXPECT_FALSE(window->showInspectorPanelWithIdentifier(QStringLiteral("Nowhere")));
    EXPECT_FALSE(window->isInspectorCollapsed());
    EXPECT_EQ(window->selectedTabIdentifier(), T::Style);
    // The palette's copy of the tab bar does nothing when clicked.
    SegmentedControl *copy = window->buildInspectorTabBar(true);
    copy->performClick(1);
    EXPECT_EQ(window->selectedTabIdentifier(), T::Style);
    delete copy;
}

TEST_F(WindowTest, PanelsHearWhetherTheyShowAndTheIconPickerFollowsItsOwnMap) {
    auto factory = std::make_shared<SpyFactory>();
    WindowPanelFactory::install(factory);
    MainEditorWindowController *window = openMain();
    // Hidden tabs are not made at start; one asked for later catches up on
    // what the window told the others meanwhile: hidden, read-only, the focused element.
    EXPECT_TRUE(factory->panels.isEmpty());
    MindMap *map = mainDocument.mindMap();
    map->setSelectedElement(map->mainCentralTheme());
    mainDocument.forced = true;
    window->setForcedReadOnly(true);
    auto *style = dynamic_cast<SpyPanel *>(window->inspectorPanel(T::Style));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->hidden, QList<bool>{true});
    EXPECT_EQ(style->readOnly, QList<bool>{true});
    EXPECT_EQ(style->selections, QList<MindMapElement *>{map->focusedElement()});
    EXPECT_FALSE(factory->panels.contains(T::Icon));
    mainDocument.forced = false;
    window->setForcedReadOnly(false);
    EXPECT_EQ(style->readOnly.last(), false);

    // A map of another window asks for its icon picker: nothing here.
    MindMap other;
    NotificationCenter::defaultCenter().postNotification(MindMapInvokeIconPickerNotification, &other);
    EXPECT_NE(window->selectedTabIdentifier(), T::Icon);
    EXPECT_FALSE(factory->panels.contains(T::Icon));
    // This window's map: the Icon tab is made and shows, and the panel is given the map.
    NotificationCenter::defaultCenter().postNotification(MindMapInvokeIconPickerNotification,
                                                         mainDocument.mindMap());
    SpyPanel *icons = factory->panels.value(T::Icon);
    ASSERT_TRUE(icons);
    EXPECT_EQ(window->selectedTabIdentifier(), T::Icon);
    EXPECT_FALSE(icons->hidden.last());
    EXPECT_TRUE(style->hidden.last());
    EXPECT_EQ(icons->shownMaps.last(), mainDocument.mindMap());

    // The map style clears the selection first; the update pass hands the focused element over.
    map->setSelectedElement(map->mainCentralTheme());
    window->invokeMindMapStyle();
    EXPECT_EQ(window->selectedTabIdentifier(), T::Style);
    EXPECT_EQ(map->selectedElement(), nullptr);
    EXPECT_FALSE(style->hidden.last());
    window->windowDidUpdate();
    EXPECT_EQ(style->selections.last(), nullptr);
    map->setSelectedElement(map->mainCentralTheme());
    window->windowDidUpdate();
    EXPECT_EQ(style->selections.last(), map->mainCentralTheme());
    main.reset();
    WindowPanelFactory::install(nullptr);
}

TEST_F(WindowTest, ToolbarsShowTheirWindowKindsDefaultItems) {
    MainEditorWindowController *window = openMain();
    const QStringList mainItems = {I::MindMaps,
                                   I::SearchMindMaps,
                                   I::AddMindMap,
                                   I::SaveMindMap,
                                   I::ExportCommands,
                                   I::NavigateMindMap,
                                   ToolbarItem::SpaceItemIdentifier,
                                   I::UndoCommands,
                                   I::AddCommands,
                                   I::DeleteNode,
                                   I::RearrangeSubtree,
                                   ToolbarItem::SpaceItemIdentifier,
                                   I::Zoom,
                                   I::AutoFocus,
                                   I::Brainstorm,
                                   ToolbarItem::FlexibleSpaceItemIdentifier,
                                   I::InspectorTabBar};
    EXPECT_EQ(window->toolbar()->itemIdentifiers(), mainItems);
    EXPECT_EQ(window->toolbar()->identifier(),
              QStringLiteral("com.FenwrightLabs.QvrWindowController.Toolbar6"));
    EXPECT_TRUE(window->toolbar()->toolbarAllowedItemIdentifiers().contains(I::SearchMindMaps));

    AssistantEditorWindowController *other = openAssistant();
    EXPECT_EQ(other->toolbar()->itemIdentifiers(), mainItems.mid(2));
    EXPECT_EQ(other->toolbar()->identifier(),
              QStringLiteral("com.fenwrightlabs.AssistantEditorWindow.Toolbar6"));
    const QStringList palette = other->toolbar()->toolbarAllowedItemIdentifiers();
    EXPECT_FALSE(palette.contains(I::MindMaps));
    EXPECT_FALSE(palette.contains(I::SearchMindMaps));
    EXPECT_EQ(other->toolbar()->itemForItemIdentifier(I::SearchMindMaps, true), nullptr);
    // "Add Commands" and "AutoFocus" carry a menu and no action: always enabled.
    other->windowDidUpdate();
    for (const QString &identifier : {I::AddCommands, I::AutoFocus}) {
        auto *item = qobject_cast<SegmentedToolbarItem *>(other->toolbar()->itemWithIdentifier(identifier));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->segmentedControl()->isEnabledForSegment(0)) << identifier.toStdString();
    }
}

TEST_F(WindowTest, TheZoomAndSearchItemsReachTheWindowWhenTheyComeAndGo) {
    MainEditorWindowController *window = openMain();
    QvToolbar *toolbar = window->toolbar();
    ASSERT_NE(window->searchBar(), nullptr);
    // Removing the search field hands none; adding it back hands the new field.
    QStringList items = toolbar->itemIdentifiers();
    items.removeAll(I::SearchMindMaps);
    items.removeAll(I::Zoom);
    toolbar->setItemIdentifiers(items);
    EXPECT_EQ(window->searchBar(), nullptr);
    EXPECT_EQ(toolbar->zoomItem(), nullptr);

    window->mindMapView()->zoomAtCenterPoint(1.5);
    toolbar->setItemIdentifiers(items << I::Zoom << I::SearchMindMaps);
    ASSERT_NE(window->searchBar(), nullptr);
    EXPECT_EQ(window->searchBar(), toolbar->searchBar());
    auto *zoom = qobject_cast<SegmentedToolbarItem *>(toolbar->zoomItem());
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->segmentedControl()->label(0), QString(QChar(0x200E)) + QStringLiteral("150%"));
    window->mindMapView()->zoomAtCenterPoint(0.5);
    EXPECT_EQ(zoom->segmentedControl()->label(0), QString(QChar(0x200E)) + QStringLiteral("50%"));
}

TEST_F(WindowTest, AStoredToolbarConfigurationKeepsOnlyAllowedItemsOnce) {
    defaults().setObject(
        "com.fenwrightlabs.AssistantEditorWindow.Toolbar6",
        QStringList({I::Zoom, "Unknown", I::MindMaps, I::Zoom, ToolbarItem::SpaceItemIdentifier,
                     ToolbarItem::SpaceItemIdentifier, I::InspectorTabBar}));
    AssistantEditorWindowController *window = openAssistant();
    EXPECT_EQ(window->toolbar()->itemIdentifiers(),
              QStringList({I::Zoom, ToolbarItem::SpaceItemIdentifier, ToolbarItem::SpaceItemIdentifier,
                           I::InspectorTabBar}));
}

TEST_F(WindowTest, ManyInputEventsInOneTurnGiveOneUpdatePass) {
    MainEditorWindowController *window = openMain();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->updatePassCount() > 0; }));
    QApplication::processEvents();
    const int before = window->updatePassCount();
    for (int i = 0; i < 100; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(window->mindMapView(), &press);
    }
    EXPECT_EQ(window->updatePassCount(), before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->updatePassCount() == before + 1; }))
        << "window->updatePassCount()";
    QTest::qWait(50);
    EXPECT_EQ(window->updatePassCount(), before + 1);
}

TEST_F(WindowTest, ThePassKeepsTheCanvasReadOnlyAndDrawsTheLockOnlyForTheDocument) {
    MainEditorWindowController *window = openMain();
    mainDocument.forced = true;
    window->setForcedReadOnly(true);
    EXPECT_TRUE(window->mindMapView()->isReadOnly());
    EXPECT_TRUE(window->mindMapView()->isForcedLocked());
    mainDocument.forced = false;
    window->windowDidUpdate();
    EXPECT_FALSE(window->mindMapView()->isReadOnly());
    EXPECT_FALSE(window->mindMapView()->isForcedLocked());
}

TEST_F(WindowTest, ClosingStopsValidationClosesDialogsAndTellsTheShell) {
    MainEditorWindowController *window = openMain();
    int posted = 0;
    NotificationCenter::defaultCenter().addObserver(
        MainWindowWillCloseNotification, window, [&](const Notification &) { ++posted; }, this);
    auto *dialog = new QDialog(window->window());
    dialog->show();
    window->window()->close();
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(mainDocument.canCloseCalls, 1);
    EXPECT_EQ(mainDocument.closeCalls, 0); // the main window's document stays
    EXPECT_TRUE(window->isWindowClosing());
    UIValidator item(QStringLiteral("showNotePanel"));
    EXPECT_FALSE(window->validateUserInterfaceItem(item));
    const int passes = window->updatePassCount();
    window->setNeedsUpdate();
    QTest::qWait(20);
    EXPECT_EQ(window->updatePassCount(), passes);

    AssistantEditorWindowController *other = openAssistant();
    other->window()->close();
    EXPECT_EQ(assistantDocument.closeCalls, 1); // an assistant window closes its document
}

// ---- the sidebar and the activity pane ------------------------------------------------------------

TEST_F(WindowTest, TheSidebarShowsAButtonForEachEnabledEntry) {
    RegisteredProvider local(ProviderType::Local, QStringLiteral("Local"));
    RegisteredProvider dropbox(ProviderType::Dropbox, QStringLiteral("<b>Dropbox</b>"));
    RegisteredProvider files(ProviderType::Files, QStringLiteral("Files"));
    MainEditorWindowController *window = openMain();
    ASSERT_EQ(window->explorerNavigationItems().size(), 8);
    SegmentedControl *segments = window->explorerSegments();
    // Local, Dropbox, Files and the cloud set-up; the tags name their places in the full list.
    ASSERT_EQ(segments->segmentCount(), 4);
    EXPECT_EQ(QList<qint64>({segments->tag(0), segments->tag(1), segments->tag(2), segments->tag(3)}),
              QList<qint64>({0, 1, 6, 7}));
    // A provider's title is shown as it is, never as markup.
    EXPECT_EQ(segments->toolTip(1), QStringLiteral("<b>Dropbox</b>"));
    EXPECT_TRUE(segments->segmentButton(1)->toolTip().contains(QStringLiteral("&lt;b&gt;Dropbox&lt;/b&gt;")));

    // Dropbox selected, then switched off: its button goes, the others keep their tags,
    // and the first enabled entry is selected.
    segments->performClick(1);
    EXPECT_EQ(window->selectedExplorerIndex(), 1);
    dropbox->setEnabled(false);
    ASSERT_EQ(segments->segmentCount(), 3);
    EXPECT_EQ(QList<qint64>({segments->tag(0), segments->tag(1), segments->tag(2)}),
              QList<qint64>({0, 6, 7}));
    EXPECT_EQ(window->selectedExplorerIndex(), 0);
    EXPECT_EQ(segments->selectedSegment(), 0);
    // Another provider changing leaves the selection alone.
    segments->performClick(1);
    EXPECT_EQ(window->selectedExplorerIndex(), 6);
    dropbox->setEnabled(true);
    EXPECT_EQ(window->selectedExplorerIndex(), 6);
    EXPECT_EQ(segments->tag(segments->selectedSegment()), 6);

    // New goes to the active explorer: the local store's makes a map there, the others none.
    UIValidator newItem(QStringLiteral("newDocument"));
    EXPECT_FALSE(window->validateUserInterfaceItem(newItem));
    segments->performClick(0);
    EXPECT_TRUE(window->validateUserInterfaceItem(newItem));
}

// Before the window has painted, only the shown tab holds its explorer's view: a chosen
// entry shows its own view at once, and after the first frame every tab holds its entry's.
TEST_F(WindowTest, AChosenSidebarEntryShowsItsOwnViewAndAfterTheFirstFrameEveryTabHoldsItsView) {
    RegisteredProvider local(ProviderType::Local, QStringLiteral("Local"));
    RegisteredProvider files(ProviderType::Files, QStringLiteral("Files"));
    main = std::make_unique<MainEditorWindowController>(&mainDocument);
    QWidget *frame = main->window(); // built, not shown yet
    auto *tabs = frame->findChild<QStackedWidget *>(QStringLiteral("explorerTabs"));
    ASSERT_NE(tabs, nullptr);
    const SidebarEntries &entries = main->explorerNavigationItems();
    ASSERT_EQ(tabs->count(), entries.size());
    EXPECT_EQ(tabs->currentWidget(), entries[0]->view());
    const auto holdsItsView = [&](int i) { return tabs->widget(i) == entries[i]->view(); };

    // Local, Files, the set-up list: Files chosen, its view is the current tab, in its place.
    SegmentedControl *segments = main->explorerSegments();
    ASSERT_EQ(segments->tag(1), 6);
    segments->performClick(1);
    EXPECT_EQ(main->selectedExplorerIndex(), 6);
    EXPECT_EQ(tabs->currentIndex(), 6);
    EXPECT_TRUE(holdsItsView(6));
    EXPECT_TRUE(holdsItsView(0));
    EXPECT_EQ(tabs->count(), entries.size());

    show(main.get());
    EXPECT_TRUE(entries[6]->view()->isVisible());
    const auto everyTabHoldsItsView = [&] {
        for (int i = 0; i < entries.size(); ++i)
            if (!holdsItsView(i))
                return false;
        return true;
    };
    ASSERT_EVENTUALLY(everyTabHoldsItsView());
    EXPECT_EQ(tabs->count(), entries.size());
    EXPECT_EQ(tabs->currentIndex(), 6);
    segments->performClick(0);
    EXPECT_EQ(tabs->currentWidget(), entries[0]->view());
    EXPECT_TRUE(entries[0]->view()->isVisible());
}

TEST_F(WindowTest, TheActivityPaneOpensToItsCaptionPlusEightyAndRemembersItsHeight) {
    MainEditorWindowController *window = openMain();
    const int caption = window->activityCaptionHeight();
    // A first start shows the messages closed to the caption row.
    EXPECT_TRUE(window->areFeedbackDetailsClosed());
    EXPECT_LE(window->activityPane()->height(), caption + 3);

    window->feedbackDisclosureClicked();
    EXPECT_FALSE(window->areFeedbackDetailsClosed());
    EXPECT_EQ(window->activityPane()->height(), caption + 80);
    // Dragged taller, closed and opened again: the height it had.
    QSplitter *sidebar = window->navigatorSplitView();
    sidebar->setSizes({sidebar->height() - 200, 200});
    window->feedbackDisclosureClicked();
    EXPECT_TRUE(window->areFeedbackDetailsClosed());
    window->feedbackDisclosureClicked();
    EXPECT_EQ(window->activityPane()->height(), 200);
    window->windowLayoutChanged();
    EXPECT_EQ(defaults().doubleForKey("mainwindow.activityPane.height"), 200.0);

    // The progress of long work replaces the caption while it runs.
    window->startProgress(-1, QStringLiteral("Uploading <b>Trip</b>"));
    EXPECT_TRUE(window->progressVisible());
    EXPECT_TRUE(window->progressLabel()->isVisibleTo(window->window()));
    EXPECT_FALSE(window->activityCaptionLabel()->isVisibleTo(window->window()));
    EXPECT_EQ(window->progressLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window->progressIndicator()->maximum(), 0); // indeterminate
    window->endProgress();
    EXPECT_FALSE(window->progressLabel()->isVisibleTo(window->window()));
    EXPECT_TRUE(window->activityCaptionLabel()->isVisibleTo(window->window()));
}

// Long work such as a print holds the event loop until it ends: its progress is laid out and drawn
// as it starts and as it changes, not at the next turn of the loop once the work is over.
TEST_F(WindowTest, ProgressIsDrawnWhileLongWorkHoldsTheEventLoop) {
    MainEditorWindowController *window = openMain();
    QApplication::processEvents();
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    window->progressLabel()->installEventFilter(&counter);
    window->startProgress(-1, QStringLiteral("Drawing the pages"));
    EXPECT_GT(counter.paints, 0);
    EXPECT_GT(window->progressLabel()->width(), 0);
    const int started = counter.paints;
    window->progress(0.5, QStringLiteral("Drawing the pages"));
    EXPECT_GT(counter.paints, started);
    window->endProgress();
    window->progressLabel()->removeEventFilter(&counter);
}

// The window's passes leave the menus to be validated when needed: a menu before it opens, and
// all of them before a key that may be the shortcut of one of their items (the shortcuts are
// matched after the focused widget is offered the key), so a shortcut finds its item enabled or
// disabled as the state is now.
TEST_F(WindowTest, MenusAreValidatedBeforeTheyOpenAndBeforeAShortcutKey) {
    openMain();
    QMenu *menu = main->window()->menuBar()->addMenu(QStringLiteral("Test"));
    QAction *unknown = addMenuAction(menu, QStringLiteral("Unknown"), QStringLiteral("noSuchCommand"));
    QAction *styleBar =
        addMenuAction(menu, QStringLiteral("Style Bar"), QStringLiteral("toggleStyleToolbar"));
    styleBar->setShortcut(QKeySequence(Qt::Key_F11));
    main->router().attachMenu(menu);
    QApplication::setActiveWindow(main->window());
    main->mindMapView()->setFocus();
    ASSERT_EVENTUALLY(main->mindMapView()->hasFocus());
    const auto leftStale = [&] {
        unknown->setEnabled(true);
        styleBar->setEnabled(false);
        main->windowDidUpdate();
        return main->router().menusStale() && unknown->isEnabled() && !styleBar->isEnabled();
    };
    const auto itemsValidated = [&] { return !unknown->isEnabled() && styleBar->isEnabled(); };

    // A pass leaves the items as they were; so does a key alone that no item has.
    ASSERT_TRUE(leftStale());
    QTest::keyClick(main->mindMapView(), Qt::Key_F10);
    EXPECT_TRUE(main->router().menusStale());
    EXPECT_TRUE(unknown->isEnabled());

    // The menu about to open.
    emit menu->aboutToShow();
    EXPECT_TRUE(itemsValidated());

    // A key alone that an item has as its shortcut; any key with a modifier, which may be one.
    for (const Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier),
          Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        ASSERT_TRUE(leftStale());
        QTest::keyClick(main->mindMapView(), modifiers ? Qt::Key_F10 : Qt::Key_F11, modifiers);
        EXPECT_TRUE(itemsValidated()) << int(modifiers);
        EXPECT_FALSE(main->router().menusStale());
    }

    // A shortcut given to an item since the last key counts too.
    ASSERT_TRUE(leftStale());
    QTest::keyClick(main->mindMapView(), Qt::Key_F9);
    ASSERT_TRUE(main->router().menusStale());
    unknown->setShortcut(QKeySequence(Qt::Key_F9));
    QTest::keyClick(main->mindMapView(), Qt::Key_F9);
    EXPECT_TRUE(itemsValidated());
}

// The message table is made when the pane opens, or after the first frame when it stays closed.
TEST_F(WindowTest, TheMessageTableIsMadeWhenThePaneOpensOrAfterTheFirstFrame) {
    const auto tableOf = [](MainEditorWindowController *window) {
        return window->window()->findChild<QTableView *>(QStringLiteral("feedbackTable"));
    };
    main = std::make_unique<MainEditorWindowController>(&mainDocument);
    show(main.get());
    EXPECT_TRUE(main->areFeedbackDetailsClosed());
    ASSERT_EVENTUALLY(tableOf(main.get()) != nullptr);
    QTableView *table = tableOf(main.get());
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(table->y(), main->activityCaptionHeight() + 1);
    EXPECT_EQ(main->window()->findChild<QWidget *>(QStringLiteral("feedbackTableStandIn")), nullptr);

    // Opened before it ever painted.
    main = std::make_unique<MainEditorWindowController>(&mainDocument);
    QWidget *frame = main->window(); // built, not shown yet
    EXPECT_EQ(tableOf(main.get()), nullptr);
    main->feedbackDisclosureClicked();
    table = tableOf(main.get());
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisibleTo(frame));
    EXPECT_EQ(table->model(), main->feedbackController());
    const int caption = main->activityCaptionHeight();
    EXPECT_EQ(table->geometry(), QRect(0, caption + 1, main->activityPane()->width(),
                                       main->activityPane()->height() - caption - 1));
}

TEST_F(WindowTest, TheFirstOpeningIsAtMostTheSidebarsHeight) {
    defaults().setString("Quorvix.MainWindowFrame", "0 0 700 150");
    MainEditorWindowController *window = openMain();
    const int sidebar = window->navigatorSplitView()->height();
    ASSERT_LT(sidebar, window->activityCaptionHeight() + 80);
    window->feedbackDisclosureClicked();
    EXPECT_GE(window->activityPane()->height(), sidebar - window->navigatorSplitView()->handleWidth() - 1);
}

TEST_F(WindowTest, ASidebarClosedAtTheEndComesBackClosed) {
    MainEditorWindowController *window = openMain();
    EXPECT_FALSE(window->isExplorerCollapsed());
    window->toggleMindMapExplorer();
    EXPECT_TRUE(window->isExplorerCollapsed());
    UIValidator item(QStringLiteral("toggleMindMapExplorer"));
    item.setIsMenuItem(true);
    EXPECT_TRUE(window->validateUserInterfaceItem(item));
    EXPECT_EQ(item.title(), localizedString(QStringLiteral("action_show_mindmap_explorer")));
    window->window()->close();
    main.reset();
    window = openMain();
    EXPECT_TRUE(window->isExplorerCollapsed());
    window->toggleMindMapExplorer();
    EXPECT_FALSE(window->isExplorerCollapsed());
}

TEST_F(WindowTest, TheMessageLogOpensOnlyMapsTheLocalStoreKnows) {
    RegisteredProvider local(ProviderType::Local, QStringLiteral("Local"));
    local->maps = {QStringLiteral("Known-Guid")};
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    center.clearFeedbackItems();
    center.addItemWithTitle(QStringLiteral("Saved"), QStringLiteral("line one\nline two"), 0, QImage(),
                            QStringLiteral("Known-Guid"));
    center.addItemWithTitle(QStringLiteral("<b>Other</b>"), QStringLiteral("gone"), 2, QImage(),
                            QStringLiteral("known-guid"));
    MainEditorWindowController *window = openMain();
    FeedbackController *log = window->feedbackController();
    ASSERT_EQ(log->rowCount(), 2);
    // Newest first, plain text with the line breaks as spaces.
    EXPECT_EQ(log->data(log->index(1, 0), Qt::DisplayRole).toString(),
              QStringLiteral("Saved \u226B line one line two"));
    window->feedbackTable()->selectRow(0);
    // The id compared as the provider compares ids: a differently cased one is not opened.
    log->navigateToMindMap();
    EXPECT_TRUE(mainDocument.opened.isEmpty());
    window->feedbackTable()->selectRow(1);
    log->navigateToMindMap();
    EXPECT_EQ(mainDocument.opened, QStringList({"Local:Known-Guid"}));
    UIValidator clear(QStringLiteral("clear"));
    EXPECT_TRUE(log->validateUserInterfaceItem(clear));
    log->performAction(QStringLiteral("deleteSelected"), 0, nullptr);
    EXPECT_EQ(center.count(), 1);
    log->performAction(QStringLiteral("clear"), 0, nullptr);
    EXPECT_EQ(log->rowCount(), 0);
    EXPECT_FALSE(log->validateUserInterfaceItem(clear));
}

// The pictures a user sees: notifications over the canvas and the activity pane
// with messages and progress (kept in $QUORVIX_SHOTS_DIR when it is set).
TEST_F(WindowTest, NotificationsAndTheActivityPaneAsTheyShow) {
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    center.clearFeedbackItems();
    MainEditorWindowController *window = openMain();
    window->window()->resize(1280, 800);
    QApplication::processEvents();
    window->mindMapView()->scrollMapToCenter();
    auto keep = [](const QImage &image, const char *name) {
        const QString folder = qEnvironmentVariable("QUORVIX_SHOTS_DIR");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(QString::fromLatin1(name)));
    };
    NotificationViewController *notifications = window->notificationViewController();
    const struct {
        quint64 state;
        const char *caption;
        const char *message;
        const char *file;
    } shown[] = {
        {1, "Not saved yet", "Trip.qvrx is open in another editor; changes stay here.",
         "notification-warning.png"},
        {2, "Could not save", "The disk is full: Trip.qvrx was left as it was.", "notification-error.png"}};
    for (const auto &item : shown) {
        SCOPED_TRACE(item.file);
        // As the feedback centre's delegate hands it over.
        window->showEditorNotification(std::make_shared<FeedbackItem>(QString::fromLatin1(item.caption),
                                                                      QString::fromLatin1(item.message),
                                                                      item.state),
                                       6.0);
        NotificationView *box = notifications->notificationView();
        EXPECT_TRUE(QTest::qWaitFor([&] { return box->height() == NotificationViewController::BoxHeight; }))
            << "box->height()";
        const QImage grab = window->window()->grab().toImage();
        keep(grab, item.file);
        // Over the white canvas the box's colour at alpha 0.8 shows, left of its text.
        const QPoint probe = box->mapTo(window->window(), QPoint(6, box->height() - 6));
        const QColor colour = NotificationViewController::colorForLevel(qint64(item.state));
        const QColor seen = grab.pixelColor(probe * grab.devicePixelRatio());
        EXPECT_NEAR(seen.red(), colour.red() * 0.8 + 255 * 0.2, 4);
        EXPECT_NEAR(seen.green(), colour.green() * 0.8 + 255 * 0.2, 4);
        EXPECT_NEAR(seen.blue(), colour.blue() * 0.8 + 255 * 0.2, 4);
    }
    // A refusal naming a long path, in the light and in a dark appearance: the box fits it.
    const QString refusal = localizedString(QStringLiteral("link_executable_refused"))
                                .arg(QStringLiteral("/home/someone/Documents/projects/travel planning 2026/"
                                                    "scripts/prepare-the-itinerary-for-everyone.sh"));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x21));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, QColor(0xe8, 0xe8, 0xea));
    const QPalette light = window->window()->palette();
    for (const bool isDark : {false, true}) {
        SCOPED_TRACE(isDark ? "dark" : "light");
        window->window()->setPalette(isDark ? dark : light);
        window->showEditorNotification(
            std::make_shared<FeedbackItem>(localizedString(QStringLiteral("editor_link_error_dialog_title")),
                                           refusal, 2),
            6.0);
        NotificationView *box = notifications->notificationView();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !box->findChild<QPropertyAnimation *>(); }));
        keep(window->window()->grab().toImage(),
             isDark ? "notification-long-dark.png" : "notification-long.png");
        QLabel *details = notifications->detailsText();
        const QRect text = details->fontMetrics().boundingRect(
            details->contentsRect(), Qt::TextWordWrap | details->alignment(), details->text());
        EXPECT_TRUE(details->visibleRegion().boundingRect().contains(text));
    }
    window->window()->setPalette(light);
    notifications->hideEditorNotification();

    center.addItemWithTitle(QStringLiteral("Saved"), QStringLiteral("Trip was saved to Files."), 0);
    center.addItemWithTitle(QStringLiteral("Upload failed"),
                            QStringLiteral("Holiday could not reach the cloud."), 2);
    window->feedbackDisclosureClicked();
    window->startProgress(-1, QStringLiteral("Uploading Holiday"));
    QApplication::processEvents();
    const QImage pane = window->window()->grab().toImage();
    keep(pane, "activity-pane.png");
    EXPECT_TRUE(window->feedbackTable()->isVisible());
    EXPECT_EQ(window->feedbackTable()->model()->rowCount(), 2);
    EXPECT_GT(window->feedbackTable()->height(), 60);
    window->endProgress();
    center.clearFeedbackItems();
}
