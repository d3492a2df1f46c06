/*
 * Edits a topic's or free text's content in a frame laid over the element. Loading gathers the
 * element's look into m_editingData, converts its stored text into the text view's document and
 * dresses the border to match; elementText converts the document back to markup. Once loaded, a
 * change of the document refits the frame around the element's centre, within the parent's bounds.
 * Loading itself does not place the frame, and its document changes are kept from doing so.
 */
#include "canvas/inplace_editing_view.h"

#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

#include "canvas/inplace_editor_border.h"
#include "canvas/inplace_editor_text_view.h"
#include "canvas/text_storage_converter.h"
#include "model/markdown_span_parser.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "model/mind_map_text.h"
#include "model/rich_text_span_parser.h"
#include "styles/i_text_style.h"
#include "styles/min_text_size_calculator.h"
#include "styles/mind_map_style.h"
#include "styles/node_style.h"
#include "styles/style_sheet.h"
#include "styles/text_style.h"

namespace quorvix {

namespace {

QColor qcolor(const Color &c) {
    return c.isClear() ? QColor(Qt::transparent) : c.toQColor();
}

// Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double roundHalfAway(double v) {
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

} // namespace

// Each missing font or style falls back to a default. A null element, or one that is neither text
// nor topic, gets the default text font in gray on white.
InplaceEditingData InplaceEditingView::editingDataForElement(MindMapElement *element) {
    InplaceEditingData data;
    if (element && element->elementType() == ElementTypeText) {
        auto *text = static_cast<MindMapText *>(element);
        data.font = text->font().value_or(StyleSheet::defaultTextFont());
        data.fontStyle = text->fontEffects();
        data.alignment = text->style() ? text->style()->alignment() : AlignCenter;
        data.textColor = qcolor(text->resolvedTextColor());
        const OptionalColor fill = text->style() ? text->style()->fillColor() : std::nullopt;
        data.fillColor = fill && !fill->isClear() ? fill->toQColor() : QColor(Qt::transparent);
        data.strokeColor = QColor(Qt::transparent);
    } else if (element && element->elementType() == ElementTypeNode) {
        auto *node = static_cast<MindMapNode *>(element);
        data.font = node->font().value_or(QFont());
        data.fontStyle = node->fontEffects();
        data.alignment = node->style() ? node->style()->alignment() : AlignCenter;
        data.textColor = qcolor(node->textColor());
        data.strokeColor = qcolor(node->strokeColor());
        const Color fill = node->fillColor();
        // A topic whose fill is clear or has zero alpha borrows the map's background colour, or
        // white without a map style. A free text without a fill stays transparent instead.
        if (fill.isClear() || fill.toQColor().alpha() == 0) {
            MindMap *map = node->mindMap();
            data.fillColor =
                map && map->style() ? qcolor(map->style()->backgroundColor()) : QColor(Qt::white);
        } else {
            data.fillColor = fill.toQColor();
        }
    } else {
        data.font = StyleSheet::defaultTextFont();
        data.textColor = QColor(Qt::gray);
        data.fillColor = Qt::white;
    }
    return data;
}

InplaceEditingView::InplaceEditingView(InplaceEditorDelegate *delegate, MindMapElement *element, double scale,
                                       QWidget *parent)
    : QWidget(parent), m_delegate(delegate), m_border(new InplaceEditorBorder(this)), m_scale(scale) {
    setObjectName(QStringLiteral("inplaceEditor"));
    m_textView = new InplaceEditorTextView(this);
    m_textView->setAcceptRichText(true);
    m_textView->setFrameShape(QFrame::NoFrame);
    // adjustFrameToText relies on this: with no wrapping, the ideal width is that of the widest
    // line.
    m_textView->setLineWrapMode(QTextEdit::NoWrap);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->viewport()->setAutoFillBackground(false);
    m_textView->setAutoFillBackground(false);
    // With no document margin, the measured size is that of the text alone; the frame adds its own
    // padding.
    m_textView->document()->setDocumentMargin(0);
    loadElement(element, scale);
    // Connected only after the first load, so filling the document does not trigger a refit.
    connect(m_textView->document(), &QTextDocument::contentsChanged, this,
            &InplaceEditingView::textDidChange);
}

void InplaceEditingView::reuse(InplaceEditorDelegate *delegate, MindMapElement *element, double scale) {
    m_delegate = delegate;
    m_textView->attachEditor(this);
    m_scale = scale;
    // The constructor's signal connection still stands here, so this flag makes textDidChange
    // ignore the changes made by loading.
    m_loading = true;
    // What the last edit left in the view: its scrolled text, its caret and typing format.
    m_textView->horizontalScrollBar()->setValue(0);
    m_textView->verticalScrollBar()->setValue(0);
    // Placed and sized again, as a new view is, even where the last edit's frame fits: the text
    // view lays its text out across its width (the alignment) only when it is resized.
    setGeometry(QRect());
    m_border->setGeometry(QRect());
    m_textView->setGeometry(QRect());
    loadElement(element, scale);
    m_loading = false;
}

void InplaceEditingView::loadElement(MindMapElement *element, double scale) {
    m_elementCenter = element ? element->location() : QPointF();
    m_editingData = editingDataForElement(element);

    QFont f = m_editingData.font;
    // Only the view's font is scaled; m_editingData.font keeps the element's size. The floor keeps
    // the size valid: 12 points at scale 0.05 would be 0.6 and becomes 1. It also covers fonts
    // sized in pixels, whose point size reads as -1.
    f.setPointSizeF(std::max(1.0, m_editingData.font.pointSizeF() * scale));
    m_textView->setFont(f);

    QString text;
    TextFormat format = TextFormatPlain;
    if (element && element->elementType() == ElementTypeNode) {
        text = static_cast<MindMapNode *>(element)->text();
        format = static_cast<MindMapNode *>(element)->textFormat();
    } else if (element && element->elementType() == ElementTypeText) {
        text = static_cast<MindMapText *>(element)->text();
        format = static_cast<MindMapText *>(element)->textFormat();
    }
    AttributedString content;
    // Any format that is neither rich nor plain is parsed as Markdown. An element of another type
    // arrives here as empty plain text.
    if (format == TextFormatRich)
        content = RichTextSpanParser::markupToAttributedString(text, f, m_editingData.fontStyle);
    else if (format == TextFormatPlain)
        content = MarkdownSpanParser::plainTextAsAttributedString(text, f, m_editingData.fontStyle);
    else
        content = MarkdownSpanParser::markdownToAttributedString(text, f, m_editingData.fontStyle);
    QTextDocument *doc = m_textView->document();
    // Undo is off while the content is replaced, so the load is not recorded as a step the user
    // could undo.
    doc->setUndoRedoEnabled(false);
    TextStorageConverter::setContent(doc, content, f, m_editingData.textColor);
    // A caret of its own at the start, carrying no typing format of an earlier edit.
    m_textView->setTextCursor(QTextCursor(doc));

    // No background of its own: the border's fill shows through.
    QPalette palette = m_textView->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, m_editingData.textColor);
    m_textView->setPalette(palette);
    m_textView->setTextColor(m_editingData.textColor);
    m_border->setFillColor(m_editingData.fillColor);
    m_border->setStrokeColor(m_editingData.strokeColor);
    m_border->setScale(scale);

