#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <limits>
#include <memory>
#include <vector>

#include "model/node_reference.h"

namespace quorvix {

class AutoFocusser;
class CompositeElement;
class MindMap;
class MindMapElement;
class MindMapNode;

// What the focus dims: nothing (off), all but the selection, all but the
// selected topics with their children, all but their whole branches, or all
// but the locked branches.
enum AutoFocusMode : int {
    AutoFocusOff = 0,
    AutoFocusSelected = 1,
    AutoFocusChildren = 2,
    AutoFocusBranch = 3,
    AutoFocusLocked = 4,
};

// Posted (object: the focusser that changed it) when the shared cross-link option changes.
inline const QString AutoFocusGlobalStateChangedNotification = QStringLiteral("autofocus.global_state_changed");
// The user defaults key of the shared cross-link option.
inline const QString AutoFocusIncludeCrossLinkedNodesKey = QStringLiteral("autofocus.include_cross_linked_nodes");

// Told of every change of a focusser (the canvas repaints).
class AutoFocusserDelegate {
public:
    virtual ~AutoFocusserDelegate() = default;
    virtual void autoFocusChanged(AutoFocusser *focusser) = 0;
};

// Decides which elements are painted at full strength: before every paint the
// canvas asks it to set the auto-focus flag of every topic, line, group
// border, free picture and free text; the painter dims the others. Locked
// branches are kept by GUID, so they survive undo rebuilding the map.
class AutoFocusser {
public:
    static constexpr qint64 AllLevels = std::numeric_limits<qint64>::max();

    explicit AutoFocusser(AutoFocusserDelegate *delegate = nullptr);
    virtual ~AutoFocusser();
    AutoFocusser(const AutoFocusser &) = delete;
    AutoFocusser &operator=(const AutoFocusser &) = delete;

    AutoFocusserDelegate *delegate() const { return m_delegate; }
    void setDelegate(AutoFocusserDelegate *delegate) { m_delegate = delegate; }

    bool enabled() const { return m_enabled; }
    int autoFocusMode() const { return m_autoFocusMode; }
    // Only 0 ... 4; leaving mode 4 forgets the locked branches.
    void setAutoFocusMode(int mode);
    qint64 childLevel() const { return m_childLevel; }

    // The option shared by every focusser: topics joined by a cross link to the focus are focused too.
    static bool includeCrossLinkedNodes();
    // Stores a changed option in the defaults and tells every focusser.
    void setIncludeCrossLinkedNodes(bool include);

    // Locks the focus on the selected branches (the selected topics without a
    // selected ancestor); without a selected topic only a warning is shown.
    void lockFocus(MindMap *map);
    const QList<NodeReference> &lockedNodeReferences() const { return m_lockedNodeReferences; }

    // Sets the auto-focus flags of the map's elements; nothing when not enabled.
    void updateMindMap(MindMap *map);

    void changed();

protected:
    void focusCompositeElement(CompositeElement *element, bool autoFocused);
    void focusChildren(MindMapNode *node, qint64 childLevel);
    void updateLockedNodeReferences(MindMap *map);
    void updateLockedFocus(MindMap *map);

private:
    // What the flags were last set for: an update of an unchanged map with the
    // same selection, whose flags nobody else has set since, changes nothing.
    struct UpdateKey {
        const MindMap *map = nullptr;
        const void *nodes = nullptr;
        quint64 geometry = 0, flags = 0;
        qsizetype nodeCount = 0, crossLinkCount = 0, groupCount = 0;
        QList<const void *> selection;
        bool operator==(const UpdateKey &) const = default;
    };
    static UpdateKey keyOf(MindMap *map);
    void fullUpdate(MindMap *map);
    // Focuses what the selection brings into focus (all but the walk over every topic).
    void focusSelection(MindMap *map);
    // Dims again what the last selection focused (the map otherwise unchanged).
    void unfocusSelection(MindMap *map);
    void setBranchFocus(MindMapNode *node, qint64 childLevel, bool autoFocused);

    UpdateKey m_lastUpdate;
    // The selection of the last update, held weakly.
    QList<std::weak_ptr<MindMapElement>> m_lastSelection;
    bool m_lastUpdateValid = false;
    qint64 m_childLevel = 0;
    AutoFocusserDelegate *m_delegate = nullptr; // not owned
    QList<NodeReference> m_lockedNodeReferences;
    // Scratch of the walk over a branch, kept to spare its allocation.
    std::vector<MindMapNode *> m_walk;
    bool m_enabled = false;
    int m_autoFocusMode = AutoFocusOff;
};

} // namespace quorvix
