#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace quorvix {

// An undo manager with named, grouped steps and a level limit. Steps
// registered while undoing become redo steps (and the other way round);
// each registration, undo and redo is reported to the listener so that the
// owning document can keep its change count.
class UndoManager {
public:
    enum class ChangeKind { Done, Undone, Redone };
    using Action = std::function<void()>;
    using ChangeListener = std::function<void(ChangeKind)>;

    void setLevelsOfUndo(int levels);
    int levelsOfUndo() const { return m_levels; }

    // Registers one step; outside an explicit group it forms a group of its own.
    void registerUndo(Action action);
    void setActionName(const QString &name);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return m_groupDepth; }

    bool canUndo() const { return !m_undoStack.isEmpty(); }
    bool canRedo() const { return !m_redoStack.isEmpty(); }
    bool isUndoing() const { return m_undoing; }
    bool isRedoing() const { return m_redoing; }
    void undo();
    void redo();

    QString undoActionName() const { return m_undoStack.isEmpty() ? QString() : m_undoStack.last().name; }
    QString redoActionName() const { return m_redoStack.isEmpty() ? QString() : m_redoStack.last().name; }
    int undoCount() const { return int(m_undoStack.size()); }
    int redoCount() const { return int(m_redoStack.size()); }

    void removeAllActions();
    void setChangeListener(ChangeListener listener) { m_listener = std::move(listener); }

private:
    struct Group {
        QString name;
        QList<Action> actions;
    };
    void trim();
    void notify(ChangeKind kind);

    QList<Group> m_undoStack;
    QList<Group> m_redoStack;
    Group *m_openGroup = nullptr;
    QList<Group> *m_openStack = nullptr;
    int m_groupDepth = 0;
    int m_levels = 0; // 0: unlimited
    bool m_undoing = false;
    bool m_redoing = false;
    ChangeListener m_listener;
};

} // namespace quorvix
