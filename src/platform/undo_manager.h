#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

namespace quorvix {

// An undo manager with named, grouped steps and a level limit. Steps
// registered while undoing become redo steps (and the other way round);
// each registration, undo and redo is reported to the listeners so that the
// owning document can keep its change count.
class UndoManager {
public:
    enum class ChangeKind { Done, Undone, Redone };
    using Action = std::function<void()>;
    // An action that may fail: false leaves the step undone and in its stack.
    using CheckedAction = std::function<bool()>;
    using ChangeListener = std::function<void(ChangeKind)>;

    void setLevelsOfUndo(int levels);
    int levelsOfUndo() const { return m_levels; }

    // Registers one step; outside an explicit group it forms a group of its own.
    void registerUndo(Action action);
    // The same for an action that reports whether it could be carried out.
    void registerCheckedUndo(CheckedAction action);
    void setActionName(const QString &name);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return m_groupDepth; }

    bool canUndo() const { return !m_undoStack.isEmpty(); }
    bool canRedo() const { return !m_redoStack.isEmpty(); }
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }
    // Undoes (redoes) the last step. When one of its actions fails, the rest
    // are not run, the step goes back where it was, nothing is registered for
    // it and the answer is false.
    bool undo();
    bool redo();

    QString undoActionName() const { return m_undoStack.isEmpty() ? QString() : m_undoStack.last().name; }
    QString redoActionName() const { return m_redoStack.isEmpty() ? QString() : m_redoStack.last().name; }
    int undoCount() const { return int(m_undoStack.size()); }
    int redoCount() const { return int(m_redoStack.size()); }

    void removeAllActions();
    // Grows with every registration, undo, redo and clearing: a caller that kept the count
    // after its own step knows whether that step is still the last change.
    quint64 changeCount() const { return m_changeCount; }
    // Listeners are told of every registration, undo and redo; the token
    // answered removes the listener again.
    int addChangeListener(ChangeListener listener);
    void removeChangeListener(int token);

private:
    struct Group {
        QString name;
        QList<CheckedAction> actions;
    };
    void trim();
    void notify(ChangeKind kind);
    bool runGroup(const Group &group);
    // Undoes or redoes the last step of stack, raising replaying while its actions run.
    bool replayLast(QList<Group> &stack, bool &replaying, ChangeKind kind);

    QList<Group> m_undoStack;
    QList<Group> m_redoStack;
    Group *m_openGroup = nullptr;
    QList<Group> *m_openStack = nullptr;
    int m_groupDepth = 0;
    int m_levels = 0; // 0: unlimited
    bool m_undoing = false;
    bool m_redoing = false;
    quint64 m_changeCount = 0;
    QList<QPair<int, ChangeListener>> m_listeners;
    int m_nextListenerToken = 1;
};

} // namespace quorvix
