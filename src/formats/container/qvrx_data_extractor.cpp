/*
 * Scans map data for its title, GUID, versions and, on request, its texts and picture names,
 * without building a map. readFromData() unpacks a container where needed, parses the XML and
 * hands the elements to the read methods, which store what they find in the members behind the
 * getters. Texts and picture names are only added, never cleared, so a second scan with the same
 * object would mix its results with the first.
 */
#include "formats/container/qvrx_data_extractor.h"

#include "base/data_helpers.h"
#include "base/mind_map_types.h"
#include "base/value_set_strings.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/document/xml_element_helpers.h"
#include "model/markdown_span_parser.h"
#include "model/mind_map_format.h"
#include "model/node_icon.h"
#include "model/rich_text_span_parser.h"
#include "platform/string_table.h"
#include "platform/xml_document.h"
#include "platform/xml_element.h"

namespace quorvix {

namespace {

QString filteredText(const QString &text, TextFormat format) {
    switch (format) {
    case TextFormatRich:
        return RichTextSpanParser::markupFilteredString(text);
    case TextFormatMarkdown:
        return MarkdownSpanParser::markdownFilteredString(text);
    default:
        return text;
    }
}

// The default depends on the place: callers pass Markdown for topic texts and for texts contained
// in an element, but plain for a topic's note.
TextFormat textFormatOf(const XmlElement &element, TextFormat defaultFormat) {
    return stringToTextFormat(attributeAsString(element, "textfmt"), defaultFormat);
}

} // namespace

QString QvrxDataExtractor::title() const {
    if (!_title.isEmpty())
        return _title;
    // Only CollectTexts fills _fullText, so without that option an untitled map gets the empty-map
    // text whatever it holds.
    return localizedString(_fullText.isEmpty() ? QStringLiteral("mindmap_empty_map")
                                               : QStringLiteral("mindmap_unnamed_map"));
}

bool QvrxDataExtractor::readFromData(const QByteArray &data, QvrxDataExtractorOptions options) {
    if (data.isEmpty())
        return false;
    _isArchive = hasPKZIPSignature(data);
    QByteArray xml = data;
    if (_isArchive) {
        QvrxArchiveReader reader(data);
        xml = reader.extractMindMapDocument();
        // _isArchive stays true here, so a caller can still tell a container without a usable map
        // document from other unusable data.
        if (xml.isEmpty()) {
            _format = MindMapFormatUnknown;
            return false;
        }
    }
    // Read as the map reader reads it: texts of any length, and without the characters XML cannot
    // carry that another program put into a text, which leave the document unreadable as it is.
    XmlParseOptions parseOptions;
    parseOptions.longValues = true;
    // The cleaning below runs only after this parse has failed, and a second parse follows only
    // when the cleaning answers non-null bytes.
    XmlDocument document = XmlDocument::fromData(xml, nullptr, parseOptions);
    if (document.isNull())
        if (const QByteArray cleaned = withoutCharactersXmlCannotCarry(xml); !cleaned.isNull())
            document = XmlDocument::fromData(cleaned, nullptr, parseOptions);
    const XmlElement root = document.isNull() ? XmlElement() : document.rootElement();
    if (root.isNull()) {
        _format = MindMapFormatUnknown;
        return false;
    }
    const QString rootName = root.name();
    if (rootName != QLatin1String("quorvix-mindmaps")) {
        _format = MindMapFormatUnknown;
        // Other formats are recognised by the root name alone and nothing is read from them. An
        // "opml" root answers true with MindMapFormatOpml while title, GUID and lists stay
        // unfilled; without the option it answers false.
        if (options.testFlag(QvrxDataExtractorOption::AcceptOtherFormats)) {
            if (rootName == QLatin1String("plist"))
                _format = MindMapFormatQvr;
            else if (rootName == QLatin1String("opml"))
                _format = MindMapFormatOpml;
            else if (rootName == QLatin1String("map"))
                _format = MindMapFormatFreeMind;
        }
        return _format != MindMapFormatUnknown;
    }
    // Read before the "mindmap" element is looked for, so a document without one fails the scan
    // but still has its generator and versions filled in.
    readDocumentProperties(root);
    const XmlElement mindmap = firstElementForName(root, "mindmap");
    if (mindmap.isNull()) {
        _format = MindMapFormatUnknown;
        return false;
    }
    readMetaData(mindmap);
    if (options & (QvrxDataExtractorOption::CollectTexts | QvrxDataExtractorOption::CollectImages))
        readNodes(mindmap, options);
    if (options & (QvrxDataExtractorOption::CollectTexts | QvrxDataExtractorOption::CollectImages))
        readCrossLinks(mindmap, options);
    _format = MindMapFormatXml;
    return true;
}

void QvrxDataExtractor::readDocumentProperties(const XmlElement &root) {
    _generator = stringToQvrxGeneratorType(attributeAsString(root, "generator"));
    _generatorVersion = attributeAsString(root, "gen-version");
    // -1 stands for no version given, the same as the member's initial value.
    _documentVersion = attributeAsInteger(root, "doc-version", -1);
}

void QvrxDataExtractor::readMetaData(const XmlElement &mindmap) {
    const XmlElement meta = firstElementForName(mindmap, "meta");
    // Meta data is optional: without it the title, GUID and picture flag keep their values and the
    // scan goes on.
    if (meta.isNull())
        return;
    const XmlElement title = firstElementForName(meta, "title");
    if (!title.isNull())
        _title = restoreLineBreaks(attributeAsString(title, "text"));
    const XmlElement guid = firstElementForName(meta, "guid");
    // The GUID may become part of a path: only the GUID alphabet is answered.
    if (!guid.isNull()) {
        const QString value = attributeAsString(guid, "guid");
        // A refused value becomes a null string, which loadedGuid() answers as an empty one; the
        // scan itself does not fail.
        _loadedGuid = isValidGuidString(value) ? value : QString();
    }
    const XmlElement images = firstElementForName(meta, "images");
    // This is the document's own statement, independent of the names collected in _images.
    _containsImages = !images.isNull() && attributeAsBool(images, "containsImages", false);
}

void QvrxDataExtractor::addText(const QString &text) {
    // Each text becomes one list entry. Skipping empty ones keeps an empty _fullText meaning that
    // no text was found, which title() relies on.
    if (!text.isEmpty())
        _fullText.append(text);
}

void QvrxDataExtractor::addImage(const QString &name) {
    // The set keeps a name once, so a picture used on ten topics gives one entry.
    if (!name.isEmpty())
        _images.insert(name);
}

void QvrxDataExtractor::readNodes(const XmlElement &mindmap, QvrxDataExtractorOptions options) {
    const bool texts = options.testFlag(QvrxDataExtractorOption::CollectTexts);
    const bool pictures = options.testFlag(QvrxDataExtractorOption::CollectImages);
    const XmlElement topics = firstElementForName(mindmap, "topics");
    for (const XmlElement topic : topics.children("topic")) {
        // The order here is the order in _fullText: topic text, note, link address, contained
        // texts, then the texts on the line to the parent.
        if (texts) {
            const QString text = restoreLineBreaks(attributeAsString(topic, "text"));
            addText(filteredText(text, textFormatOf(topic, TextFormatMarkdown)));
            const XmlElement note = firstElementForName(topic, "note");
            if (!note.isNull())
                addText(filteredText(getFirstTextValue(note), textFormatOf(note, TextFormatPlain)));
            const XmlElement link = firstElementForName(topic, "link");
            if (!link.isNull())
                addText(attributeAsString(link, "urllink"));
            readContainedTexts(topic);
            readParentRelationTexts(topic);
        }
        if (pictures) {
            const QString icon = attributeAsString(topic, "icon");
            // Only names that CustomIcon recognises are collected, without their first character;
            // other icon values are ignored.
            if (CustomIcon::isCustomIconImageName(icon))
                addImage(icon.mid(1));
            // A topic without an embedded picture needs no test of its own, because addImage()
            // drops an empty name.
            addImage(attributeAsString(firstElementForName(topic, "embedded-image"), "name"));
            const QString thumbnail = attributeAsString(firstElementForName(topic, "link"), "thumbnail");
            if (CustomIcon::isCustomIconImageName(thumbnail))
                addImage(thumbnail.mid(1));
            // Free pictures on the topic (written in both lists) and on its line.
            readContainedImages(topic, "children");
            // Reading both lists does not count a picture twice, since _images is a set.
            readContainedImages(topic, "images");
            readContainedImages(firstElementForName(topic, "parent-relation"), "children");
        }
    }
}

void QvrxDataExtractor::readContainedImages(const XmlElement &element, const char *listName) {
    for (const XmlElement image : firstElementForName(element, listName).children("image")) {
        // One picture can add two names, its own and that of its thumbnail.
        addImage(attributeAsString(image, "name"));
        addImage(attributeAsString(image, "thumbnail"));
    }
}

void QvrxDataExtractor::readContainedTexts(const XmlElement &element) {
    const XmlElement children = firstElementForName(element, "children");
    for (const XmlElement text : children.children("text")) {
        // The text is held by the "note" inside the "text" element, and so is the format attribute
        // that selects the filter.
        const XmlElement note = firstElementForName(text, "note");
        const QString value = getFirstTextValue(note);
        if (!value.isEmpty())
            addText(filteredText(value, textFormatOf(note, TextFormatMarkdown)));
    }
}

void QvrxDataExtractor::readParentRelationTexts(const XmlElement &topic) {
    // This relation belongs to the topic itself; the ones between topics are read by
    // readCrossLinks().
    const XmlElement relation = firstElementForName(topic, "parent-relation");
    if (!relation.isNull())
        readContainedTexts(relation);
}

void QvrxDataExtractor::readCrossLinks(const XmlElement &mindmap, QvrxDataExtractorOptions options) {
    // Cross links are listed beside the topics rather than inside them, so readNodes() does not
    // reach their texts and pictures.
    const XmlElement relations = firstElementForName(mindmap, "relations");
    for (const XmlElement relation : relations.children("relation")) {
        if (options.testFlag(QvrxDataExtractorOption::CollectTexts))
            readContainedTexts(relation);
        if (options.testFlag(QvrxDataExtractorOption::CollectImages))
            readContainedImages(relation, "children");
    }
}

} // namespace quorvix
