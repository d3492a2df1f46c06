/*
 * Extends QTextEdit with a painted placeholder, formatting commands, a filtered paste and a
 * context menu with spelling suggestions. The formatting commands merge a QTextCharFormat holding
 * only the properties to change, so the rest of the text's look stays. A rich paste goes from a
 * scratch document to an attributed string, through markup, and into the view, which drops styles
 * the markup cannot hold. The spelling flags are local copies: a toggle flips its copy, then hands
 * the value to TextViewSpellOptions, which pushes changes to the registered views.
 */
#include "canvas/text_view_ex.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "canvas/pasted_html.h"
#include "canvas/spelling_highlighter.h"
#include "canvas/spelling_service.h"
#include "canvas/text_storage_converter.h"
#include "canvas/text_view_spell_options.h"
#include "model/rich_text_span_parser.h"
#include "platform/pasteboard.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

// A document that loads nothing a pasted text refers to.
class ScratchDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // An invalid QVariant means that the resource does not exist, so setHtml() gets no images or
    // style sheets from files named in the pasted text.
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

// Gives the largest single format, not the sum, since a source often offers the same content in
// several forms: 3 MB of HTML beside 1 MB of plain text counts as 3 MB. A source without formats
// gives 0.
qsizetype mimeSize(const QMimeData *source) {
    qsizetype size = 0;
    for (const QString &format : source->formats())
        size = std::max(size, source->data(format).size());
    return size;
}

} // namespace

// The highlighter must exist before registration, because registering calls applySpellingOptions()
// on this view at once. A view made without a parent is registered when it is first shown.
TextViewEx::TextViewEx(QWidget *parent) : QTextEdit(parent) {
    m_highlighter = new SpellingHighlighter(document());
    if (parent)
        TextViewSpellOptions::instance().registerTextView(this);
}

// Removes the list entry itself; the guarded pointer alone would turn null but stay in the list.
TextViewEx::~TextViewEx() {
    TextViewSpellOptions::instance().unregisterTextView(this);
}

void TextViewEx::setPlaceholder(const QString &placeholder) {
    m_placeholder = placeholder;
    viewport()->update();
}

// Does not reformat existing text: the font sets the placeholder's size and is what
// removeFormatting() goes back to.
void TextViewEx::setBaseFont(const std::optional<QFont> &font) {
    m_baseFont = font;
    viewport()->update();
}

QVariant TextViewEx::loadResource(int, const QUrl &) {
    return QVariant();
}

// Registering twice is harmless, as the options ignore a view they already hold. This brings back
// a parentless view that hideEvent() took out.
void TextViewEx::showEvent(QShowEvent *event) {
    QTextEdit::showEvent(event);
    TextViewSpellOptions::instance().registerTextView(this);
}

// Only a parentless view leaves the list when hidden; one inside a parent stays registered and
// keeps following the options.
void TextViewEx::hideEvent(QHideEvent *event) {
    QTextEdit::hideEvent(event);
    if (!parentWidget())
        TextViewSpellOptions::instance().unregisterTextView(this);
}

// Only the continuous flag reaches the highlighter; the other two are kept for the getters and
// toggles. Nothing is written back to the shared options, so their push cannot loop.
void TextViewEx::applySpellingOptions(bool continuous, bool correction, bool grammar) {
    m_continuous = continuous;
    m_correction = correction;
    m_grammar = grammar;
    m_highlighter->setChecking(continuous);
}

// The local flip comes first because the next call passes on the new m_continuous. If the shared
// option already has that value, nothing is stored or pushed.
void TextViewEx::toggleContinuousSpellChecking() {
    applySpellingOptions(!m_continuous, m_correction, m_grammar);
    TextViewSpellOptions::instance().setContinuousSpellCheckEnabled(m_continuous);
}

void TextViewEx::toggleAutomaticSpellingCorrection() {
    applySpellingOptions(m_continuous, !m_correction, m_grammar);
    TextViewSpellOptions::instance().setAutomaticSpellingCorrectionEnabled(m_correction);
}

void TextViewEx::toggleGrammarChecking() {
    applySpellingOptions(m_continuous, m_correction, !m_grammar);
    TextViewSpellOptions::instance().setGrammarCheckingEnabled(m_grammar);
}

// ---- placeholder ----

void TextViewEx::paintEvent(QPaintEvent *event) {
    QTextEdit::paintEvent(event);
    if (m_placeholder.isEmpty() || !document()->isEmpty() || hasFocus())
        return;
    QPainter painter(viewport());
    // A font sized in pixels reports a point size of -1, so the application font then keeps its
    // own size.
    QFont f = QApplication::font();
    if (m_baseFont && m_baseFont->pointSizeF() > 0)
        f.setPointSizeF(m_baseFont->pointSizeF());
    painter.setFont(f);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const QFontMetricsF metrics(f);
    // drawText() takes the baseline, so the ascent is added: with an ascent of 12 the baseline is
    // at y = 14, leaving 2 above the text.
    painter.drawText(QPointF(4.0, 2.0 + metrics.ascent()), m_placeholder);
}

