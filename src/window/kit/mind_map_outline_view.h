#pragma once

#include <QPointer>
#include <QTimer>
#include <QTreeView>

class QMenu;

namespace quorvix {

// What an explorer's list asks of the explorer behind it. Every operation is
// optional: the defaults answer no menu and do nothing.
class CloudTableViewDelegate {
public:
    virtual ~CloudTableViewDelegate() = default;
    virtual QMenu *menuForEvent(QContextMenuEvent *event) {
        (void)event;
        return nullptr;
    }
    virtual void tableViewMoveLeft(QObject *sender) { (void)sender; }
    virtual void tableViewMoveRight(QObject *sender) { (void)sender; }
    virtual void tableViewEnterKeyDown(QObject *sender) { (void)sender; }
};

// The tree of folders and maps of the map explorers. A reload asked for while
// one runs is deferred to a later turn of the event loop instead of nested;
// select-all does nothing; the context menu is the controller's; a right click
// on a row's name never starts renaming it.
class MindMapOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit MindMapOutlineView(QWidget *parent = nullptr);
    ~MindMapOutlineView() override;

    // Rebuilds the rows from the model, or once more on a later turn when a rebuild is running.
    void reloadData();
    bool isReloadingData() const { return m_reloadingData > 0; }
    // How many rebuilds ran (tests count them).
    int reloadCount() const { return m_reloadCount; }

    CloudTableViewDelegate *controller() const { return m_controller; }
    void setController(CloudTableViewDelegate *controller) { m_controller = controller; }

    void selectAll() override {}

signals:
    // Emitted inside every rebuild, while isReloadingData() is true.
    void reloading();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    CloudTableViewDelegate *m_controller = nullptr;
    QTimer m_deferredReload;
    unsigned m_reloadingData = 0;
    bool m_rightClicking = false;
    int m_reloadCount = 0;
};

} // namespace quorvix
