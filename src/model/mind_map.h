#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <QDateTime>
#include <QUrl>

#include <chrono>
#include <functional>
#include <deque>
#include <memory>
#include <optional>

#include "base/mind_map_export_options.h"
#include "base/mind_map_types.h"
#include "model/cross_link.h"
#include "model/diagram_link.h"
#include "model/image_source.h"
#include "model/document_information.h"
#include "model/markdown_settings_nexus.h"
#include "model/mind_map_listeners.h"
#include "model/mind_map_node.h"
#include "model/mind_map_search_data.h"
#include "model/node_group.h"
#include "model/user_interface_item.h"
#include "platform/notification_center.h"
#include "platform/quorvix_error.h"
#include "styles/element_style.h"
#include "styles/style_notifications.h"

class QTimer;

namespace quorvix {

class UndoStateCapture;
class ParsedMindMapState;
class UndoStateReadInParts;

class MindMapDocument;
class MindMapDialogs;
class UndoManager;
class StyleSheet;
class LeveledMindMapStyle;
class MindMapStyle;
class CustomImageStore;
class NodeLayoutParams;
class ContainedElement;
class NodeHitIndex;
class MindMapImage;
class MindMapRelation;
class MindMapText;
class ParentRelation;
class MindMapImporterInterface;
class ElementStyle;
class SearchTextIndex;

inline const QString MindMapTitleChangedNotification =
    QStringLiteral("com.FenwrightLabs.MindMapTitleChanged");
inline const QString MindMapStylesheetChangedNotification = QStringLiteral("MindMapStylesheetChanged");
// Posted (object: the map) for the editor window to open the icon picker, and
// for the canvas to open the date picker.
inline const QString MindMapInvokeIconPickerNotification = QStringLiteral("MindMap.InvokeIconPicker");
inline const QString MindMapInvokeDatePickerNotification = QStringLiteral("MindMap.InvokeDatePicker");
// Posted when an undo or redo snapshot could not be read (user info: "code", "reason"; "gesture"
// true when it was the snapshot of a cancelled canvas gesture, which nothing else reports).
inline const QString MindMapUndoStateFailedNotification = QStringLiteral("MindMapUndoStateFailed");

// The drop marker of rearranging drags.
class RearrangeMarker {
public:
    MindMapNode *refNode() const { return m_refNode; }
    void setRefNode(MindMapNode *node) { m_refNode = node; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }
    // Where the marker sits: 0 between two children, 1 and 4 before the first,
    // 2 and 3 after the last, 5 and 6 past the end or the start of the branch.
    int info() const { return m_info; }
    void setInfo(int info) { m_info = info; }
    bool isHorizontal() const { return m_horizontal; }
    void setHorizontal(bool horizontal) { m_horizontal = horizontal; }
    // The band that was hit, in map coordinates: the marker is drawn there.
    const QRectF &bounds() const { return m_bounds; }
    void setBounds(const QRectF &bounds) { m_bounds = bounds; }
    void clear() {
        m_refNode = nullptr;
        m_visible = false;
    }

private:
    MindMapNode *m_refNode = nullptr;
    bool m_visible = false;
    qint64 m_index = 0;
    int m_info = 0;
    bool m_horizontal = true;
    QRectF m_bounds;
};

// The canvas's hit test of the rearrange marker for one automatically laid-out
// branch; it places the marker and answers whether the point is over one. Without
// a canvas no marker is ever hit.
using RearrangeMarkerHitTest =
    std::function<bool(MindMap *map, MindMapNode *layoutRoot, MindMapNode *draggedNode,
                       const QList<MindMapNode *> &rootNodes, const QPointF &point)>;
// The painting library's PNG picture of the whole map or of the selection; empty when none, with
// *error filled when the picture could not be made (too large, out of memory).
using MapBitmapRenderer = std::function<QByteArray(MindMap *map, bool selectionOnly, QuorvixError *error)>;

// One mind map: owns every element, the ordered selection, styles, the undo
// manager and the identity record. Main thread only; never throws.
class MindMap : public ElementStyleListener, public NodeStyleListener {
public:
    // A map in a document (or none) whose pictures live in `imageStore`; without a
    // store the process's local image store is used.
    explicit MindMap(MindMapDocument *document = nullptr,
                     std::shared_ptr<CustomImageStore> imageStore = nullptr);
    ~MindMap() override;
    MindMap(const MindMap &) = delete;
    MindMap &operator=(const MindMap &) = delete;

    // ---- element lists (live, not copies) ----
    const QList<MindMapNodePtr> &nodes() const { return m_nodes; }
    const QList<MindMapNodePtr> &centralThemes() const { return m_centralThemes; }
    const QList<CrossLinkPtr> &crossLinks() const { return m_crossLinks; }
    const QList<NodeGroupPtr> &nodeGroups() const { return m_nodeGroups; }
    bool isEmpty() const { return m_nodes.isEmpty(); }
    qsizetype indexOfCentralTheme(const MindMapNode *node) const;

    // Makes a topic under `parent` (or a root at `location`) and adds it to the topic
    // list; roots join the central themes.
    MindMapNode *addNode(MindMapNode *parent, const QPointF &location, bool isLoading = false);
    MindMapNode *internalAddCentralTheme(const QString &text);
    // The loader's list operations.
    void appendLoadedCrossLink(const CrossLinkPtr &link);
    void appendLoadedNodeGroup(const NodeGroupPtr &group);
    // The topic with this GUID, first match in topic order; nullptr when none.
    MindMapNode *nodeWithGuid(const QString &guid) const;

    // ---- pictures ----
    const std::shared_ptr<CustomImageStore> &imageStore() const { return m_imageStore; }
    void setImageStore(std::shared_ptr<CustomImageStore> store);
    // Every image key the map's elements refer to.
    QSet<QString> collectReferencedImages() const;
    // The store announced a stored or deleted picture: every element showing it refreshes.
    void customImagesChanged(const QString &imageHash, int operation);

    // ---- identity and title ----
    DocumentInformation &documentInformation() { return m_documentInformation; }
    void changeIdentity(const QString &guid) { m_documentInformation.setGuid(guid); }
    void assertIdentity(const QString &guid);
    MindMapNode *mainCentralTheme();
    MindMapNode *mainCentralThemeIfSet() const { return m_mainCentralTheme; }
    void setMainCentralTheme(MindMapNode *node);
    QString centralThemeTitle();
    QString title();
    QString singleLineTitle();
    const QString &customTitle() const { return m_customTitle; }
    bool hasCustomTitle() const { return !m_customTitle.isEmpty(); }
    void setCustomTitle(const QString &title);
    void titleChanged();

