#include "window/outliner/outline_view_adapter.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

#include "layout/progress_icon_painter.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "window/kit/window_images.h"

// The outline's view: the list with its drags and drawn sibling lines, and the cells that draw and
// edit its rows.

namespace quorvix {

namespace {

constexpr double ProgressIconSide = 14;
constexpr double NoteIconSide = 14;
constexpr double DateIconSide = 12;

// An icon in one colour, its shape kept: on the selection a row's icons take the colour of its
// text, as their own colours are lost on the highlight.
void paintInColor(QPainter *painter, const QIcon &icon, const QRect &rect, const QColor &color) {
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap shape = icon.pixmap(rect.size(), ratio);
    if (shape.isNull())
        return;
    QPainter tint(&shape);
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(QRect(QPoint(), shape.size()), color);
    tint.end();
    painter->drawPixmap(rect, shape);
}

// A row's icon: in its own colours, or in the text's colour on the selection.
void paintRowIcon(QPainter *painter, const QString &name, const QRect &rect, bool selected,
                  const QColor &text) {
    const QIcon icon = windowImage(name);
    if (selected)
        paintInColor(painter, icon, rect, text);
    else
        icon.paint(painter, rect);
}

} // namespace

// ---- the list ---------------------------------------------------------------------------------------------

OutlineListView::OutlineListView(QWidget *parent) : OwnDragsView(parent) {
    setObjectName(QStringLiteral("outlineView"));
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setAutoExpandDelay(-1);
    setExpandsOnDoubleClick(false);
    header()->setStretchLastSection(true);
    // The column fills the list, and grows past it (the list then scrolls sideways) when the
    // indentation of deep rows would leave their text no room.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows coming into view and leaving it are counted at the deepest level: neither walks the
    // whole list again (see minimumColumnWidth()).
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (model())
            rowsComeOrGo(index, 0, model()->rowCount(index) - 1, +1, false);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (model())
            rowsComeOrGo(index, 0, model()->rowCount(index) - 1, -1, true);
    });
}

void OutlineListView::setModel(QAbstractItemModel *newModel) {
    if (QAbstractItemModel *old = model())
        disconnect(old, nullptr, this, nullptr);
    OwnDragsView::setModel(newModel);
    columnWidthChanged();
    if (!newModel)
        return;
    connect(newModel, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first, int last) {
                rowsComeOrGo(parent, first, last, +1, false);
            });
    connect(newModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parent, int first, int last) {
                rowsComeOrGo(parent, first, last, -1, false);
            });
    connect(newModel, &QAbstractItemModel::rowsMoved, this, [this] { columnWidthChanged(); });
    connect(newModel, &QAbstractItemModel::modelReset, this, [this] { columnWidthChanged(); });
    connect(newModel, &QAbstractItemModel::layoutChanged, this, [this] { columnWidthChanged(); });
}

OutlineListView::DeepestRows OutlineListView::deepestShownRows() const {
    QAbstractItemModel *rows = model();
    const int count = rows ? rows->rowCount(rootIndex()) : 0;
    return deepestRowsAmong(rootIndex(), 0, count - 1, 0);
}

OutlineListView::DeepestRows OutlineListView::deepestRowsAmong(const QModelIndex &parent, int first, int last,
                                                               int level) const {
    QAbstractItemModel *rows = model();
    if (!rows || first > last)
        return {};
    DeepestRows deepest{level, last - first + 1};
    // Only unfolded rows show their children: the walk goes down through those alone.
    std::vector<std::pair<QModelIndex, int>> pending;
    auto takeUnfolded = [&](const QModelIndex &above, int from, int to, int childLevel) {
        for (int row = from; row <= to; ++row) {
            const QModelIndex child = rows->index(row, 0, above);
            if (rows->hasChildren(child) && isExpanded(child))
                pending.emplace_back(child, childLevel + 1);
        }
    };
    takeUnfolded(parent, first, last, level);
    while (!pending.empty()) {
        const auto [above, childLevel] = pending.back();
        pending.pop_back();
        const int count = rows->rowCount(above);
        if (count == 0)
            continue;
        if (childLevel > deepest.level)
            deepest = {childLevel, 0};
        if (childLevel == deepest.level)
            deepest.rows += count;
        takeUnfolded(above, 0, count - 1, childLevel);
    }
    return deepest;
}

