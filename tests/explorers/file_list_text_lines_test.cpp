// The row texts the file lists lay out once and draw again: every drawing,
// the first and those from the kept layout, has the pixels of drawText.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "explorers/filelist/file_list_cell_view.h"

using namespace quorvix;

namespace {

// One row of the comparison table. The width serves twice: as the width of the row rectangle and
// as the limit at which the reference elides the text.
struct TextLineCase {
    QString text;
    int width;
    Qt::TextElideMode elision;
    Qt::LayoutDirection direction;
    bool isolated;
};

// A plain threshold instead of a script lookup: the Hebrew block starts at 0x0590 and every code
// unit from there up counts. An ellipsis U+2026 put in by eliding counts too, so a shortened Latin
// title is also isolated where the case asks for isolation.
bool textLineHasRightToLeftLetters(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0590)
            return true;
    return false;
}

QImage textLineCanvas(qreal scale) {
    // The painter works in 240 by 40 logical units at either scale. At scale 2 the image holds 480
    // by 80 pixels, and the device pixel ratio maps between the two.
    QImage image(QSize(240, 40) * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage has undefined pixels, so without the fill two equal drawings could compare as
    // different.
    image.fill(Qt::white);
    return image;
}

// What the row painted before its texts were kept: the elided text, isolated, drawn as text.
QImage textLineReference(const TextLineCase &c, const QRect &rect, const QFont &font, qreal scale) {
    QImage image = textLineCanvas(scale);
    QPainter painter(&image);
    painter.setLayoutDirection(c.direction);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    QString shown = QFontMetrics(font).elidedText(c.text, c.elision, rect.width());
    // The isolates U+2068 and U+2069 go around the text after eliding, so the cut can neither drop
    // the closing one nor count them in the width.
    if (c.isolated && (c.direction == Qt::RightToLeft || textLineHasRightToLeftLetters(shown)))
        shown = QChar(0x2068) + shown + QChar(0x2069);
    const Qt::Alignment align = Qt::AlignVCenter | (c.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    painter.drawText(rect, align | Qt::TextSingleLine, shown);
    return image;
}

// Repeats the canvas, direction, pen and alignment of the reference; a change to one must be made
// in both. The full text goes in, since eliding and isolating are left to draw(), and the lines
// come by reference so that one call finds what an earlier one kept.
QImage textLineDrawn(FileListTextLines &lines, const TextLineCase &c, const QRect &rect, const QFont &font,
                     qreal scale) {
    QImage image = textLineCanvas(scale);
    QPainter painter(&image);
    painter.setLayoutDirection(c.direction);
    painter.setPen(QColor(20, 20, 20));
    const Qt::Alignment align = Qt::AlignVCenter | (c.direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    lines.draw(&painter, rect, align, c.text, c.elision, c.direction, font, c.isolated);
    return image;
}

// One set of kept lines for the whole table: a line kept for one text, width,
// font, elision or direction never stands in for another.
TEST(FileListTextLines, KeptLinesDrawWhatDrawTextDraws) {
    const QString longTitle = QStringLiteral("Quarterly planning for the northern garden project, second draft");
    const QString hebrew = QString::fromUtf8("\u05de\u05e4\u05ea \u05d7\u05e9\u05d9\u05d1\u05d4 2026");
    // Many neighbours differ in one value only, which is what would expose a kept line used for
    // the wrong row: one digit of the title, 200 against 50 in width, right against middle
    // elision, then direction and isolation for the Hebrew text.
    const QList<TextLineCase> cases = {
        {QStringLiteral("Project 01000"), 200, Qt::ElideRight, Qt::LeftToRight, true},
        {QStringLiteral("Project 02000"), 200, Qt::ElideRight, Qt::LeftToRight, true},
        {QStringLiteral("Project 01000"), 50, Qt::ElideRight, Qt::LeftToRight, true},
        {longTitle, 200, Qt::ElideRight, Qt::LeftToRight, true},
        {longTitle, 200, Qt::ElideMiddle, Qt::LeftToRight, true},
        {longTitle, 120, Qt::ElideRight, Qt::RightToLeft, true},
        {hebrew, 200, Qt::ElideRight, Qt::LeftToRight, true},
        {hebrew, 200, Qt::ElideRight, Qt::RightToLeft, true},
        {hebrew, 200, Qt::ElideRight, Qt::RightToLeft, false},
        {QStringLiteral("Work / Plans 2026 / Notes"), 160, Qt::ElideRight, Qt::LeftToRight, false},
        {QStringLiteral("Work / Plans 2026 / Notes"), 160, Qt::ElideRight, Qt::RightToLeft, false},
        {QStringLiteral("  spaced both ends  "), 200, Qt::ElideRight, Qt::RightToLeft, true},
        {QStringLiteral("first\nsecond"), 200, Qt::ElideRight, Qt::LeftToRight, true},
        {QStringLiteral("narrow"), 4, Qt::ElideRight, Qt::LeftToRight, true},
        {QString(), 200, Qt::ElideRight, Qt::LeftToRight, true},
    };
    QFont body;
    body.setPointSizeF(10);
    QFont small = body;
    small.setPointSizeF(8.5);
    FileListTextLines lines;
    // With the scale outermost, the rows at scale 2 meet lines already laid out at scale 1. The
    // loops make 2 scales x 2 fonts x 15 cases x 2 rectangles = 120 comparisons.
    for (const qreal scale : {1.0, 2.0})
        for (const QFont &font : {body, small})
            for (const TextLineCase &c : cases)
                // The second rectangle lies at another height: a kept line moves with its row.
                for (const QRect &rect : {QRect(8, 3, c.width, 19), QRect(8, 17, c.width, 20)}) {
                    const QImage expected = textLineReference(c, rect, font, scale);
                    const QImage first = textLineDrawn(lines, c, rect, font, scale);
                    // Nothing has changed since the previous call, so this drawing can come from
                    // the kept line.
                    const QImage again = textLineDrawn(lines, c, rect, font, scale);
                    EXPECT_TRUE(first == expected && again == expected)
                        << c.text.toStdString() << " width " << c.width << " rtl "
                        << (c.direction == Qt::RightToLeft) << " scale " << scale << " point size "
                        << font.pointSizeF() << " at y " << rect.y();
                }
}

TEST(FileListTextLines, KeepsAtMostItsLimit) {
    FileListTextLines lines;
    QImage image = textLineCanvas(1);
    QPainter painter(&image);
    // The loop includes MaxLines itself, so it draws one more distinct text than the limit allows.
    for (int i = 0; i <= FileListTextLines::MaxLines; ++i)
        lines.draw(&painter, QRect(0, 0, 200, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Map %1").arg(i), Qt::ElideRight, Qt::LeftToRight, QFont(), true);
    // How many lines go when the limit is reached is left open; the test only asks that some
    // remain and that the limit holds.
    EXPECT_GE(lines.count(), 1);
    EXPECT_LE(lines.count(), FileListTextLines::MaxLines);
}

} // namespace
