/*
 * Shows the log of FeedbackCenter as a two-column table and runs the commands on its selected row.
 * The model keeps no rows of its own: rowCount and data read the centre on every call, and a
 * change notification resets the model so that the view reads again. A menu command arrives as a
 * string, passes validateUserInterfaceItem in performAction and then reaches the method that does
 * the work. The table's row number is also the index into the centre's list, so the two must keep
 * the same order.
 */
#include "window/shell/feedback_controller.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTableView>

#include "model/feedback_center.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "window/kit/plain_text.h"
#include "window/shell/editor_window_document.h"

namespace quorvix {

namespace {

// The state's icon: available (green), partially available (amber), unavailable (red), other (grey).
QIcon stateIcon(quint64 state) {
    // Icons are drawn once per key and kept for later calls. States from 3 up share the grey dot:
    // state 7 gives key 3, which also keeps the index inside the four colours.
    static QHash<quint64, QIcon> icons;
    const quint64 key = std::min<quint64>(state, 3);
    if (!icons.contains(key)) {
        static const QRgb colours[] = {0x43A047, 0xFFB300, 0xE53935, 0x90A4AE};
        QPixmap pixmap(12, 12);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(colours[key]));
        painter.drawEllipse(QRectF(1, 1, 10, 10));
        painter.end();
        icons.insert(key, QIcon(pixmap));
    }
    return icons.value(key);
}

} // namespace

// The observer is registered with this object as its owner, by which the destructor removes it;
// the callback holds a bare this and must not outlive it.
FeedbackController::FeedbackController(QObject *parent) : QAbstractTableModel(parent) {
    m_observer = NotificationCenter::defaultCenter().addObserver(
        feedbackCenterChangedNotification, &FeedbackCenter::feedbackCenter(),
        [this](const Notification &) { feedbackCenterChanged(); }, this);
}

FeedbackController::~FeedbackController() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

// Moves the model from the old table to the new one. The old table is disconnected first, so its
// double clicks no longer reach this controller, and a null argument ends there with no table
// attached.
void FeedbackController::setTable(QTableView *table) {
    if (m_table) {
        disconnect(m_table, nullptr, this, nullptr);
        m_table->setModel(nullptr);
    }
    m_table = table;
    if (!table)
        return;
    table->setModel(this);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    // Rows are the font height plus 4 pixels, but never below 18: a height of 16 gives 20, a
    // height of 12 gives 18.
    table->verticalHeader()->setDefaultSectionSize(std::max(18, table->fontMetrics().height() + 4));
    table->horizontalHeader()->setSectionResizeMode(MessageColumn, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(TimeColumn, QHeaderView::ResizeToContents);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    connect(table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            showDetailsForItemAtIndex(index.row());
    });
}

// Nothing has to happen between the two calls, since no rows are cached here. The reset also drops
// the view's selection, so selectedRow gives -1 until a row is chosen again.
void FeedbackController::feedbackCenterChanged() {
    beginResetModel();
    endResetModel();
}

