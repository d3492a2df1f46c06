#pragma once

#include <QString>

class QTextEdit;

namespace quorvix {

// Plain-text set-up of the text views of the note and property dialogs.
// A font size of 0 means the desktop's default size.

// The control font of that size, no rich text, no quote or dash substitution.
void initializeAsPlainText(QTextEdit *view, double fontSize = 0);
// The whole content becomes `text` (null empties the view) in the control
// font of that size and the system text colour, without superscript.
void setPlainTextString(QTextEdit *view, const QString &text, double fontSize = 0);

} // namespace quorvix
