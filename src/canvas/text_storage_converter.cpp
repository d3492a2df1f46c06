#include "canvas/text_storage_converter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>

namespace quorvix {

namespace {

TextAttributes attributesOfFormat(const QTextCharFormat &format) {
    TextAttributes a;
    a.font = format.font();
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        a.foregroundColor = Color::fromQColor(format.foreground().color());
    a.underlineStyle = format.fontUnderline() ? 1 : 0;
    a.strikethroughStyle = format.fontStrikeOut() ? 1 : 0;
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        a.superscript = 1;
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        a.superscript = -1;
    return a;
}

} // namespace

AttributedString TextStorageConverter::attributedString(const QTextDocument *document) {
    AttributedString result;
    if (!document)
        return result;
    // Built in one pass. The line break between two paragraphs takes the look of the text it
    // ends (of its empty paragraph for a blank line), as a break typed after that text does: a
    // break of its own look would make a bold or italic text formatted text around every break.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block != document->begin()) {
            const QTextBlock ended = block.previous();
            QTextCharFormat look = ended.charFormat();
            for (auto it = ended.begin(); !it.atEnd(); ++it)
                if (it.fragment().isValid())
                    look = it.fragment().charFormat();
            result.append(QStringLiteral("\n"), attributesOfFormat(look));
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QString piece = fragment.text();
            piece.replace(QChar(0x2028), QLatin1Char('\n'));
            piece.replace(QChar(QChar::ObjectReplacementCharacter), QString());
            result.append(piece, attributesOfFormat(fragment.charFormat()));
        }
    }
    return result;
}

void TextStorageConverter::insert(QTextCursor &cursor, const AttributedString &text, const QFont &baseFont,
                                  const QColor &textColor) {
    const QString &s = text.string();
    for (const AttributedRun &run : text.runs()) {
        QTextCharFormat format;
        const TextAttributes &a = run.attributes;
        format.setFont(a.font ? *a.font : baseFont);
        if (textColor.isValid())
            format.setForeground(textColor);
        else if (!a.foregroundColor.isClear())
            format.setForeground(a.foregroundColor.toQColor());
        format.setFontUnderline(a.underlineStyle != 0);
        format.setFontStrikeOut(a.strikethroughStyle != 0);
        if (a.superscript > 0)
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (a.superscript < 0)
            format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        // Paragraphs are split on "\n" so that each keeps the block's alignment.
        const QStringList lines = s.mid(run.start, run.length).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(cursor.blockFormat(), format);
            if (!lines[i].isEmpty())
                cursor.insertText(lines[i], format);
        }
    }
}

namespace {

// Whether the document can be left as clear() leaves it (one empty block in the default block
// and character formats) by emptying it in place: one block without lists or frames, keeping no
// undo. clear() makes a new root frame and lays the document out afresh.
bool emptiesInPlace(const QTextDocument *document) {
    return !document->isUndoRedoEnabled() && document->blockCount() == 1 &&
           !document->firstBlock().textList() && document->rootFrame()->childFrames().isEmpty();
}

} // namespace

void TextStorageConverter::setContent(QTextDocument *document, const AttributedString &text,
                                      const QFont &baseFont, const QColor &textColor) {
    const bool inPlace = emptiesInPlace(document);
    if (!inPlace)
        document->clear();
    QTextCursor cursor(document);
    // One edit: the document is laid out once, with its new content.
    cursor.beginEditBlock();
    if (inPlace) {
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat());
        cursor.setBlockCharFormat(QTextCharFormat());
    }
    QTextCharFormat base;
    base.setFont(baseFont);
    if (textColor.isValid())
        base.setForeground(textColor);
    cursor.setCharFormat(base);
    insert(cursor, text, baseFont, textColor);
    cursor.endEditBlock();
}

} // namespace quorvix
