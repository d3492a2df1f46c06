#pragma once

#include <QByteArray>
#include <QFlags>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quorvix {

class XmlElement;

// What a scan collects beyond the document properties and meta data.
enum class QvrxDataExtractorOption : unsigned {
    CollectTexts = 1,       // every text, for full-text search
    CollectImages = 2,      // every picture name, for picture bookkeeping
    AcceptOtherFormats = 4, // also recognise the older property-list, OPML and FreeMind roots
};
Q_DECLARE_FLAGS(QvrxDataExtractorOptions, QvrxDataExtractorOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(QvrxDataExtractorOptions)

// Reads map data (a container or bare map XML) without building a map: title,
// GUID, versions, meta data and, on request, every text or every picture name.
// One extractor serves one scan.
class QvrxDataExtractor {
public:
    QvrxDataExtractor() = default;

    bool readFromData(const QByteArray &data, QvrxDataExtractorOptions options = {});

    // The scanned title; when there is none, "Unnamed Map" when the scan
    // collected any text, else "Empty Map" (localized).
    QString title() const;
    void setTitle(const QString &title) { _title = title; }
    QString loadedGuid() const { return _loadedGuid.isNull() ? QStringLiteral("") : _loadedGuid; }
    void setLoadedGuid(const QString &guid) { _loadedGuid = guid; }
    const QStringList &fullText() const { return _fullText; }
    const QSet<QString> &images() const { return _images; }
    bool containsImages() const { return _containsImages; }
    qint64 loadedVersion() const { return _documentVersion; }
    int generator() const { return _generator; }
    QString generatorVersion() const { return _generatorVersion; }
    void setGeneratorVersion(const QString &version) { _generatorVersion = version; }
    // What the last scan found: 0 nothing usable, or a MindMapFormat code (1, 2, 4, 5).
    int format() const { return _format; }
    bool isArchive() const { return _isArchive; }

private:
    void readDocumentProperties(const XmlElement &root);
    void readMetaData(const XmlElement &mindmap);
    void readNodes(const XmlElement &mindmap, QvrxDataExtractorOptions options);
    void readContainedTexts(const XmlElement &element);
    void readParentRelationTexts(const XmlElement &topic);
    void readCrossLinks(const XmlElement &mindmap, QvrxDataExtractorOptions options);
    // The names and thumbnails of the free pictures in the element's list of that name.
    void readContainedImages(const XmlElement &element, const char *listName);
    void addText(const QString &text);
    void addImage(const QString &name);

    bool _isArchive = false;
    QString _title;
    QString _loadedGuid;
    QStringList _fullText;
    QSet<QString> _images;
    bool _containsImages = false;
    qint64 _documentVersion = -1;
    int _generator = 0;
    QString _generatorVersion;
    int _format = 0;
};

} // namespace quorvix
