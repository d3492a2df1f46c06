#pragma once

#include <QAction>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>

#include "canvas/mind_map_editor.h"
#include "model/map_slide.h"
#include "window/bars/brainstorm_bar_view_controller.h"
#include "window/bars/map_search_bar_controller.h"
#include "window/kit/action_router.h"
#include "window/kit/toolbar_background.h"
#include "window/shell/color_popover.h"
#include "window/shell/editor_window_host.h"
#include "window/shell/inspector_panel.h"
#include "window/shell/window_validation.h"
#include "window/toolbar/qv_toolbar.h"

class QDialog;
class QLineEdit;
class QMessageBox;

namespace quorvix {

class BrainstormBarViewController;
class CanvasActions;
class MapSearchBarController;
class ColorPopover;
class EditorWindowActions;
class TextViewActions;
class EditorWindowController;
class EditorWindowDialogs;
class EditorWindowDocument;
class MapSlides;
class MindMapElement;
class MindMap;
class MindMapExportOptions;
class MindMapStorage;
class NotificationViewController;
class SegmentedControl;

// The window of an editor window controller: its close and its events go to the controller.
class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit EditorWindow(EditorWindowController *controller);
    EditorWindowController *controller() const { return m_controller; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    EditorWindowController *m_controller;
};

// The controller of one editor window: it builds the window around the map
// canvas (toolbar, style toolbar strip, inspector with six tabs), binds the
// map of its editor document to the canvas, keeps the window's layout in the
// user defaults, keeps the read-only state of the canvas and the panels in
// step, carries the window's commands and decides which of them are enabled
// (one rule table, window_validation.h). After the input events of each turn
// of the event loop the window runs one update pass (windowDidUpdate): the
// toolbar and the strip are validated again (the menus are left to be validated
// when needed, see ActionRouter::invalidateMenus), the read-only state is
// recomputed and the focused element goes to the style inspector.
//
// MainEditorWindowController adds the explorer sidebar and the activity pane;
// AssistantEditorWindowController shows the canvas and the inspector only.
class EditorWindowController : public QObject,
                               public EditorWindowHost,
                               public ActionResponder,
                               public PopoverColorPickerDelegate {
    Q_OBJECT
public:
    static const QString MainWindowFrameName;      // "Quorvix.MainWindowFrame"
    static const QString AssistantWindowFrameName; // "Quorvix.AssistantEditorWindowFrame"

    // initAsAssistantEditor: the window is built when it is first shown (or asked for).
    EditorWindowController(EditorWindowDocument *document, bool assistantEditor);
    ~EditorWindowController() override;

    // ---- the document and the window ----
    EditorWindowDocument *editorDocument() const { return m_document; }
    void setDocument(EditorWindowDocument *document);
    bool isAssistantEditor() const { return m_isAssistantEditor; }
    bool hasRtlLayout() const { return m_hasRtlLayout; }
    // The window, built on first use (windowDidLoad).
    QMainWindow *window() override;
    bool isWindowLoaded() const override { return m_windowLoaded; }
    MindMapEditor *mindMapView() const { return m_mindMapView; }
    MindMap *getActiveMindMap() const;
    ActionRouter &router() const { return *m_router; }
    // The application's links behind the window's own (document, shell), and
    // whether commands are offered at all (not while the application quits).
    void setCommandLinks(QList<ActionResponder *> links) { m_commandLinks = std::move(links); }
    void setCommandsOffered(std::function<bool()> offered) { m_commandsOffered = std::move(offered); }
    QvToolbar *toolbar() const { return m_toolbar; }
    EditorMode editorMode() const { return m_editorMode; }
    bool isEditorEnabled() const;
    double styleToolbarDefaultHeight() const { return m_styleToolbarDefaultHeight; }
    int styleToolsState() const { return m_styleToolsState; }
    NotificationViewController *notificationViewController() const { return m_notificationViewController; }
    QString windowTitleForDocumentDisplayName(const QString &displayName) const;
    // The alert of an error, shown with open() (deleted when closed).
    QMessageBox *makeErrorAlert(const QuorvixError &error);

    // ---- layout state ----
    QString prefixKeyName(const QString &suffix) const;
    virtual void restoreWindowLayout();
    virtual void windowLayoutChanged();
    void saveInspectorState();
    QSplitter *splitView() const { return m_splitView; }
    QWidget *editorContainer() const { return m_editorContainer; }
    QWidget *inspectorContainer() const { return m_inspectorContainer; }
    QStackedWidget *inspectorTabs() const { return m_inspectorTabs; }
    // The index of the divider before the inspector: after the sidebar and the editor area.
    virtual int inspectorDividerIndex() const { return 0; }
    bool isInspectorCollapsed() const;
    int inspectorWidth() const;

    // ---- the update pass ----
    // Asks for an update pass at the end of this turn of the event loop.
    void setNeedsUpdate();
    virtual void windowDidUpdate();
    void updateReadOnly();
    bool isWindowClosing() const { return m_windowClosing; }
    // How many update passes ran (for tests and benchmarks).
    int updatePassCount() const { return m_updatePassCount; }

    // ---- inspector tabs ----
    void setupInspector();
    void insertIconTabAtIndex(int index);
    void addStyleInspectorTab();
    void addSlideshowTab();
    SegmentedControl *buildInspectorTabBar(bool forPalette);
    void syncInspectorTabBar();
    void inspectorSegmentsChanged(SegmentedControl *sender);
    void showInspectorPanel();
    void hideInspectorPanel();
    bool showInspectorPanelWithIdentifier(const QString &identifier);
    void updateInspectorVisibility();
    void updateOutlinerVisiblity();
    void showOutlinerPanel();
    void showNotePanel();
    void showIconPickerPanel(MindMap *requestingMap = nullptr, bool fromNotification = false);
    void showStyleSelectorPanel();
    void showStyleInspectorPanel();
    void showSlidesPanel();
    void invokeMindMapStyle();
    // The selected tab's identifier, or "" when none.
    QString selectedTabIdentifier() const;
    QStringList tabIdentifiers() const { return m_tabIdentifiers; }
    // The tab's controller, made now if the tab was never shown; null for an unknown tab.
    InspectorPanel *inspectorPanel(const QString &identifier) const;
    // The tab's controller if it was made already, else null.
    InspectorPanel *builtInspectorPanel(const QString &identifier) const;
    QString tabToolTip(const QString &identifier) const;
    QIcon tabImage(const QString &identifier) const;

    // ---- commands ----
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;
    // The state the rule table reads, taken now.
    WindowValidationState validationState() const;
    void zoomFactorSelected(qint64 percent);
    void zoomFactorChangedNotification();
    void toggleFullScreenMode();

    // ---- screen modes (editor_window_modes.cpp) ----
    // Every mode other than the normal window is entered through full screen:
    // the command chooses the mode (enteringMode), the window goes full screen
    // and the mode is applied as it does. Leaving full screen always ends in
    // mode 0; a full screen the window manager makes by itself stays mode 0.
    void togglePresentationMode();
    void toggleSlideShow();
    void editorEscapePressed();
    bool isFullScreen() const;
    EditorMode enteringMode() const { return m_enteringMode; }
    void setEditorMode(EditorMode mode);
    // Keeps the map's folding and selection as the slide show begins, and gives them back as it ends.
    void keepMapStateForSlideShow();
    void restoreMapStateAfterSlideShow();
    void updateFullscreenbutton(bool fullScreen);
    void windowWillEnterFullScreen();
    void windowDidEnterFullScreen();
    void windowWillExitFullScreen();
    void windowDidExitFullScreen();
    // The window's state changed (from EditorWindow::changeEvent).
    void windowStateChanged(Qt::WindowStates oldState);
    void currentMindMapChanged(const void *document);
    // The toolbar's zoom text for a user zoom factor: a left-to-right mark and the rounded percent.
    static QString zoomFactorText(double factor);

    // ---- the bars at the top in full screen (editor_window_modes.cpp) ----
    // In full screen the menu bar and the toolbar hide; they come back while the pointer rests
    // at the screen's top edge and hide again once it has left them. While they are hidden the
    // window holds the menus' items, so that their shortcuts keep working. Leaving full screen
    // shows them as they were (a toolbar the user hid stays hidden).
    bool areTopBarsHidden() const { return m_topBarsAutoHide && !m_topBarsRevealed; }
    // The pointer moved, without a button held, to a point in the window's coordinates.
    void topBarsPointerMoved(const QPoint &at);
    // Toggle Toolbar: in full screen, while the bars are hidden, the choice waits for them.
    void toggleToolbarShown();

    // ---- the style strip and the bars over the canvas (editor_window_modes.cpp) ----
    void updateStyleToolbarVisibility(bool visible, bool animated);
    bool isStyleToolbarVisible() const { return m_styleToolbarVisible; }
    void hideStyleToolbar();
    void toggleStyleToolbar();
    void showMapSearchbar();
    void toggleMapSearchbar();
    void hideSearchBar();
    void showBrainstormBar();
    void hideBrainstormBar();
    MapSearchBarController *searchBarController() const { return m_searchBarController; }
    BrainstormBarViewController *brainstormBarController() const { return m_brainstormBarController; }
    // No touch bar on this platform: none is made and there is nothing to invalidate.
    QObject *makeTouchBar() { return nullptr; }
    void invalidateTouchBar() {}

    // ---- share and cloud export (editor_window_share.cpp) ----
    // Shares the map's exports in the formats the options panel picks, by
    // e-mail or into a folder; nothing is shared when any format fails.
    bool sendEmailMessage();
    // Exports the map in one format into its own cloud, beside the map.
    bool exportToCloud();
    bool shareExports(MindMap *map, MindMapStorage *storage, quint32 formats, bool viewerLink,
                      const MindMapExportOptions &options, const QString &service);
    // The viewer's download address a shared map names: https only, else none.
    using ViewerAddressLookup = std::function<QUrl()>;
    static void setViewerAddressLookup(ViewerAddressLookup lookup);
    static QUrl viewerAddress();
    // How the modal option panels run (tests drive them instead).
    using PanelRunner = std::function<int(QDialog *panel)>;
    void setPanelRunner(PanelRunner runner) { m_panelRunner = std::move(runner); }
    MindMapStorage *currentStorage() const;
    // Whether the shown map is a cloud map saved with changes its server has not seen yet.
    bool hasUnsentChanges() const;
    void showUnsentChanges();
    QSizeF exportSelectionSize() const;

    // ---- link commands (editor_window_links.cpp) ----
    // Links the selected topic to a map, a web address or file, a document of
    // the map's cloud, a contact, or the topic in the link buffer; adds a
    // picture of the map's cloud; copies a link to the selected topic.
    void addDiagramLink();
    void addURLLink();
    void addCloudDocumentLink();
    void addImageFromCloud();
    void addContactLink();
    void copyLink();
    void pasteLink();
    void nextSlide();
    void previousSlide();
    // The index of the slide the canvas presents in the document's slides; -1 for none.
    qsizetype presentedSlideIndex() const;
    void focusEditor();
    // Whether a new map can be made from the selection by the command
    // ("mindMapFromSelection" or "linkedMindMapFromSelection").
    virtual bool canCreateMapFromSelection(const QString &action) const;

    // ---- styling, presets and new maps from the selection (editor_window_styling.cpp) ----
    // Opens the colour grid next to the selected element for a colour aspect
    // (1 text, 2 fill, 32 stroke) when a styled element is selected.
    void pickColorAspect(quint64 aspect);
    void pickFillColor() { pickColorAspect(2); }
    void pickStrokeColor() { pickColorAspect(32); }
    void pickTextColor() { pickColorAspect(1); }
    void popoverColorPicked(ColorPopover *popover, const Color &color) override;
    // The colour popover, made on first use (null until then or without the panels).
    ColorPopover *colorPopover() const { return m_colorPopover; }
    void fontSizeSelected(qint64 size);
    void toggleFontStyle(quint64 aspect);
    // Sets the sheet whose key the sender's data holds; any other sender does nothing.
    void changeStyleSheet(const QAction *sender);
    void applyPreset();
    void addPresetFromSelection();
    void nonCustomizedStyleError();
    void mindMapFromSelection();
    void linkedMindMapFromSelection();
    static QString appendAction(const QString &text, const QString &shortcut);

    // ---- hooks of the main and assistant windows ----
    virtual void setupExplorer() {}
    virtual void hideMindMapExplorer() {}
    virtual void explorerSegmentsChanged() {}
    virtual void feedbackDisclosureClicked() {}
    virtual void setSearchBar(QLineEdit *field) { (void)field; }
    virtual void newDocument() override {}
    virtual void toggleMindMapExplorer();
    virtual void toggleFullScreen() {}
    bool restoreClosedInspector() const { return m_restoreClosedInspector; }
    bool restoreClosedExplorer() const { return m_restoreClosedExplorer; }

    // ---- EditorWindowHost ----
    void showWindow() override;
    void closeWindow() override;
    void saveWindowState() override;
    void dispose() override;
    void setDocumentTitle(const QString &title) override;
    void setDocumentEdited(bool edited) override;
    void setForcedReadOnly(bool readOnly) override;
    void setIsRecyclerMap(bool inRecycler) override;
    void mindMapSwitched() override;
    void windowNeedsUpdate() override { setNeedsUpdate(); }
    bool canAutoSave() const override;
    void presentError(const QuorvixError &error) override;
    void presentSaveFailure(const QuorvixError &error, std::function<void()> saveAs) override;
    bool askSaveAsBeforeEditsGo(const QuorvixError &error) override;
    bool askQuitAnyway(const QuorvixError &error) override;
    bool confirmRevertToSaved() override;
    MindMapDialogs *mindMapDialogs() override;

    // ---- FeedbackProgressDelegate ----
    void startProgress(double progress, const QString &title) override;
    void progress(double progress, const QString &title) override;
    void endProgress() override;
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double duration) override;

