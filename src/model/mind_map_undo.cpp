// Whole-map undo: every command registers a snapshot of the entire map taken before it changes
// anything; undo and redo reload a snapshot through the loading protocol, putting back the elements
// the opposite step replaced in place of the snapshot's topics when nothing changed in between.
#include "base/data_helpers.h"
#include "model/contained_element.h"
#include "model/cross_link.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_image.h"
#include "model/mind_map_serializer.h"
#include "model/mind_map_text.h"
#include "model/style_sheet_application.h"
#include "platform/first_frame_gate.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"
#include "styles/mind_map_style.h"
#include "styles/relation_style.h"
#include "styles/text_style.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <limits>

namespace quorvix {

namespace {

bool isSameSnapshot(const QByteArray &a, const QByteArray &b) {
    return !a.isNull() && !b.isNull() && a.constData() == b.constData();
}

// Topics written into a snapshot taken ahead per turn of the event loop: a key pressed meanwhile
// waits at most for so many.
constexpr qsizetype kTopicsAheadPerTurn = 1000;

// While the application starts, the snapshot waits for its first frame and this long after it:
// the screen's own work (the lists' thumbnails) goes first. A command before then takes it at once.
constexpr int kAheadAfterFirstFrameMs = 750;

// A selection without a GUID has the snapshot taken again only once it has rested this long: keys
// that move it on (arrows, Tab) do not start a snapshot of the whole map each.
constexpr int kSelectionRestsMs = 300;

// The copy of the elements is read once the selection and the content have rested this long: keys
// that follow each other (arrows, Tab, typing) never wait for a part of it.
constexpr std::chrono::milliseconds kCopyAfterRest(600);

// Parses a snapshot before anything is touched; one that cannot be read is logged and reported
// (never silently), with its reason in *readError.
std::unique_ptr<ParsedMindMapState> parseSnapshotOrReport(MindMap *map, const QByteArray &state,
                                                          const char *warning, bool gesture,
                                                          QuorvixError *readError) {
    MindMapSerializer *serializer = MindMapSerializer::instance();
    std::unique_ptr<ParsedMindMapState> parsed =
        serializer ? serializer->parseUndoState(map, state, readError) : nullptr;
    if (parsed)
        return parsed;
    if (readError->isNull())
        *readError = localizedError(UndoStateUnreadableError, "error_caption", QString(),
                                    localizedString(QStringLiteral("undo_state_unreadable_error")));
    qWarning("%s", warning);
    QVariantMap info{{QStringLiteral("code"), readError->code}, {QStringLiteral("reason"), readError->failureReason}};
    if (gesture)
        info.insert(QStringLiteral("gesture"), true);
    NotificationCenter::defaultCenter().postNotification(MindMapUndoStateFailedNotification, map, info);
    return nullptr;
}

} // namespace

// ---- the snapshot taken ahead -------------------------------------------------
//
// The state before a command is the state after the one before it. So once the map is quiet, its
// snapshot is written ahead in small parts between events, and the next command registers it at
// once. Anything that changes what the map's document shows grows one of the counters of
// undoStateKey() and so drops the snapshot taken ahead; what is spliced in when the snapshot is
// handed out (the selection and the scroll state) may change freely.

quint64 MindMap::undoStateKey() const {
    // Each counter only grows, so their sum changes whenever any of them does.
    return m_contentGeneration + m_geometryGeneration + m_structureGeneration + m_outlineStamp;
}

void MindMap::noteContentChanged() {
    ++m_contentGeneration;
    m_lastActivity = std::chrono::steady_clock::now();
    if (!m_undoAheadBusy)
        m_undoAhead.reset();
    dropElementsCopy();
    scheduleUndoStateAhead();
}

bool MindMap::undoStateAheadReady() const {
    return m_undoAhead && m_undoAheadDone && m_undoAheadKey == undoStateKey();
}

bool MindMap::keepsElementsForLastStep() const {
    return m_keptElements && (m_keptElements->keyPending || m_keptElements->key == undoStateKey());
}

bool MindMap::elementsCopiedAhead() const {
    // A selection without a GUID gets one once it rests, and the copy read before does not serve.
    const MindMapElement *focused = focusedElement();
    if (focused && focused->storedGuid().isEmpty())
        return false;
    return undoStateAheadReady() && m_elementsCopy && m_elementsCopy->elements &&
           m_elementsCopy->key == m_undoAheadKey;
}

void MindMap::dropUndoStateAhead() {
    if (!m_undoAheadBusy)
        m_undoAhead.reset();
    m_undoAheadDone = false;
}

void MindMap::takeSnapshotReadAsAhead(ParsedMindMapState &parsed) {
    if (!m_undoManager || m_readOnly || m_settledLoadKey != undoStateKey())
        return;
    std::unique_ptr<UndoStateCapture> capture = parsed.captureOfMapAsRead();
    if (!capture)
        return;
    m_undoAhead = std::move(capture);
    m_undoAheadKey = m_settledLoadKey;
    m_undoAheadDone = true;
}

void MindMap::scheduleUndoStateAhead() {
    // Only a map whose steps are recorded wants one, and only where an event loop turns.
    if (!m_undoManager || m_readOnly || (m_undoAheadTimer && m_undoAheadTimer->isActive()) ||
        !QAbstractEventDispatcher::instance())
        return;
    if (!m_undoAheadTimer) {
        m_undoAheadTimer = std::make_unique<QTimer>();
        m_undoAheadTimer->setSingleShot(true);
        m_undoAheadTimer->callOnTimeout([this] { captureUndoStateAhead(); });
    }
    if (FirstFrameGate::isHeld()) {
        // Scheduled (the timer is active) for once the gate opens; already so when it is active.
        if (m_undoAheadTimer->isActive())
            return;
        m_undoAheadTimer->start(std::chrono::hours(1));
        FirstFrameGate::whenOpen(m_undoAheadTimer.get(), [timer = m_undoAheadTimer.get()] {
            if (timer->isActive())
                timer->start(kAheadAfterFirstFrameMs);
        });
        return;
    }
    m_undoAheadTimer->start(0);
}

void MindMap::captureUndoStateAhead() {
    // What no step can put back any more goes first, a part per turn.
    if (freeDiscardedElements()) {
        scheduleUndoStateAhead();
        return;
    }
    // Not while the map is being changed or loaded, nor during a gesture: the step after it needs
    // the map as the gesture leaves it, and its end schedules the capture again.
    if (!m_undoManager || m_readOnly || m_updateCount > 0 || m_loadingState != MindMapLoadingState::Idle ||
        !m_delayedUndoState.isNull())
        return;
    // A command's step that took the elements copied ahead is over once the map is quiet: from now
    // on any change between the step and its undo makes the undo read the snapshot.
    if (m_keptElements && m_keptElements->keyPending) {
        validateElementStates(); // as the next frame would, part of the command
        m_keptElements->key = undoStateKey();
        m_keptElements->keyPending = false;
    }
    // Elements kept for a step the map has moved on from are freed while it is quiet, a part per
    // turn before anything is taken ahead.
    dropStaleKeptElements();
    if (!m_elementsToFree.empty())
        return; // scheduled again
    if (m_undoAhead && m_undoAheadKey != undoStateKey())
        dropUndoStateAhead();
    // The step names the selection by GUID: an element selected since the snapshot was begun that
    // has none would get one from the step itself, which then writes the whole map again and leaves
    // the step without the copy (its undo reads the whole snapshot: on the map just opened, the first
    // command's). It gets one once the selection rests, and the snapshot (and the copy read from it,
    // whose element has none) is taken again.
    if (MindMapElement *focused = focusedElement(); m_undoAhead && focused && focused->storedGuid().isEmpty()) {
        if (m_undoAheadTimer && m_undoAheadTimer->interval() < kSelectionRestsMs) {
            m_undoAheadTimer->start(kSelectionRestsMs);
            return;
        }
        dropUndoStateAhead();
        dropElementsCopy();
    }
    if (!m_undoAhead) {
        MindMapSerializer *serializer = MindMapSerializer::instance();
        if (!serializer)
            return;
        // As the next frame would: the snapshot holds the map validated and laid out.
        validateElementStates();
        // The step names the selection by GUID and gives the focused element one if it has none:
        // given here instead, without a change of the map. The document hears of it with the next
        // step, as it would from the step (nameFocusedElementForStep()).
        if (MindMapElement *focused = focusedElement(); focused && focused->storedGuid().isEmpty()) {
            focused->setGuid(createBase64GUIDString());
            m_guidGivenAhead = focused->weak_from_this();
        }
        m_undoAhead = serializer->beginUndoStateCapture(this);
        m_undoAheadKey = undoStateKey();
        m_undoAheadDone = false;
        if (!m_undoAhead)
            return;
    }
    if (m_undoAheadDone) {
        // The snapshot is all in: the copy of the elements is read from it, a part per turn, while
        // the map rests.
        if (const auto rested = std::chrono::steady_clock::now() - m_lastActivity; rested < kCopyAfterRest) {
            if (!m_undoAheadTimer)
                scheduleUndoStateAhead();
            if (m_undoAheadTimer)
                m_undoAheadTimer->start(std::chrono::ceil<std::chrono::milliseconds>(kCopyAfterRest - rested));
            return;
        }
        // First, in a turn of its own, the area these elements show, which an undo keeping them
        // hands to the redo putting them back (the canvas measures it on every load, and need not
        // have measured it since the last change).
        if (m_shownAreaGeneration != m_geometryGeneration) {
            getVisualArea(false);
            scheduleUndoStateAhead();
            return;
        }
        if (copyElementsAhead())
            scheduleUndoStateAhead();
        return;
    }
    m_undoAheadBusy = true;
    const bool done = m_undoAhead->captureSome(kTopicsAheadPerTurn);
    m_undoAheadBusy = false;
    if (m_undoAheadKey != undoStateKey()) {
        // Reading changed the map (it should not): what was read is not one state.
        dropUndoStateAhead();
        return;
    }
    m_undoAheadDone = done;
    // Once done, the next turn starts the copy.
    scheduleUndoStateAhead();
}

// ---- the elements copied ahead ------------------------------------------------
//
// The snapshot taken ahead is read once more, a part per turn while the map stays quiet, into a map
// of its own; its elements, moved to this map's styles, are a copy of this map's as the snapshot
// holds them. The next command's step takes them as the elements its undo puts back in place of the
// snapshot's topics, as a redo right after an undo puts back those the undo replaced: the undo then
// reads the snapshot's meta data only. The step's bytes stay the truth: any change after the
// command, or a copy that cannot be had, makes the undo read them whole.

void MindMap::dropElementsCopy() {
    if (!m_elementsCopy || m_undoAheadBusy)
        return;
    // A whole copy's elements, on this map's styles, go a part per turn; a copy still being read
    // goes in one piece, its elements with the map they are read into.
    discardKeptElements(std::move(m_elementsCopy->elements));
    m_discardedCopy = std::move(m_elementsCopy);
}

void MindMap::discardKeptElements(std::unique_ptr<KeptElements> kept) {
    // Freed here and now where no quiet turn would come for them.
    if (!kept || !m_undoManager || m_readOnly || !QAbstractEventDispatcher::instance())
        return;
    m_elementsToFree.push_back(std::move(kept));
    scheduleUndoStateAhead();
}

bool MindMap::freeDiscardedElements() {
    if (m_discardedCopy) {
        m_discardedCopy.reset(); // a copy still being read goes at once, with its map
    }
    qsizetype budget = kTopicsAheadPerTurn;
    while (!m_elementsToFree.empty() && budget > 0) {
        KeptElements &kept = *m_elementsToFree.front();
        if (m_topicsFreed == 0) {
            // The links and groups first: a link holds its ends, which would otherwise go with it,
            // each taking its branch down with it.
            kept.crossLinks.clear();
            kept.nodeGroups.clear();
        }
        // In document order: a topic goes as its entry does, its parent gone before it, so that no
        // branch is freed from within another.
        const qsizetype end = qMin(kept.nodes.size(), m_topicsFreed + budget);
        budget -= end - m_topicsFreed;
        for (; m_topicsFreed < end; ++m_topicsFreed)
            kept.nodes[m_topicsFreed].reset();
        if (m_topicsFreed == kept.nodes.size()) {
            m_elementsToFree.pop_front();
            m_topicsFreed = 0;
        }
    }
    return !m_elementsToFree.empty();
}

MindMap::ElementsCopy::~ElementsCopy() {
    read.reset(); // reads into the map below
}

bool MindMap::copyElementsAhead() {
    MindMapSerializer *serializer = MindMapSerializer::instance();
    if (!serializer || !m_undoAhead)
        return false;
    if (m_elementsCopy && m_elementsCopy->key != m_undoAheadKey)
        m_elementsCopy.reset();
    if (!m_elementsCopy) {
        const QByteArray bytes = m_undoAhead->capturedBytes();
        auto copy = std::make_unique<ElementsCopy>();
        copy->key = m_undoAheadKey;
        // Not tried again for the same snapshot when it cannot be read in parts (the empty copy
        // stands for that).
        if (!bytes.isEmpty() && !m_nodes.isEmpty()) {
            copy->map = std::make_unique<MindMap>(nullptr, m_imageStore);
            copy->map->m_copiesElements = true;
            copy->map->setUndoManager(nullptr);
            copy->map->beginLoading();
            copy->read = serializer->beginReadingUndoStateInParts(copy->map.get(), bytes);
            // The bytes of about as many topics as a snapshot's part writes.
            copy->bytesPerPart = qMax<qsizetype>(4096, bytes.size() / m_nodes.size() * kTopicsAheadPerTurn);
        }
        if (!copy->read)
            copy->map.reset();
        m_elementsCopy = std::move(copy);
        return bool(m_elementsCopy->map);
    }
    ElementsCopy &copy = *m_elementsCopy;
    if (!copy.map)
        return false;
    const quint64 key = undoStateKey();
    m_undoAheadBusy = true;
    bool over = false;
    MindMap &reading = *copy.map;
    // Each step of the load that passes over the whole copy has a turn of its own, and those that
    // can stop anywhere go a part at a time: a key waits for one of them at most.
    switch (copy.phase) {
    case ElementsCopy::Phase::Reading:
        if (copy.read->readSome(copy.bytesPerPart)) {
            const bool succeeded = copy.read->succeeded();
            copy.read.reset();
            if (succeeded) {
                copy.phase = ElementsCopy::Phase::Preparing;
            } else {
                copy.map.reset();
                over = true;
            }
        }
        break;
    case ElementsCopy::Phase::Preparing:
        // What the load does before it validates the elements.
        reading.prepareLoadedStructure();
        copy.phase = reading.m_styleSheet ? ElementsCopy::Phase::Styling : ElementsCopy::Phase::Displaying;
        copy.done = 0;
        break;
    case ElementsCopy::Phase::Styling:
        copy.done = applyStyleToReadDiagramInParts(reading.m_styleSheet.get(), &reading, copy.styled, copy.done,
                                                   kTopicsAheadPerTurn);
        if (copy.done == copy.styled.size()) {
            copy.styled = {};
            copy.phase = ElementsCopy::Phase::Displaying;
        }
        break;
    case ElementsCopy::Phase::Displaying:
        reading.prepareLoadedDisplay();
        copy.phase = ElementsCopy::Phase::Validating;
        copy.done = 0;
        break;
    case ElementsCopy::Phase::Validating: {
        // The topics' own validation, as the load's validation would do it.
        const qsizetype end = qMin(reading.m_nodes.size(), copy.done + kTopicsAheadPerTurn);
        for (; copy.done < end; ++copy.done) {
            MindMapNode *node = reading.m_nodes.at(copy.done).get();
            node->validateNodeState();
            node->validateContainedElements();
            node->parentRelation()->validateContainedElements();
        }
        if (copy.done == reading.m_nodes.size())
            copy.phase = ElementsCopy::Phase::Settling;
        break;
    }
    case ElementsCopy::Phase::Settling:
        // The rest of the load: its layout, and the area it shows, which the put-back hands over.
        reading.settleLoadedElements();
        reading.getVisualArea(false);
        copy.phase = ElementsCopy::Phase::Keeping;
        break;
    case ElementsCopy::Phase::Keeping:
        copy.keeping = std::make_unique<KeptElements>();
        reading.internalClearDiagram(copy.keeping.get());
        // Every topic once, as this map has them.
        if (copy.keeping->nodes.size() == m_nodes.size()) {
            copy.phase = ElementsCopy::Phase::Rebinding;
            copy.done = 0;
        } else {
            copy.map.reset();
            over = true;
        }
        break;
    case ElementsCopy::Phase::Rebinding:
        copy.done = rebindCopiedStyles(*copy.keeping, reading, copy.done, kTopicsAheadPerTurn);
        if (copy.done == copy.keeping->nodes.size()) {
            copy.elements = std::move(copy.keeping);
            copy.map.reset();
            over = true;
        }
        break;
    }
    m_undoAheadBusy = false;
    if (key != undoStateKey()) {
        // Reading the copy changed this map (it should not): the copy is of no state it knows.
        m_elementsCopy.reset();
        dropUndoStateAhead();
        return false;
    }
    return !over;
}

qsizetype MindMap::rebindCopiedStyles(KeptElements &copied, const MindMap &from, qsizetype first, qsizetype count) {
    // The copy's styles inherit from the styles of the map that read it, which read the same values
    // as this map's hold: they inherit from this map's instead.
    const MindMapStyleBase &was = *from.m_style;
    const MindMapStyleBase &now = *m_style;
    auto rebindRelation = [&was, &now](RelationStyle *style) {
        if (!style)
            return;
        if (style->parentStyle() == was.parentRelationStyleBase())
            style->rebindParentStyle(now.parentRelationStyleBase());
        else if (style->parentStyle() == was.crossLinkStyle())
            style->rebindParentStyle(now.crossLinkStyle());
    };
    auto rebindContained = [&was, &now](const CompositeElement *composite) {
        for (const ContainedElementPtr &contained : composite->containedElements())
            if (const auto *text = dynamic_cast<const MindMapText *>(contained.get()))
                if (TextStyle *style = text->style(); style && style->parentStyle() == was.textStyle())
                    style->rebindParentStyle(now.textStyle());
    };
    const qsizetype end = qMin(copied.nodes.size(), first + count);
    for (qsizetype i = first; i < end; ++i) {
        MindMapNode *node = copied.nodes.at(i).get();
        if (node->style()->parentStyle() == was.nodeStyleBase())
            node->style()->rebindParentStyle(now.nodeStyleBase());
        rebindContained(node);
        rebindRelation(node->parentRelation()->style());
        rebindContained(node->parentRelation());
    }
    if (end == copied.nodes.size())
        for (const CrossLinkPtr &link : std::as_const(copied.crossLinks)) {
            rebindRelation(link->style());
            rebindContained(link.get());
        }
    return end;
}

namespace {

// Writes what is left of a snapshot taken ahead and hands it out: as an undo step's bytes, which
// may be shared with bytes handed out or read before, or as a gesture's token, bytes of its own.
enum class SnapshotUse { Step, GestureToken };
QByteArray handOutSnapshotAhead(UndoStateCapture &capture, bool &done, bool &busy, SnapshotUse use) {
    busy = true;
    while (!done)
        done = capture.captureSome(std::numeric_limits<qsizetype>::max());
    QByteArray state = use == SnapshotUse::Step ? capture.stepSnapshot() : capture.snapshot();
    busy = false;
    return state;
}

} // namespace

// The snapshot of the map as it is now, as a gesture's token.
QByteArray MindMap::takeUndoState() {
    if (m_undoAhead && m_undoAheadKey == undoStateKey()) {
        // The map is as it was when the capture began: what is left of it is written now.
        QByteArray state =
            handOutSnapshotAhead(*m_undoAhead, m_undoAheadDone, m_undoAheadBusy, SnapshotUse::GestureToken);
        if (m_undoAheadKey == undoStateKey())
            return state;
        dropUndoStateAhead();
    }
    MindMapSerializer *serializer = MindMapSerializer::instance();
    return serializer ? serializer->captureUndoState(this) : QByteArray();
}

void MindMap::pushStateToUndoManager(const QString &name) {
    registerUndoStep(name);
}

QByteArray MindMap::registerUndoStep(const QString &name) {
    if (m_readOnly)
        return QByteArray();
    // Undo registration is off while the map is being loaded.
    if (m_loadingState == MindMapLoadingState::Loading)
        return QByteArray();
    const bool plainStep = !m_undoManager || (!m_undoManager->isUndoing() && !m_undoManager->isRedoing());
    if (plainStep && m_joiningLastStep && m_undoManager && m_undoManager->canUndo()) {
        // The last step takes this command back with it.
        clearDelayedUndoState();
        if (m_document && !m_document->isDocumentEdited())
            m_document->updateChangeCount(MindMapDocument::ChangeKind::Done);
        noteContentChanged();
        return QByteArray();
    }
    if (plainStep) {
        clearDelayedUndoState();
        nameFocusedElementForStep();
    }
    MindMapSerializer *serializer = MindMapSerializer::instance();
    QByteArray state;
    if (m_undoManager && serializer) {
        // A step's bytes are never told apart by identity: the snapshot taken ahead (or the one
        // the map was read from) serves without a copy of the whole document.
        std::unique_ptr<KeptElements> copied;
        if (m_undoAhead && m_undoAheadKey == undoStateKey()) {
            state = handOutSnapshotAhead(*m_undoAhead, m_undoAheadDone, m_undoAheadBusy, SnapshotUse::Step);
            if (m_undoAheadKey != undoStateKey())
                state = QByteArray();
            // A command's undo puts back the copy of the elements read from these bytes.
            else if (plainStep && m_elementsCopy && m_elementsCopy->elements &&
                     m_elementsCopy->key == m_undoAheadKey)
                copied = std::move(m_elementsCopy->elements);
        }
        dropElementsCopy();
        if (state.isNull())
            state = takeUndoState();
        if (copied) {
            copied->snapshot = state;
            copied->keyPending = true;
            discardKeptElements(std::exchange(m_keptElements, std::move(copied)));
        }
        std::weak_ptr<int> alive = m_undoTarget;
        m_undoManager->registerCheckedUndo(
            [this, alive, state] { return alive.expired() || applyUndoState(state); });
        if (plainStep)
            m_undoManager->setActionName(name);
    }
    if (plainStep && m_document && !m_document->isDocumentEdited())
        m_document->updateChangeCount(MindMapDocument::ChangeKind::Done);
    // The command that follows changes the map.
    noteContentChanged();
    return state;
}

bool MindMap::applyUndoState(const QByteArray &state, QuorvixError *error) {
    cancelEditorModes();
    // The elements the opposite step replaced come back when nothing changed since: the snapshot's
    // meta data is read, its topics are not.
    std::unique_ptr<ParsedMindMapState> parsed;
    if (std::unique_ptr<KeptElements> kept = takeKeptElementsFor(state))
        if (MindMapSerializer *serializer = MindMapSerializer::instance())
            parsed = serializer->parseUndoStateAroundElements(
                this, state, [this, kept = std::shared_ptr<KeptElements>(std::move(kept))] {
                    restoreKeptElements(*kept);
                });
    // Otherwise the snapshot is parsed and checked before anything is touched, so that a damaged
    // one leaves the map as it is and registers no inverse step.
    if (!parsed) {
        QuorvixError readError;
        parsed = parseSnapshotOrReport(this, state, "The undo snapshot could not be read; the map is left unchanged",
                                       false, &readError);
        if (!parsed) {
            setError(error, readError);
            clearDelayedUndoState();
            return false;
        }
    }
    const QByteArray inverse = registerUndoStep(QString());
    // The present elements are kept for the step just registered, which was written of them.
    auto replaced = std::make_unique<KeptElements>();
    beginLoading(inverse.isEmpty() ? nullptr : replaced.get());
    parsed->readIntoMindMap();
    loadingCompleted();
    takeSnapshotReadAsAhead(*parsed);
    clearDelayedUndoState();
    if (!replaced->nodes.isEmpty()) {
        // What the load's own listeners and its settling changed is part of this step, not a
        // change between the steps.
        replaced->snapshot = inverse;
        replaced->key = undoStateKey();
        m_keptElements = std::move(replaced);
    }
    return true;
}

// ---- the elements an undo or redo replaced ----------------------------------------

std::optional<MindMap::KeptElements::Settled> MindMap::settledElements() const {
    // Validated with nothing left for the next validation, laid out, tapers and layout measures
    // renewed since the last change of the structure, no topic moved since.
    if (m_pendingTopics != 0 || m_needsLayout || m_progressDirty || m_autoLayoutLock > 0 || m_autoLayoutBusy ||
        m_validationRunning || m_validatedStructure != m_structureGeneration ||
        m_validatedMoved != m_movedTopics.size() || m_tapersStructure != m_structureGeneration ||
        m_layoutStructure != m_structureGeneration || !m_tapersAdded.isEmpty() || !m_layoutAdded.isEmpty() ||
        !m_validationAdded.isEmpty())
        return std::nullopt;
    KeptElements::Settled settled;
    settled.extents = m_paintExtentsGeneration == m_geometryGeneration &&
                      m_paintExtentsStructure == m_structureGeneration &&
                      m_paintExtentsMoved == m_movedTopics.size();
    settled.anyBranchBorder = m_anyBranchBorder;
    settled.hullColorsMaybeSet = m_hullColorsMaybeSet;
    if (m_shownAreaGeneration == m_geometryGeneration)
        settled.shownArea = m_shownArea;
    return settled;
}

bool MindMap::keepElements(KeptElements &keep) {
    keep.settled = settledElements();
    // The topics in the order the map's document lists them: each central theme's branch in
    // pre-order, the themes in their order. Not kept when the themes do not hold every topic once.
    // The map's own list is in that order after a load or a removal: then it is the list kept.
    std::vector<MindMapNode *> stack;
    auto walkPreOrder = [this, &stack](auto &&visit) {
        qsizetype visited = 0;
        stack.clear();
        for (const MindMapNodePtr &theme : std::as_const(m_centralThemes)) {
            if (theme->parent())
                break;
            stack.push_back(theme.get());
            while (!stack.empty() && visited <= m_nodes.size()) {
                MindMapNode *next = stack.back();
                stack.pop_back();
                if (!visit(next, visited++))
                    return false;
                const QList<MindMapNodePtr> &children = next->children();
                for (qsizetype i = children.size() - 1; i >= 0; --i)
                    stack.push_back(children.at(i).get());
            }
        }
        return visited == m_nodes.size() && stack.empty();
    };
    // Nothing in them may reach the map while they are away: each topic leaves it as the walk reaches
    // it. What their put-back asks of every topic is noted on the way: whether any waits for its
    // validation, which carry a link.
    qsizetype pending = 0;
    auto detachComposite = [&pending](CompositeElement *composite) {
        composite->detachFromMap();
        for (const ContainedElementPtr &contained : composite->containedElements()) {
            contained->detachFromMap();
            pending += contained->needsValidation() ? 1 : 0;
        }
    };
    auto detachTopic = [&keep, &pending, &detachComposite](MindMapNode *node) {
        pending += node->needsValidation() ? 1 : 0;
        if (node->diagramLink())
            keep.linkedTopics.append(node);
        detachComposite(node);
        detachComposite(node->parentRelation());
    };
    keep.linkedTopics.clear();
    if (walkPreOrder([this, &detachTopic](MindMapNode *next, qsizetype at) {
            if (at >= m_nodes.size() || m_nodes.at(at).get() != next)
                return false;
            detachTopic(next);
            return true;
        })) {
        keep.nodes = m_nodes;
    } else {
        // Those detached already are detached again, and counted once more from the start. Should
        // no list be kept, the map's clear detaches the rest.
        pending = 0;
        keep.linkedTopics.clear();
        keep.nodes.reserve(m_nodes.size());
        if (!walkPreOrder([&keep, &detachTopic](MindMapNode *next, qsizetype) {
                keep.nodes.append(next->sharedNode());
                detachTopic(next);
                return true;
            })) {
            keep.nodes.clear();
            keep.linkedTopics.clear();
            return false;
        }
    }
    keep.crossLinks = m_crossLinks;
    keep.nodeGroups = m_nodeGroups;
    for (const CrossLinkPtr &link : std::as_const(keep.crossLinks))
        detachComposite(link.get());
    if (keep.settled)
        keep.settled->nothingPending = pending == 0;
    for (const NodeGroupPtr &group : std::as_const(keep.nodeGroups))
        group->detachFromMap();
    // What the map noted of them goes as it would with the elements themselves.
    m_tapersAdded.clear();
    m_layoutAdded.clear();
    m_validationAdded.clear();
    m_outlineLeavesAdded.clear();
    return true;
}

void MindMap::restoreKeptElements(KeptElements &kept) {
    auto rejoinComposite = [this](CompositeElement *composite) {
        composite->rejoinMap(this);
        for (const ContainedElementPtr &contained : composite->containedElements())
            contained->rejoinMap(this);
    };
    // Settled elements keep what their validation and layout made of them: the load that follows
    // renews only what belongs to this map (its central themes, look-ups and selection).
    m_putBackSettled = kept.settled;
    if (kept.settled && kept.settled->nothingPending)
        m_putBackNothingPendingAt = m_invalidations;
    m_putBackLinkedTopics = std::exchange(kept.linkedTopics, {});
    // As the reader leaves them: numbered in document order (each parent before its children), each
    // a topic just read.
    for (qsizetype i = 0; i < kept.nodes.size(); ++i) {
        MindMapNode *node = kept.nodes.at(i).get();
        node->temporaryId = i;
        node->parentId = node->parent() ? node->parent()->temporaryId : -1;
        if (kept.settled)
            node->keepStateOnLoad();
        rejoinComposite(node);
        rejoinComposite(node->parentRelation());
    }
    for (const CrossLinkPtr &link : std::as_const(kept.crossLinks)) {
        rejoinComposite(link.get());
        appendLoadedCrossLink(link);
    }
    for (const NodeGroupPtr &group : std::as_const(kept.nodeGroups)) {
        group->rejoinMap(this);
        appendLoadedNodeGroup(group);
    }
    m_nodes = std::exchange(kept.nodes, {});
    kept.crossLinks.clear();
    kept.nodeGroups.clear();
    m_guidIndexValid = false;
    m_idIndexValid = false;
    requestLayout();
}

std::unique_ptr<MindMap::KeptElements> MindMap::takeKeptElementsFor(const QByteArray &state) {
    if (m_keptElements && isSameSnapshot(state, m_keptElements->snapshot) &&
        state.size() == m_keptElements->snapshot.size() &&
        (m_keptElements->keyPending || m_keptElements->key == undoStateKey()))
        return std::move(m_keptElements);
    dropStaleKeptElements();
    return nullptr;
}

void MindMap::dropStaleKeptElements() {
    if (m_keptElements && !m_keptElements->keyPending && m_keptElements->key != undoStateKey())
        discardKeptElements(std::move(m_keptElements));
}

void MindMap::nameFocusedElementForStep() {
    MindMapElement *focused = focusedElement();
    if (!focused)
        return;
    focused->guid(); // the snapshot names the selection by GUID
    // A GUID given while the selection rested is the document's first change when it has none yet,
    // as one given here would be.
    if (m_guidGivenAhead.lock().get() == focused) {
        m_guidGivenAhead.reset();
        if (!m_readOnly && m_document && !m_document->isDocumentEdited())
            m_document->updateChangeCount(MindMapDocument::ChangeKind::Done);
    }
}

void MindMap::prepareUndoableOperation(const QString &nameKey) {
    clearDelayedUndoState();
    cancelEditorModes();
    pushStateToUndoManager(localizedString(nameKey));
}

MindMapNode *MindMap::prepareUndoableNodeOperation(const QString &nameKey) {
    clearDelayedUndoState();
    MindMapNode *node = cancelEditorModes();
    if (!node)
        return nullptr;
    pushStateToUndoManager(localizedString(nameKey));
    forceNodeVisible(node);
    return node;
}

namespace {

// Records the step when the element read before the editor modes ended is
// still the focused one after; answers it, or null with no step.
template <typename Element>
Element *prepareForFocused(MindMap *map, Element *element, const QString &nameKey) {
    map->clearDelayedUndoState();
    map->cancelEditorModes();
    if (!element || map->focusedElement() != element)
        return nullptr;
    map->pushStateToUndoManager(localizedString(nameKey));
    return element;
}

} // namespace

CrossLink *MindMap::prepareUndoableCrossLinkOperation(const QString &nameKey) {
    return prepareForFocused(this, selectedCrossLink(), nameKey);
}

MindMapRelation *MindMap::prepareUndoableRelationOperation(const QString &nameKey) {
    return prepareForFocused(this, selectedRelation(), nameKey);
}

MindMapImage *MindMap::prepareUndoableImageOperation(const QString &nameKey) {
    return prepareForFocused(this, selectedImage(), nameKey);
}

MindMapText *MindMap::prepareUndoableTextOperation(const QString &nameKey) {
    return prepareForFocused(this, selectedTextElement(), nameKey);
}

ContainedElement *MindMap::prepareUndoableContainedElementOperation(const QString &nameKey) {
    return prepareForFocused(this, selectedContainedElement(), nameKey);
}

CompositeElement *MindMap::prepareUndoableCompositeElementOperation(const QString &nameKey) {
    clearDelayedUndoState();
    MindMapElement *focused = focusedElement();
    cancelEditorModes();
    if (!focused || focusedElement() != focused)
        return nullptr;
    CompositeElement *composite = nullptr;
    if (auto *contained = dynamic_cast<ContainedElement *>(focused))
        composite = contained->container();
    else
        composite = dynamic_cast<CompositeElement *>(focused);
    if (!composite)
        return nullptr;
    pushStateToUndoManager(localizedString(nameKey));
    return composite;
}

QByteArray MindMap::prepareDelayedUndoableOperation(const QString &nameKey) {
    clearDelayedUndoState();
    nameFocusedElementForStep();
    if (MindMapSerializer::instance())
        m_delayedUndoState = takeUndoState();
    m_delayedUndoOperation = localizedString(nameKey);
    // The gesture that follows changes the map.
    noteContentChanged();
    return m_delayedUndoState;
}

void MindMap::pushDelayedUndoableOperation(const QByteArray &token) {
    if (isSameSnapshot(token, m_delayedUndoState) && !m_readOnly && m_undoManager) {
        const QByteArray state = m_delayedUndoState;
        std::weak_ptr<int> alive = m_undoTarget;
        m_undoManager->registerCheckedUndo(
            [this, alive, state] { return alive.expired() || applyUndoState(state); });
        if (!m_undoManager->isUndoing() && !m_undoManager->isRedoing())
            m_undoManager->setActionName(m_delayedUndoOperation);
    }
    clearDelayedUndoState();
}

bool MindMap::cancelDelayedUndoableOperation(const QByteArray &token) {
    if (!isSameSnapshot(token, m_delayedUndoState)) {
        clearDelayedUndoState();
        return false;
    }
    const QByteArray state = m_delayedUndoState;
    clearDelayedUndoState();
    // The map stays as the gesture left it, and the failure is reported, never silent.
    QuorvixError readError;
    std::unique_ptr<ParsedMindMapState> parsed = parseSnapshotOrReport(
        this, state, "The gesture's snapshot could not be read; the map is left as it is", true, &readError);
    if (!parsed)
        return false;
    beginLoading();
    parsed->readIntoMindMap();
    loadingCompleted();
    takeSnapshotReadAsAhead(*parsed);
    return true;
}

bool MindMap::isDelayedUndoState(const QByteArray &token) const {
    return isSameSnapshot(token, m_delayedUndoState);
}

void MindMap::clearDelayedUndoState() {
    const bool ended = !m_delayedUndoState.isNull();
    m_delayedUndoState = QByteArray();
    m_delayedUndoOperation = QString();
    if (ended)
        scheduleUndoStateAhead(); // the map is quiet again once the gesture's last change is made
}

QByteArray MindMap::imageTransformBegan() {
    return prepareDelayedUndoableOperation(QStringLiteral("undoable_op_transform_image"));
}

void MindMap::imageTransformEnded(MindMapImage *, const QByteArray &token) {
    pushDelayedUndoableOperation(token);
}

} // namespace quorvix
