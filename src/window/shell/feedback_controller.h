#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "window/kit/action_router.h"

class QMenu;
class QTableView;

namespace quorvix {

class EditorWindowDocument;
class FeedbackItem;

// The message table of the activity pane over the feedback centre's log,
// newest first: each row shows the state's icon (or the item's own), the
// title and message as plain text ("title ≫ message", line breaks as spaces)
// and the time of day. Its commands act on the selected row: details, copy,
// open the map the message is about, delete, and clear the whole log.
class FeedbackController : public QAbstractTableModel, public ActionResponder {
    Q_OBJECT
public:
    enum Column { MessageColumn = 0, TimeColumn = 1, ColumnCount = 2 };

    explicit FeedbackController(QObject *parent = nullptr);
    ~FeedbackController() override;

    // Shows the log in the table (none detaches); the table's double click shows details.
    void setTable(QTableView *table);
    QTableView *table() const { return m_table; }
    // The document a message's map opens in.
    void setDocument(EditorWindowDocument *document) { m_document = document; }
    void feedbackCenterChanged();

    // The text of a row: "title ≫ message" with every line break a space.
    static QString rowText(const FeedbackItem &item);
    std::shared_ptr<FeedbackItem> itemAtRow(int row) const;
    int selectedRow() const;

    void showDetailsForItemAtIndex(int index);
    void showDetails();
    void copy();
    void deleteSelected();
    void clear();
    void navigateToMindMap();

    // The context menu of the table, its entries aimed at this controller.
    QMenu *buildActivityMenu(QWidget *parent);

    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

    // ---- QAbstractTableModel ----
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QPointer<QTableView> m_table;
    EditorWindowDocument *m_document = nullptr;
    quint64 m_observer = 0;
};

} // namespace quorvix