    // ---- closing ----
    // The window's close button or Close Window: answers whether it may close.
    bool windowShouldClose();
    // What the application asks before a close by the user (not one the
    // document starts); a false answer keeps the window open.
    void setCloseCheck(std::function<bool()> check) { m_closeCheck = std::move(check); }
    virtual void windowWillClose();

    // Controls of the window, for the windows' tests and pictures.
    QToolButton *fullscreenButton() const { return m_fullscreenButton; }
    QToolButton *nextSlideButton() const { return m_nextSlideButton; }
    QToolButton *previousSlideButton() const { return m_previousSlideButton; }
    // The style strip, its items made if they were not yet.
    ToolbarBackground *styleToolbar();

signals:
    // After every update pass.
    void windowUpdated();
    // Once, right after the canvas's first frame has been painted.
    void firstFrameShown();

protected:
    // Saves the open map's edits (a failure is shown); true with no map or once they are saved.
    bool commitEditor();
    // windowDidLoad: builds the window and restores its layout.
    virtual void windowDidLoad();
    virtual void buildWindowContents();
    void setupToolbar();
    // Gives the splitter's panes their natural sizes, the stretching one the rest.
    virtual void initializePaneSizes(QSplitter *splitter);
    void setupStyleToolbar();
    // The strip's items are made the first time the strip shows (or is asked for).
    void buildStyleToolbarItems();
    // The style strip's height became known.
    virtual void styleToolbarHeightChanged() {}
    void translate();
    void alignEditorAndStyleToolbar();
    void updateSlideButtons();
    // Presents the next slide (step 1) or the previous one (step -1): the slides tab steps
    // through its list, which shows the slide; without the tab the canvas steps, and past
    // either end nothing moves.
    void stepSlide(int step);
    void closeChildWindows();
    // The closing steps every editor window takes; answers whether the user closed it
    // (not its document, not the quit).
    bool beginClosing();
    // The user closed the window: an edited map is saved; the assistant closes its document.
    virtual void windowClosedByUser();
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *makeTab(const QString &identifier);
    InspectorPanel *buildTab(const QString &identifier);
    void catchUpInspectorPanel(const QString &identifier, InspectorPanel *panel);
    void buildShownTab();
    // Whether the canvas and the inspector's panels are read-only now.
    bool inspectorReadOnly() const;
    // The chain of command links as it is now.
    QList<ActionResponder *> commandChain() const;
    bool performAutoFocusCommand(const QString &action);
    bool performLinkCommand(const QString &action);
    bool performModeCommand(const QString &action);
    int runModalPanel(QDialog *panel);
    void toggleFullScreenWithMode(EditorMode mode);
    // Places the search and brainstorm bars at the canvas's top right corner.
    void placeCanvasBars();
    void beginHidingTopBars();
    void endHidingTopBars();
    void hideTopBars();
    void revealTopBars();
    // The window's own menu bar (not one the desktop shows elsewhere); null without one.
    QWidget *windowMenuBar() const;
    // The sidebar of the main window: whether it is open, and opening it again.
    virtual bool isSidebarOpen() const { return false; }
    virtual void showSidebar() {}
    bool performStylingCommand(const QString &action, qint64 tag, QAction *sender);
    void observeNotifications();

