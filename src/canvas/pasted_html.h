#pragma once

#include <QString>

namespace quorvix {

// HTML that another program drops or pastes, before QTextDocument reads it. Qt's reader takes
// time that grows with the square of a table's rows and columns (it makes every cell of the
// grid, spans included), of a style sheet's rules and the elements they are matched against, and
// of the elements' nesting; a few kilobytes can keep it busy for minutes. Only the text and a few
// styles are kept from the HTML anyway, so:
// - tables are read as plain blocks: each cell still becomes a paragraph of its own;
// - style sheets are not read (elements' own "style" attributes still are);
// - after MaximumPastedHtmlElements elements, further start tags are left out (their text stays);
// - HTML longer than MaximumPastedHtmlLength is not taken at all (the caller takes the plain text).
constexpr qsizetype MaximumPastedHtmlLength = 1 << 20; // characters
constexpr int MaximumPastedHtmlElements = 2048;

// The HTML bounded as above (tags are found as Qt's reader finds them, character references and
// quotes included); null when it is longer than MaximumPastedHtmlLength.
QString boundedPastedHtml(const QString &html);

} // namespace quorvix
