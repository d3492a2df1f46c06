/*
 * Sets up text edits for plain text and replaces their content in one uniform character format
 * built from the application font.
 */
#include "canvas/plain_text_view.h"

#include <QApplication>
#include <QPalette>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace quorvix {

namespace {

QFont controlFont(double size) {
    QFont font = QApplication::font();
    if (size > 0)
        font.setPointSizeF(size);
    return font;
}

} // namespace

void initializeAsPlainText(QTextEdit *view, double fontSize) {
    if (!view)
        return;
    view->setFont(controlFont(fontSize));
    view->setAcceptRichText(false);
    // Qt's text views substitute no quotes or dashes; there is no font panel to switch off.
    view->setAutoFormatting(QTextEdit::AutoNone);
}

void setPlainTextString(QTextEdit *view, const QString &text, double fontSize) {
    if (!view)
        return;
    QTextCharFormat format;
    format.setFont(controlFont(fontSize));
    // The colour is read once, so text already inserted keeps it when the palette changes later.
    format.setForeground(view->palette().color(QPalette::Text));
    format.setVerticalAlignment(QTextCharFormat::AlignNormal);
    view->clear();
    // Must follow clear(), which can reset the current format. With an empty text nothing inserted
    // carries the format, and this lets later typing still use it.
    view->setCurrentCharFormat(format);
    QTextCursor cursor(view->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(text.isNull() ? QString() : text, format);
}

} // namespace quorvix
