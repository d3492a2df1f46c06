#include "formats/conversions/mind_map_importer.h"

#include "base/data_helpers.h"
#include "formats/container/qvrx_data_extractor.h"
#include "formats/conversions/conversion_errors.h"
#include "formats/conversions/conversion_limits.h"
#include "formats/conversions/mind_map_converter.h"
#include "formats/conversions/pdf_converter.h"
#include "formats/conversions/text_encoding_detector.h"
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

void MindMapImporter::setConflictResolver(ConflictResolver resolver) {
    conflictResolver() = std::move(resolver);
}

QString MindMapImporter::importMindMapFromData(const QByteArray &data, const QString &fileName,
                                               const QString &folderId, MindMapImportStore *store,
                                               QuorvixError *error) {
    if (data.isEmpty() || !store)
        return QString();
    const QString extension = QFileInfo(fileName).suffix().toLower();
    QByteArray mapData;
    QString guid;
    if (extension == u"pdf") {
        mapData = PdfConverter::qvrxDataFromPdf(data, fileName, false, error);
    } else if (extension == u"txt" || extension == u"text") {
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
