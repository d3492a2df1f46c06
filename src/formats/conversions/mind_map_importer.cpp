#include "formats/conversions/mind_map_importer.h"

#include "base/data_helpers.h"
#include "formats/container/mind_map_format_detector.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/container/qvrx_data_extractor.h"
#include "formats/conversions/conversion_errors.h"
#include "formats/conversions/conversion_limits.h"
#include "formats/conversions/mind_map_converter.h"
#include "formats/conversions/pdf_converter.h"
#include "formats/conversions/text_encoding_detector.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"

#include <QFileInfo>

namespace quorvix {

namespace {

// The outline format a file's extension names, or MindMapFormatUnknown.
int outlineFormatForExtension(const QString &extension) {
    if (extension == u"mm")
        return MindMapFormatFreeMind;
    if (extension == u"opml")
        return MindMapFormatOpml;
    return MindMapFormatUnknown;
}

MindMapImporter::ConflictResolver &conflictResolver() {
    static MindMapImporter::ConflictResolver resolver;
    return resolver;
}

} // namespace

int MindMapImporter::namedOutlineFormat(const QByteArray &data, const QString &fileName) {
    const int named = outlineFormatForExtension(QFileInfo(fileName).suffix().toLower());
    return named != MindMapFormatUnknown && MindMap::detectMindMapFormat(data) == named ? named
                                                                                       : MindMapFormatUnknown;
}

QByteArray MindMapImporter::outlineFileContainer(const QByteArray &data, const QString &fileName,
                                                 QuorvixError *error) {
    const QString extension = QFileInfo(fileName).suffix().toLower();
    const int named = extension == u"txt" || extension == u"text" ? int(MindMapFormatText)
                                                                   : outlineFormatForExtension(extension);
    // A PDF under an outline's name is no outline to read as text.
    const int format = data.startsWith("%PDF-") ? int(MindMapFormatUnknown)
                                                : MindMapFormatDetector::contentFormatType(data, named);
    if (format == MindMapFormatQvrx) {
        if (readsAsMindMap(data, error))
            return data;
        if (error && error->isNull())
            setConversionError(error, ConversionErrorNotRecognised, "conversion_error_not_a_map");
        return QByteArray();
    }
    if (format == MindMapFormatUnknown) {
        setConversionError(error, ConversionErrorNotRecognised, "conversion_error_not_a_map");
        return QByteArray();
    }
    // A converted file becomes a map of its own; a map document keeps its GUID, as a copy does.
    const QString guid = format == MindMapFormatXml ? QString() : createGUIDString();
    return containerOfMapDocument(MindMapConverter::qvrxDataFromData(data, format, guid, error));
}

bool MindMapImporter::readsAsMindMap(const QByteArray &data, QuorvixError *error) {
    QByteArray document = data;
    if (hasPKZIPSignature(data)) {
        QvrxArchiveReader reader(data);
        document = reader.isValid() ? reader.extractMindMapDocument() : QByteArray();
    }
    if (document.isEmpty() || MindMap::detectMindMapFormat(document) != MindMapFormatXml)
        return false;
    MindMap map(nullptr, CustomImageStore::nullImageStore());
    return map.readFromData(document, QString(), MindMapFormatXml, error);
}

QByteArray MindMapImporter::containerOfMapDocument(const QByteArray &document) {
    if (document.isEmpty())
        return QByteArray();
    QvrxArchiveWriter writer;
    writer.addMindMapDocumentData(document);
    return writer.getArchiveData();
}

void MindMapImporter::setConflictResolver(ConflictResolver resolver) {
    conflictResolver() = std::move(resolver);
}

QString MindMapImporter::importMindMapFromData(const QByteArray &data, const QString &fileName,
                                               const QString &folderId, MindMapImportStore *store,
                                               QuorvixError *error) {
    if (data.isEmpty() || !store)
        return QString();
    const QString extension = QFileInfo(fileName).suffix().toLower();
    // What the content shows decides over the name: a map, an outline or a PDF renamed, or sent
    // under another name, is read as what it is. Only content with no signature is taken for
    // what its extension names.
    const bool pdf = data.startsWith("%PDF-");
    const bool contentTells = pdf || MindMapFormatDetector().detectMindMapFormat(data) != MindMapFormatUnknown;
    QByteArray mapData;
    QString guid;
    if (pdf || (!contentTells && extension == u"pdf")) {
        mapData = PdfConverter::qvrxDataFromPdf(data, fileName, false, error);
    } else if (!contentTells && (extension == u"txt" || extension == u"text")) {
        QString text;
        if (!TextEncodingDetector::decode(data, &text)) {
            setConversionError(error, ConversionErrorNotDecodable, "conversion_error_not_decodable");
            return QString();
        }
        mapData = MindMapConverter::qvrxDataFromUTF8Data(text.toUtf8(), error);
    } else if (data.startsWith("bplist00")) {
        // An older map stored as a binary property list, which the map scan does not read.
        switch (ConversionLimits::current().readPropertyList(data, nullptr, error)) {
        case ConversionLimits::PropertyListRead::Read:
            break;
        case ConversionLimits::PropertyListRead::NotPropertyList:
            setConversionError(error, ConversionErrorNotRecognised, "conversion_error_not_a_map");
            return QString();
        case ConversionLimits::PropertyListRead::TooLarge:
            return QString();
        }
        mapData = data;
    } else {
        // An outline file whose first element is what its extension names is converted at once:
        // the whole-document scan would only tell the format.
        const int named = outlineFormatForExtension(extension);
        const bool outline = namedOutlineFormat(data, fileName) != MindMapFormatUnknown;
        QvrxDataExtractor extractor;
        const bool scanned =
            !outline && extractor.readFromData(data, QvrxDataExtractorOption::AcceptOtherFormats);
        // A file the scan does not take keeps the format its extension names, so that its own
        // conversion says what is wrong with it.
        const int format = scanned ? extractor.format() : named;
        if (format == MindMapFormatOpml || format == MindMapFormatFreeMind) {
            // Converted here rather than by the store, so that a failure keeps its reason; under
            // the GUID the new map will have, so that the store takes the document as it is
            // rather than reading and writing it once more to give it one.
            guid = store->unusedGuid();
            mapData = MindMapConverter::qvrxDataFromData(data, format, guid, error);
            if (mapData.isEmpty())
                return QString();
        } else if (!scanned) {
            setConversionError(error, ConversionErrorNotRecognised, "conversion_error_not_a_map");
            return QString();
        } else {
            mapData = data;
        }
        if (format == MindMapFormatXml) {
            // A GUID outside the program's alphabet (it names files) is never taken over.
            const QString loaded = extractor.loadedGuid();
            if (isValidGuidString(loaded))
                guid = loaded;
        }
        if (!guid.isEmpty() && store->containsMindMapWithGuid(guid)) {
            const ConflictResolver &resolver = conflictResolver();
            const ImportConflictChoice choice = resolver ? resolver(guid) : ImportConflictChoice::ImportNew;
            if (choice == ImportConflictChoice::Cancel)
                return QString();
            if (choice == ImportConflictChoice::Overwrite)
                return store->commitExternalData(guid, mapData);
            guid.clear();
        }
    }
    if (mapData.isEmpty())
        return QString();
    store->beginUpdate();
    const QString item = store->importMindMap(mapData, guid);
    if (!item.isEmpty() && !folderId.isEmpty())
        store->moveItemToFolder(item, folderId);
    store->endUpdate();
    return item;
}

} // namespace quorvix
