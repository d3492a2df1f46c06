#pragma once

#include <QString>

namespace quorvix {

// Plain text inside formats whose texts readers take as HTML (an OPML outline's "text"): escaped on
// the way out so that it stays text, reduced to its characters on the way in.
class HtmlPlainText {
public:
    // "&", "<" and ">" as character references.
    static QString escape(const QString &plainText);
    // The characters of an HTML text: tags dropped, character references decoded, leading blanks
    // kept. Text without "<" or "&" is answered as it is.
    static QString toPlainText(const QString &html);
};

} // namespace quorvix