// paintEvent() hides the placeholder while the view has focus, so a focus change needs a repaint.
void TextViewEx::focusInEvent(QFocusEvent *event) {
    if (!m_placeholder.isEmpty())
        viewport()->update();
    QTextEdit::focusInEvent(event);
}

void TextViewEx::focusOutEvent(QFocusEvent *event) {
    if (!m_placeholder.isEmpty())
        viewport()->update();
    QTextEdit::focusOutEvent(event);
}

// ---- formatting ----

bool TextViewEx::validateUserInterfaceItem(const QString &action) const {
    // The selection is not looked at: a toggle without one counts as enabled and then does
    // nothing. Names not handled here also count as enabled.
    static const QStringList toggles{
        QStringLiteral("toggleBoldFontStyle:"),        QStringLiteral("toggleItalicFontStyle:"),
        QStringLiteral("toggleUnderlineFontStyle:"),   QStringLiteral("toggleStrikeThroughFontStyle:"),
        QStringLiteral("toggleSuperscriptFontStyle:"), QStringLiteral("toggleSubscriptFontStyle:")};
    if (toggles.contains(action))
        return !isReadOnly() && isRich();
    if (action == QLatin1String("removeFormatting:"))
        return !isReadOnly() && isRich() && m_baseFont.has_value();
    return true;
}

void TextViewEx::toggleSelectionTrait(FormatTrait trait) {
    QTextCursor cursor = textCursor();
    if (isReadOnly() || !cursor.hasSelection())
        return;
    // The first character of the range decides.
    QTextCursor first(document());
    // charFormat() describes the character before the position, hence the + 1: for a selection
    // from 5 to 9, position 6 reads character 5.
    first.setPosition(cursor.selectionStart() + 1);
    const QTextCharFormat format = first.charFormat();
    const QFont font = format.font();
    const QTextCharFormat::VerticalAlignment alignment = format.verticalAlignment();
    // One change covers the whole range: if "ab" is bold and "cd" is not, Bold makes all four
    // characters normal, because the first one was bold.
    QTextCharFormat change;
    switch (trait) {
    case FormatTrait::Bold:
        change.setFontWeight(font.bold() ? QFont::Normal : QFont::Bold);
        break;
    case FormatTrait::Italic:
        change.setFontItalic(!font.italic());
        break;
    case FormatTrait::Underline:
        change.setFontUnderline(!format.fontUnderline());
        break;
    case FormatTrait::StrikeThrough:
        change.setFontStrikeOut(!format.fontStrikeOut());
        break;
    // Superscript and subscript share the vertical alignment property, so turning one on replaces
    // the other.
    case FormatTrait::Superscript:
        change.setVerticalAlignment(alignment == QTextCharFormat::AlignSuperScript ? QTextCharFormat::AlignNormal
                                                                                   : QTextCharFormat::AlignSuperScript);
        break;
    case FormatTrait::Subscript:
        change.setVerticalAlignment(alignment == QTextCharFormat::AlignSubScript ? QTextCharFormat::AlignNormal
                                                                                 : QTextCharFormat::AlignSubScript);
        break;
    }
    cursor.beginEditBlock();
    cursor.mergeCharFormat(change);
    cursor.endEditBlock();
}

void TextViewEx::applyTextColor(const QColor &color) {
    QTextCursor cursor = textCursor();
    if (isReadOnly() || !cursor.hasSelection())
        return;
    QTextCharFormat change;
    change.setForeground(color);
    cursor.mergeCharFormat(change);
}

void TextViewEx::removeFormatting(const QFont &font, FontStyle effects) {
    if (isReadOnly())
        return;
    // A separate cursor covers the whole document, whatever the user has selected, and leaves the
    // view's own cursor in place.
    QTextCursor cursor(document());
    cursor.select(QTextCursor::Document);
    cursor.beginEditBlock();
    QTextCharFormat change;
    // This also writes the font's own underline and strike-out, so the effects must be set after
    // it. The text colour is not part of the change and survives.
    change.setFont(font, QTextCharFormat::FontPropertiesAll);
    change.setVerticalAlignment(QTextCharFormat::AlignNormal);
    change.setFontUnderline((effects & FontStyleUnderline) != 0);
    change.setFontStrikeOut((effects & FontStyleStrikeThrough) != 0);
    cursor.mergeCharFormat(change);
    cursor.endEditBlock();
}