    // The view's own document keeps the undo of typing.
    doc->setUndoRedoEnabled(true);
    doc->clearUndoRedoStacks();
    const Qt::Alignment alignment = textAlignmentToQtAlignment(m_editingData.alignment);
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    QTextBlockFormat block;
    // Only the horizontal part is passed on, since the block format is used here to align lines
    // across the width.
    block.setAlignment(alignment & Qt::AlignHorizontal_Mask);
    all.mergeBlockFormat(block);
    // The alignment was merged with undo already on and so was recorded. Clearing again keeps the
    // first undo from reverting it.
    doc->clearUndoRedoStacks();
    // With everything selected, the first typed character replaces the old text.
    m_textView->selectAll();
}

// Turning undo off also discards the recorded steps. This body runs before QWidget's destructor
// deletes the remaining child widgets.
InplaceEditingView::~InplaceEditingView() {
    if (m_textView) {
        m_textView->document()->setUndoRedoEnabled(false);
        m_textView->dropEditor();
    }
}

// Four stroke widths, rounded to whole pixels: a stroke of 1.6 gives 6.4, so 6.
int InplaceEditingView::margin() const {
    return int(roundHalfAway(m_border->strokeWidth() * 4));
}

// The result is plain or rich, never Markdown, even for an element loaded from Markdown. `format`
// may be null when the caller needs only the text.
QString InplaceEditingView::elementText(TextFormat *format) const {
    const AttributedString edited = TextStorageConverter::attributedString(m_textView->document());
    bool plain = false;
    const QString markup = RichTextSpanParser::attributedStringToMarkup(edited, m_editingData.font,
                                                                        m_editingData.fontStyle, &plain);
    if (format)
        *format = plain ? TextFormatPlain : TextFormatRich;
    return markup;
}

