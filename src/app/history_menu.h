#pragma once

#include <QMenu>

namespace quorvix {

class EditorInterface;

// The menu of the back button: the recent maps that still exist, each with
// its title and its provider's icon; choosing one opens it in the editor
// with the selection it had.
class HistoryMenu : public QMenu {
    Q_OBJECT
public:
    explicit HistoryMenu(EditorInterface *editor, QWidget *parent = nullptr); // initWithEditor:
    // Rebuilds the items from the recent list (just before the menu opens).
    void menuNeedsUpdate();
    void menuItemClicked(QAction *item);

private:
    EditorInterface *m_editor; // not owned
};

} // namespace quorvix