void OutlineListView::rowsComeOrGo(const QModelIndex &parent, int first, int last, int sign,
                                   bool parentShows) {
    if (!m_deepest || first > last)
        return;
    // The level of the parent's rows, when they show: every row above is unfolded.
    int level = 0;
    for (QModelIndex up = parent; up.isValid() && up != rootIndex(); up = up.parent()) {
        if (!(parentShows && up == parent) && !isExpanded(up))
            return;
        ++level;
    }
    const DeepestRows changed = deepestRowsAmong(parent, first, last, level);
    if (sign > 0 && changed.level > m_deepest->level)
        m_deepest = changed;
    else if (changed.level == m_deepest->level)
        m_deepest->rows += sign * changed.rows;
    else if (changed.level > m_deepest->level)
        m_deepest.reset(); // rows leaving deeper than the deepest known: found again
    // The last rows of the deepest level gone: found again when next asked.
    if (m_deepest && m_deepest->rows <= 0)
        m_deepest.reset();
}

int OutlineListView::minimumColumnWidth() const {
    if (!m_deepest)
        m_deepest = deepestShownRows();
    const int levels = std::max(0, m_deepest->level) + (rootIsDecorated() ? 1 : 0);
    return levels * indentation() + deepestNumberWidth() + OutlineCellView::minimumRowWidth(fontMetrics());
}

OutlineListView::Numbering OutlineListView::numbering() const {
    MindMap *map = m_adapter ? m_adapter->mindMap() : nullptr;
    if (!map || map->autoNumberStyle() == AutoNumberOff || m_adapter->outlineMode() != OutlineModeHierarchy)
        return Numbering::None;
    return map->centralThemes().size() > 1 ? Numbering::FromThemes : Numbering::BelowThemes;
}

void OutlineListView::numberingMayHaveChanged() {
    if (numbering() != m_numberingSized)
        updateGeometries();
}

int OutlineListView::deepestNumberWidth() const {
    m_numberingSized = numbering();
    if (m_numberingSized == Numbering::None)
        return 0;
    // A row's number has a part for each level above it, and one for its central theme when the map
    // has several. Measured with a digit a part: a part of two digits or more takes from the room
    // the text keeps, never all of it. The map shortens a number to its last 256 characters.
    const int parts = std::max(0, m_deepest->level) + (m_numberingSized == Numbering::FromThemes ? 1 : 0);
    if (parts == 0)
        return 0;
    const int digits = std::min(parts, 128);
    const QString number = QStringLiteral("0.").repeated(digits - 1) + QLatin1Char('0');
    return OutlineCellView::numberWidth(number, fontMetrics());
}

void OutlineListView::scrollTo(const QModelIndex &index, ScrollHint hint) {
    QTreeView::scrollTo(index, hint);
    if (!index.isValid() || isRightToLeft())
        return;
    // The tree scrolls to the column's start; a deep row's text lies further in.
    const QRect row = visualRect(index);
    const int room = std::min(row.width(), viewport()->width() - indentation());
    if (row.left() < 0 || row.left() + room > viewport()->width()) {
        QScrollBar *bar = horizontalScrollBar();
        bar->setValue(bar->value() + row.left() - indentation());
    }
}

void OutlineListView::updateGeometries() {
    const int minimum = minimumColumnWidth();
    QHeaderView *column = header();
    if (column->minimumSectionSize() != minimum) {
        const bool narrower = minimum < column->minimumSectionSize();
        column->setMinimumSectionSize(minimum);
        // A wider minimum widens the column at once; a narrower one lets it fit the list again.
        if (narrower && column->count() > 0)
            column->resizeSection(0, std::max(minimum, viewport()->width()));
    }
    QTreeView::updateGeometries();
}

void OutlineListView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) {
    // The rows the list has laid out are the rows shown. Under a closed row that keeps rows after
    // the removal, none of them is removed or moves, and the closed row's branch mark stays: the
    // list keeps them instead of laying out every open row again.
    m_keepLaidOutRows =
        parent.isValid() && model() && !isExpanded(parent) && model()->rowCount(parent) > end - start + 1;
    if (m_keepLaidOutRows)
        QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
    else
        QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void OutlineListView::rowsRemoved(const QModelIndex &parent, int first, int last) {
    if (!std::exchange(m_keepLaidOutRows, false)) {
        QTreeView::rowsRemoved(parent, first, last);
        return;
    }
    // What the item view does after any removal: its editors follow their rows and it is idle
    // again.
    if (isVisible())
        updateEditorGeometries();
    setState(NoState);
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::RowsRemoved);
        event.setFirstRow(first);
        event.setLastRow(last);
        QAccessible::updateAccessibility(&event);
    }
