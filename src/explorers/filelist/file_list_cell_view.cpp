#include "explorers/filelist/file_list_cell_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include "platform/resource_images.h"

namespace quorvix {

namespace {

// Whether a name could be reordered by its surroundings: in a right-to-left
// row, or holding right-to-left letters or direction controls. Other names
// are drawn as they are, which spares the text layout its bidirectional pass.
bool fileListNameNeedsIsolate(const QString &name, Qt::LayoutDirection direction) {
    if (direction == Qt::RightToLeft)
        return true;
    for (const QChar c : name) {
        if (c.unicode() < 0x0590) // Latin, Greek, Cyrillic, Armenian: never right to left
            continue;
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

// ---- FileListTextLines ----

void FileListTextLines::clear() {
    m_lines.clear();
    m_fonts.clear();
}

int FileListTextLines::fontSlot(const QFont &font) {
    for (int i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == font && m_fonts[i].resolveMask() == font.resolveMask())
            return i;
    // A list draws with two or three fonts; a new set (a style change) starts afresh.
    if (m_fonts.size() >= 8)
        clear();
    m_fonts << font;
    return int(m_fonts.size()) - 1;
}

FileListTextLines::Line FileListTextLines::makeLine(const Key &key, const QFont &font) const {
    Line line;
    const QString elided = QFontMetrics(font).elidedText(key.text, key.elision, key.width);
    QString shown = key.isolated && fileListNameNeedsIsolate(elided, key.direction)
                        ? QChar(0x2068) + elided + QChar(0x2069)
                        : elided;
    line.shown = shown;
    if (shown.isEmpty())
        return line;
    // One line, as drawText makes it: breaks and tabs become spaces.
    for (QChar &c : shown) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
        else if (c.unicode() == 0x9c) // length variants: drawText chooses among them
            return line;
    }
    // Spaces at either end shift a right-aligned line by the layout's own
    // rules: such lines are drawn as text each time.
    if (shown.front().isSpace() || shown.back().isSpace())
        return line;
    // Laid out as drawText lays out one line: in the painter's direction,
    // aligned left (the line is placed by hand), with no width limit.
    QTextOption option;
    option.setTextDirection(key.painterDirection);
    option.setAlignment(Qt::AlignLeft);
    line.layout = std::make_shared<QTextLayout>(shown, font);
    line.layout->setTextOption(option);
    line.layout->setCacheEnabled(true);
    line.layout->beginLayout();
    QTextLine first = line.layout->createLine();
    if (first.isValid()) {
        first.setLineWidth(0x01000000);
        first.setPosition(QPointF(0, 0));
    }
    line.layout->endLayout();
    if (line.layout->lineCount() != 1)
        line.layout.reset();
    else
        line.runs = line.layout->glyphRuns();
    return line;
}

void FileListTextLines::draw(QPainter *painter, const QRect &rect, Qt::Alignment align, const QString &text,
                             Qt::TextElideMode elision, Qt::LayoutDirection direction, const QFont &font,
                             bool isolated) {
    if (m_lines.size() >= MaxLines)
        clear();
    // drawText rounds its vertical offset to device pixels under a scaling transform.
    const QTransform &transform = painter->transform();
    const qreal scale = transform.type() <= QTransform::TxScale ? transform.m22() : 0;
    const Key key{text,      rect.width(), rect.height(),    scale, fontSlot(font), elision, direction,
                  painter->layoutDirection(), align, isolated};
    // Glyph runs carry their font: the painter takes the font only to measure or draw text.
    auto found = m_lines.constFind(key);
    if (found == m_lines.cend()) {
        painter->setFont(font);
        Line line = makeLine(key, font);
        if (line.layout) {
            // Where drawText puts the line in a rectangle of this size; a line
            // that would not fit whole (drawText clips it) is drawn as text.
            const QRectF bounds = painter->boundingRect(QRectF(0, 0, rect.width(), rect.height()),
                                                        int(align | Qt::TextSingleLine), line.shown);
            line.offset = bounds.topLeft();
            if (!QRectF(0, 0, rect.width(), rect.height()).contains(bounds))
                line.layout.reset();
        }
        found = m_lines.insert(key, line);
    }
    const Line &line = *found;
    if (line.shown.isEmpty())
        return;
    if (!line.layout) {
        painter->setFont(font);
        painter->drawText(rect, align | Qt::TextSingleLine, line.shown);
        return;
    }
    const QPointF origin = QPointF(rect.x(), rect.y()) + line.offset;
    for (const QGlyphRun &run : line.runs)
        painter->drawGlyphRun(origin, run);
}

// ---- FileListCellView ----

FileListCellView::FileListCellView(FileListCellSource *source, QObject *parent)
    : QStyledItemDelegate(parent), m_source(source) {}

QSize FileListCellView::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    const int height = index.data(Qt::SizeHintRole).toSize().height();
    return QSize(option.rect.width() > 0 ? option.rect.width() : 100, height > 0 ? height : FileRowHeight);
}

QRect FileListCellView::nameRect(const QStyleOptionViewItem &option, const QModelIndex &index) const {
    FileListCell cell;
    if (!m_source->fileListCell(index, 1.0, &cell))
        return QRect();
    return nameRect(option, cell);
}

QRect FileListCellView::nameRect(const QStyleOptionViewItem &option, const FileListCell &cell) const {
    const QRect row = option.rect;
    const bool thumbnails = !cell.folder && m_source->cellThumbnailsShown() && row.height() > FileRowHeight;
    const int left = Margin + (thumbnails ? ThumbnailSize : IconSize) + Margin;
    const int right = Margin + BadgeSize + Margin;
    const int lineHeight = option.fontMetrics.height();
    QRect name(row.left() + left, row.top(), std::max(0, row.width() - left - right), lineHeight + 2);
    // A folder, or a file with no details line (one that could not be read), centres its name.
    if (cell.folder || cell.details.isEmpty())
        name.moveTop(row.top() + (row.height() - name.height()) / 2);
    else
        name.moveTop(row.top() + std::max(0, row.height() / 2 - lineHeight));
    return QStyle::visualRect(option.direction, row, name);
}

void FileListCellView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    FileListCell cell;
    if (!m_source->fileListCell(index, ratio, &cell))
        return;

    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect row = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool tall = !cell.folder && row.height() > FileRowHeight;

