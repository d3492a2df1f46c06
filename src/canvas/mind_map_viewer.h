#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "canvas/auto_focusser.h"
#include "canvas/node_creator_tools.h"
#include "canvas/rearrange_marker_hit_tester.h"
#include "canvas/feedback_mode_view_controller.h"
#include "layout/painting_canvas_state.h"
#include "model/map_slides_listeners.h"
#include "model/mind_map_listeners.h"

class QMouseEvent;

namespace quorvix {

class SnapEngine;
class DragSelector;
class ElementMover;
class KeyboardHandler;
class LinkFollower;
class MapSlide;
class MindMapDropHandler;
class PictureCommands;
class NodeGroup;

// Notifications the canvas posts, with the canvas as the object.
inline constexpr const char *MindMapViewUserScaleChangedNotification =
    "MindMapViewUserScaleChangedNotification";
inline constexpr const char *MindMapViewEscapePressedNotification = "MindMapViewEscapePressedNotification";
inline constexpr const char *MindMapViewHandleLinkClickedNotification =
    "MindMapViewHandleLinkClickedNotification";
inline constexpr const char *MindMapViewVoiceMemoClickedNotification =
    "MindMapViewVoiceMemoClickedNotification";
inline constexpr const char *MindMapViewOpenFullSizeImageNotification =
    "MindMapViewOpenFullSizeImageNotification";

// Told of every change of the map the canvas shows.
class MindMapChangedListener {
public:
    virtual ~MindMapChangedListener() = default;
    virtual void mindMapChanged(MindMap *map) = 0;
};

// The view that shows one map and turns mouse, wheel, gesture and key input
// into map commands. It is not inside a scroll area: the widget is exactly the
// visible area, and it keeps its own viewport: map point m is shown at view
// point m * scaleFactor() - position(). It is the map's node editor and the
// painter's source of the editing aids (tool handles, lasso, snap guides).
//
// Drags (scrolling, moving elements, tool handles, the lasso) are states of
// the widget, from the press to the release or Escape, ticked every 20 ms for
// the hold delays and auto-scrolling; the wheel and other presses are ignored
// while one runs.
class MindMapViewer : public QWidget,
                      public MindMapNodeEditor,
                      public PaintingCanvasState,
                      public AutoFocusserDelegate,
                      public MapSlidesPresenter {
    Q_OBJECT
public:
    explicit MindMapViewer(QWidget *parent = nullptr);
    ~MindMapViewer() override;

    // ---- binding ----
    MindMap *mindMap() const override { return m_mindMap; }
    void setMindMap(MindMap *map);
    // A map is shown and it is enabled.
    bool enabled() const;
    void setModelessEditor(MindMapModelessEditor *editor);
    MindMapModelessEditor *modelessEditor() const { return m_modelessEditor; }
    void setHierarchyListener(HierarchyListener *listener);
    HierarchyListener *hierarchyListener() const { return m_hierarchyListener; }
    void setMindMapChangedListener(MindMapChangedListener *listener) { m_mindMapChangedListener = listener; }
    MindMapChangedListener *mindMapChangedListener() const { return m_mindMapChangedListener; }
    bool isReadOnly() const override { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool isFocused() const override;
    bool isForcedLocked() const { return m_isForcedLocked; }
    void setIsForcedLocked(bool locked);
    bool isRecyclerMap() const { return m_isRecyclerMap; }
    void setIsRecyclerMap(bool inRecycleBin);
    // Whether the document may save the map now: not in the middle of an edit,
    // a mode, or a drag.
    bool canAutoSave() const;

    // ---- viewport ----
    QPointF position() const { return m_position; }
    void setPosition(const QPointF &position);
    QPointF constraintPosition(const QPointF &position) const;
    void scrollBy(double dx, double dy, bool animated = false);
    // Moves the viewport during drags without ending any mode; true when it moved.
    bool autoScrollWithVector(const QPointF &vector);
    QPointF calculateAutoScrollVector(const QPointF &viewPoint) const;
    QPointF viewToMapSpace(const QPointF &viewPoint) const;
    QPointF mapToViewSpace(const QPointF &mapPoint) const;
    QRectF mapRectToViewRect(const QRectF &mapRect) const;
    // The map's visual area (visible parts), kept until the map changes.
    QRectF visualArea() const;
    // The visible part of the map, in map coordinates.
    QRectF getMapClipRect() const;
    QPointF getViewCenterPoint() const;
    bool isScrollAnimating() const { return m_animating; }

    // ---- zoom ----
    double userScaleFactor() const { return m_userScaleFactor; }
    void setUserScaleFactor(double scale);
    double scaleFactor() const { return m_scaleFactor; }
    double deviceScaleFactor() const { return m_deviceScaleFactor; }
    double editorGlobalScaleFactor() const { return m_globalScaleFactor; }
    void setEditorGlobalScaleFactor(double scale);
    static double calcDeviceScaleFactor() { return 1.0; }
    void userScale(double scale, const QPointF &focusPoint);
    void zoomAtCenterPoint(double scale);
    void zoomIn();
    void zoomOut();
    void zoomActualSize();
    void zoomContents();
    void zoomToRect(const QRectF &mapRect, bool animated, double maxScale);
    // The zoom and centring commands as a menu would offer them.
    enum class ViewCommand {
        ZoomIn,
        ZoomOut,
        ZoomActualSize,
        ZoomContents,
        ScrollMapToCenter,
        ScrollSelectedToCenter
    };
    bool validateCommand(ViewCommand command) const;
    void performCommand(ViewCommand command);

    // ---- scrolling to elements ----
    void scrollMapPointToCenter(const QPointF &mapPoint, bool animated = false);
    void scrollMapRectToCenter(const QRectF &mapRect);
    void scrollElementToCenter(MindMapElement *element, bool animated = false) override;
    void scrollSelectedElementToCenter();
    void scrollMindMapToCenter() override;
    void scrollMapToCenter();
    // Scrolls now and again after every change of the canvas's size until the user scrolls,
    // zooms, clicks or types in it, or another map is shown: a map shown while the window still
    // lays itself out (a first start, a new mode hiding panes) ends up placed as asked for the
    // canvas's final size, not for a size it had on the way.
    void scrollNowAndWhenShown(std::function<void()> scroll);
    // Keeps the map point now at the canvas's centre there while the canvas's size settles.
    void keepCentreWhileSizeSettles();
    void scrollElementVisible(MindMapElement *element) override { scrollElementVisible(element, false); }
    void scrollElementVisible(MindMapElement *element, bool animated) override;
    void scrollSelectedElementVisible();
    void scrollPageDown();
    void scrollPageUp();
    void scrollToBeginningOfDocument();
    void scrollToEndOfDocument();
    void getEditorScrollState(MindMapEditorScrollState *state) override;
    void setEditorScrollState(MindMapEditorScrollState *state) override;
    void mindMapLoaded(MindMapLoadKind kind) override;

    // ---- painting ----
    // The painter flags of the next pass (refreshes the auto focus as the pass does).
    quint32 paintFlags();
    // The pass into any painter whose device has the widget's size.
    void paintCanvas(QPainter &painter, const QRectF &rect);
    // The element that owns the tooltip at a view point, or null.
    MindMapElement *toolTipElementAt(const QPointF &viewPoint) const;
    // The tooltip's text at a view point (plain text, escaped for display).
    QString toolTipAt(const QPointF &viewPoint) const;

    // ---- PaintingCanvasState ----
    INodeCreatorToolsAccess *elementTools() const override;
    QPointF getElementToolLocation(const ElementToolState &tool) const override;
    IEditorSnapEngineAccess *getSnapEngine() const override;
    QPainterPath buildDragSelectorPath() const override;

    NodeCreatorTools *tools() const { return m_elementTools.get(); }
    ElementMover *elementMover() const { return m_elementMover.get(); }
    DragSelector *dragSelector() const { return m_dragSelector.get(); }
    SnapEngine *snapEngine() const { return m_snapEngine.get(); }
    AutoFocusser *autoFocusser() const { return m_autoFocusser.get(); }
    // The branch boxes the rearrange tests of this canvas's map keep between drag steps.
    RearrangeBranchBoxes &rearrangeBranchBoxes() { return m_rearrangeBranchBoxes; }
    KeyboardHandler *keyboardHandler() const { return m_keyboardHandler.get(); }
    // Replace the stand-ins of the element tools, snapping, arrow keys and auto focus.
    void setElementTools(std::unique_ptr<NodeCreatorTools> tools);
    void setSnapEngine(std::unique_ptr<SnapEngine> engine);
    void setKeyboardHandler(std::unique_ptr<KeyboardHandler> handler);
    void setAutoFocusser(std::unique_ptr<AutoFocusser> focusser);

    // ---- node-editor callbacks ----
    void mindMapChanged() override;
    void selectedElementChanged() override;
    void updateElementTools(MindMapElement *element) override;
    void cancelEditorModes() override { cancelEditorModes(true); }
    void cancelEditorModes(bool all);
    // In-place editing comes with the editing canvas: a new element's pending undo step is pushed at once.
    void startEditingNewNode(MindMapNode *node, const QByteArray &undoState) override;
    void startEditingText(MindMapText *text, const QByteArray &undoState, bool creatingText) override;
    void createToolInvokedAt(const QPointF &point) override;
    void createToolMoved(qint64 tool) override;
    void hideTopicToolLongPressed(const QPointF &point) override;
    void relinkRelationTo(bool movingSource, const QPointF &point) override;
    void relinkRelationToolMoved(bool movingSource, const QPointF &point) override;
    void enterGroupEditMode() override;
    void updateElementToolsVisibility();
    // Repaints what a change of the selection changes: the selected look and the element tools
    // where they were last painted and where they are now; the whole view where the selection's
    // look reaches further (auto focus, slides, one selected element becoming several).
    void redrawSelection();
    // ---- auto focus ----
    void autoFocusChanged(AutoFocusser *) override { update(); }

    // ---- modes ----
    void addCrossLink();
    bool handleCrossLinkCreation(MindMapNode *target);
    void cancelCrossLinkMode();
    void cancelGroupEditMode();
    bool isInGroupEditMode() const { return !m_nodeGroupSource.expired(); }
    MindMapNode *crossLinkSource() const;
    NodeGroup *nodeGroupSource() const;
    void externalCancelFeedbackMode(bool sender);
    FeedbackModeViewController *feedbackModeViewController() const { return m_feedbackModeView; }
    // Hooks of the editing canvas; nothing is edited in place, no action bar here.
    virtual bool isInplaceEditing() const { return false; }
    virtual bool isActionBarVisible() const { return false; }
    // The editing canvas ends its own modes here (an open edit, popovers).
    virtual void performCancelEditorModes() {}

    // ---- clicks ----
    bool handleNodeDetailsClick(MindMapElement *element, const QPointF &mapPoint,
                                Qt::KeyboardModifiers modifiers);
    bool handleIconClick(MindMapNode *node);
    virtual bool handleCheckboxClick(MindMapNode *, const QPointF &) { return false; }
    bool handleDateClick(MindMapNode *node, bool onIcon);
    virtual bool handleContactLink(int linkType, const QString &linkId);
    bool handleLinkClick(MindMapNode *node, bool openInNewWindow);
    bool handleVoiceMemoClick(MindMapNode *node);
    void openFullSizeImage();
    // Follows links, memos and full-size pictures; without one these clicks are only announced.
    void setLinkFollower(std::unique_ptr<LinkFollower> follower);
    LinkFollower *linkFollower() const { return m_linkFollower.get(); }
    // Takes drags from outside the canvas; without one nothing can be dropped.
    void setDropHandler(std::unique_ptr<MindMapDropHandler> handler);
    MindMapDropHandler *dropHandler() const { return m_dropHandler.get(); }
    // Marks the topic under a drag as the drop target (null clears the mark). The
    // mark changes no geometry: what the passes prepared stays valid.
    void setDropTarget(MindMapNode *node);
    // Carries out the map's picture commands; without one they do nothing.
    void setPictureCommands(std::unique_ptr<PictureCommands> commands);
    PictureCommands *pictureCommands() const { return m_pictureCommands.get(); }
    void addImageUnlinked(bool unlinked) override;
    void editSelectedImage() override;
    void invokeEmbeddedImagePicker() override;
    void addImageAsTopic() override;
    void addImageFromPasteboard(Pasteboard *pasteboard, MindMapNode *node) override;
    NodeGroup *groupContainingSelectedNode() const;
    void clearSelectionTimerTick();
    bool ignoresMouseDown() const { return m_ignoreMouseDown; }
    bool selectionClearPending() const { return m_clearSelectionTimer.isActive(); }
    void cancelOperation();
    void moveUp();
    void moveDown();
    void moveLeft();
    void moveRight();

    // ---- drags ----
    enum class DragKind { None, Scroll, Move, Tool, Lasso };
    DragKind activeDrag() const { return m_drag.kind; }
    bool isScrolling() const { return m_scrolling; }
    // The hold that picks up a branch ("editorChildMoveDelay", clamped to 0.2 .. 3.0 seconds).
    static double childMoveDelay();

    // ---- slides ----
    bool presentingSlides() const { return m_presentingSlides; }
    void setPresentingSlides(bool presenting);
    MapSlide *presentedSlide() const { return m_presentedSlide; }
    void setPresentedSlide(MapSlide *slide);
    void slideDeleted(MapSlide *slide) override;
    void allSlidesDeleted() override;
    void nextSlide();
    void previousSlide();

    // ---- settings ----
    bool topicHasHideTool() const { return m_topicHasHideTool; }
    void setTopicHasHideTool(bool value);
    bool topicHasResizeTool() const { return m_topicHasResizeTool; }
    void setTopicHasResizeTool(bool value);
    bool centerConnectedCentralThemes() const { return m_centerConnectedCentralThemes; }
    void setCenterConnectedCentralThemes(bool value);
    bool suppressDimmedElements() const { return m_suppressDimmedElements; }
    void setSuppressDimmedElements(bool value);

    // A line under the empty canvas's text (what the window offers to open a map).
    void setEmptyHint(const QString &hint);
    const QString &emptyHint() const { return m_emptyHint; }

    QSize sizeHint() const override { return {800, 600}; }

signals:
    // The map changed, another was loaded, or the selection changed.
    void mapChanged();
    // The user zoom changed (as MindMapViewUserScaleChangedNotification says).
    void userScaleChanged();
    // The presentation should step (the window performs it).
    void nextSlideRequested();
    void previousSlideRequested();
    // A long press on a tool handle asks for one of these map commands (by name).
    void toolMenuCommandChosen(const QString &command);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // Tab belongs to the map (it adds a child topic), not to focus travel; in a bar on the canvas
    // it goes on to the next control.
    bool focusNextPrevChild(bool next) override;
    // Keys of the editing commands; the stand-in of the editing canvas adds and deletes topics.
    virtual bool performEditingKey(QKeyEvent *event);
    // The next mouse press within this time is not taken as a canvas click.
    void ignoreMouseDownFor(int milliseconds);

private:
    // The keyboard focus is in a widget on the canvas (a bar's control, the text edited in place):
    // a key reaching the canvas is one that widget left unused.
    bool focusIsInAChild() const;
    void arrowKey(int key, bool forward);
    void mouseDown(QMouseEvent *event, int clickCount);
    void magnify(double magnification);
    void scheduleSelectionClear();
    void applySettings();
    void settingChanged(const QString &key);
    void drawEmptyText(QPainter &painter, const QRectF &rect);
    void drawRecyclerImage(QPainter &painter);
    void drawLockImage(QPainter &painter);
    void showFeedbackModeView(FeedbackMode mode);
    void hideFeedbackModeView();
    void runScrollAnimation(const QPointF &delta);

    void startScrolling(QMouseEvent *event);
    void moveSelectedElement(MindMapElement *element, QMouseEvent *event);
    void handleElementTools(QMouseEvent *event, NodeToolIndex tool);
    void startLassoSelection(QMouseEvent *event);
    void dragMoved(QMouseEvent *event, bool release);
    void dragTick();
    void endDrag(bool cancelled, bool longPress = false);
    void toolLongPressed(NodeToolIndex tool, const QPointF &mapPoint);
    void popUpToolMenu(const QString &titleKey, const QList<QPair<QString, QString>> &items,
                       const QPointF &mapPoint);

    // viewport
    double m_globalScaleFactor = 1.0;
    double m_monitorScaleFactor = 1.0;
    double m_deviceScaleFactor = 1.0;
    double m_userScaleFactor = 1.0;
    double m_scaleFactor = 1.0;
    QPointF m_position;
    bool m_animating = false;
    bool m_stopAnimation = false;

    // state
    bool m_ignoreMouseDown = false;
    bool m_isRecyclerMap = false;
    bool m_cancelling = false;
    bool m_scrolling = false;
    bool m_readOnly = false;
    bool m_isForcedLocked = false;
    bool m_presentingSlides = false;
    // A map loaded before the canvas has its real size is scrolled into place
    // again when the canvas first shows (the size it was centred for was a guess).
    std::function<void()> m_scrollWhenShown;
    bool m_topicHasHideTool = false;
    bool m_topicHasResizeTool = false;
    bool m_suppressDimmedElements = true;
    bool m_centerConnectedCentralThemes = true;
    QString m_emptyHint;
    // Measured once per change of the map: a large map is not walked on every
    // scroll step and frame. A frame after an unchanged one paints read-only.
    mutable QRectF m_visualArea;
    mutable bool m_visualAreaValid = false;
    // The geometry generation of the map shown when the area was last measured (0: not measured).
    mutable quint64 m_visualAreaGeneration = 0;
    bool m_readOnlyPassesPrepared = false;
    void mapContentChanged();
    // Where the last frame showed the selection's look and the element tools (map coordinates),
    // and whether several elements were selected then.
    QRectF selectionPaintArea() const;
    QRectF m_paintedSelectionArea;
    bool m_paintedMultipleSelection = false;
    // Inside selectedElementChanged(): the tools appearing or going are part of its redraw.
    bool m_changingSelection = false;
    // A paint of the whole view is under way: what its pass validates it also draws.
    bool m_paintingWholeView = false;
    // Asks for a repaint of the whole view, unless one is being painted.
    void redraw();
    QImage m_recyclerImage;
    QImage m_lockImage;

    MindMap *m_mindMap = nullptr; // not owned: the editor document's map
    MindMapModelessEditor *m_modelessEditor = nullptr;
    HierarchyListener *m_hierarchyListener = nullptr;
    MindMapChangedListener *m_mindMapChangedListener = nullptr;
    MapSlide *m_presentedSlide = nullptr; // cleared when its list deletes it

    std::weak_ptr<MindMapElement> m_crossLinkSource;
    std::weak_ptr<MindMapElement> m_nodeGroupSource;
    QPointer<FeedbackModeViewController> m_feedbackModeView;

    std::unique_ptr<NodeCreatorTools> m_elementTools;
    std::unique_ptr<ElementMover> m_elementMover;
    std::unique_ptr<DragSelector> m_dragSelector;
    std::unique_ptr<KeyboardHandler> m_keyboardHandler;
    std::unique_ptr<AutoFocusser> m_autoFocusser;
    std::unique_ptr<SnapEngine> m_snapEngine;
    RearrangeBranchBoxes m_rearrangeBranchBoxes;
    std::unique_ptr<LinkFollower> m_linkFollower;
    std::unique_ptr<MindMapDropHandler> m_dropHandler;
    std::unique_ptr<PictureCommands> m_pictureCommands;

    QTimer m_clearSelectionTimer;
    QTimer m_ignoreResetTimer;

    // the drag under way
    struct DragState {
        DragKind kind = DragKind::None;
        Qt::MouseButton button = Qt::LeftButton;
        QPointF last;       // view point of the last event taken
        QPointF mapLast;    // its map point (moves)
        QPointF autoScroll; // the auto-scroll step of the last event
        bool canSelectBranch = false;
        bool longPressable = false;
        bool pressOnly = false;
        NodeToolIndex tool = noToolIndex;
        qint64 deadline = 0; // milliseconds on the clock
    } m_drag;
    QTimer m_dragTimer;
    QElapsedTimer m_dragClock;
};

} // namespace quorvix