void TextViewEx::removeFormatting() {
    if (m_baseFont)
        removeFormatting(*m_baseFont, m_baseFontEffects);
}

void TextViewEx::changeBaseFontSize(double size) {
    if (size <= 0)
        size = QApplication::font().pointSizeF();
    // An empty document has no characters to merge into, and plain text follows the widget's font,
    // so here the font itself changes.
    if (document()->isEmpty() || !isRich()) {
        QFont f = font();
        f.setPointSizeF(size);
        setFont(f);
    } else {
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        QTextCharFormat change;
        change.setFontPointSize(size);
        cursor.beginEditBlock();
        cursor.mergeCharFormat(change);
        cursor.endEditBlock();
    }
    // Keeps a later removeFormatting() and the placeholder in step with the new size.
    if (m_baseFont)
        m_baseFont->setPointSizeF(size);
    viewport()->update();
}

// ---- pasting ----

bool TextViewEx::canInsertFromMimeData(const QMimeData *source) const {
    return source && (source->hasText() || source->hasHtml());
}

void TextViewEx::insertFromMimeData(const QMimeData *source) {
    if (!source)
        return;
    // In plain mode QTextEdit does the insertion itself, and pasteRich() is not used.
    if (!isRich()) {
        QTextEdit::insertFromMimeData(source);
        return;
    }
    if (isReadOnly())
        return;
    pasteRich(source);
}

// Every refusal comes before the view's cursor is touched, so a false result leaves the text and
// selection as they were.
bool TextViewEx::pasteRich(const QMimeData *source) {
    if (!source || isReadOnly() || mimeSize(source) > Pasteboard::maximumDataSize)
        return false;
    ScratchDocument scratch;
    // HTML too long to take, or no HTML: the plain text.
    const QString html = source->hasHtml() ? boundedPastedHtml(source->html()) : QString();
    if (!html.isNull())
        scratch.setHtml(html);
    else if (source->hasText())
        scratch.setPlainText(source->text());
    else
        return false;
    const AttributedString pasted = TextStorageConverter::attributedString(&scratch);
    if (pasted.isEmpty())
        return false;
    const QFont base = font();
    bool plain = false;
    // `plain` says how to read the returned string: when set it is literal text in the base font,
    // otherwise markup to be parsed back into runs.
    const QString markup = RichTextSpanParser::attributedStringToMarkup(pasted, base, FontStyle(0), &plain);
    const AttributedString clean =
        plain ? AttributedString(markup, TextAttributes{base, {}, 0, 0, 0})
              : RichTextSpanParser::markupToAttributedString(markup, base, FontStyle(0));
    QTextCursor cursor = textCursor();
    // Removal and insertion share one edit block, so a single undo brings back the replaced
    // selection.
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    TextStorageConverter::insert(cursor, clean, base, palette().color(QPalette::Text));
    cursor.endEditBlock();
    // textCursor() gave a copy, so the caret moves behind the pasted text only once the copy is
    // set back.
    setTextCursor(cursor);
    return true;
}

// ---- menu ----

void TextViewEx::contextMenuEvent(QContextMenuEvent *event) {
    QMenu *menu = createStandardContextMenu(event->pos());
    // Suggestions for a misspelled word under the pointer come first.
    QTextCursor word = cursorForPosition(event->pos());
    word.select(QTextCursor::WordUnderCursor);
    const QString text = word.selectedText();
    if (m_continuous && !text.isEmpty() && !SpellingService::instance().isCorrect(text)) {
        // Inserting each suggestion before the same first action keeps their order. An empty menu
        // gives null here, and insertAction() then appends.
        QAction *before = menu->actions().value(0);
        const QStringList suggestions = SpellingService::instance().suggestions(text).mid(0, 6);
        for (const QString &s : suggestions) {
            QAction *a = new QAction(s, menu);
            // The menu outlives this function, so the lambda holds its own cursor with the word
            // selected; insertText() replaces that selection.
            connect(a, &QAction::triggered, this, [this, word, s]() mutable { word.insertText(s); });
            menu->insertAction(before, a);
        }
        if (!suggestions.isEmpty())
            menu->insertSeparator(before);
    }
    menu->addSeparator();
    QAction *spelling = menu->addAction(localizedString(QStringLiteral("menu_check_spelling_while_typing")));
    spelling->setCheckable(true);
    spelling->setChecked(m_continuous);
    connect(spelling, &QAction::triggered, this, &TextViewEx::toggleContinuousSpellChecking);
    if (m_menuExtender)
        m_menuExtender(menu);
    // popup() returns at once, so the menu deletes itself on closing, along with the suggestion
    // actions it owns.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace quorvix