// The two-argument arg fills both places in one pass, so a title that contains %2 is left as it
// is.
QString FeedbackController::rowText(const FeedbackItem &item) {
    QString line = QStringLiteral("%1 \u226B %2").arg(item.title(), item.message());
    return line.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// Gives null for a row outside the log, including the -1 of selectedRow, so callers need one test
// only. The shared pointer keeps the item alive even if it leaves the log meanwhile.
std::shared_ptr<FeedbackItem> FeedbackController::itemAtRow(int row) const {
    const QList<std::shared_ptr<FeedbackItem>> items = FeedbackCenter::feedbackCenter().items();
    return row >= 0 && row < items.size() ? items[row] : nullptr;
}

int FeedbackController::selectedRow() const {
    if (!m_table || !m_table->selectionModel())
        return -1;
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

int FeedbackController::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : FeedbackCenter::feedbackCenter().count();
}

int FeedbackController::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FeedbackController::data(const QModelIndex &index, int role) const {
    const std::shared_ptr<FeedbackItem> item = itemAtRow(index.row());
    if (!item)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (index.column() == MessageColumn) {
        if (role == Qt::DisplayRole)
            return rowText(*item);
        // Qt reads a tooltip that looks like markup as rich text, so the row's text goes through
        // plainTextForDisplay here but not in the cell.
        if (role == Qt::ToolTipRole)
            return plainTextForDisplay(rowText(*item));
        if (role == Qt::DecorationRole)
            return item->image().isNull() ? stateIcon(item->state())
                                          : QIcon(QPixmap::fromImage(item->image()));
    } else if (index.column() == TimeColumn && role == Qt::DisplayRole) {
        return QLocale().toString(item->timeStamp().time(), QLocale::ShortFormat);
    }
    return QVariant();
}

void FeedbackController::showDetailsForItemAtIndex(int index) {
    const std::shared_ptr<FeedbackItem> item = itemAtRow(index);
    if (!item)
        return;
    QMessageBox box(QMessageBox::Information, QString(), item->title(), QMessageBox::Ok,
                    m_table ? m_table->window() : nullptr);
    box.setObjectName(QStringLiteral("feedbackDetails"));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(plainTextForDisplay(
        QStringLiteral("%1\n\n%2").arg(item->message(), QLocale().toString(item->timeStamp(), QLocale::LongFormat))));
    box.exec();
}

void FeedbackController::showDetails() {
    showDetailsForItemAtIndex(selectedRow());
}

void FeedbackController::copy() {
    // Unlike the row text, the copy keeps the line breaks and puts a blank line between title and
    // message.
    if (const std::shared_ptr<FeedbackItem> item = itemAtRow(selectedRow()))
        QApplication::clipboard()->setText(QStringLiteral("%1\n\n%2").arg(item->title(), item->message()));
}

void FeedbackController::deleteSelected() {
    const int row = selectedRow();
    if (itemAtRow(row))
        FeedbackCenter::feedbackCenter().deleteAtIndex(row);
}

void FeedbackController::clear() {
    FeedbackCenter::feedbackCenter().clearFeedbackItems();
}

void FeedbackController::navigateToMindMap() {
    const std::shared_ptr<FeedbackItem> item = itemAtRow(selectedRow());
    if (!item || item->guid().isEmpty() || !m_document || !m_document->editorInterface())
        return;
    // Only a map the local store knows, its id compared as the provider compares ids.
    const std::shared_ptr<MindMapProvider> provider = MindMapProviders::localProvider();
    if (!provider || !provider->isValidMapId(item->guid()))
        return;
    m_document->editorInterface()->openStorage(provider.get(), item->guid(), QVariant());
}

QMenu *FeedbackController::buildActivityMenu(QWidget *parent) {
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("activityMenu"));
    // A row without a title stands for a separator; the second string is both the argument of
    // performAction and the data by which the entry is validated later.
    const struct {
        const char *title;
        const char *action;
    } entries[] = {{"action_show_message_details", "showDetails"},
                   {"action_copy", "copy"},
                   {"action_open_mind_map", "navigateToMindMap"},
                   {nullptr, nullptr},
                   {"action_delete", "deleteSelected"},
                   {"editor_menu_delete_all", "clear"}};
    for (const auto &entry : entries) {
        if (!entry.title) {
            menu->addSeparator();
            continue;
        }
        const QString action = QString::fromLatin1(entry.action);
        QAction *item =
            menu->addAction(text(entry.title), this, [this, action] { performAction(action, 0, nullptr); });
        item->setData(action);
    }
    // Entries are enabled afresh each time the menu opens, since the selection and the log can
    // change between two openings. Separators carry no action and are passed over.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction *item : menu->actions()) {
            if (item->isSeparator())
                continue;
            UIValidator validator(item->data().toString());
            validator.setIsMenuItem(true);
            item->setEnabled(validateUserInterfaceItem(validator));
        }
    });
    return menu;
}

bool FeedbackController::respondsToAction(const QString &action) const {
    static const QStringList actions = {QStringLiteral("showDetails"), QStringLiteral("copy"),
                                        QStringLiteral("deleteSelected"), QStringLiteral("clear"),
                                        QStringLiteral("navigateToMindMap")};
    return actions.contains(action);
}

// Clear is judged by the log alone, before the selection is looked up; the others need a selected
// message, and opening the map needs one with an id. Unknown actions are refused.
bool FeedbackController::validateUserInterfaceItem(UIValidator &item) {
    const QString &action = item.action();
    if (action == QLatin1String("clear"))
        return FeedbackCenter::feedbackCenter().count() > 0;
    const std::shared_ptr<FeedbackItem> selected = itemAtRow(selectedRow());
    if (action == QLatin1String("navigateToMindMap"))
        return selected && !selected->guid().isEmpty();
    if (respondsToAction(action))
        return selected != nullptr;
    return false;
}

void FeedbackController::performAction(const QString &action, qint64, QAction *) {
    // Checked again here, as performAction is public and can be reached without the menu having
    // validated the entry.
    UIValidator item(action);
    if (!validateUserInterfaceItem(item))
        return;
    if (action == QLatin1String("showDetails"))
        showDetails();
    else if (action == QLatin1String("copy"))
        copy();
    else if (action == QLatin1String("deleteSelected"))
        deleteSelected();
    else if (action == QLatin1String("clear"))
        clear();
    else if (action == QLatin1String("navigateToMindMap"))
        navigateToMindMap();
}

} // namespace quorvix
