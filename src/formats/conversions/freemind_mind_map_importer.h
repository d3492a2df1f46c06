#pragma once

#include <QStringList>

#include "formats/conversions/custom_mind_map_importer.h"

namespace quorvix {

// Reads FreeMind maps: every "node" of the root "map" becomes a central theme, nested nodes its
// branch; "TEXT" gives a topic's text ("unnamed" without one; a TEXT that is an HTML page is read
// as rich content), a "richcontent" of type "NODE" the text as plain lines, one of type "NOTE" the
// note. Whatever else a map holds (icons, links, fonts, clouds, edges, attributes, hooks, other
// programs' elements) is passed over; what of it the user made (icons, links, cross links, clouds,
// folded branches) is counted and named in one activity entry after the import.
class FreemindMindMapImporter : public CustomMindMapImporter {
public:
    using CustomMindMapImporter::CustomMindMapImporter;

    void handleNodeElement(const XmlElement &element, MindMapNode *parent);
    void handleRichContent(const XmlElement &element, MindMapNode *node, bool hasText);
    // The plain text of rich content: each paragraph (or other block, or text after a line break) is
    // one line; inline markup (bold, fonts, links ...) stays within its line, white space is
    // collapsed as a browser does, and kept where the page's style keeps it.
    static QString extractRichContent(const XmlElement &element);
    // Whether a TEXT value is a whole page ("<html>…", as older writers keep rich text), and the
    // plain text of such a page, read as rich content is.
    static bool isHtmlPage(QStringView text);
    static QString htmlPageText(const QString &text);

    // How the text of an element treats white space, as a page's style says: runs collapsed to one
    // space (the default), kept as they are with every line break ("pre", "pre-wrap"), or collapsed
    // with the line breaks kept ("pre-line").
    enum class Spaces { Collapsed, Kept, LinesKept };
    // The line being collected: its text, whether a collapsed space waits for the next character,
    // whether it stays as a line even when empty (it follows a kept line break), and whether the
    // last character was a kept carriage return.
    struct Line {
        QString text;
        bool spacePending = false;
        bool kept = false;
        bool afterReturn = false;
    };
    static void collectStrings(const XmlElement &element, QStringList &lines, Line &line, Spaces spaces);

protected:
    bool handleRootElement(const XmlElement &root) override;
    QString formatName() const override { return QStringLiteral("FreeMind"); }
    // In rich content the white space between two inline elements separates words.
    bool keepsBlankText() const override { return true; }
    // Older writers of the format wrote Latin-1 without saying so.
    QByteArray undeclaredEncoding() const override { return QByteArrayLiteral("ISO-8859-1"); }

private:
    void countLeftOut(const XmlElement &child);
    void reportLeftOut() const;

    int m_leftOutIcons = 0;
    int m_leftOutLinks = 0;
    int m_leftOutCrossLinks = 0;
    int m_leftOutClouds = 0;
    int m_leftOutFolds = 0;
};

} // namespace quorvix