#endif
}

bool OutlineListView::isOwnDrag(const QDropEvent *event) const {
    return event && event->source() == this;
}

void OutlineListView::startDrag(Qt::DropActions supportedActions) {
    QTreeView::startDrag(supportedActions);
    // The drag is over, wherever it ended: no later drop may use its topic.
    if (m_adapter)
        m_adapter->clearDragItem();
}

void OutlineListView::paintEvent(QPaintEvent *event) {
    m_paintingRegion = event->region();
    QTreeView::paintEvent(event);
    m_paintingRegion = QRegion();
}

bool OutlineListView::styleDrawsSiblingLines() const {
    QStyle *current = style();
    if (current == m_siblingLinesStyle.data())
        return m_siblingLines;
    // The branch column drawn with and without a next sibling: a style that draws no lines paints
    // both alike.
    auto branch = [this, current](QStyle::State state) {
        QImage image(indentation() > 0 ? indentation() : 16, OutlineViewAdapter::RowHeight,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOption option;
        option.initFrom(this);
        option.rect = image.rect();
        option.state = state | QStyle::State_Enabled;
        current->drawPrimitive(QStyle::PE_IndicatorBranch, &option, &painter, this);
        return image;
    };
    m_siblingLines = branch(QStyle::State_None) != branch(QStyle::State_Sibling) ||
                     branch(QStyle::State_Item) != branch(QStyle::State_Item | QStyle::State_Sibling);
    m_siblingLinesStyle = current;
    return m_siblingLines;
}

void OutlineListView::keyPressEvent(QKeyEvent *event) {
    // Return starts editing the selected row, as a file list does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier && state() != EditingState && currentIndex().isValid()) {
        edit(currentIndex());
        return;
    }
    QTreeView::keyPressEvent(event);
}

// ---- the cells
// ----------------------------------------------------------------------------------------------

OutlineCellView::OutlineCellView(OutlineViewAdapter *adapter)
    : QStyledItemDelegate(adapter), m_adapter(adapter) {}

OutlineCellView::Layout OutlineCellView::layoutOfRow(MindMapNode *node, const QRect &rect,
                                                     const QFontMetrics &metrics) const {
    Layout layout;
    const QRectF row(rect);
    const double lineTop = row.top();
    const double lineHeight = OutlineViewAdapter::RowHeight;
    // The checkbox column at the trailing edge, then the note icon, then the text.
    double trailing = 3;
    if (m_adapter->hasCheckboxes()) {
        trailing = ProgressIconSide + 1 + 3;
        if (node && node->checkboxMode() != CheckboxNone)
            layout.progress =
                QRectF(row.right() - 3 - ProgressIconSide, lineTop + (lineHeight - ProgressIconSide) / 2,
                       ProgressIconSide, ProgressIconSide);
    }
    if (node && node->hasNote()) {
        layout.note = QRectF(row.right() - trailing - NoteIconSide, lineTop + (lineHeight - NoteIconSide) / 2,
                             NoteIconSide, NoteIconSide);
        trailing += NoteIconSide + 1;
    }
    double leading = row.left() + 2;
    MindMap *map = m_adapter->mindMap();
    if (node && map && map->autoNumberStyle() != AutoNumberOff) {
        const QString number = node->validatedAutoNumberPath();
        if (!number.isEmpty()) {
            const double width = numberWidth(number, metrics);
            layout.number = QRectF(leading, lineTop, width, lineHeight);
            leading += width;
        }
    }
    layout.text = QRectF(leading, lineTop, std::max(0.0, row.right() - trailing - leading), lineHeight);
    if (node && node->hasDate()) {
        const double dateTop = lineTop + lineHeight;
        layout.dateIcon = QRectF(leading, dateTop + 1, DateIconSide, DateIconSide);
        layout.dateText =
            QRectF(leading + DateIconSide + 3, dateTop, std::max(0.0, row.right() - trailing - leading),
                   OutlineViewAdapter::DatedRowHeight - lineHeight);
    }
    return layout;
}