    // ---- new, clear and state ----
    void newMindMap(const QString &guid, bool addDefaultTheme, const QString &themeText = QString());
    void clearAndDisableDiagram();
    void internalClearDiagram();
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) {
        m_readOnly = readOnly;
        if (!readOnly)
            scheduleUndoStateAhead();
    }
    bool modified() const;
    void markModified();
    MindMapDocument *document() const { return m_document; }
    // The questions the commands ask the user: the map's own dialogs when set,
    // else its document's; null when neither has any.
    MindMapDialogs *dialogs() const;
    MindMapDialogs *installedDialogs() const { return m_dialogs; }
    void setDialogs(MindMapDialogs *dialogs) { m_dialogs = dialogs; }
    MindMapLoadingState loadingState() const { return m_loadingState; }
    void setLoadingState(MindMapLoadingState state) { m_loadingState = state; }
    bool isLoadingOrPasting() const { return m_loadingState != MindMapLoadingState::Idle; }
    // Tells the view a map was made, loaded or cleared.
    void doMindMapLoaded(MindMapLoadKind kind);

    // ---- undo ----
    UndoManager *undoManager() const { return m_undoManager; }
    void setUndoManager(UndoManager *manager);
    // Records one undo step under a localisation key (the snapshot is taken by the map format).
    void prepareUndoableOperation(const QString &nameKey);
    const QString &delayedUndoOperation() const { return m_delayedUndoOperation; }
    void setDelayedUndoOperation(const QString &name) { m_delayedUndoOperation = name; }
    // Whole-map snapshots (mind_map_undo.cpp). A snapshot is the map document's bytes; a pending
    // gesture's snapshot is its token and is compared by identity.
    void pushStateToUndoManager(const QString &name);
    // While set, a command's step is joined to the last step instead: nothing is registered (the
    // last step's undo takes the command back with it), the document is still marked changed. For
    // a control that sends one change many times over (a colour dragged through the colour
    // dialog); its caller sets it only while its own last step is still the undo manager's last
    // change.
    void setJoiningLastStep(bool joining) { m_joiningLastStep = joining; }
    // Reloads the map from a snapshot after registering the present state as the inverse step. A
    // snapshot that does not read leaves the map as it was and answers false (error filled).
    bool applyUndoState(const QByteArray &state, QuorvixError *error = nullptr);
    MindMapNode *prepareUndoableNodeOperation(const QString &nameKey);
    // Typed variants: the element a command works on, taken from the selection
    // before the editor modes end and still focused after; the step is
    // recorded only when there is one, and nothing answers null.
    CrossLink *prepareUndoableCrossLinkOperation(const QString &nameKey);
    MindMapRelation *prepareUndoableRelationOperation(const QString &nameKey);
    MindMapImage *prepareUndoableImageOperation(const QString &nameKey);
    MindMapText *prepareUndoableTextOperation(const QString &nameKey);
    ContainedElement *prepareUndoableContainedElementOperation(const QString &nameKey);
    // The focused topic or line, or the holder of a focused free image or text.
    CompositeElement *prepareUndoableCompositeElementOperation(const QString &nameKey);
    QByteArray prepareDelayedUndoableOperation(const QString &nameKey);
    void pushDelayedUndoableOperation(const QByteArray &token);
    bool cancelDelayedUndoableOperation(const QByteArray &token);
    void clearDelayedUndoState();
    bool hasDelayedUndoState() const { return !m_delayedUndoState.isNull(); }
    // Whether the token is the pending gesture's snapshot (the same bytes, not equal ones).
    bool isDelayedUndoState(const QByteArray &token) const;
    QByteArray imageTransformBegan();
    void imageTransformEnded(MindMapImage *image, const QByteArray &token);
    // The snapshot the next step needs is taken ahead, a few topics per turn of the event loop
    // while the map stays unchanged, so that a command finds the state before it already written
    // instead of writing the whole map first. Whether it is all taken for the map as it is now.
    bool undoStateAheadReady() const;
    // After the snapshot, a copy of the map's elements is read from it the same way, so that the
    // undo of the next command puts the copy back instead of reading the snapshot's topics.
    // Whether that copy is ready for the map as it is now.
    bool elementsCopiedAhead() const;
    // Whether elements are kept for the last step registered, so that taking it (undo or redo) puts
    // them back instead of reading the step's snapshot whole, unless the map changes before.
    bool keepsElementsForLastStep() const;
    // Something the map's document shows may have changed: a snapshot taken ahead is dropped and a
    // new one is started once the map is quiet again.
    void noteContentChanged();

