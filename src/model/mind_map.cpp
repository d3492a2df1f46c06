/*
 * Holds the topics, links and groups of one map together with its title, pictures, undo wiring and
 * saved viewport. Making or clearing a map runs inside beginUpdate() and endUpdate(), empties
 * everything through internalClearDiagram(), and tells the editor only after the batch has ended.
 * Inside a batch, title and scroll changes are kept as bits in m_lockedChanges instead of being
 * passed on. Editors and listeners are optional raw pointers, tested before use. Elements point
 * back to the map, so both clearing and destruction detach them before the lists let them go.
 */
#include "model/mind_map.h"
#include "model/node_hit_index.h"

#include "base/data_helpers.h"
#include "model/custom_image_store.h"
#include "model/mind_map_document.h"
#include "model/mind_map_relation.h"
#include "model/mind_map_serializer.h"
#include "model/topic_walk.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"
#include "styles/mind_map_style.h"

#include <QTimer>

namespace quorvix {

MindMapDialogs *MindMap::dialogs() const {
    // Dialogs set on the map itself take precedence over those of the document; the result is
    // nullptr when there is neither.
    if (m_dialogs)
        return m_dialogs;
    return m_document ? m_document->mindMapDialogs() : nullptr;
}

namespace {
constexpr int kUndoLevels = 30;

QString trimmedTitle(const QString &text) {
    return text.trimmed();
}
} // namespace

MindMap::MindMap(MindMapDocument *document, std::shared_ptr<CustomImageStore> imageStore)
    : m_document(document) {
    // Without a given store the shared local one is used if it exists, otherwise the null store,
    // so the rest of the setup starts from a definite choice.
    if (!imageStore)
        imageStore = CustomImageStore::hasLocalImageStore() ? CustomImageStore::localImageStore()
                                                            : CustomImageStore::nullImageStore();
    setImageStore(std::move(imageStore));
    m_ownUndoManager = std::make_unique<UndoManager>();
    // The map's own manager is made in any case and serves when there is no document or the
    // document has no manager.
    setUndoManager(document && document->undoManager() ? document->undoManager() : m_ownUndoManager.get());
    initializeStyles();
    observeStyleNotifications();
}

MindMap::~MindMap() {
    // A snapshot being taken ahead reads the map: it goes first.
    m_undoAheadTimer.reset();
    m_undoAhead.reset();
    m_elementsCopy.reset();
    m_discardedCopy.reset();
    m_nodeEditor = nullptr; // no callbacks from here on
    // Takes the change listener off the manager; its lambda captures this, and a manager belonging
    // to the document can outlive the map.
    setUndoManager(nullptr);
    for (NotificationCenter::Token token : std::as_const(m_observers))
        NotificationCenter::defaultCenter().removeObserver(token);
    m_hierarchyListener = nullptr;
    m_modelessEditor = nullptr;
    m_searchListener = nullptr;
    setDropTarget(nullptr);
    m_selection.clear();
    // Links let go of their end topics while both links and topics are still alive.
    for (const CrossLinkPtr &link : std::as_const(m_crossLinks)) {
        link->setSourceNode(nullptr);
        link->setTargetNode(nullptr);
    }
    // Elements must not outlive the map with a pointer to it.
    for (const MindMapNodePtr &node : std::as_const(m_nodes)) {
        node->detachFromMap();
        node->parentRelation()->detachFromMap();
    }
    for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
        link->detachFromMap();
    for (const NodeGroupPtr &group : std::as_const(m_nodeGroups))
        group->detachFromMap();
    // Gathered while the lists are still full. After the clears below, no picture would count as
    // referenced and the store would be told to drop those the map still names.
    const QSet<QString> referenced = collectReferencedImages();
    m_centralThemes.clear();
    noteOutlineChanged();
    m_crossLinks.clear();
    m_nodeGroups.clear();
    m_nodes.clear();
    // The observer goes before the store drops pictures, so a notification raised by that cannot
    // call into a map whose lists are already empty.
    if (m_imageStoreObserver)
        NotificationCenter::defaultCenter().removeObserver(m_imageStoreObserver);
    // A map with m_copiesElements set leaves the pictures in the store alone.
    if (m_imageStore && !m_copiesElements)
        m_imageStore->dropUnusedImages(referenced);
}

// ---- pictures -------------------------------------------------------------

void MindMap::setImageStore(std::shared_ptr<CustomImageStore> store) {
    if (store == m_imageStore)
        return;
    // A copy read with the pictures of the store before is not the map's any more.
    dropElementsCopy();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The old store is told which pictures are still referenced while it is still the current one.
    // The observer is removed first, so the drop does not come back as a picture change.
    if (m_imageStore) {
        center.removeObserver(m_imageStoreObserver);
        m_imageStoreObserver = 0;
        m_imageStore->dropUnusedImages(collectReferencedImages());
    }
    m_imageStore = std::move(store);
    if (m_imageStore)
        m_imageStoreObserver = center.addObserver(
            customImagesChangedNotification, m_imageStore.get(), [this](const Notification &note) {
                const QString key = note.userInfo.value("imageHash").toString();
                if (!key.isEmpty())
                    customImagesChanged(key, note.userInfo.value("operation").toInt());
            });
}

QSet<QString> MindMap::collectReferencedImages() const {
    QSet<QString> keys;
    for (const MindMapNodePtr &node : m_nodes) {
        node->collectReferencedImages(keys);
        node->parentRelation()->collectReferencedImages(keys);
    }
    for (const CrossLinkPtr &link : m_crossLinks)
        link->collectReferencedImages(keys);
    return keys;
}

void MindMap::customImagesChanged(const QString &imageHash, int operation) {
    // One batch spans the whole pass, so title changes raised by single elements are collected
    // instead of being posted one by one.
    beginUpdate();
    for (const MindMapNodePtr &node : std::as_const(m_nodes)) {
        node->customImagesChanged(imageHash, operation);
        node->parentRelation()->customImagesChanged(imageHash, operation);
    }
    for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
        link->customImagesChanged(imageHash, operation);
    endUpdate();
}

// ---- element lists --------------------------------------------------------

qsizetype MindMap::indexOfCentralTheme(const MindMapNode *node) const {
    for (qsizetype i = 0; i < m_centralThemes.size(); ++i)
        if (m_centralThemes.at(i).get() == node)
            return i;
    return -1;
}

namespace {
// Shared by all maps in the process, so two maps do not get the same stamp and a stamp remembered
// from one cannot match another.
quint64 g_outlineStamps = 0;
} // namespace

void MindMap::noteOutlineChanged() {
    m_outlineStamp = ++g_outlineStamps;
    noteContentChanged();
}

// Adds the topic to the map, which keeps a shared pointer, and returns a plain one. While loading,
// a topic without a parent enters only m_nodes: m_centralThemes, the outline stamp and the
// invalidation of the element are left out.
MindMapNode *MindMap::addNode(MindMapNode *parent, const QPointF &location, bool isLoading) {
    MindMapNodePtr node = MindMapNode::create(this, parent, location, isLoading);
    m_nodes.append(node);
    if (!parent && !isLoading) {
        m_centralThemes.append(node);
        noteOutlineChanged();
    }
    // The index does not know the new topic yet; the next nodeWithGuid() rebuilds it.
    m_guidIndexValid = false;
    requestLayout();
    if (!isLoading)
        elementInvalidated(node.get());
    return node.get();
}

void MindMap::appendLoadedCrossLink(const CrossLinkPtr &link) {
    if (link)
        m_crossLinks.append(link);
}

void MindMap::appendLoadedNodeGroup(const NodeGroupPtr &group) {
    if (group)
        m_nodeGroups.append(group);
}

void MindMap::rebuildGuidIndex() const {
    // Few topics have a GUID (those a step or a slide named): the index grows with them, not with
    // the map.
    m_guidIndex.clear();
    // If two topics share a GUID, the first in list order is the one found.
    for (const MindMapNodePtr &node : m_nodes)
        if (node->hasGuid() && !m_guidIndex.contains(node->storedGuid()))
            m_guidIndex.insert(node->storedGuid(), node.get());
    m_guidIndexValid = true;
}

MindMapNode *MindMap::nodeWithGuid(const QString &guid) const {
    if (guid.isEmpty())
        return nullptr;
    // A hit is accepted only if the topic still has that GUID. Suppose a topic got its GUID after
    // the index was built: attempt 0 misses, attempt 1 rebuilds and finds it. A GUID that no topic
    // has costs at least one full pass over the topics. The entries are raw pointers that are
    // dereferenced here, so code that lets topics go must reset m_guidIndexValid, as
    // internalClearDiagram() does.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_guidIndexValid || attempt == 1)
            rebuildGuidIndex();
        const auto it = m_guidIndex.constFind(guid);
        if (it != m_guidIndex.cend() && it.value()->hasEqualGuid(guid))
            return it.value();
        // A GUID made or changed since the index was built: rebuild once.
    }
    return nullptr;
}