    EditorWindowDocument *m_document;
    bool m_isAssistantEditor;
    bool m_windowLoaded = false;
    bool m_windowClosing = false;
    bool m_disposed = false;
    bool m_firstFrameShown = false;
    bool m_closingForDocument = false;
    bool m_hasRtlLayout = false;
    bool m_restoreClosedInspector = false;
    bool m_restoreClosedExplorer = false;
    EditorMode m_editorMode = EditorModeNormal;
    EditorMode m_enteringMode = EditorModeNormal;
    bool m_ownFullScreenTransition = false;
    // The window was maximised when a screen mode took it to full screen.
    bool m_maximizedBeforeFullScreen = false;
    // The map's folding and selection as the slide show found them: its slides fold the map as each
    // shows it, and leaving the show gives the user's own back.
    std::unique_ptr<MapSlide> m_foldingBeforeSlideShow;
    QList<std::weak_ptr<MindMapElement>> m_selectionBeforeSlideShow;
    // In full screen: the bars at the top hide, and whether the pointer has them shown now.
    bool m_topBarsAutoHide = false;
    bool m_topBarsRevealed = false;
    // While the bars hide: whether the toolbar shows with them (the user's Toggle Toolbar).
    bool m_toolbarChosenShown = true;
    // The menus' items the window holds while the menu bar is hidden.
    QList<QPointer<QAction>> m_heldMenuItems;
    bool m_styleToolbarVisible = false;
    PanelRunner m_panelRunner;
    QPointer<MapSearchBarController> m_searchBarController;
    QPointer<BrainstormBarViewController> m_brainstormBarController;
    int m_styleToolsState = 1;
    double m_styleToolbarHeight = 0;
    double m_styleToolbarDefaultHeight = 0;
    bool m_styleToolbarItemsBuilt = false;
    int m_updatePassCount = 0;

