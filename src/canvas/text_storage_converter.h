#pragma once

#include <QColor>
#include <QFont>

#include "base/attributed_string.h"

class QTextCursor;
class QTextDocument;

namespace quorvix {

// Moves formatted text between the program's attributed strings and the
// documents of the text views. Only what the rich-text markup can store
// crosses: fonts (their family, size, bold and italic), underline,
// strike-through, superscript and subscript, and the text colour.
class TextStorageConverter {
public:
    // The document's text, paragraphs joined by "\n" (line separators become "\n" too).
    static AttributedString attributedString(const QTextDocument *document);
    // Inserts the string at the cursor; runs without a font take `baseFont`,
    // and every run takes `textColor` when it is valid.
    static void insert(QTextCursor &cursor, const AttributedString &text, const QFont &baseFont,
                       const QColor &textColor = QColor());
    // Replaces the document's content.
    static void setContent(QTextDocument *document, const AttributedString &text, const QFont &baseFont,
                           const QColor &textColor = QColor());
};

} // namespace quorvix
