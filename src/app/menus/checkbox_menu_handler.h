#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;

namespace quorvix {

class MindMap;
class MindMapNode;

// The tags of the checkbox menu's items; also what progressForNode() answers.
enum CheckboxMenuTag : qint64 {
    CheckboxMenuTagHidden = -1,
    CheckboxMenuTagUnchecked = -2,
    CheckboxMenuTagChecked = -3,
    CheckboxMenuTagRollUp = -4,
    CheckboxMenuTagMixed = -5, // the selected topics differ, or none is selected; no item has it
    CheckboxMenuTagReset = -6,
    CheckboxMenuTagToggle = -7,
    CheckboxMenuTagSeparator = -100,
};

// Fills menus with the checkbox and progress choices and carries them out on
// the current map; before such a menu opens it ticks the choice the selected
// topics share. One shared handler serves every such menu.
class CheckboxMenuHandler : public QObject {
    Q_OBJECT
public:
    static CheckboxMenuHandler &instance();
    // Rebuilds the menu from scratch with the shared handler.
    static void initCheckboxSetupMenu(QMenu *menu);

    void buildCheckboxSetupMenu(QMenu *menu);
    void handleCheckboxSetupMenuClick(QAction *item);
    void menuNeedsUpdate(QMenu *menu);
    static qint64 progressForNode(const MindMapNode *node);
    // The map the choices act on: the active editor window's, else the first editor's.
    MindMap *getMindMap() const;
    // Tests hand in the map to act on.
    using MindMapSource = std::function<MindMap *()>;
    void setMindMapSource(MindMapSource source) { m_source = std::move(source); }

private:
    CheckboxMenuHandler() = default;
    MindMapSource m_source;
};

} // namespace quorvix