    // The picture: the thumbnail, or the type picture.
    const int box = tall ? ThumbnailSize : IconSize;
    QRect pictureBox(row.left() + Margin, row.top() + (row.height() - box) / 2, box, box);
    pictureBox = QStyle::visualRect(option.direction, row, pictureBox);
    if (!cell.picture.isNull()) {
        QRect target(0, 0, IconSize, IconSize);
        if (cell.thumbnail)
            target.setSize(cell.picture.size().scaled(pictureBox.size(), Qt::KeepAspectRatio));
        target.moveCenter(pictureBox.center());
        painter->setOpacity(cell.pictureOpacity);
        painter->drawImage(target, cell.picture);
        painter->setOpacity(1.0);
    }

    const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    QColor nameColor = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    if (cell.grayed && !selected)
        nameColor = option.palette.color(QPalette::Disabled, QPalette::Text);
    const QRect name = nameRect(option, cell);
    const Qt::Alignment align =
        Qt::AlignVCenter | (option.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    // One line of plain text inside a direction isolate; elided before the isolate closes.
    drawRowText(painter,
                {name, align, cell.name, cell.nameElision, option.direction, option.font, nameColor, true});

    if (!cell.folder) {
        // The details font, made once per row font.
        if (!m_detailsFontKnown || m_detailsFontOf != option.font ||
            m_detailsFontOf.resolveMask() != option.font.resolveMask()) {
            m_detailsFontOf = option.font;
            m_detailsFont = option.font;
            m_detailsFont.setPointSizeF(std::max(6.0, option.font.pointSizeF() * 0.85));
            m_detailsLineHeight = QFontMetrics(m_detailsFont).height();
            m_detailsFontKnown = true;
        }
        const QFont &small = m_detailsFont;
        const QRect details(name.left(), name.bottom() + 1, name.width(), m_detailsLineHeight + 2);
        QColor detailsColor =
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
        if (cell.grayed && !selected)
            detailsColor = option.palette.color(QPalette::Disabled, QPalette::Text);
        // The date comes first and stays whole; a narrow row loses the size.
        drawRowText(painter, {details, align, cell.details, Qt::ElideRight, option.direction, small,
                              detailsColor, false});

        if (cell.offline) {
            QRect badge(row.right() - Margin - BadgeSize, row.top() + (row.height() - BadgeSize) / 2, BadgeSize,
                        BadgeSize);
            badge = QStyle::visualRect(option.direction, row, badge);
            const int pixels = qRound(BadgeSize * std::max<qreal>(1.0, ratio));
            painter->drawImage(badge, ResourceImages::imageNamed(QStringLiteral("star"), QSize(pixels, pixels)));
        }
    }
    painter->restore();
}

void FileListCellView::drawRowText(QPainter *painter, const RowText &text) const {
    if (m_rowTextSink) {
        m_rowTextSink->append(text);
        return;
    }
    painter->setPen(text.color);
    m_textLines.draw(painter, text.rect, text.align, text.text, text.elision, text.direction, text.font,
                     text.isolated);
}

void FileListCellView::drawRowTexts(QPainter *painter, const QList<RowText> &texts,
                                    const QPoint &offset) const {
    if (texts.isEmpty())
        return;
    // The texts change only the painter's pen and font.
    const QPen pen = painter->pen();
    const QFont font = painter->font();
    for (const RowText &text : texts) {
        painter->setPen(text.color);
        m_textLines.draw(painter, text.rect.translated(offset), text.align, text.text, text.elision,
                         text.direction, text.font, text.isolated);
    }
    painter->setPen(pen);
    if (painter->font() != font)
        painter->setFont(font);
}

QWidget *FileListCellView::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const {
    return m_source->createCellNameEditor(parent, index);
}

void FileListCellView::setEditorData(QWidget *editor, const QModelIndex &index) const {
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        m_source->setCellNameEditorText(line, index);
}

void FileListCellView::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const {
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        m_source->cellNameEdited(index, line->text());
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