// ---- identity and title ---------------------------------------------------

void MindMap::assertIdentity(const QString &guid) {
    if (!guid.isEmpty() && guid != m_documentInformation.guid())
        m_documentInformation.setGuid(guid);
}

MindMapNode *MindMap::mainCentralTheme() {
    // The choice falls on the first central theme when none was set, and is stored. A later change
    // in the order of themes therefore does not alter it.
    if (!m_mainCentralTheme && !m_centralThemes.isEmpty())
        m_mainCentralTheme = m_centralThemes.first().get();
    return m_mainCentralTheme;
}

void MindMap::setMainCentralTheme(MindMapNode *node) {
    // Only a topic without a parent can be the main theme; null, a child topic or the current main
    // theme changes nothing and makes no undo step.
    if (!node || node->parent() || node == m_mainCentralTheme)
        return;
    // The undo step is prepared while the old main theme is still in place.
    if (!isLoadingOrPasting())
        prepareUndoableOperation(QStringLiteral("action_set_main_central_theme"));
    m_mainCentralTheme = node;
    titleChanged();
}

QString MindMap::centralThemeTitle() {
    MindMapNode *main = mainCentralTheme();
    return main ? trimmedTitle(main->textAsPlainText()) : QString();
}

QString MindMap::title() {
    // The order of these tests decides the title: a disabled map has an empty one, then come the
    // custom title, the text of the main theme, a placeholder for a main theme with blank text,
    // and another for a map with no theme at all.
    if (!m_enabled)
        return QStringLiteral("");
    if (hasCustomTitle())
        return m_customTitle;
    const QString themeTitle = centralThemeTitle();
    if (!themeTitle.isEmpty())
        return themeTitle;
    if (mainCentralTheme())
        return localizedString(QStringLiteral("mindmap_unnamed_map"));
    return localizedString(QStringLiteral("mindmap_empty_map"));
}