    // ---- update batching and validation ----
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateCount > 0; }
    qint64 lockedChanges() const { return m_lockedChanges; }
    void addChangeFlags(qint64 flags);
    void elementInvalidated(MindMapElement *element);
    void updateElementTools(MindMapElement *element);
    void elementBoundsChanged(MindMapElement *element);
    void hierarchyChanged();
    void scrollSelectedElementVisible();
    void forceDispatchEvents();
    void requestLayout() {
        m_needsLayout = true;
        noteGeometryChanged();
    }
    // Grows whenever something may have moved, resized, shown, hidden or restyled
    // an element; a cache of painted extents is valid while it stays the same.
    quint64 geometryGeneration() const { return m_geometryGeneration; }
    void noteGeometryChanged() {
        ++m_geometryGeneration;
        ++m_structureGeneration;
        m_movedTopics.clear();
    }
    // Grows with every geometry change but one: a topic that only changed place
    // (its size, shape, style and place in the tree kept). Such topics are listed
    // in movedTopics() until the structure generation grows again, so a cache
    // built at a structure generation can bring itself up to date by visiting
    // them and what hangs on them instead of the whole map.
    quint64 structureGeneration() const { return m_structureGeneration; }
    // How many of the map's topics wait for validation (their derived state pending); kept by
    // the topics themselves, so that no pass over the whole map is needed to find out.
    qsizetype pendingTopicCount() const { return m_pendingTopics; }
    void notePendingTopic(bool pending) { m_pendingTopics += pending ? 1 : -1; }
    // Oldest first; a topic may appear more than once; expired entries are empty.
    const QList<std::weak_ptr<MindMapElement>> &movedTopics() const { return m_movedTopics; }
    // A topic changed place only; with notify the canvas and listeners hear of it
    // as after elementInvalidated().
    void topicMoved(MindMapNode *node, bool notify);
    // The topic's place was validated and its size found unchanged: as
    // elementBoundsChanged(), without growing the structure generation.
    void topicPlaceValidated(MindMapNode *node);
    // Only what a topic shows inside its box is due again (its text, its editing
    // state): listed with the moved topics, so that the next validation and the
    // painted extents visit the topic alone. Its validation tells whether the
    // box kept its size (topicDisplayValidated) or not (elementBoundsChanged).
    void topicDisplayChanged(MindMapNode *node);
    // The topic was validated and shows something else in a box of the same
    // size: a repaint and its element tools, without growing the structure
    // generation.
    void topicDisplayValidated(MindMapNode *node);
    // A repaint for a change that moves, resizes, shows or hides nothing (the drop
    // target's mark, the pointer following a drag).
    void elementRepaint(MindMapElement *element);
    // Grows whenever someone sets the elements' auto-focus flags (a canvas's focusser,
    // the slides), so that a focusser knows whether the flags are still the ones it set.
    quint64 autoFocusFlagsStamp() const { return m_autoFocusFlagsStamp; }
    void noteAutoFocusFlagsWritten() { ++m_autoFocusFlagsStamp; }
    // What the painter worked out for one geometry generation: whether any topic
    // shows a branch border (the branch extents themselves are kept on the topics).
    quint64 paintExtentsGeneration() const { return m_paintExtentsGeneration; }
    bool anyBranchBorder() const { return m_anyBranchBorder; }
    // Whether a topic may have a hull colour (one was set since every topic's was last cleared).
    bool hullColorsMaybeSet() const { return m_hullColorsMaybeSet; }
    void noteHullColorSet() { m_hullColorsMaybeSet = true; }
    void noteHullColorsCleared() { m_hullColorsMaybeSet = false; }
    void setPaintExtents(quint64 generation, bool anyBranchBorder) {
        m_paintExtentsGeneration = generation;
        m_anyBranchBorder = anyBranchBorder;
        m_paintExtentsStructure = m_structureGeneration;
        m_paintExtentsMoved = m_movedTopics.size();
    }
    // The structure generation and the length of movedTopics() when the extents
    // were last brought up to date.
    quint64 paintExtentsStructure() const { return m_paintExtentsStructure; }
    qsizetype paintExtentsMovedCount() const { return m_paintExtentsMoved; }
    bool needsLayout() const { return m_needsLayout; }
    void lockAutoLayout() { ++m_autoLayoutLock; }
    void unlockAutoLayout() { --m_autoLayoutLock; }
    bool autoLayoutBusy() const { return m_autoLayoutBusy; }
    void validateElementStates();
    void updatePathTapers();
    // The tapers of the lines of the topics listed as added alone.
    void updateAddedTopicsTapers();
    // After a leaf was added: while the tapers were current before, only its line needs one.
    void noteTopicAddedWithTapers(MindMapNode *node, bool tapersWereCurrent);
    bool tapersCurrent() const { return m_tapersStructure == m_structureGeneration; }
    // While an automatic layout runs: whether every topic's measure from the last layout still
    // holds but for the leaves added since, the topics branches were removed from since (both
    // listed here) and their ancestors, as a layouter may then measure those alone.
    // Grows with every change of what an outline of the map lists: the tree, the order of
    // children and themes, dates, checkboxes, topics folded in an outline. Unique among all
    // maps. A leaf added alone is logged with the stamps before and after it.
    struct OutlineLeafAdded {
        quint64 before;
        quint64 after;
        std::weak_ptr<MindMapElement> leaf;
    };
    quint64 outlineStamp() const { return m_outlineStamp; }
    void noteOutlineChanged();
    const QList<OutlineLeafAdded> &outlineLeavesAdded() const { return m_outlineLeavesAdded; }
    bool layoutMeasuresKept() const { return m_layoutMeasuresKept; }
    // While an automatic layout runs: a layouter placed every topic of a central theme's tree
    // and brought their branch extents up to date on the way (anyBranchBorder: one of them
    // shows a branch border). When it did so for every theme, the validation that laid the
    // map out counts the painted extents as current.
    void noteThemeExtentsLaidOut(bool anyBranchBorder) {
        ++m_themesWithExtents;
        m_extentsAnyBorder = m_extentsAnyBorder || anyBranchBorder;
    }
    const QList<std::weak_ptr<MindMapElement>> &topicsRemeasuredAtLayout() const { return m_layoutAdded; }
    // A topic an automatic layout placed was moved by something else.
    void noteLaidOutTopicMoved() { ++m_laidOutTopicMoves; }
    // While an automatic layout runs: no topic a layout placed was moved by anything else since
    // the last layout, so every such topic is where that layout left it.
    bool laidOutPlacesKept() const { return m_laidOutTopicMoves == m_laidOutTopicMovesAtLayout; }
    void performAutoLayout();
    void performAutoLayoutForNode(MindMapNode *node);
    void updateRelationPaths();
    void updateNodeGroups();
    void compressLayoutModes();
    void updateRollUpProgress();
    bool progressDirty() const { return m_progressDirty; }
    // A topic of the map was set to roll its children's progress up: until a walk finds none
    // left, the roll-up walk has topics to look for.
    void noteRollUpTopicSet() { m_rollUpTopicsMaybe = true; }
    void invalidateAutoNumberPaths();
    // Topics without a border are a point higher where parent lines meet the text's baseline:
    // when the map's connection style is no longer the one they were sized with, every topic is
    // sized again.
    void resizeTopicsForConnectionStyle();
    // Every topic with its parent line, then every cross link, re-derives its text styles.
    void invalidateTextStyles();
    AutoNumberStyle autoNumberStyle() const { return m_autoNumberStyle; }
    void setAutoNumberStyle(AutoNumberStyle style);
    // The bounds of every element, or of those shown. The shown area of settled elements put back
    // is the one measured of them before, until the map's geometry changes.
    QRectF getVisualArea(bool includeHidden);
    // The same, measured now over every element.
    QRectF measureVisualArea(bool includeHidden) const;
    QPointF center();

    // The layout-mode commands: the dialog is opened for the focused topic when
    // none of its ancestors lays it out; its answer applies the layout to the
    // selected topics without selected ancestors, as one undo step.
    void changeLayoutMode();
    void layoutModeSelected(const NodeLayoutParams &params);
    // The map-level connection style used to route parent lines.
    ConnectionStyle connectionStyle() const;

    // ---- styles ----
    const std::shared_ptr<StyleSheet> &styleSheet() const { return m_styleSheet; }
    const std::shared_ptr<LeveledMindMapStyle> &defaultStyle() const { return m_defaultStyle; }
    const std::shared_ptr<MindMapStyle> &style() const { return m_style; }
    // Chooses a sheet as a user command (one undo step).
    void setStyleSheet(const std::shared_ptr<StyleSheet> &sheet);
    // Replaces the sheet without an undo step and applies it.
    void assignStyleSheet(const std::shared_ptr<StyleSheet> &sheet);
    void applyStyleSheetWithKey(const QString &key);
    void styleChanged(ElementStyle *style) override;
    void nodeStyleChanged(MindMapStyleBase *style) override;

    // ---- selection ----
    const QList<MindMapElementPtr> &selection() const { return m_selection; }
    MindMapElement *focusedElement() const {
        return m_selection.isEmpty() ? nullptr : m_selection.first().get();
    }
    MindMapNode *selectedNode() const;
    void selectElement(MindMapElement *element, bool extend = false);
    void dropSelection();
    void selectedElementChanged();
    MindMapNode *dropTarget() const { return m_dropTarget; }
    void setDropTarget(MindMapNode *node);

    // ==== search and filter (mind_map_search.cpp) ====
    // Whether search criteria are set.
    bool searching() const { return !m_searchData.isEmpty(); }
    const MindMapSearchData &searchData() const { return m_searchData; }
    // Takes a copy of the criteria (null clears them) and searches again when they differ.
    void setSearchData(const MindMapSearchData *data);
    // The matching topics and free texts, depth first per central theme, then those on cross links.
    const QList<MindMapElement *> &searchMatches() const { return m_searchMatches; }
    // Searches again now, or once when the open batch closes.
    void invalidateSearchMatches();
    void updateSearchMatches();

    // ---- saved viewport ----
    MindMapEditorScrollState *getEditorScrollState();
    void setEditorScrollState(const MindMapEditorScrollState &state);
    MindMapEditorScrollState *loadedEditorScrollState() const { return m_editorScrollState.get(); }

    // ---- loading protocol and format dispatch (mind_map_loading.cpp) ----
    // Opens the loading bracket: one update batch, the map cleared, undo registration off.
    void beginLoading();
    // Closes it: central themes, cross-link check, style sheet, selection, layout, signals.
    void loadingCompleted();
    MindMapNode *addNodeLoadingAtLocation(const QPointF &location);
    // The first topic (in topic order) whose temporary id is `id`; ids below 0 find nothing.
    MindMapNode *findNodeOnId(qint64 id) const;
    void nodesLoadedFromIndex(qsizetype index);
    void rethinkCentralThemes();
    void resetIdsForExistingNodes();
    // Drops cross links with a missing end, equal ends, parent and child ends, and duplicates.
    void removeInvalidLoadedCrossLinks();
    bool readFromData(const QByteArray &data, const QString &guid, int fileFormat,
                      QuorvixError *error = nullptr);
    // Fills the map from an importer with the loading protocol of readFromData().
    bool importWithImporter(MindMapImporterInterface *importer, const QString &guid);
    // The map exported by ExportFormat code (see MindMapSerializer::exportData); without options the
    // whole map at scale 1.0, opaque.
    QByteArray exportDataOfFormat(int format,
                                  const MindMapExportOptions &options = MindMapExportOptions::exportOptionsSelectionOnly(false));
    QByteArray dataOfType(int format, QuorvixError *error = nullptr);
    static int detectMindMapFormat(const QByteArray &data);
    static QString exportFileName(const QString &title);
    QString exportFileName() { return exportFileName(title()); }
    QSizeF imageExportSize();

    // ---- listeners ----
    // Every view of the map hears each batch's changes (see MindMapChangeListener).
    // A listener removes itself before it goes away.
    void addChangeListener(MindMapChangeListener *listener);
    void removeChangeListener(MindMapChangeListener *listener);
    const QList<MindMapChangeListener *> &changeListeners() const { return m_changeListeners; }

    MindMapNodeEditor *nodeEditor() const { return m_nodeEditor; }
    void setNodeEditor(MindMapNodeEditor *editor) { m_nodeEditor = editor; }
    SearchMatchListener *searchListener() const { return m_searchListener; }
    void setSearchListener(SearchMatchListener *listener) { m_searchListener = listener; }
    MindMapModelessEditor *modelessEditor() const { return m_modelessEditor; }
    void setModelessEditor(MindMapModelessEditor *editor) { m_modelessEditor = editor; }
    HierarchyListener *hierarchyListener() const { return m_hierarchyListener; }
    void setHierarchyListener(HierarchyListener *listener) { m_hierarchyListener = listener; }
    MindMapNode *cancelEditorModes();
    void commitModelessEditor();
    void startEditingNewNode(MindMapNode *node, const QByteArray &undoState);
    void modelessAttributeChanged(MindMapElement *element, quint64 attribute);

    RearrangeMarker &rearrangeMarker() { return m_rearrangeMarker; }

    // ==== selection and hit testing (mind_map_selection.cpp) ====
    MindMapElement *selectedElement() const { return focusedElement(); }
    // The live selection when every selected element's type is in the mask, else an empty list.
    const QList<MindMapElementPtr> &selection(int elementTypeMask) const;
    bool selectionContains(int elementTypeMask) const;
    bool hasMultipleSelection() const { return m_selection.size() > 1; }
    int selectedElementType() const;
    MindMapRelation *selectedRelation() const;
    CrossLink *selectedCrossLink() const;
    MindMapImage *selectedImage() const;
    MindMapText *selectedTextElement() const;
    ContainedElement *selectedContainedElement() const;
    NodeGroup *selectedNodeGroup() const;
    // The selected topics none of whose ancestors is selected, siblings in child order.
    QList<MindMapNode *> getSelectedRootNodes() const;
    QString selectedElementGuid() const;
    void setSelectedElement(MindMapElement *element);
    void setSelectedNode(MindMapNode *node) { setSelectedElement(node); }
    void toggleSelection(MindMapElement *element, bool focus);
    void focusSelectedElement(MindMapElement *element);
    void forceSingleSelection();
    void excludeHiddenElementsFromSelection();
    void selectContainedElements(CompositeElement *element, int elementType);
    void selectAll(int elementType);
    void selectSearchMatches();
    MindMapElement *selectElementWithGuid(const QString &guid);
    void beforeChangingSelection(MindMapElement *element);
    MindMapElement *elementWithGuid(const QString &guid) const;
    MindMapElement *hitTestNodes(const QPointF &point, MindMapElement *excludedComposite,
                                 bool includeContainedElements);
    MindMapNode *hitTestNodes(const QPointF &point, MindMapElement *excludedComposite);
    // A line, or a free picture or text on a line.
    MindMapElement *hitTestRelations(const QPointF &point);
    MindMapNode *hitTestMarkerTools(const QPointF &point);
    NodeGroup *hitTestNodeGroups(const QPointF &point);

    // ==== topic structure and drags (mind_map_structure.cpp) ====
    MindMapNode *addMindMapNodeAsChild(MindMapNode *parent, const QPointF &location);
    void removeMindMapNode(MindMapNode *node);
    void removeChildNodes(MindMapNode *node);
    void nodeDeleted(MindMapNode *node);
    void checkRemovedContainedElements(CompositeElement *element);
    void removeParentRelation(ParentRelation *relation);
    void removeContainedElement(ContainedElement *element);
    void forceNodeVisible(MindMapNode *node);
    void forceElementVisible(MindMapElement *element);
    void collectHierarchicallyOrderedNodes(QList<MindMapNode *> &list);
    bool containsImages() const;
    void collectReferencedImages(QSet<QString> &keys);
    void collectReferencedIcons(QSet<QString> &names);
    bool reconnectNode(MindMapNode *node, MindMapNode *parent, qsizetype index);
    MindMapNode *canDragChangeNodeParent(MindMapNode *draggedNode, const QList<MindMapNode *> &rootNodes,
                                         const QPointF &point);
    void nodeDragEnded(MindMapNode *target, const QList<MindMapNode *> &rootNodes, bool childMoving,
                       const QByteArray &undoState);
    void hitTestRearrangeMarker(MindMapNode *draggedNode, const QList<MindMapNode *> &rootNodes,
                                const QPointF &point);
    bool hitTestRearrangeMarkerForNode(MindMapNode *node, MindMapNode *draggedNode,
                                       const QList<MindMapNode *> &rootNodes, const QPointF &point);
    // False when the marker names no place (its topic gone, its index out of range): nothing was
    // changed and the gesture's undo state is left to the caller.
    bool rearrangeNodeDragEnded(const QList<MindMapNode *> &rootNodes, const QByteArray &undoState,
                                const QPointF &dragStart);
    MindMapNode *canDragChangeContainmentParent(ContainedElement *element, const QPointF &point);
    void containedElementDragEnded(MindMapNode *target, const QList<ContainedElement *> &draggedElements,
                                   const QByteArray &undoState);
    static void setRearrangeMarkerHitTest(RearrangeMarkerHitTest hitTest);

    // ==== cross links and group borders (mind_map_links.cpp) ====
    bool containsCrossLinkBetween(const MindMapNode *a, const MindMapNode *b) const;
    bool canCreateCrossLinkFromSource(const MindMapNode *source, const MindMapNode *target) const;
    CrossLink *internalAddCrossLinkFromSource(MindMapNode *source, MindMapNode *target);
    CrossLink *addCrossLinkFromSource(MindMapNode *source, MindMapNode *target);
    void reconnectCrossLink(CrossLink *link, MindMapNode *newSource, MindMapNode *newTarget);
    void removeCrossLink(CrossLink *link);
    void removeCrossLinksBetween(const MindMapNode *a, const MindMapNode *b);
    void checkCrossLinksIntegrity();
    // Gives the selected topic a link to a contact's phone number (link type 4)
    // or e-mail address (5), with the image key of the contact's picture ("#"
    // and its hash, or null), as one undoable step (mind_map_contact_links.cpp).
    void addContactLink(const QString &linkText, const QString &imageKey, qint32 linkType);
    NodeGroup *createNodeGroupLoading(const QList<MindMapNode *> &nodes);
    void addNodeGroup();
    void removeNodeGroup(NodeGroup *group);
    void orderNodeGroupForward(NodeGroup *group);
    void orderNodeGroupBackward(NodeGroup *group);
    void orderSelectedNodeGroupInDirection(bool forward);
    void toggleNode(MindMapNode *node, NodeGroup *group);

    // ==== adding topics (mind_map_add_topics.cpp) ====
    void addChildNode();
    void addChildNodeAtLocation(const QPointF &point);
    MindMapNode *addChildToNode(MindMapNode *node);
    MindMapNode *internalAddChildNode(MindMapNode *parent);
    void addSiblingNode();
    void addSiblingNodeAtLocation(const QPointF &point);
    MindMapNode *addSiblingToNode(MindMapNode *node);
    MindMapNode *internalAddSiblingNode(MindMapNode *node);
    void insertSiblingNode();
    MindMapNode *insertSiblingToNode(MindMapNode *node);
    MindMapNode *internalInsertSiblingNode(MindMapNode *node);
    void insertNode();
    void addCentralTheme();
    void addCentralThemeAtLocation(const QPointF &point);
    MindMapNode *addBrainstormNodeWithText(const QString &text);
    void textDropped(const QString &text, const QPointF &location);
    // A dropped text: a child of the topic under the point or of the focused
    // topic, else a central theme of its plain characters. Unless taken as
    // plain text, it is turned into markup against the new topic's own font;
    // the topic gets its default word wrap.
    MindMapNode *textDropped(const AttributedString &text, const QPointF &location, bool asPlainText);
    void addText();
    void editText();
    // Opens the properties of the focused topic or free text.
    void editProperties();
    // The topic's properties (its note on a read-only map), after showing the
    // topic and letting the modeless editor commit.
    void editNodeProperties(MindMapNode *node);
    // The free text's properties; nothing on a read-only map.
    void editTextProperties(MindMapText *text);
    void editMindMapStyle();

    // ==== clipboard and deletion (mind_map_clipboard.cpp) ====
    // Whether the selected root topics are exactly the central themes (deleting them empties the map).
    bool selectionContainsAllNodes() const;
    // Deletes the selection (the menu's Delete); asks first when it would empty the map.
    void deleteSelection();
    // Deletes the focused topic and moves its children up to its parent.
    void deleteAlt();
    void cut();
    void copy();
    // Answers whether something was put on the clipboard.
    bool internalCopy();
    void paste();
    void pasteAsCentralTheme();
    void internalPaste(bool asCentralTheme);
    // The clipboard's text lines as topics below the focused topic (tabs give the depth).
    void pasteTextAsList();
    void presentErrorAlt(const QuorvixError &error);
    void copyAsImage();
    void copySelectionAsImage();
    void copyAsImageSelectionOnly(bool selectionOnly);
    void copyAsOutline();
    void copySelectionAsOutline();
    void copyAsOutlineSelectionOnly(bool selectionOnly);
    static void setMapBitmapRenderer(MapBitmapRenderer renderer);

    // ==== visibility, expansion, branch transforms and ordering (mind_map_visibility.cpp) ====
    void expand();
    void collapse();
    void expandChildren();
    void collapseChildren();
    void toggleCollapsed();
    void fullExpand();
    void fullCollapse();
    void hideTopic(MindMapNode *node);
    void showTopic(MindMapNode *node);
    void hideSelected();
    void hideChildren();
    void fullHide();
    void showSelected();
    void showChildren();
    void fullShow();
    // Turns the branches of the selected roots around their roots; a positive
    // angle (radians) turns clockwise on screen.
    void rotateBranchBy(double angle);
    // Mirrors them: left to right when `horizontally`, else top to bottom.
    void flipBranch(bool horizontally);
    void makeMainCentralTheme();
    void orderElementForward();
    void orderElementBackward();
    void orderContainedElementForward();
    void orderContainedElementBackward();
    void orderUpSelectedNode();
    void orderDownSelectedNode();
    void orderSelectedElementInDirection(bool forward);
    void orderSelectedNodeInDirection(bool forward);
    void orderSelectedContainedElementInDirection(bool forward);

    // ==== links, icons, checkboxes, dates and pictures (mind_map_attachments.cpp) ====
    // Runs `operation` on every selected topic in selection order, as one undo
    // step named by `opName` in one batch; nothing unless only topics are selected.
    void performMultipleSelectionNodeOperation(const std::function<void(MindMapNode *)> &operation,
                                               const QString &opName);
    // A file link on the focused topic: the path's extension decides the kind
    // (a "qvrx" map or any other document); the address itself is not stored.
    void linkToFileURL(const QUrl &url, const QString &pathBasedLink, const QString &element);
    void addDiagramLink(const QString &link, const QString &nativeLink, DiagramLinkType linkType);
    void addContactLink(const QString &contact, const QString &imageHash, DiagramLinkType linkType);
    void linkNodeToURL(MindMapNode *node, const QString &url);
    void clearHyperlink();
    void showIconPickerPanel();
    void selectIcon(const QString &iconName, double customScale);
    void applyCheckedState(CheckboxMode mode, qint64 progress);
    void toggleCheckedState();
    void resetCheckedState();
    void showDatePickerPanel();
    void applyDate(const QDateTime &date);
    void toggleShowHull();
    void addCustomImage();
    void addUnlinkedImage();
    void editImage();
    void addImageAsTopic();
    void invokeEmbeddedImagePicker();
    MindMapImage *addCustomImageWithHash(const QString &imageHash, const QString &thumbnailHash,
                                         const QString &imageLink, const ImageSource *imageSource);
    MindMapImage *addCustomImageWithHash(const QString &imageHash, const QString &thumbnailHash,
                                         const QString &imageLink, double scale, const ImageSource *imageSource);
    void changeImage(MindMapImage *image, const QString &imageHash, const QString &thumbnailHash,
                     const QString &imageLink, const ImageSource *imageSource);
    void editImageLink();
    void toggleImagePositionLocked();
    MindMapNode *addImageAsTopicWithHash(const QString &imageHash, const std::optional<ImageSource> &imageSource);
    // `alsoOnEach`, when given, finishes each topic in the same step (a link to the full-size picture).
    void selectEmbeddedImage(const QString &imageHash, const std::optional<ImageSource> &imageSource,
                             const std::function<void(MindMapNode *)> &alsoOnEach = {});
    void clearEmbeddedImage();

    // ==== style commands (mind_map_style_commands.cpp) ====
    // Each changes every selected element of the kinds it serves, as one undo step in one batch,
    // and does nothing (records nothing) when the selection holds no such element.
    void changeFontSize(double size);
    void changeFontStyle(FontStyle style);
    // Switches one font-style bit on or off for all, as the focused element decides.
    void toggleFontStyleAspect(FontStyle aspect);
    void changeTextAlignment(int alignment);
    void changeMinWidth(double width);
    void changeMinHeight(double height);
    // A topic's NodeBorderStyle and a group's GroupBorderStyle by the same number.
    void changeBorderStyle(int style);
    // A topic's border width, a line's width, a group's border width.
    void changeStrokeWidth(double width);
    // A topic's and a group's BorderStrokeStyle, a line's RelationLineStyle.
    void changeLineStyle(int style);
    void changeCallOutStyle(int style);
    void changeGroupPadding(qint64 padding);
    void changePathStyle(int style);
    void changeSourceArrowStyle(int style);
    void changeTargetArrowStyle(int style);
    void applyPaletteIndex(qint64 index);
    // The colour panel: every selected element takes the colour its own way.
    void changeColor(const Color &color);
    // The style panels' colour wells; aspect 1 text, 2 fill, 32 border (a line takes any aspect).
    void changeElementColor(const Color &color, quint64 aspect);
    void clearStyleCustomization();
    void clearStyleCustomizationAspects(quint64 customizedProps);
    // Keeps a copy of the focused element's style (shared by all maps); no undo step.
    void copyStyle();
    // Gives the copied style to every selected element; stops with a notification at the first
    // element of another kind.
    void pasteStyle();
    void applyDefaultWordWrap();
    void applyStylePresetToSelection(ElementStyle *preset);
    void clearPathCustomization();
    void toggleCrossLinkStyledAsHierarchy();
    void changeAutoNumberingStyle(AutoNumberStyle style);
    void changeConnectionStyle(ConnectionStyle style);
    void changeBackgroundColor(const OptionalColor &color);
    void changeCheckboxColor(const OptionalColor &color);
    void clearMapStyleCustomizationAspects(quint64 customizedProps);
    // The font style and size the font commands start from for an element (outputs preset by the
    // caller to 0 and 14); its text style, or null for an element without text.
    static ElementStyle *getElementTextStyleDefaults(MindMapElement *element, FontStyle *defaultStyle,
                                                     double *defaultSize);
    // The style copyStyle() keeps for every map; null until something was copied.
    static const std::shared_ptr<ElementStyle> &copiedStyle();
    static void clearCopiedStyle();

    // ==== command validation (mind_map_validation.cpp) ====
    // Whether the item's action is enabled now; *handled is false for actions the map does not
    // know (the answer then means nothing). May set a menu item's title.
    bool validateUserInterfaceItem(UserInterfaceItem &item, bool *handled);
    bool validateAction(MapAction action);
    // A node editor is attached and has the keyboard focus.
    bool isEditorFocused() const;

