#pragma once

#include <QListView>
#include <QPointer>

#include "window/kit/mind_map_outline_view.h"

class QLabel;

namespace quorvix {

// The flat file list of the Files and cloud explorers. While it has no rows
// its empty text shows as a header line; the header goes as soon as rows
// exist. Return and Enter without modifiers, and the left and right arrows,
// go to the controller, as does the context menu; a right click never starts
// renaming a row. Drops come only from this list's own drags.
class CloudTableView : public QListView {
    Q_OBJECT
public:
    explicit CloudTableView(QWidget *parent = nullptr);
    ~CloudTableView() override;

    CloudTableViewDelegate *controller() const { return m_controller; }
    void setController(CloudTableViewDelegate *controller) { m_controller = controller; }

    QString emptyText() const { return m_emptyText; }
    void setEmptyText(const QString &text);
    // Shows the header with the empty text while the model has no rows.
    void updateEmptyText();
    // Whether the header line shows (tests, pictures).
    bool isEmptyTextShown() const;

    // Counts a reload the model makes (the adapter brackets its resets).
    void beginReloadingData() { ++m_reloadingData; }
    void endReloadingData();
    bool isReloadingData() const { return m_reloadingData > 0; }

    // Lays the rows out again (their heights changed).
    void relayoutRows() { scheduleDelayedItemsLayout(); }
    // Closes every open name editor without taking its text.
    void cancelInPlaceEditing();
    bool isEditing() const { return state() == EditingState; }
    // Starts editing the row's name.
    void editRow(const QModelIndex &index) { edit(index); }

    void setModel(QAbstractItemModel *model) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    using QListView::edit;

private:
    void placeHeader();

    CloudTableViewDelegate *m_controller = nullptr;
    QString m_emptyText;
    QLabel *m_header = nullptr;
    int m_reloadingData = 0;
    bool m_rightClicking = false;
    QPointer<QAbstractItemModel> m_observedModel;
};

} // namespace quorvix
