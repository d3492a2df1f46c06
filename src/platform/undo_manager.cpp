/*
 * Keeps two stacks of grouped actions and replays the last group of one while collecting its
 * inverse on the other. A registration outside a group opens and closes a group for itself; inside
 * one it joins the group m_openGroup points to. During undo() the open group lies on the redo
 * stack, during redo() on the undo stack, so the same registration calls serve both ways. The
 * open-group pointers hold from the outermost begin to its matching end.
 */
#include "platform/undo_manager.h"

namespace quorvix {

void UndoManager::setLevelsOfUndo(int levels) {
    m_levels = qMax(0, levels);
    trim();
}

// Drops the oldest steps first: with a limit of 3 and five steps, the front two go. A limit of 0
// keeps everything.
void UndoManager::trim() {
    if (m_levels <= 0)
        return;
    while (m_undoStack.size() > m_levels)
        m_undoStack.removeFirst();
    while (m_redoStack.size() > m_levels)
        m_redoStack.removeFirst();
}

void UndoManager::notify(ChangeKind kind) {
    // The count goes up before the listeners run, so one that asks for it sees the new value.
    ++m_changeCount;
    // A copy: a listener may add or remove listeners.
    const QList<QPair<int, ChangeListener>> listeners = m_listeners;
    for (const auto &listener : listeners)
        listener.second(kind);
}

int UndoManager::addChangeListener(ChangeListener listener) {
    if (!listener)
        return 0;
    const int token = m_nextListenerToken++;
    m_listeners.append({token, std::move(listener)});
    return token;
}

void UndoManager::removeChangeListener(int token) {
    m_listeners.removeIf([token](const QPair<int, ChangeListener> &entry) { return entry.first == token; });
}

void UndoManager::beginUndoGrouping() {
    if (m_groupDepth++ > 0)
        return;
    // While undoing, registrations form the redo step; otherwise an undo step.
    m_openStack = m_undoing ? &m_redoStack : &m_undoStack;
    m_openStack->append(Group{});
    m_openGroup = &m_openStack->last();
}

// Inner ends just lower the depth. The outermost one closes the group and takes it off again when
// it is empty, so undo() meets no step that does nothing.
void UndoManager::endUndoGrouping() {
    if (m_groupDepth == 0)
        return;
    if (--m_groupDepth > 0)
        return;
    QList<Group> *stack = m_openStack;
    const bool empty = m_openGroup && m_openGroup->actions.isEmpty();
    m_openGroup = nullptr;
    m_openStack = nullptr;
    if (empty) {
        stack->removeLast();
        return;
    }
    trim();
}

void UndoManager::registerUndo(Action action) {
    if (!action)
        return;
    registerCheckedUndo([action = std::move(action)] {
        action();
        return true;
    });
}

void UndoManager::registerCheckedUndo(CheckedAction action) {
    if (!action)
        return;
    const bool ownGroup = m_groupDepth == 0;
    if (ownGroup)
        beginUndoGrouping();
    m_openGroup->actions.append(std::move(action));
    if (!m_undoing && !m_redoing)
        m_redoStack.clear(); // a new change makes the redo steps stale
    if (ownGroup)
        endUndoGrouping();
    if (!m_undoing && !m_redoing)
        notify(ChangeKind::Done);
}

void UndoManager::setActionName(const QString &name) {
    QList<Group> &stack = m_undoing ? m_redoStack : m_undoStack;
    if (!stack.isEmpty())
        stack.last().name = name;
}

// Newest action first, since a later one may rest on what an earlier one changed; the first
// failure ends the run.
bool UndoManager::runGroup(const Group &group) {
    for (auto it = group.actions.crbegin(); it != group.actions.crend(); ++it)
        if (!(*it)())
            return false;
    return true;
}

bool UndoManager::undo() {
    return replayLast(m_undoStack, m_undoing, ChangeKind::Undone);
}

bool UndoManager::redo() {
    return replayLast(m_redoStack, m_redoing, ChangeKind::Redone);
}

bool UndoManager::replayLast(QList<Group> &stack, bool &replaying, ChangeKind kind) {
    if (stack.isEmpty() || m_undoing || m_redoing)
        return false;
    // Taken off before it runs, so that registrations made by its actions cannot touch it; after a
    // failure it goes back on top.
    Group group = stack.takeLast();
    replaying = true;
    if (&stack == &m_undoStack) {
        // Registrations while undoing form the redo step (or join the group already open).
        beginUndoGrouping();
    } else {
        // Registrations while redoing become undo steps again.
        m_openStack = &m_undoStack;
        ++m_groupDepth;
        m_undoStack.append(Group{group.name, {}});
        m_openGroup = &m_undoStack.last();
    }
    const bool done = runGroup(group);
    if (m_openGroup) {
        if (done)
            m_openGroup->name = group.name; // the inverse step keeps the replayed step's name
        else
            m_openGroup->actions.clear(); // no inverse for a step that was not replayed
    }
    // Closed while the replaying flag is still up; a group cleared after a failure is empty and is
    // dropped here.
    endUndoGrouping();
    replaying = false;
    if (!done) {
        stack.append(std::move(group));
        return false;
    }
    notify(kind);
    return true;
}

void UndoManager::removeAllActions() {
    ++m_changeCount;
    m_undoStack.clear();
    m_redoStack.clear();
    m_openGroup = nullptr;
    m_openStack = nullptr;
    m_groupDepth = 0;
}

} // namespace quorvix
