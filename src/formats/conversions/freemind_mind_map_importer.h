#pragma once

#include <QStringList>

#include "formats/conversions/custom_mind_map_importer.h"

namespace quorvix {

// Reads FreeMind maps: every "node" of the root "map" becomes a central theme, nested nodes its
// branch; "TEXT" gives a topic's text ("unnamed" without one), a "richcontent" of type "NODE" the
// text as plain lines, one of type "NOTE" the note. Whatever else a map holds (icons, links, fonts,
// clouds, edges, attributes, hooks, other programs' elements) is passed over.
class FreemindMindMapImporter : public CustomMindMapImporter {
public:
    using CustomMindMapImporter::CustomMindMapImporter;

    void handleNodeElement(const XmlElement &element, MindMapNode *parent);
    void handleRichContent(const XmlElement &element, MindMapNode *node, bool hasText);
    // The plain text of rich content: each paragraph (or other block, or text after a line break) is
    // one line; inline markup (bold, fonts, links ...) stays within its line, white space is
    // collapsed as a browser does.
    static QString extractRichContent(const XmlElement &element);
    static void collectStrings(const XmlElement &element, QStringList &lines, QString &line);

protected:
    bool handleRootElement(const XmlElement &root) override;
    QString formatName() const override { return QStringLiteral("FreeMind"); }
};

} // namespace quorvix