QString MindMap::singleLineTitle() {
    return title().replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void MindMap::setCustomTitle(const QString &title) {
    QString value = title;
    if (!value.isNull()) {
        value.replace(QLatin1Char('\n'), QLatin1Char(' '));
        value = value.trimmed();
        // A title equal to the theme's own text is stored as null, the state a cleared map has.
        // With the theme text "Plan", a given " Plan\n" becomes "Plan" and ends up as null. While
        // loading, the title is kept as read.
        if (!isLoadingOrPasting() && value == centralThemeTitle())
            value = QString();
    }
    // Null and empty are compared separately because QString's == treats them as equal, and going
    // from one to the other would otherwise be missed.
    if (value.isNull() == m_customTitle.isNull() && value == m_customTitle)
        return;
    if (!isLoadingOrPasting())
        prepareUndoableOperation(QStringLiteral("undoable_op_change_title"));
    m_customTitle = value;
    if (!isLoadingOrPasting())
        titleChanged();
}

void MindMap::titleChanged() {
    // Only the bit is kept during a batch, so several title changes come to one and the pass over
    // the topics below is put off.
    if (m_updateCount > 0) {
        m_lockedChanges |= ChangeTitle;
        return;
    }
    NotificationCenter::defaultCenter().postNotification(MindMapTitleChangedNotification, this);
    // Elements put back name their topics with a link: the others have none to refresh.
    if (m_putBackLinkedTopics) {
        for (MindMapNode *node : std::as_const(*m_putBackLinkedTopics))
            node->refreshDiagramLink();
        return;
    }
    for (const MindMapNodePtr &node : std::as_const(m_nodes))
        node->refreshDiagramLink();
}

// ---- new, clear and state -------------------------------------------------

void MindMap::newMindMap(const QString &guid, bool addDefaultTheme, const QString &themeText) {
    // Callers pass the text a new map's frame left in the document
    // information, which clearing the diagram empties: taken first.
    const QString givenText = themeText;
    beginUpdate();
    if (m_undoManager)
        m_undoManager->removeAllActions();
    const QString used = guid.isEmpty() ? createGUIDString() : guid;
    changeIdentity(used);
    internalClearDiagram();
    // Written after the clear, which resets the document information and would take the GUID with
    // it.
    m_documentInformation.setLoadedGuid(used);
    if (addDefaultTheme) {
        // Only a null text brings in the localized default; an empty but non-null text gives a
        // theme without text.
        const QString text = givenText.isNull()
                                 ? localizedString(QStringLiteral("mindmap_default_central_theme_text"))
                                 : givenText;
        MindMapNode *theme = internalAddCentralTheme(text);
        selectElement(theme);
        scrollSelectedElementVisible();
    }
    endUpdate();
    m_enabled = true;
    // Comes after endUpdate() and m_enabled, so the editor is told once the batch is closed and
    // the map is usable.
    doMindMapLoaded(LoadKindNew);
}

void MindMap::clearAndDisableDiagram() {
    beginUpdate();
    if (m_undoManager)
        m_undoManager->removeAllActions();
    changeIdentity(QStringLiteral(""));
    internalClearDiagram();
    // Switched off before endUpdate(), so a title asked for while the batch is being closed is
    // already the empty one.
    m_enabled = false;
    // Set by hand, as nothing here calls titleChanged() although the title becomes empty.
    m_lockedChanges |= ChangeTitle | ChangeSelection;
    endUpdate();
    doMindMapLoaded(LoadKindCleared);
}

void MindMap::internalClearDiagram() {
    internalClearDiagram(nullptr);
}

// Empties the map. With keep given and keepElements() returning true, the elements pass to keep
// with their links and parents intact, so the unlinking steps are skipped and only the lists are
// cleared. Otherwise links, parents and back pointers are undone first, since an element held
// elsewhere outlives this call.
void MindMap::internalClearDiagram(KeptElements *keep) {
    // Elements kept or copied from before go: whatever follows makes a map they were not taken from.
    discardKeptElements(std::move(m_keptElements));
    m_putBackSettled.reset();
    m_putBackNothingPendingAt.reset();
    m_putBackLinkedTopics.reset();
    dropElementsCopy();
    cancelEditorModes();
    dropSelection();
    m_mainCentralTheme = nullptr;
    m_customTitle = QString();
    setDropTarget(nullptr);
    m_rearrangeMarker.clear();
    const bool keeping = keep && keepElements(*keep);
    if (!keeping)
        for (const CrossLinkPtr &link : std::as_const(m_crossLinks)) {
            link->setSourceNode(nullptr);
            link->setTargetNode(nullptr);
        }
    m_crossLinks.clear();
    m_nodeGroups.clear();
    m_centralThemes.clear();
    noteOutlineChanged();
    m_searchMatches.clear();
    addChangeFlags(ChangeHierarchy | ChangeSearchMatches);
    m_progressDirty = true;
    if (!keeping) {
        // Topics that outlive the clear (held elsewhere) no longer belong to the map. They leave it
        // before they are unlinked: a topic taken from its parent then tells the map nothing, and no
        // parent marks its branch for outline numbers the map will never show.
        visitTopicsAhead<TopicWalkReads::TopicAndLine>(m_nodes, 0, [](MindMapNode *node) {
            node->detachFromMap();
            node->parentRelation()->detachFromMap();
        });
        // Last first: each topic is then the last child of its parent, found and removed at once
        // (in document order a topic with thousands of children would take a pass over them each).
        visitTopicsAhead(m_nodes, 0, [](MindMapNode *node) { node->linkToParent(nullptr); }, true);
        // The topics go in list order, as the list's clear lets them go, each asked for a few ahead.
        for (qsizetype i = 0; i < m_nodes.size(); ++i) {
            askAheadOfVisit<TopicWalkReads::Whole>(i, m_nodes.size(),
                                                   [this](qsizetype step) { return m_nodes.at(step).get(); });
            // Slots already passed are null until the clear below, so nothing may walk m_nodes in
            // between. The look-ahead reads only slots not yet reset, because the loop goes
            // upwards.
            m_nodes[i].reset();
        }
    }
    m_nodes.clear();
    // The index still holds raw pointers to the topics just released; the flag keeps
    // nodeWithGuid() from following them.
    m_guidIndexValid = false;
    m_documentInformation.reset();
    m_style->reset();
    requestLayout();
}

bool MindMap::modified() const {
    return m_document && m_document->isDocumentEdited();
}

void MindMap::markModified() {
    // The content change is noted even for a read-only map or one without a document; only the
    // document's change count is skipped then.
    noteContentChanged();
    if (m_readOnly || !m_document)
        return;
    m_document->updateChangeCount(MindMapDocument::ChangeKind::Done);
}

void MindMap::doMindMapLoaded(MindMapLoadKind kind) {
    if (m_nodeEditor)
        m_nodeEditor->mindMapLoaded(kind);
}

// ---- undo -----------------------------------------------------------------

void MindMap::setUndoManager(UndoManager *manager) {
    if (manager == m_undoManager)
        return;
    // The listener must leave the old manager before the pointer is replaced, as its token means
    // nothing to the new one.
    if (m_undoManager && m_undoListenerToken)
        m_undoManager->removeChangeListener(m_undoListenerToken);
    m_undoListenerToken = 0;
    m_undoManager = manager;
    if (!m_undoManager)
        return;
    scheduleUndoStateAhead();
    m_undoManager->setLevelsOfUndo(kUndoLevels);
    // Every step registered, undone or redone reaches the document's change
    // count, gesture steps included.
    if (m_document)
        m_undoListenerToken = m_undoManager->addChangeListener([this](UndoManager::ChangeKind kind) {
            // Tested at each call and not at registration, so a map that turns read-only later
            // stops counting without registering again.
            if (!m_document || m_readOnly)
                return;
            switch (kind) {
            case UndoManager::ChangeKind::Done:
                m_document->updateChangeCount(MindMapDocument::ChangeKind::Done);
                break;
            case UndoManager::ChangeKind::Undone:
                m_document->updateChangeCount(MindMapDocument::ChangeKind::Undone);
                break;
            case UndoManager::ChangeKind::Redone:
                m_document->updateChangeCount(MindMapDocument::ChangeKind::Redone);
                break;
            }
        });
}

// ---- saved viewport -------------------------------------------------------

MindMapEditorScrollState *MindMap::getEditorScrollState() {
    if (!m_editorScrollState)
        m_editorScrollState = std::make_unique<MindMapEditorScrollState>();
    // An attached editor refreshes the stored state first; without one, the last state set is
    // returned, or a default one. The map owns the object, and the next call may overwrite it.
    if (m_nodeEditor)
        m_nodeEditor->getEditorScrollState(m_editorScrollState.get());
    return m_editorScrollState.get();
}

void MindMap::setEditorScrollState(const MindMapEditorScrollState &state) {
    if (!m_editorScrollState)
        m_editorScrollState = std::make_unique<MindMapEditorScrollState>();
    m_editorScrollState->setScrollState(state);
    // The state is already stored, so the bit is enough to have it applied when the batch ends.
    if (m_updateCount > 0) {
        m_lockedChanges |= ChangeApplyScrollState;
        return;
    }
    if (m_nodeEditor)
        m_nodeEditor->setEditorScrollState(m_editorScrollState.get());
}

// ---- relayed calls --------------------------------------------------------

MindMapNode *MindMap::cancelEditorModes() {
    // The flag stops a loop if the editor calls back here while cancelling; the inner call just
    // goes on to the selection. The selection is read afterwards because leaving a mode may change
    // it.
    if (m_nodeEditor && !m_cancelling) {
        m_cancelling = true;
        m_nodeEditor->cancelEditorModes();
        m_cancelling = false;
    }
    if (!m_enabled)
        return nullptr;
    return selectedNode();
}

void MindMap::commitModelessEditor() {
    // A commit that triggers another one returns at once. Without a modeless editor the hierarchy
    // listener is not called either.
    if (!m_modelessEditor || m_committing)
        return;
    m_committing = true;
    // Read once, so both receivers get the same element even if the first call moves the focus.
    MindMapElement *focused = focusedElement();
    m_modelessEditor->beforeChangingSelection(focused);
    if (m_hierarchyListener)
        m_hierarchyListener->beforeChangingSelection(focused);
    m_committing = false;
}

void MindMap::startEditingNewNode(MindMapNode *node, const QByteArray &undoState) {
    // Selected first, so the editor starts on a topic that is already the selection.
    selectElement(node);
    if (m_nodeEditor)
        m_nodeEditor->startEditingNewNode(node, undoState);
}

void MindMap::modelessAttributeChanged(MindMapElement *element, quint64 attribute) {
    if (m_modelessEditor)
        m_modelessEditor->attributeChanged(element, attribute);
}

} // namespace quorvix
