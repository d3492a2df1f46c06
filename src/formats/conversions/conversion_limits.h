#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include "base/map_limits.h"

namespace quorvix {

class MindMap;
class XmlDocument;
struct QuorvixError;

// Caps on the outside files the importers read (OPML, FreeMind, text outlines, older property-list
// maps, PDF outlines), so that a damaged or hostile file is refused with a clear error instead of
// exhausting the machine or loading part of a map. The process keeps one set; a host with tighter
// needs (the thumbnail plug-in) may install its own.
class ConversionLimits {
public:
    qint64 maximumDocumentSize = 128ll * 1024 * 1024; // an XML, text or property-list file, in bytes
    qint64 maximumPdfSize = 512ll * 1024 * 1024;      // a PDF whose outline is imported, in bytes
    int maximumDepth = 256;                           // outline levels of PDF outlines, nesting of
                                                      // older property-list maps
    // Levels of a text outline: as deep as the map's own documents nest topics, so that every map
    // written as text reads back (its lines are read without recursion).
    int maximumTextDepth = 20000;
    // Element nesting of an XML outline (OPML, FreeMind): topics as deep as the map's own documents
    // may nest them, with room for the elements around the topics and inside the deepest one, so
    // that every map these formats are written from reads back. (Readers that keep libxml2's
    // default cap, xmllint among them, stop at 256 elements: some 250 levels of topics.)
    int maximumXmlDepth = 20000 + 8;
    qint64 maximumValueLength = 4ll * 1024 * 1024;    // one attribute, text or string, in UTF-8 bytes
    qint64 maximumTopics = kMaximumImportedTopics;    // topics one import makes (the largest map edited)

    static const ConversionLimits &current();
    static void setCurrent(const ConversionLimits &limits);

    // Each answers false and fills *error (a ConversionErrorCode) when the value is beyond its cap.
    bool checkDocumentSize(qint64 size, QuorvixError *error) const;
    bool checkPdfSize(qint64 size, QuorvixError *error) const;
    bool checkDepth(qint64 depth, QuorvixError *error) const;
    bool checkTextDepth(qint64 levels, QuorvixError *error) const;
    bool checkValueLength(qint64 length, QuorvixError *error) const;
    // Counted while importing: `count` topics made or about to be made.
    bool checkTopicCount(qint64 count, QuorvixError *error) const;
    // Depth (against maximumXmlDepth) and value lengths of a parsed document; a document that
    // declares or uses entities is refused as well (none of the formats read here has any).
    bool checkXmlDocument(const XmlDocument &document, QuorvixError *error) const;

    // Parses a property list whose binary form, once every shared object is copied where it is
    // used, holds no more than a document of the largest size would. TooLarge fills *error.
    enum class PropertyListRead { Read, NotPropertyList, TooLarge };
    PropertyListRead readPropertyList(const QByteArray &data, QVariant *plist, QuorvixError *error) const;
};

// Whether an import of `data` into `map` may begin: there is a map and data (else false with no
// error), the map has no topics yet (else ConversionErrorMapNotEmpty) and the data is within the
// current document size limit.
bool mayStartImport(const MindMap *map, const QByteArray &data, QuorvixError *error);

} // namespace quorvix
