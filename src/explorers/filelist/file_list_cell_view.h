#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QTextLayout>
#include <QStyledItemDelegate>

#include <memory>

class QLineEdit;

namespace quorvix {

// What one row of a file list shows.
struct FileListCell {
    QString name;    // plain text, drawn on one line inside a direction isolate
    QString details; // the line under a file's name; empty: the name is centred
    QImage picture;  // the thumbnail, or the type picture drawn in the icon box
    bool thumbnail = false;
    bool folder = false;
    bool grayed = false; // a dimmed file row
    bool offline = false; // shows the offline badge
    qreal pictureOpacity = 1.0;
    Qt::TextElideMode nameElision = Qt::ElideMiddle;
};

// The model side of the rows a FileListCellView paints and edits: the flat
// file lists and the local store's outline.
class FileListCellSource {
public:
    virtual ~FileListCellSource() = default;
    // Fills the cell of the row; false when the index reaches no item. Asked
    // for the rows being painted, so a thumbnail may be fetched here.
    virtual bool fileListCell(const QModelIndex &index, qreal devicePixelRatio, FileListCell *cell) = 0;
    // Whether file rows taller than a plain file row hold a thumbnail.
    virtual bool cellThumbnailsShown() const = 0;
    // The row's name editor; null when the row is not edited in place.
    virtual QLineEdit *createCellNameEditor(QWidget *parent, const QModelIndex &index) = 0;
    virtual void setCellNameEditorText(QLineEdit *editor, const QModelIndex &index) = 0;
    // The editor closed with its text taken.
    virtual void cellNameEdited(const QModelIndex &index, const QString &text) = 0;
};

// A model whose rows a FileListCellView paints and edits: a row is moved by
// dragging it, a name field's text goes to cellEndEdit(), and rows taller than
// a plain file row hold a thumbnail while thumbnails are shown.
template <class Model> class FileListCellModel : public Model, public FileListCellSource {
public:
    using Model::Model;

    bool showThumbnails() const { return m_showThumbnails; }
    // A name field ended editing with that text; answers whether something was renamed.
    virtual bool cellEndEdit(const QModelIndex &index, const QString &text) = 0;

    bool cellThumbnailsShown() const override { return m_showThumbnails; }
    void cellNameEdited(const QModelIndex &index, const QString &text) override { cellEndEdit(index, text); }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }

protected:
    bool m_showThumbnails = false;
};

// The one-line texts of a list's rows, elided to their width and laid out
// (shaped) once: a row painted again (the next frame, a search shown again, a row
// scrolled back in) draws its glyphs without shaping or eliding anew. A line
// is kept by its text, font, width, elision and direction, so a change of
// any of them lays it out afresh. Draws what QPainter::drawText draws for the
// elided text in the rectangle, one line, vertically centred.
class FileListTextLines {
public:
    // Lines kept before the oldest are let go (all at once).
    static constexpr int MaxLines = 2048;

    // isolated: text that could be reordered by its surroundings goes inside a direction isolate.
    void draw(QPainter *painter, const QRect &rect, Qt::Alignment align, const QString &text,
              Qt::TextElideMode elision, Qt::LayoutDirection direction, const QFont &font, bool isolated);
    int count() const { return int(m_lines.size()); }
    void clear();

private:
    struct Key {
        QString text;
        int width;
        int height;
        qreal scale; // of the painter's transform, 0 when it rotates or shears
        int font;    // index in m_fonts
        Qt::TextElideMode elision;
        Qt::LayoutDirection direction;        // the row's, for the isolate
        Qt::LayoutDirection painterDirection; // the painter's, for the layout
        Qt::Alignment align;
        bool isolated;
        bool operator==(const Key &other) const {
            return width == other.width && height == other.height && scale == other.scale &&
                   font == other.font && elision == other.elision && direction == other.direction &&
                   painterDirection == other.painterDirection && align == other.align &&
                   isolated == other.isolated && text == other.text;
        }
        friend size_t qHash(const Key &key, size_t seed = 0) {
            return qHashMulti(seed, key.text, key.width, key.height, key.scale, key.font, int(key.elision),
                              int(key.direction), int(key.painterDirection), int(key.align), key.isolated);
        }
    };
    struct Line {
        QString shown;                       // the elided text as drawn
        std::shared_ptr<QTextLayout> layout; // shaped once; none: drawn as text each time
        QList<QGlyphRun> runs;               // the line's glyphs, by font
        QPointF offset;                      // of the line in the rectangle
    };
    int fontSlot(const QFont &font);
    Line makeLine(const Key &key, const QFont &font) const;

    QList<QFont> m_fonts;
    QHash<Key, Line> m_lines;
};

// Paints a file list row: the type picture or thumbnail, the name on one
// line, a details line under a file's name and the offline badge; edits the
// name in place with the line edit its source makes. Thumbnails are fetched
// only for the rows it paints.
class FileListCellView : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int IconSize = 16;
    static constexpr int ThumbnailSize = 64;
    static constexpr int Margin = 4;
    static constexpr int BadgeSize = 12;
    // A file row; taller file rows show their thumbnail.
    static constexpr int FileRowHeight = 31;

    FileListCellView(FileListCellSource *source, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Where the name lies in a row (its editor goes there).
    QRect nameRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // A text of a row as paint() draws it.
    struct RowText {
        QRect rect;
        Qt::Alignment align;
        QString text;
        Qt::TextElideMode elision = Qt::ElideNone;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QFont font;
        QColor color;
        bool isolated = false;
    };
    // While a list is set, paint() adds the row's texts to it instead of
    // drawing them, and draws all the rest: a view that keeps the rest of a
    // row's picture draws the texts over it with drawRowTexts.
    void setRowTextSink(QList<RowText> *sink) const { m_rowTextSink = sink; }
    // Draws the texts paint() listed, moved by offset, as paint() would have.
    void drawRowTexts(QPainter *painter, const QList<RowText> &texts, const QPoint &offset) const;

private:
    void drawRowText(QPainter *painter, const RowText &text) const;
    QRect nameRect(const QStyleOptionViewItem &option, const FileListCell &cell) const;

    FileListCellSource *m_source;
    mutable FileListTextLines m_textLines;
    mutable QFont m_detailsFontOf; // the row font the details font was made from
    mutable QFont m_detailsFont;
    mutable int m_detailsLineHeight = 0;
    mutable bool m_detailsFontKnown = false;
    mutable QList<RowText> *m_rowTextSink = nullptr;
};

} // namespace quorvix