void InplaceEditingView::textDidChange() {
    if (!m_loading)
        adjustFrameToText();
}

bool InplaceEditingView::event(QEvent *event) {
    const bool result = QWidget::event(event);
    // A new parent means new bounds to keep within; the base class handles the event first.
    if (event->type() == QEvent::ParentChange)
        adjustFrameToText();
    return result;
}

// Sizes the frame from the text and centres it on the element. For text of 100 by 20, above the
// minimum size, with a margin of 4 and a centre at (200, 100), the padded size is 112 by 22 and
// the frame becomes 120 by 30 at (140, 85).
void InplaceEditingView::adjustFrameToText() {
    // Lines never wrap in the editor, so the widest line and the height are the same at any
    // width the text view lays the text out in. They are read as it stands: a width set here
    // would lay the whole text out again at every key.
    const QTextDocument *doc = m_textView->document();
    const QSizeF t(doc->idealWidth(), doc->size().height());
    const QSizeF mts = MinTextSizeCalculator::instance().minTextSizeForFont(m_textView->font());
    const QSizeF s(std::ceil(std::max(mts.width(), t.width())) + 12,
                   std::ceil(std::max(mts.height(), t.height())) + 2);
    // Asked anew at each refit, so the frame follows the delegate's current mapping; without a
    // delegate the centre is the origin.
    const QPointF c = m_delegate ? m_delegate->mapToViewSpace(m_elementCenter) : QPointF();
    QRectF r(c.x() - s.width() / 2, c.y() - s.height() / 2, s.width(), s.height());
    const int m = margin();
    r.adjust(-m, -m, m, m);
    if (QWidget *p = parentWidget()) {
        const double w = p->width(), h = p->height();
        // An oversized frame loses the same amount on both sides. With a parent 300 wide, a margin
        // of 4 and a frame of 320, shrink is 28, which leaves 292.
        if (r.width() + 2 * m > w) {
            const double shrink = r.width() - (w - 2 * m);
            r.adjust(shrink / 2, 0, -shrink / 2, 0);
        }
        if (r.height() + 2 * m > h) {
            const double shrink = r.height() - (h - 2 * m);
            r.adjust(0, shrink / 2, 0, -shrink / 2);
        }
        // After shrinking, the frame is at most the parent's size less two margins, so moving it
        // in from one edge does not push it past the opposite one.
        if (r.x() + r.width() + m > w)
            r.moveLeft(w - r.width() - m);
        if (r.x() < m)
            r.moveLeft(m);
        if (r.y() + r.height() + m > h)
            r.moveTop(h - r.height() - m);
        if (r.y() < m)
            r.moveTop(m);
    }
    // Width and height are rounded up to even numbers, so 121 becomes 122 and the text is not cut
    // by rounding.
    const QRect frame(int(roundHalfAway(r.x())), int(roundHalfAway(r.y())), 2 * int(std::ceil(r.width() / 2)),
                      2 * int(std::ceil(r.height() / 2)));
    // Most keystrokes that leave the size alone stop here. reuse clears the geometry beforehand,
    // so an equal frame is still applied for the next element.
    if (frame == geometry())
        return;
    setGeometry(frame);
    m_border->setGeometry(0, 0, frame.width(), frame.height());
    m_textView->setGeometry(m, m, frame.width() - 2 * m, frame.height() - 2 * m);
    // The frame may be smaller than the text after shrinking, so the caret has to be scrolled into
    // view.
    m_textView->ensureCursorVisible();
}

// Only forwards the reason; the view neither stores the text nor closes itself here.
void InplaceEditingView::stopEditing(int reason) {
    if (m_delegate)
        m_delegate->stopEditing(reason);
}

} // namespace quorvix
