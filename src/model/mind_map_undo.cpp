// Whole-map undo: every command registers a snapshot of the entire map taken before it changes
// anything; undo and redo reload a snapshot through the loading protocol.
#include "model/contained_element.h"
#include "model/cross_link.h"
#include "model/mind_map.h"
#include "model/mind_map_document.h"
#include "model/mind_map_image.h"
#include "model/mind_map_serializer.h"
#include "model/mind_map_text.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/undo_manager.h"

namespace quorvix {

namespace {

bool isSameSnapshot(const QByteArray &a, const QByteArray &b) {
    return !a.isNull() && !b.isNull() && a.constData() == b.constData();
}

} // namespace

void MindMap::pushStateToUndoManager(const QString &name) {
    if (m_readOnly)
        return;
    // Undo registration is off while the map is being loaded.
    if (m_loadingState == MindMapLoadingState::Loading)
        return;
    const bool plainStep = !m_undoManager || (!m_undoManager->isUndoing() && !m_undoManager->isRedoing());
    if (plainStep) {
        clearDelayedUndoState();
        if (MindMapElement *focused = focusedElement())
            focused->guid(); // the snapshot names the selection by GUID
    }
    MindMapSerializer *serializer = MindMapSerializer::instance();
    if (m_undoManager && serializer) {
        const QByteArray state = serializer->captureUndoState(this);
        std::weak_ptr<int> alive = m_undoTarget;
        m_undoManager->registerCheckedUndo(
            [this, alive, state] { return alive.expired() || applyUndoState(state); });
        if (plainStep)
            m_undoManager->setActionName(name);
    }
    if (plainStep && m_document && !m_document->isDocumentEdited())
        m_document->updateChangeCount(MindMapDocument::ChangeKind::Done);
}

bool MindMap::applyUndoState(const QByteArray &state, QuorvixError *error) {
    cancelEditorModes();
    // The snapshot is parsed and checked before anything is touched, so that a damaged one leaves
    // the map as it is and registers no inverse step.
    MindMapSerializer *serializer = MindMapSerializer::instance();
    QuorvixError readError;
    std::unique_ptr<ParsedMindMapState> parsed =
        serializer ? serializer->parseUndoState(this, state, &readError) : nullptr;
    if (!parsed) {
        if (readError.isNull())
            readError = localizedError(UndoStateUnreadableError, "error_caption", QString(),
                                       localizedString(QStringLiteral("undo_state_unreadable_error")));
        qWarning("The undo snapshot could not be read; the map is left unchanged");
        NotificationCenter::defaultCenter().postNotification(
            MindMapUndoStateFailedNotification, this,
            {{QStringLiteral("code"), readError.code}, {QStringLiteral("reason"), readError.failureReason}});
        setError(error, readError);
        clearDelayedUndoState();
        return false;
    }
    pushStateToUndoManager(QString());
    beginLoading();
    parsed->readIntoMindMap();
    loadingCompleted();
    clearDelayedUndoState();
    return true;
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
    if (MindMapElement *focused = focusedElement())
        focused->guid();
    if (MindMapSerializer *serializer = MindMapSerializer::instance())
        m_delayedUndoState = serializer->captureUndoState(this);
    m_delayedUndoOperation = localizedString(nameKey);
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
    MindMapSerializer *serializer = MindMapSerializer::instance();
    QuorvixError readError;
    std::unique_ptr<ParsedMindMapState> parsed =
        serializer ? serializer->parseUndoState(this, state, &readError) : nullptr;
    if (!parsed) {
        // The map stays as the gesture left it, and the failure is reported, never silent.
        if (readError.isNull())
            readError = localizedError(UndoStateUnreadableError, "error_caption", QString(),
                                       localizedString(QStringLiteral("undo_state_unreadable_error")));
        qWarning("The gesture's snapshot could not be read; the map is left as it is");
        NotificationCenter::defaultCenter().postNotification(
            MindMapUndoStateFailedNotification, this,
            {{QStringLiteral("code"), readError.code},
             {QStringLiteral("reason"), readError.failureReason},
             {QStringLiteral("gesture"), true}});
        return false;
    }
    beginLoading();
    parsed->readIntoMindMap();
    loadingCompleted();
    return true;
}

void MindMap::clearDelayedUndoState() {
    m_delayedUndoState = QByteArray();
    m_delayedUndoOperation = QString();
}

QByteArray MindMap::imageTransformBegan() {
    return prepareDelayedUndoableOperation(QStringLiteral("undoable_op_transform_image"));
}

void MindMap::imageTransformEnded(MindMapImage *, const QByteArray &token) {
    pushDelayedUndoableOperation(token);
}

} // namespace quorvix
