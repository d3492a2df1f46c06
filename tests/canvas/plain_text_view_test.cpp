// The plain-text set-up of the dialogs' text views.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextEdit>

#include "canvas/plain_text_view.h"

using namespace quorvix;

// Gives a text view bold and superscript content, turns it into a plain-text view and fills it
// anew, then reads the format the characters really have, where leftovers of the old formatting
// would show.
TEST(PlainTextView, TakesOnlyPlainTextInTheControlFontAndNoneEmptiesIt) {
    QTextEdit view;
    view.setHtml(QStringLiteral("<b>bold</b><sup>2</sup>"));
    initializeAsPlainText(&view, 15);
    EXPECT_FALSE(view.acceptRichText());
    EXPECT_DOUBLE_EQ(view.font().pointSizeF(), 15);

    setPlainTextString(&view, QStringLiteral("first\nsecond"), 13);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("first\nsecond"));
    // The first fragment of the first block carries the format of the inserted text itself, which
    // the view's own font would not reveal.
    const QTextCharFormat format = view.document()->begin().begin().fragment().charFormat();
    EXPECT_DOUBLE_EQ(format.font().pointSizeF(), 13);
    EXPECT_FALSE(format.font().bold());
    EXPECT_EQ(format.verticalAlignment(), QTextCharFormat::AlignNormal);

    // The default size is the desktop's.
    setPlainTextString(&view, QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(view.document()->begin().begin().fragment().charFormat().font().pointSizeF(),
                     QApplication::font().pointSizeF());
    setPlainTextString(&view, QString());
    EXPECT_TRUE(view.toPlainText().isEmpty());
}
