#include "formats/document/qvrx_mind_map_serializer.h"

#include "formats/container/mind_map_format_detector.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

class ParsedQvrxState : public ParsedMindMapState {
public:
    explicit ParsedQvrxState(MindMap *map) : m_reader(map) {}
    void readIntoMindMap() override { m_reader.readParsedDocument(); }
    QvrxMindMapReader m_reader;
};

} // namespace

QByteArray QvrxMindMapSerializer::captureUndoState(MindMap *map) {
    return QvrxMindMapWriter::captureUndoState(map);
}

std::unique_ptr<ParsedMindMapState> QvrxMindMapSerializer::parseUndoState(MindMap *map, const QByteArray &state,
                                                                          QuorvixError *error) {
    auto parsed = std::make_unique<ParsedQvrxState>(map);
    if (!parsed->m_reader.parseDocument(state, error))
        return nullptr;
    return parsed;
}

void QvrxMindMapSerializer::copySelectionToClipboard(MindMap *map) {
    QvrxMindMapWriter::copySelectionToClipboard(map);
}

bool QvrxMindMapSerializer::pasteFromClipboard(MindMap *map, bool asCentralTheme, QuorvixError *error) {
    return QvrxMindMapReader::pasteFromClipboard(map, asCentralTheme, error);
}

bool QvrxMindMapSerializer::readMindMapData(MindMap *map, const QByteArray &data, int fileFormat,
                                            QuorvixError *error) {
    switch (fileFormat) {
    case MindMapFormatXml:
        return QvrxMindMapReader::readMindMap(map, data, error);
    case MindMapFormatQvrx: {
        // The container's map document is read as map XML, after its pictures
        // (only those named by their contents) are in the map's picture store.
        QvrxArchiveReader reader(data, error);
        const QByteArray xml = reader.isValid() ? reader.extractMindMapDocument(error) : QByteArray();
        if (xml.isNull())
            return false;
        if (map->imageStore())
            reader.importCustomImages(map->imageStore().get(), nullptr);
        return QvrxMindMapReader::readMindMap(map, xml, error);
    }
    default:
        // The older property list, OPML, FreeMind and text readers are not part of this build.
        return false;
    }
}

QByteArray QvrxMindMapSerializer::mindMapData(MindMap *map, int fileFormat, QuorvixError *error) {
    if (fileFormat == MindMapFormatXml)
        return QvrxMindMapWriter::writeMindMap(map, error);
    if (fileFormat == MindMapFormatQvrx) {
        // The map document with the pictures it shows; slides belong to the
        // document and are packed by its working copy.
        const QByteArray xml = QvrxMindMapWriter::writeMindMap(map, error);
        if (xml.isEmpty())
            return QByteArray();
        QvrxArchiveWriter writer;
        writer.addMindMapDocumentData(xml);
        writer.addCustomImages(map->collectReferencedImages(), map->imageStore().get());
        return writer.getArchiveData(error);
    }
    setLocalizedError(error, ExportFailedError, "export_failed_error", QString(),
                      localizedString(QStringLiteral("share_handler_unsupported_format_error")));
    return QByteArray();
}

int QvrxMindMapSerializer::detectMindMapFormat(const QByteArray &data) {
    return MindMapFormatDetector().detectMindMapFormat(data);
}

void installMindMapSerializer() {
    static QvrxMindMapSerializer serializer;
    MindMapSerializer::setInstance(&serializer);
}

} // namespace quorvix