private:
    // Clears every list entry that refers to the given topics (post-order), the
    // topics themselves staying in the topic list.
    void cleanUpDeletedNodes(const QList<MindMapNode *> &nodes);
    void takeOutOfSelection(const QSet<const MindMapElement *> &elements);
    void removeCentralTheme(MindMapNode *node);
    void removeBranches(const QList<MindMapNode *> &tops);
    // What a branch removed alone from under `parent` leaves of the state the last passes kept
    // (see removeBranches), taken before the removal.
    struct BranchRemoval {
        MindMapNode *parent = nullptr;
        quint64 structure = 0;
        bool tapers = false, layout = false, validation = false;
        QList<std::weak_ptr<MindMapElement>> movesDue;
    };
    BranchRemoval branchRemovalBefore(const QList<MindMapNode *> &tops) const;
    void keepStateAfterRemoval(const BranchRemoval &removal);
    // Lists a branch of up to 256 topics with the moved topics, so that the next validation visits
    // it alone; false, listing nothing, for a larger branch.
    bool listBranchForValidation(MindMapNode *top);
    // Removes the links the predicate picks; a focused one hands the focus to its
    // source unless that topic is among `leavingNodes`.
    void removeCrossLinksIf(const std::function<bool(const CrossLink *)> &leaves,
                            const QSet<const MindMapElement *> *leavingNodes = nullptr);
    static void containedOf(CompositeElement *composite, QSet<const MindMapElement *> &into);
    MindMapNode *newSiblingOf(MindMapNode *node, qsizetype index, const QPointF &location);
    quint64 m_delayedUndoSerial = 0;

    void rebuildGuidIndex() const;
    void notifyChangeListeners(qint64 changes);
    // A change that shows (a repaint, maybe new element tools): added to the open batch, else
    // told to the editor and the listeners now. With ChangeElementTools the editor also renews
    // the tools of `element` when it is the focused selected element.
    void announceShownChange(qint64 changes, MindMapElement *element = nullptr);
    bool nodeMatchesSearch(MindMapNode *node) const;
    void searchNode(MindMapNode *root);
    void searchContainedElements(CompositeElement *element);
    bool canNarrowSearch(const MindMapSearchData &data) const;
    void narrowSearchMatches();
    void searchTextWithIndex();
    void buildSearchIndex();
    void searchMatchesUpdated();

    QList<MindMapNodePtr> m_nodes;
    QList<MindMapNodePtr> m_centralThemes;
    QList<CrossLinkPtr> m_crossLinks;
    MindMapNode *m_mainCentralTheme = nullptr;
    QList<MindMapElementPtr> m_selection;
    QString m_customTitle;
    MindMapNode *m_dropTarget = nullptr;
    AutoNumberStyle m_autoNumberStyle = AutoNumberOff;
    ConnectionStyle m_sizedConnectionStyle = ConnectionCentered; // the one the topics were sized with
    MindMapNodeEditor *m_nodeEditor = nullptr;
    QList<MindMapChangeListener *> m_changeListeners;
    SearchMatchListener *m_searchListener = nullptr;
    MindMapModelessEditor *m_modelessEditor = nullptr;
    QByteArray m_delayedUndoState;
    QString m_delayedUndoOperation;
    // The snapshot taken ahead (mind_map_undo.cpp), valid while undoStateKey() keeps the value it had
    // when the capture began.
    quint64 undoStateKey() const;
    QByteArray takeUndoState();
    void scheduleUndoStateAhead();
    void captureUndoStateAhead();
    void dropUndoStateAhead();
    // A map just read from a snapshot, unchanged since its load settled, keeps that snapshot as the
    // one taken ahead.
    void takeSnapshotReadAsAhead(ParsedMindMapState &parsed);
    // The elements an undo or redo replaced, kept for the opposite step: that step's snapshot was
    // written of them just before, so while the map stays as the undo or redo left it, putting them
    // back gives what reading the snapshot would, without reading its topics.
    struct KeptElements {
        QList<MindMapNodePtr> nodes; // in the order the map's document lists them
        QList<CrossLinkPtr> crossLinks;
        QList<NodeGroupPtr> nodeGroups;
        QByteArray snapshot; // the step that puts them back: these very bytes
        quint64 key = 0;     // undoStateKey() while the map is as the undo or redo left it
        // Copied ahead and taken by a command's step: the key is the map's once the command is over,
        // set when the map is next quiet; an undo before then follows the command at once.
        bool keyPending = false;
        // Set when the map they were kept from had validated and laid them out with nothing left
        // pending: putting them back then neither validates nor lays out the whole map again, and
        // takes over their paint extents when those were current.
        struct Settled {
            bool extents = false;
            bool anyBranchBorder = true;
            bool hullColorsMaybeSet = false;
            // What getVisualArea(false) measured of them, when nothing changed since.
            std::optional<QRectF> shownArea;
            // No topic or text of them waited for its validation as they were kept.
            bool nothingPending = false;
        };
        std::optional<Settled> settled;
        // Those of the topics that carry a link, in document order.
        QList<MindMapNode *> linkedTopics;
    };
    // What keeping the elements now would record as settled (nothing when anything is pending).
    std::optional<KeptElements::Settled> settledElements() const;
    // The copy of the elements read ahead from the snapshot taken ahead, in a map of its own.
    struct ElementsCopy {
        ~ElementsCopy();
        // The load's steps in their order, each in turns of its own.
        enum class Phase { Reading, Preparing, Styling, Displaying, Validating, Settling, Keeping, Rebinding };
        quint64 key = 0; // m_undoAheadKey of the snapshot read
        std::unique_ptr<MindMap> map;
        Phase phase = Phase::Reading;
        std::unique_ptr<UndoStateReadInParts> read; // while reading
        qsizetype bytesPerPart = 0;
        qsizetype done = 0; // topics styled, validated, or rebound, so far
        QList<MindMapNode *> styled; // the topics in the order the style sheet is applied to them
        std::unique_ptr<KeptElements> keeping;  // taken from the map, their styles being rebound
        std::unique_ptr<KeptElements> elements; // once all is done
    };
    // Reads one more part of the copy; answers whether more is to be read.
    bool copyElementsAhead();
    // A copy the map moved on from is freed when the map is next quiet, not in the key that made
    // it stale; so are the elements a command's step replaced with the copy.
    void dropElementsCopy();
    // Elements no step can put back any more, freed a part per turn while the map is quiet (a
    // whole map's topics at once would hold up the key pressed meanwhile).
    void discardKeptElements(std::unique_ptr<KeptElements> kept);
    // Frees the next part of them; answers whether more are left.
    bool freeDiscardedElements();
    // Rebinds the styles of `count` topics from the first given (the cross links with the last);
    // answers the index after the last rebound.
    qsizetype rebindCopiedStyles(KeptElements &copied, const MindMap &from, qsizetype first, qsizetype count);
    // loadingCompleted() in two halves: what comes before the elements' validation, and the
    // validation with what follows it. The copy validates its topics a part at a time in between.
    void prepareLoadedElements();
    void settleLoadedElements();
    // prepareLoadedElements() is these with the style sheet applied in between.
    void prepareLoadedStructure();
    void prepareLoadedDisplay();
    // Registers the present state as a step and answers its snapshot (null when none is registered).
    QByteArray registerUndoStep(const QString &name);
    // The kept elements when the snapshot is the one they were kept for and nothing changed since;
    // null (and any stale ones freed) otherwise.
    std::unique_ptr<KeptElements> takeKeptElementsFor(const QByteArray &state);
    void dropStaleKeptElements();
    // Gives the focused element the GUID a step names it by.
    void nameFocusedElementForStep();
    // As beginLoading(), the present elements kept in *keep (left empty when they cannot be).
    void beginLoading(KeptElements *keep);
    void internalClearDiagram(KeptElements *keep);
    bool keepElements(KeptElements &keep);
    void restoreKeptElements(KeptElements &kept);
    quint64 m_contentGeneration = 0;
    std::unique_ptr<UndoStateCapture> m_undoAhead;
    quint64 m_undoAheadKey = 0;
    bool m_undoAheadDone = false;
    bool m_undoAheadBusy = false;
    // undoStateKey() as loadingCompleted() settled it, before the load's listeners were told: a
    // listener that changes the map grows the key past it.
    quint64 m_settledLoadKey = 0;
    std::unique_ptr<QTimer> m_undoAheadTimer;
    // When the selection or the content last changed: the copy of the elements is read only once
    // the map has rested since.
    std::chrono::steady_clock::time_point m_lastActivity{};
    MindMapLoadingState m_loadingState = MindMapLoadingState::Idle;
    qint64 m_updateCount = 0;
    qint64 m_lockedChanges = 0;
    bool m_autoLayoutBusy = false;
    qint64 m_autoLayoutLock = 0;
    bool m_needsLayout = false;
    quint64 m_geometryGeneration = 1;
    quint64 m_autoFocusFlagsStamp = 0;
    quint64 m_paintExtentsGeneration = 0;
    // The shown area last measured, at m_shownAreaGeneration; answered again only when it came
    // with settled elements put back.
    QRectF m_shownArea;
    quint64 m_shownAreaGeneration = 0;
    bool m_shownAreaPutBack = false;
    bool m_anyBranchBorder = true;
    bool m_hullColorsMaybeSet = false;
    quint64 m_structureGeneration = 1;
    qsizetype m_pendingTopics = 0;
    QList<std::weak_ptr<MindMapElement>> m_movedTopics;
    quint64 m_paintExtentsStructure = 0;
    qsizetype m_paintExtentsMoved = 0;
    // Validation: the structure generation after the last validation that left
    // nothing pending, and how much of movedTopics() it had seen; the structure
    // generation the line tapers were computed at.
    quint64 m_validatedStructure = 0;
    qsizetype m_validatedMoved = 0;
    quint64 m_tapersStructure = 0;
    // Topics added as leaves while the tapers were current: the next pass that
    // finds nothing else changed computes the tapers of their lines alone.
    QList<std::weak_ptr<MindMapElement>> m_tapersAdded;
    // The structure generation after the last automatic layout, kept by leaves added and branches
    // removed under shown, expanded topics; those leaves and the topics the branches left (each
    // measured again with its ancestors); whether the running layout may rely on both.
    quint64 m_layoutStructure = 0;
    quint64 m_outlineStamp = 0;
    QList<OutlineLeafAdded> m_outlineLeavesAdded;
    QList<std::weak_ptr<MindMapElement>> m_layoutAdded;
    bool m_layoutMeasuresKept = false;
    quint64 m_laidOutTopicMoves = 0;
    quint64 m_laidOutTopicMovesAtLayout = 0;
    qsizetype m_themesWithExtents = 0;
    bool m_extentsAnyBorder = false;
    bool m_layoutMadeExtents = false;
    // Leaves added, and topics a branch was removed from, right after a validation that left
    // nothing pending: the next validation visits them and their parents' (their own) branches,
    // and the rest of the map only to see nothing else is due.
    QList<std::weak_ptr<MindMapElement>> m_validationAdded;
    bool m_validationRunning = false;
    bool m_fullValidationRunning = false;
    bool m_validationLeftWork = false;
    // Answers topic hit tests without visiting every topic (mind_map_selection.cpp).
    std::unique_ptr<NodeHitIndex> m_nodeHitIndex;
    bool m_cancelling = false;
    bool m_committing = false;
    bool m_enabled = false;
    bool m_readOnly = false;
    DocumentInformation m_documentInformation;
    std::unique_ptr<MindMapEditorScrollState> m_editorScrollState;
    MindMapSearchData m_searchData;
    // The criteria of the last full search while nothing changed since: a longer text then only
    // narrows its matches.
    MindMapSearchData m_searchBase;
    quint64 m_searchBaseGeneration = 0;
    bool m_searchBaseValid = false;
    // The texts of a text search in one block; counts the changes of searchable content.
    std::shared_ptr<SearchTextIndex> m_searchIndex;
    quint64 m_searchContentSerial = 0;
    // The index's entries hold the elements' search flags as they are.
    bool m_searchIndexFlagsCurrent = false;
    // Set while a closing batch tells its listeners.
    bool m_dispatchingChanges = false;
    QList<MindMapElement *> m_searchMatches;
    RearrangeMarker m_rearrangeMarker;
    std::unique_ptr<UndoManager> m_ownUndoManager;
    UndoManager *m_undoManager = nullptr;
    int m_undoListenerToken = 0; // the document hears the undo manager through it
    MindMapDocument *m_document = nullptr;
    MindMapDialogs *m_dialogs = nullptr;
    bool m_progressDirty = false;
    bool m_rollUpTopicsMaybe = false;
    QList<NodeGroupPtr> m_nodeGroups;
    HierarchyListener *m_hierarchyListener = nullptr;
    // GUID look-up, rebuilt lazily when the topic list changed.
    mutable QHash<QString, MindMapNode *> m_guidIndex;
    mutable bool m_guidIndexValid = false;
    QList<NotificationCenter::Token> m_observers;
    std::shared_ptr<CustomImageStore> m_imageStore;
    NotificationCenter::Token m_imageStoreObserver = 0;
    std::shared_ptr<StyleSheet> m_styleSheet;
    std::shared_ptr<LeveledMindMapStyle> m_defaultStyle;
    std::shared_ptr<MindMapStyle> m_style;
    // Temporary-id look-up of the loaders: id → position in m_nodes, first match wins.
    mutable QHash<qint64, qsizetype> m_idIndex;
    mutable bool m_idIndexValid = false;
    static constexpr qsizetype kIdsScannedBeforeIndex = 16;
    // Undo steps hold this weakly: a step outliving the map does nothing.
    std::shared_ptr<int> m_undoTarget = std::make_shared<int>(0);
    // Last, so that they go first: their elements no longer point to the map.
    std::unique_ptr<KeptElements> m_keptElements;
    // While settled elements are put back, until their load settles.
    std::optional<KeptElements::Settled> m_putBackSettled;
    // While settled elements put back with nothing pending load: m_invalidations as they came back.
    // The load's validation then has nothing to look for unless an element was invalidated since,
    // or a topic is pending.
    std::optional<quint64> m_putBackNothingPendingAt;
    // While elements put back load: their topics that carry a link, all the map's topics that do.
    std::optional<QList<MindMapNode *>> m_putBackLinkedTopics;
    quint64 m_invalidations = 0; // grows with every elementInvalidated()
    std::unique_ptr<ElementsCopy> m_elementsCopy;
    std::unique_ptr<ElementsCopy> m_discardedCopy;
    std::deque<std::unique_ptr<KeptElements>> m_elementsToFree;
    // The focused element given a GUID while the selection rested, before any step named it.
    std::weak_ptr<MindMapElement> m_guidGivenAhead;
    bool m_joiningLastStep = false; // setJoiningLastStep()
    qsizetype m_topicsFreed = 0; // of the first set to free
    // A map that only reads a copy of another map's elements: it shares that map's image store and
    // never drops an image from it.
    bool m_copiesElements = false;

    void initializeStyles();
    void observeStyleNotifications();
};

} // namespace quorvix