OutlineCellView::RowLook OutlineCellView::lookOf(MindMapNode *node) const {
    RowLook look;
    if (!node)
        return look;
    // The row shows this text on one line.
    look.text = OutlineViewAdapter::displayTextOf(node);
    MindMap *map = m_adapter->mindMap();
    if (map && map->autoNumberStyle() != AutoNumberOff)
        look.number = node->validatedAutoNumberPath();
    if (node->hasDate())
        look.date = node->validatedDateText();
    look.checkboxColumn = m_adapter->hasCheckboxes();
    if (look.checkboxColumn) {
        look.checkbox = int(node->checkboxMode());
        look.progress = node->progress();
    }
    look.note = node->hasNote();
    look.dimmed = map && map->searching() && !map->searchMatches().contains(node);
    return look;
}

bool OutlineCellView::showsAsPainted(MindMapNode *node) const {
    const auto painted = m_painted.constFind(node);
    return node && painted != m_painted.cend() && *painted == lookOf(node);
}

void OutlineCellView::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const {
    ++m_paintCount;
    MindMapNode *node = m_adapter->nodeAtIndex(index);
    // What a row painted whole on the list shows, for the repaints after a change beside it.
    const OutlineListView *list = m_adapter->outlineView();
    if (node && list && painter->device() == list->viewport()) {
        if (QRegion(option.rect).subtracted(list->paintingRegion()).isEmpty())
            m_painted.insert(node, lookOf(node));
        else
            m_painted.remove(node);
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (!node)
        return;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    const Layout layout = layoutOfRow(node, option.rect, option.fontMetrics);
    painter->save();
    painter->setFont(option.font);
    QColor textColor = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    MindMap *map = m_adapter->mindMap();
    if (map && map->searching() && !map->searchMatches().contains(node) && !selected)
        textColor = option.palette.color(QPalette::Disabled, QPalette::Text);
    // The number, the date and the empty topic's placeholder are paler than the text, but on the
    // selection they keep the selection's text colour: paled, it fades into the highlight.
    QColor secondary = textColor;
    if (!selected)
        secondary.setAlphaF(0.6);
    if (!layout.number.isEmpty()) {
        painter->setPen(secondary);
        painter->drawText(layout.number, Qt::AlignLeft | Qt::AlignVCenter, node->validatedAutoNumberPath());
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty() && !(option.state & QStyle::State_Editing)) {
        painter->setPen(secondary);
        painter->drawText(layout.text, Qt::AlignLeft | Qt::AlignVCenter,
                          localizedString(QStringLiteral("outline_cell_empty_topic")));
    } else {
        painter->setPen(textColor);
        painter->drawText(layout.text, Qt::AlignLeft | Qt::AlignVCenter,
                          elidedText(node, text, option.fontMetrics, int(layout.text.width())));
    }
    if (!layout.note.isEmpty())
        paintRowIcon(painter, QStringLiteral("note"), layout.note.toRect(), selected, textColor);
    if (!layout.progress.isEmpty()) {
        ProgressIconPainter progress;
        progress.setCheckboxMode(node->checkboxMode());
        progress.setProgress(node->progress());
        progress.setBackgroundColor(m_adapter->darkMode() ? Color::fromRgb(0.25, 0.25, 0.25)
                                                          : Color::fromRgb(1, 1, 1));
        progress.setDarkBackground(m_adapter->darkMode());
        progress.setGrayScale(m_adapter->isReadOnly());
        painter->setRenderHint(QPainter::Antialiasing);
        progress.draw(*painter, layout.progress);
    }
    if (!layout.dateIcon.isEmpty()) {
        paintRowIcon(painter, QStringLiteral("calendar"), layout.dateIcon.toRect(), selected, textColor);
        QFont small = option.font;
        small.setPointSizeF(std::max(6.0, small.pointSizeF() - 1));
        painter->setFont(small);
        painter->setPen(secondary);
        painter->drawText(layout.dateText, Qt::AlignLeft | Qt::AlignVCenter, node->validatedDateText());
    }
    painter->restore();
}

const QString &OutlineCellView::elidedText(const MindMapNode *node, const QString &text,
                                           const QFontMetrics &metrics, int width) const {
    ElidedText &kept = m_elided[node];
    if (!kept.metrics || kept.width != width || kept.text != text || *kept.metrics != metrics) {
        kept.text = text;
        kept.metrics = metrics;
        kept.width = width;
        kept.shown = metrics.elidedText(text, Qt::ElideRight, width);
    }
    return kept.shown;
}

int OutlineCellView::numberWidth(const QString &number, const QFontMetrics &metrics) {
    // The number and the gap before the text.
    return metrics.horizontalAdvance(number) + 4;
}

int OutlineCellView::minimumRowWidth(const QFontMetrics &metrics) {
    // The leading gap, sixteen characters of text, then the note icon and the checkbox column.
    return 2 + metrics.averageCharWidth() * 16 + NoteIconSide + 1 + ProgressIconSide + 1 + 3;
}

QSize OutlineCellView::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    MindMapNode *node = m_adapter->nodeAtIndex(index);
    int height = node && node->hasDate() ? OutlineViewAdapter::DatedRowHeight : OutlineViewAdapter::RowHeight;
    // A row without its topic for the moment (held across an undo) keeps the height it had.
    if (!node && index.isValid())
        if (const QVariant hint = index.data(Qt::SizeHintRole); hint.isValid())
            height = hint.toSize().height();
    return QSize(option.rect.width() > 0 ? option.rect.width() : 100, height);
}

