#pragma once

#include <QByteArray>
#include <QFont>
#include <QPointF>
#include <QString>

#include <optional>

#include "base/text_size_calculator.h"

#include "formats/document/mind_map_filer_base.h"
#include "platform/quorvix_error.h"
#include "platform/xml_document.h"

namespace quorvix {

// The parsing and finishing shared by the XML outline imports (OPML, FreeMind): the data is parsed
// within the import limits, the subclass makes the topics from the document, and the map is
// finished and laid out horizontally. Only the topic tree with texts and notes is read.
class CustomMindMapImporter : public MindMapFilerBase {
public:
    using MindMapFilerBase::MindMapFilerBase;

    // Builds the whole map from the data; the map must be empty. Fails for missing data, data that
    // is no XML (the parser's error), a document beyond the import limits or without the expected
    // root (error filled).
    bool importMindMapFromData(const QByteArray &data, QuorvixError *error = nullptr);

protected:
    // Makes the topics from the document; false when the root is not the expected one.
    virtual bool handleRootElement(const XmlElement &root) = 0;
    // The name of the format in messages.
    virtual QString formatName() const = 0;
    // Whether text of white space alone between elements is kept; dropped by default (indentation).
    virtual bool keepsBlankText() const { return false; }
    // The encoding of a file that names none and is not UTF-8; none by default (such a file fails).
    virtual QByteArray undeclaredEncoding() const { return QByteArray(); }
    // A topic made while loading at the import's point, under `parent` (none for a central theme);
    // null once the import has made as many topics as the limits allow (the import then fails).
    MindMapNode *addImportedNode(MindMapNode *parent);
    // Hands a topic's text, once it is set, to the thread that measures the texts of a large
    // import ahead, in the font of the topic's level; nothing for a small import.
    void measureAhead(const MindMapNode *node);

    QPointF m_center;

private:
    std::optional<TextSizeCalculator::MeasuringAhead> m_measuring;
    QFont m_levelFonts[3];
    qint64 m_topicsMade = 0;
    bool m_tooManyTopics = false;
};

} // namespace quorvix
