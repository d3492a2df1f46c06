// Update batching, element validation and automatic layout of the map.
#include <QSet>

#include <algorithm>
#include <utility>

#include "model/map_layout_services.h"
#include "model/mind_map.h"
#include "model/mind_map_dialogs.h"
#include "model/mind_map_relation.h"
#include "model/node_layout_params.h"
#include "model/topic_walk.h"
#include "platform/quorvix_error.h"

namespace quorvix {

void MindMap::beginUpdate() {
    if (m_updateCount++ == 0)
        m_lockedChanges = 0;
}

void MindMap::addChangeFlags(qint64 flags) {
    m_lockedChanges |= flags;
}

void MindMap::endUpdate() {
    if (!QUORVIX_SOFT_ASSERT(m_updateCount > 0, "endUpdate without beginUpdate")) {
        m_updateCount = 0;
        return;
    }
    if (--m_updateCount > 0)
        return;
    if ((!m_nodeEditor && m_changeListeners.isEmpty()) || m_lockedChanges == 0) {
        m_lockedChanges = 0; // without a view the collected signals are dropped
        return;
    }
    // Signals fire in a fixed order; the word is re-read after every call so that
    // bits a callback adds are honoured by the later steps.
    qint64 seen = m_lockedChanges;
    auto take = [this, &seen](qint64 bit) {
        seen |= m_lockedChanges;
        return (m_lockedChanges & bit) != 0;
    };
    if (take(ChangeHierarchy) && m_hierarchyListener)
        m_hierarchyListener->hierarchyChanged();
    if (take(ChangeTitle))
        titleChanged();
    if (take(ChangeSelection))
        selectedElementChanged();
    if (take(ChangeElementTools) && m_nodeEditor)
        m_nodeEditor->updateElementTools(nullptr);
    if (take(ChangeRepaint) && m_nodeEditor)
        m_nodeEditor->mindMapChanged();
    if (take(ChangeApplyScrollState) && m_editorScrollState && m_nodeEditor)
        m_nodeEditor->setEditorScrollState(m_editorScrollState.get());
    const qint64 beforeScroll = m_lockedChanges;
    if (take(ChangeScrollSelectionVisible))
        scrollSelectedElementVisible();
    if (((beforeScroll | m_lockedChanges) & ChangeSearchMatches) != 0) {
        m_dispatchingChanges = true; // the listeners hear the new matches with this batch
        updateSearchMatches();
        m_dispatchingChanges = false;
    }
    seen |= m_lockedChanges;
    if (seen & ChangeStyleSheet)
        NotificationCenter::defaultCenter().postNotification(MindMapStylesheetChangedNotification, this);
    m_lockedChanges = 0;
    notifyChangeListeners(seen);
}

void MindMap::addChangeListener(MindMapChangeListener *listener) {
    if (listener && !m_changeListeners.contains(listener))
        m_changeListeners.append(listener);
}

void MindMap::removeChangeListener(MindMapChangeListener *listener) {
    m_changeListeners.removeAll(listener);
}

void MindMap::notifyChangeListeners(qint64 changes) {
    if (changes == 0 || m_changeListeners.isEmpty())
        return;
    // A listener may add or remove listeners while it hears the change: walk a
    // copy and skip those removed meanwhile.
    const QList<MindMapChangeListener *> listeners = m_changeListeners;
    for (MindMapChangeListener *listener : listeners)
        if (m_changeListeners.contains(listener))
            listener->mindMapDidChange(this, changes);
}

void MindMap::announceShownChange(qint64 changes, MindMapElement *element) {
    if (m_updateCount > 0) {
        m_lockedChanges |= changes;
        return;
    }
    if (m_nodeEditor) {
        m_nodeEditor->mindMapChanged();
        if ((changes & ChangeElementTools) && element && element == focusedElement() && element->isSelected())
            m_nodeEditor->updateElementTools(element);
    }
    notifyChangeListeners(changes);
}

void MindMap::forceDispatchEvents() {
    beginUpdate();
    m_lockedChanges = ChangeAll;
    endUpdate();
}

void MindMap::elementInvalidated(MindMapElement *) {
    ++m_invalidations;
    noteGeometryChanged();
    if (m_fullValidationRunning)
        m_validationLeftWork = true; // something became due while the map was validated
    announceShownChange(ChangeRepaint);
}

void MindMap::topicMoved(MindMapNode *node, bool notify) {
    ++m_geometryGeneration;
    // Every move is listed, also of a topic listed before: each cache reads the
    // list from where it stopped. A list grown past what a visit of the moved
    // topics saves stands for a change of the whole map.
    if (m_movedTopics.size() >= 4096) {
        noteGeometryChanged();
        if (m_fullValidationRunning)
            m_validationLeftWork = true;
    } else {
        m_movedTopics.append(node->weak_from_this());
    }
    if (!notify)
        return;
    announceShownChange(ChangeRepaint);
}

void MindMap::topicDisplayChanged(MindMapNode *node) {
    // A pass that is running has already taken its list of moved topics.
    if (m_validationRunning) {
        elementInvalidated(node);
        return;
    }
    topicMoved(node, true);
}

void MindMap::topicDisplayValidated(MindMapNode *node) {
    ++m_geometryGeneration;
    announceShownChange(ChangeRepaint | ChangeElementTools, node);
}

void MindMap::topicPlaceValidated(MindMapNode *node) {
    // A new place needs the next layout; the rest is what any shown change asks for.
    m_needsLayout = true;
    topicDisplayValidated(node);
}

void MindMap::elementRepaint(MindMapElement *) {
    ++m_geometryGeneration;
    announceShownChange(ChangeRepaint);
}

void MindMap::updateElementTools(MindMapElement *element) {
    noteGeometryChanged();
    announceShownChange(ChangeRepaint | ChangeElementTools, element);
}

void MindMap::elementBoundsChanged(MindMapElement *element) {
    requestLayout();
    updateElementTools(element);
}

void MindMap::hierarchyChanged() {
    noteGeometryChanged();
    m_progressDirty = true;
    if (!m_hierarchyListener && m_changeListeners.isEmpty())
        return;
    if (m_updateCount > 0) {
        m_lockedChanges |= ChangeHierarchy;
        return;
    }
    if (m_hierarchyListener)
        m_hierarchyListener->hierarchyChanged();
    notifyChangeListeners(ChangeHierarchy);
}

void MindMap::scrollSelectedElementVisible() {
    if (m_updateCount > 0) {
        m_lockedChanges |= ChangeScrollSelectionVisible;
        return;
    }
    MindMapElement *focused = focusedElement();
    if (!focused || !m_nodeEditor)
        return;
    if (m_needsLayout)
        validateElementStates();
    m_nodeEditor->scrollElementVisible(focused);
}

namespace {

// With centred lines, routes only the lines that depend on the places of the
// moved topics (each topic's own free-form line and those below it) and the
// cross links. False when the whole map must be routed.
bool routeMovedTopics(MindMap *map, const QList<std::weak_ptr<MindMapElement>> &moved) {
    MapLayoutServices *services = MapLayoutServices::instance();
    if (!services || map->connectionStyle() != ConnectionCentered)
        return false;
    QSet<MindMapNode *> routed;
    for (const std::weak_ptr<MindMapElement> &weak : moved) {
        const MindMapElementPtr element = weak.lock();
        auto *node = static_cast<MindMapNode *>(element.get());
        if (!node || node->mindMap() != map || routed.contains(node))
            continue;
        routed.insert(node);
        if (!services->updateCenterConnectedPathsOfMovedTopic(node))
            return false;
    }
    for (const CrossLinkPtr &link : map->crossLinks())
        link->updatePath();
    return true;
}

} // namespace

namespace {

bool listedAmongAddedTopics(const QList<std::weak_ptr<MindMapElement>> &list, const MindMapElement *element) {
    for (const std::weak_ptr<MindMapElement> &weak : list)
        if (weak.lock().get() == element)
            return true;
    return false;
}

} // namespace

void MindMap::validateElementStates() {
    beginUpdate();
    const bool wasRunning = m_validationRunning;
    m_validationRunning = true;
    if (m_progressDirty)
        updateRollUpProgress();
    // The tapers stay as they are for every line but those of topics added since,
    // unless something else changed before this pass, or the pass restyles a
    // topic other than those (the style sheet's defaults may restyle its line)
    // or changes a cross link. A topic's new size or place leaves tapers alone.
    const bool tapersCurrent = m_tapersStructure == m_structureGeneration;
    bool tapersTouched = false;
    // Likewise the layout's measures, unless validating a topic other than the added leaves
    // changes the structure (its size, its style).
    const bool measuresCurrent = m_layoutStructure == m_structureGeneration;
    bool measuresTouched = false;
    auto validateTopic = [this, &tapersTouched, &measuresTouched](MindMapNode *node) {
        if (!tapersTouched && (node->updateState() & NodeUpdateStyleSheetDefaults) &&
            !listedAmongAddedTopics(m_tapersAdded, node))
            tapersTouched = true;
        const quint64 before = m_structureGeneration;
        node->validateNodeState();
        node->validateContainedElements();
        node->parentRelation()->validateContainedElements();
        if (!measuresTouched && before != m_structureGeneration &&
            !listedAmongAddedTopics(m_layoutAdded, node))
            measuresTouched = true;
    };
    // When nothing but topics' places changed since a validation that left
    // nothing pending, only the moved topics have anything to validate.
    bool onlyMoves = m_validatedStructure == m_structureGeneration && !m_progressDirty;
    QList<std::weak_ptr<MindMapElement>> moved;
    const QList<std::weak_ptr<MindMapElement>> added = std::exchange(m_validationAdded, {});
    bool addedValidated = false;
    if (onlyMoves) {
        bool changedMore = false;
        moved = m_movedTopics.mid(m_validatedMoved);
        for (const std::weak_ptr<MindMapElement> &weak : moved) {
            const MindMapElementPtr element = weak.lock();
            auto *node = static_cast<MindMapNode *>(element.get());
            if (!node || node->mindMap() != this)
                continue;
            const quint64 before = m_structureGeneration;
            validateTopic(node);
            if (before != m_structureGeneration && !listedAmongAddedTopics(added, node))
                changedMore = true;
        }
        // A moved topic that changed more than its place: validate as usual. An added leaf
        // changes the structure by itself; then nothing else may be due.
        onlyMoves = !changedMore;
        if (onlyMoves && !added.isEmpty()) {
            onlyMoves = m_pendingTopics == 0; // the topics keep the count, not a pass over them
            addedValidated = onlyMoves;
        }
    }
    // Settled elements just put back, none of them pending as they were kept, none invalidated
    // since and no topic pending: every topic and text would be passed over.
    const bool nothingPending = !onlyMoves && m_loadingState != MindMapLoadingState::Idle &&
                                m_putBackNothingPendingAt && *m_putBackNothingPendingAt == m_invalidations &&
                                m_pendingTopics == 0;
    if (!onlyMoves) {
        m_fullValidationRunning = true;
        m_validationLeftWork = false;
    }
    if (!onlyMoves && !nothingPending) {
        visitTopicsAhead<TopicWalkReads::TopicAndLine>(m_nodes, 0, validateTopic);
        const quint64 beforeLinks = m_structureGeneration;
        for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
            link->validateContainedElements();
        if (beforeLinks != m_structureGeneration) {
            tapersTouched = true;
            measuresTouched = true;
        }
    }
    bool structural = !onlyMoves || addedValidated;
    bool tapersCurrentAfter = false;
    if (m_needsLayout) {
        // The tapers follow styles and levels, which no move changes: those current now stay so
        // through the layout.
        if (m_tapersStructure != m_structureGeneration || !m_tapersAdded.isEmpty()) {
            if (tapersCurrent && !tapersTouched)
                updateAddedTopicsTapers();
            else
                updatePathTapers();
            structural = true;
        }
        tapersCurrentAfter = true;
        const bool laysOut = m_autoLayoutLock == 0 && !m_autoLayoutBusy;
        if (laysOut)
            structural = true; // the layout may place any topic
        m_layoutMeasuresKept = laysOut && measuresCurrent && !measuresTouched;
        m_layoutMadeExtents = false;
        performAutoLayout();
        m_layoutMeasuresKept = false;
        const bool extentsLaidOut = std::exchange(m_layoutMadeExtents, false);
        // After moves alone only the lines hanging on the moved topics change.
        if (structural || !routeMovedTopics(this, moved))
            updateRelationPaths();
        updateNodeGroups();
        if (structural)
            noteGeometryChanged();
        else
            ++m_geometryGeneration;
        // The lines the routing above draws again are not those of strictly laid out trees,
        // nor is anything a branch extent holds. Without a branch border, the painter's
        // pass also clears hull colours that may have been set.
        if (extentsLaidOut && (m_extentsAnyBorder || !m_hullColorsMaybeSet))
            setPaintExtents(m_geometryGeneration, m_extentsAnyBorder);
        if (!m_needsLayout)
            m_layoutStructure = m_structureGeneration; // the moves of the layout keep its measures
    }
    if (tapersCurrentAfter)
        m_tapersStructure = m_structureGeneration;
    m_fullValidationRunning = false;
    if (!onlyMoves) {
        // Nothing may be left pending for the next validation to find: a topic
        // marked while the pass was past it, or a free text marked meanwhile.
        bool pending = m_validationLeftWork || m_progressDirty;
        const auto at = [this](qsizetype step) { return m_nodes.at(step).get(); };
        for (qsizetype i = 0; !pending && !nothingPending && i < m_nodes.size(); ++i) {
            askAheadOfVisit<TopicWalkReads::Tree>(i, m_nodes.size(), at);
            pending = m_nodes.at(i)->needsValidation();
        }
        if (pending) {
            m_validatedStructure = 0;
        } else {
            m_validatedStructure = m_structureGeneration;
            m_validatedMoved = m_movedTopics.size();
        }
    } else {
        m_validatedMoved = m_movedTopics.size();
        if (addedValidated)
            m_validatedStructure = m_structureGeneration;
    }
    m_validationRunning = wasRunning;
    endUpdate();
}

void MindMap::updatePathTapers() {
    m_tapersAdded.clear();
    visitTopicsAhead<TopicWalkReads::TopicAndLine>(
        m_nodes, 0, [](MindMapNode *node) { node->parentRelation()->updatePathTaper(); });
    for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
        link->updatePathTaper();
}

void MindMap::updateAddedTopicsTapers() {
    const QList<std::weak_ptr<MindMapElement>> added = std::exchange(m_tapersAdded, {});
    for (const std::weak_ptr<MindMapElement> &weak : added) {
        const MindMapElementPtr element = weak.lock();
        auto *node = static_cast<MindMapNode *>(element.get());
        if (node && node->mindMap() == this)
            node->parentRelation()->updatePathTaper();
    }
}

void MindMap::noteTopicAddedWithTapers(MindMapNode *node, bool tapersWereCurrent) {
    // A leaf joining the tree changes no other line's taper (their levels and
    // styles stay); many at once are left to a full pass.
    if (!tapersWereCurrent || !node || !node->parent() || node->childCount() > 0 ||
        m_tapersAdded.size() >= 64)
        return;
    m_tapersAdded.append(node->weak_from_this());
    m_tapersStructure = m_structureGeneration;
}

void MindMap::performAutoLayout() {
    if (m_autoLayoutBusy || m_autoLayoutLock > 0)
        return; // layout stays due
    m_autoLayoutBusy = true;
    m_themesWithExtents = 0;
    m_extentsAnyBorder = false;
    for (const MindMapNodePtr &theme : std::as_const(m_centralThemes))
        performAutoLayoutForNode(theme.get());
    m_layoutMadeExtents = !m_centralThemes.isEmpty() && m_themesWithExtents == m_centralThemes.size();
    m_lockedChanges |= ChangeSelection | ChangeElementTools;
    m_needsLayout = false;
    m_layoutAdded.clear();
    m_layoutStructure = m_structureGeneration;
    m_laidOutTopicMovesAtLayout = m_laidOutTopicMoves;
    m_autoLayoutBusy = false;
}

void MindMap::performAutoLayoutForNode(MindMapNode *root) {
    // Free-form topics are walked without being measured; the first topic with a
    // mode on each path has its whole branch laid out.
    QList<MindMapNode *> stack{root};
    MapLayoutServices *services = MapLayoutServices::instance();
    while (!stack.isEmpty()) {
        MindMapNode *node = stack.takeLast();
        if (!node->isVisible() || node->childCount() == 0)
            continue;
        if (node->layoutMode() != LayoutFree) {
            if (services)
                services->layoutBranch(node, LayoutMode(node->layoutMode()));
            continue;
        }
        for (qsizetype i = node->childCount() - 1; i >= 0; --i)
            stack.append(node->childAtIndex(i));
    }
}

void MindMap::updateRelationPaths() {
    MapLayoutServices *services = MapLayoutServices::instance();
    const ConnectionStyle style = connectionStyle();
    for (const MindMapNodePtr &theme : std::as_const(m_centralThemes)) {
        // A central theme's own line has no direction; routing starts afresh.
        theme->parentRelation()->relationPath().layoutDirection = PathDirectionNone;
        if (!services)
            continue;
        switch (style) {
        case ConnectionLeftRight:
            services->updateLeftRightConnectedPaths(theme.get());
            break;
        case ConnectionBaseline:
            services->updateBaselineConnectedPaths(theme.get());
            break;
        case ConnectionCentered:
            services->updateCenterConnectedPaths(theme.get(), true);
            break;
        }
    }
    for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
        link->updatePath();
}

void MindMap::updateNodeGroups() {
    for (const NodeGroupPtr &group : std::as_const(m_nodeGroups))
        group->updateBounds();
}

void MindMap::compressLayoutModes() {
    visitTopicsAhead<TopicWalkReads::Tree>(m_nodes, 0, [](MindMapNode *node) {
        if (node->layoutMode() != LayoutFree && node->isAutoLayout())
            node->setDefaultLayoutMode(LayoutFree);
    });
}

void MindMap::updateRollUpProgress() {
    // Only topics that roll their children's progress up have anything to do; without one set
    // since the last walk that found none, there is nothing to look for.
    if (!m_rollUpTopicsMaybe ||
        std::none_of(m_nodes.cbegin(), m_nodes.cend(), [](const MindMapNodePtr &node) {
            return node->checkboxMode() == CheckboxRollUpProgress;
        })) {
        m_rollUpTopicsMaybe = false;
        m_progressDirty = false;
        return;
    }
    QList<MindMapNode *> all;
    all.reserve(m_nodes.size());
    for (const MindMapNodePtr &theme : std::as_const(m_centralThemes))
        theme->collectNodeAndChildrenInArray(all);
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        all.at(i)->updateRollUpProgress();
    m_progressDirty = false;
}

void MindMap::invalidateAutoNumberPaths() {
    beginUpdate();
    for (const MindMapNodePtr &theme : std::as_const(m_centralThemes))
        theme->invalidateAutoNumberPath();
    m_lockedChanges |= ChangeRepaint | ChangeHierarchy;
    endUpdate();
}

void MindMap::setAutoNumberStyle(AutoNumberStyle style) {
    if (style == m_autoNumberStyle)
        return;
    m_autoNumberStyle = style;
    if (!isLoadingOrPasting()) {
        invalidateAutoNumberPaths();
        markModified();
    }
}

void MindMap::invalidateTextStyles() {
    beginUpdate();
    for (const MindMapNodePtr &node : std::as_const(m_nodes)) {
        node->textStyleChanged();
        node->parentRelation()->textStyleChanged();
    }
    for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
        link->textStyleChanged();
    endUpdate();
}

QRectF MindMap::getVisualArea(bool includeHidden) {
    if (includeHidden)
        return measureVisualArea(true);
    if (!m_shownAreaPutBack || m_shownAreaGeneration != m_geometryGeneration) {
        m_shownArea = measureVisualArea(false);
        m_shownAreaGeneration = m_geometryGeneration;
        m_shownAreaPutBack = false;
    }
    return m_shownArea;
}

QRectF MindMap::measureVisualArea(bool includeHidden) const {
    QRectF area = MindMapNode::boundsOfMindMapNodes(m_nodes, includeHidden, true);
    auto unite = [&area](const QRectF &r) {
        if (!r.isEmpty())
            area = area.isEmpty() ? r : area.united(r);
    };
    for (const CrossLinkPtr &link : std::as_const(m_crossLinks))
        if (includeHidden || link->isVisible()) {
            unite(link->unionContainedElementBounds(QRectF()));
            if (!area.isEmpty())
                area = link->unionCustomRelationPath(area); // a user-shaped line may leave its ends' span
        }
    for (const NodeGroupPtr &group : std::as_const(m_nodeGroups))
        if (includeHidden || group->isVisible())
            unite(group->bounds());
    return area;
}

QPointF MindMap::center() {
    if (m_nodes.isEmpty())
        return QPointF(400, 400);
    return getVisualArea(true).center();
}

// ---- layout-mode commands ----------------------------------------------------

void MindMap::changeLayoutMode() {
    cancelEditorModes();
    forceSingleSelection();
    MindMapNode *node = selectedNode();
    MindMapDialogs *asker = dialogs();
    if (!node || node->isAutoLayout() || !asker)
        return;
    // The dialog answers through layoutModeSelected().
    asker->showLayoutModeDialog(this, NodeLayoutParams(node));
}

void MindMap::layoutModeSelected(const NodeLayoutParams &params) {
    cancelEditorModes();
    const QList<MindMapNode *> roots = getSelectedRootNodes();
    if (roots.isEmpty())
        return;
    beginUpdate();
    prepareUndoableOperation(QStringLiteral("action_layout"));
    for (MindMapNode *node : roots)
        node->setLayout(params);
    compressLayoutModes();
    endUpdate();
}

} // namespace quorvix