    QPointer<EditorWindow> m_window;
    QPointer<MindMapEditor> m_mindMapView;
    QPointer<QSplitter> m_splitView;
    QPointer<QWidget> m_editorContainer;
    QPointer<QWidget> m_inspectorContainer;
    QPointer<QStackedWidget> m_inspectorTabs;
    QPointer<ToolbarBackground> m_styleToolbar;
    QPointer<QToolButton> m_hideStyleToolsButton;
    QPointer<QToolButton> m_fullscreenButton;
    QPointer<QToolButton> m_nextSlideButton;
    QPointer<QToolButton> m_previousSlideButton;
    QPointer<QvToolbar> m_toolbar;
    QPointer<ColorPopover> m_colorPopover;
    NotificationViewController *m_notificationViewController = nullptr;
    std::unique_ptr<EditorWindowDialogs> m_dialogs;
    ActionRouter *m_router = nullptr;
    std::unique_ptr<CanvasActions> m_canvasActions;
    std::unique_ptr<EditorWindowActions> m_windowActions;
    std::unique_ptr<TextViewActions> m_textViewActions;
    QList<ActionResponder *> m_commandLinks;
    std::function<bool()> m_commandsOffered;
    std::function<bool()> m_closeCheck;
    QTimer m_updateTimer;
    qint64 m_notificationToken = 0;

    // The six tabs: identifiers in order, their panels and views.
    QStringList m_tabIdentifiers;
    QHash<QString, InspectorPanel *> m_panels;
    QHash<QString, QWidget *> m_tabViews;
    QList<InspectorPanel *> m_ownedPanels;
};

} // namespace quorvix