QWidget *OutlineCellView::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                       const QModelIndex &) const {
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("outlineCellEditor"));
    field->setFrame(false);
    field->setPlaceholderText(localizedString(QStringLiteral("outline_cell_empty_topic")));
    m_editor = field;
    return field;
}

void OutlineCellView::setEditorData(QWidget *editor, const QModelIndex &index) const {
    if (auto *field = qobject_cast<QLineEdit *>(editor))
        field->setText(index.data(Qt::EditRole).toString());
}

void OutlineCellView::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const {
    auto *field = qobject_cast<QLineEdit *>(editor);
    MindMapNode *node = m_adapter->nodeAtIndex(index);
    if (!field || !node)
        return;
    // The text goes into the map once the list has closed the field (destroyEditor). Applied
    // while the list commits, the change refreshes the list, which ends the field's edit under
    // the list that closes the same field next.
    applyCommittedText();
    m_committed = CommittedText{field, field->text(), node->sharedNode()};
    // Every commit of the list is followed by the field's close; should one not be, the text
    // still goes in once the commit is over.
    QTimer::singleShot(0, this, [this] { applyCommittedText(); });
}

void OutlineCellView::applyCommittedText() const {
    if (!m_committed)
        return;
    const CommittedText committed = *std::exchange(m_committed, std::nullopt);
    if (const std::shared_ptr<MindMapNode> node = committed.node.lock())
        m_adapter->cellEndEdit(committed.text, node.get());
}

void OutlineCellView::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const {
    const Layout layout = layoutOfRow(m_adapter->nodeAtIndex(index), option.rect, option.fontMetrics);
    QRect rect = layout.text.toRect();
    rect.setLeft(rect.left() - 2);
    editor->setGeometry(rect);
}

bool OutlineCellView::editorEvent(QEvent *event, QAbstractItemModel *model,
                                  const QStyleOptionViewItem &option, const QModelIndex &index) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        MindMapNode *node = m_adapter->nodeAtIndex(index);
        if (node && mouse->button() == Qt::LeftButton) {
            const Layout layout = layoutOfRow(node, option.rect, option.fontMetrics);
            const QPointF at = mouse->position();
            if (layout.progress.adjusted(-2, -2, 2, 2).contains(at)) {
                m_adapter->outlineProgressIconClicked(node, mouse->globalPosition().toPoint());
                return true;
            }
            if (layout.dateIcon.adjusted(-2, -2, 2, 2).contains(at)) {
                m_adapter->dateIconClicked(node, layout.dateIcon.toRect());
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void OutlineCellView::destroyEditor(QWidget *editor, const QModelIndex &index) const {
    if (editor == m_editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
    if (m_committed && m_committed->field == editor)
        applyCommittedText();
}

void OutlineCellView::discardEdit() {
    if (QLineEdit *field = m_editor) {
        m_editor = nullptr;
        emit closeEditor(field, QAbstractItemDelegate::NoHint);
    }
}

bool OutlineCellView::eventFilter(QObject *object, QEvent *event) {
    if (object == m_editor && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_adapter->undoState().isNull()) {
        m_adapter->cancelOperation();
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace quorvix
