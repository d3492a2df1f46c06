#include "explorers/filelist/file_list_cell_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>

#include "explorers/filelist/file_list_adapter.h"
#include "explorers/filelist/file_name_validator.h"
#include "platform/resource_images.h"

namespace quorvix {

FileListCellView::FileListCellView(FileListAdapter *adapter) : QStyledItemDelegate(adapter), m_adapter(adapter) {}

QSize FileListCellView::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const int height = index.data(Qt::SizeHintRole).toSize().height();
    return QSize(option.rect.width() > 0 ? option.rect.width() : 100,
                 height > 0 ? height : FileListAdapter::FileRowHeight);
}

QRect FileListCellView::nameRect(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const QRect row = option.rect;
    const bool folder = index.data(FileListAdapter::IsFolderRole).toBool();
    const bool thumbnails = !folder && m_adapter->showThumbnails() && row.height() > FileListAdapter::FileRowHeight;
    const int left = Margin + (thumbnails ? ThumbnailSize : IconSize) + Margin;
    const int right = Margin + BadgeSize + Margin;
    const int lineHeight = option.fontMetrics.height();
    QRect name(row.left() + left, row.top(), std::max(0, row.width() - left - right), lineHeight + 2);
    // A folder, or a file with no details line (one that could not be read), centres its name.
    if (folder || index.data(FileListAdapter::DetailsRole).toString().isEmpty())
        name.moveTop(row.top() + (row.height() - name.height()) / 2);
    else
        name.moveTop(row.top() + std::max(0, row.height() / 2 - lineHeight));
    return QStyle::visualRect(option.direction, row, name);
}

void FileListCellView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const FileListItemPtr item = m_adapter->itemForIndex(index);
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (!item)
        return;

    // Only rows being painted fetch their thumbnail.
    const bool folder = item->isDirectory();
    if (!folder && m_adapter->showThumbnails())
        m_adapter->fetchThumbnail(item);

    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool grayed = m_adapter->displayFilesGrayed() && !folder;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const bool thumbnail = !folder && m_adapter->showThumbnails() && !item->thumbnail().isNull() && !grayed;
    const bool tall = !folder && row.height() > FileListAdapter::FileRowHeight;

    // The picture: the thumbnail, or the type picture.
    const int box = tall ? ThumbnailSize : IconSize;
    QRect pictureBox(row.left() + Margin, row.top() + (row.height() - box) / 2, box, box);
    pictureBox = QStyle::visualRect(option.direction, row, pictureBox);
    if (thumbnail) {
        const QImage &image = item->thumbnail();
        const QSize fitted = image.size().scaled(pictureBox.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(pictureBox.center());
        painter->drawImage(target, image);
    } else {
        const QImage icon = grayed ? FileListAdapter::dimmedTypeImageForItem(*item, ratio)
                                   : FileListAdapter::typeImageForItem(*item, ratio);
        QRect target(0, 0, IconSize, IconSize);
        target.moveCenter(pictureBox.center());
        painter->drawImage(target, icon);
    }

    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    QColor nameColor = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    if (grayed && !selected)
        nameColor = option.palette.color(QPalette::Disabled, QPalette::Text);
    const QRect name = nameRect(option, index);
    const Qt::Alignment align =
        Qt::AlignVCenter | (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    painter->setPen(nameColor);
    painter->setFont(option.font);
    // One line of plain text inside a direction isolate; elided before the isolate closes.
    const QString shown = FileListAdapter::displayFileName(item->fileName());
    const QString inner = shown.mid(1, shown.size() - 2);
    const QString elided = option.fontMetrics.elidedText(inner, Qt::ElideMiddle, name.width());
    painter->drawText(name, align | Qt::TextSingleLine, QChar(0x2068) + elided + QChar(0x2069));

    if (!folder) {
        QFont small = option.font;
        small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.85));
        painter->setFont(small);
        const QFontMetrics metrics(small);
        const QRect details(name.left(), name.bottom() + 1, name.width(), metrics.height() + 2);
        QColor detailsColor =
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
        if (grayed && !selected)
            detailsColor = option.palette.color(QPalette::Disabled, QPalette::Text);
        painter->setPen(detailsColor);
        const QString text = m_adapter->detailsText(*item);
        // The date comes first and stays whole; a narrow row loses the size.
        painter->drawText(details, align | Qt::TextSingleLine,
                          metrics.elidedText(text, Qt::ElideRight, details.width()));

        if (item->offlineAvailable()) {
            QRect badge(row.right() - Margin - BadgeSize, row.top() + (row.height() - BadgeSize) / 2, BadgeSize,
                        BadgeSize);
            badge = QStyle::visualRect(option.direction, row, badge);
            const int pixels = qRound(BadgeSize * std::max<qreal>(1.0, ratio));
            painter->drawImage(badge, ResourceImages::imageNamed(QStringLiteral("star"), QSize(pixels, pixels)));
        }
    }
    painter->restore();
}

QWidget *FileListCellView::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const {
    if (!m_adapter->allowInplaceEditing())
        return nullptr;
    auto *editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("fileListNameEditor"));
    editor->setFrame(true);
    auto *validator = new FileNameValidator(editor);
    validator->formatter().setSuppressExtension(!index.data(FileListAdapter::IsFolderRole).toBool());
    editor->setValidator(validator);
    return editor;
}

void FileListCellView::setEditorData(QWidget *editor, const QModelIndex &index) const {
    auto *line = qobject_cast<QLineEdit *>(editor);
    const FileListItemPtr item = m_adapter->itemForIndex(index);
    if (!line || !item)
        return;
    line->setText(m_adapter->editingText(*item));
    line->selectAll();
}

void FileListCellView::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const {
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        m_adapter->cellEndEdit(index, line->text());
}

void FileListCellView::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const {
    QRect rect = nameRect(option, index);
    rect.setHeight(std::max(rect.height(), editor->sizeHint().height()));
    if (rect.bottom() > option.rect.bottom())
        rect.moveTop(std::max(option.rect.top(), option.rect.bottom() - rect.height()));
    editor->setGeometry(rect);
}

} // namespace quorvix
