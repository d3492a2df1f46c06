#include "formats/document/qvrx_mind_map_serializer.h"

#include "formats/container/mind_map_format_detector.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/conversions/mind_map_converter.h"
#include "formats/document/export_formats.h"
#include "formats/document/qvr_mind_map_reader.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "formats/outputs/mind_map_exporter.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/string_table.h"

#include <mutex>

namespace quorvix {

namespace {

class ParsedQvrxState : public ParsedMindMapState {
public:
    explicit ParsedQvrxState(MindMap *map) : m_reader(map), m_map(map) {}
    void readIntoMindMap() override {
        if (m_restoreElements)
            m_reader.readParsedMetaData(m_restoreElements);
        else
            m_reader.readParsedDocument();
    }
    std::unique_ptr<UndoStateCapture> captureOfMapAsRead() override;
    QvrxMindMapReader m_reader;
    MindMap *m_map;
    QByteArray m_ownSnapshot; // a snapshot this serializer wrote, when it is what was read
    // Puts back the elements the snapshot was written of, in place of reading its topics.
    std::function<void()> m_restoreElements;
};

// The snapshots this serializer wrote that something besides this list still holds (an undo step, a
// gesture's token). Their bytes cannot change while they are held, and the writer makes only
// well-formed map documents of a map that is in memory, so restoring one of them needs no check
// pass before the map is touched. Any other bytes are checked.
class OwnSnapshots {
public:
    void remember(const QByteArray &snapshot) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_snapshots.removeIf([](const QByteArray &held) { return held.isDetached(); });
        m_snapshots.append(snapshot);
    }
    bool contains(const QByteArray &bytes) {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const QByteArray &held : std::as_const(m_snapshots))
            if (held.constData() == bytes.constData() && held.size() == bytes.size())
                return true;
        return false;
    }

private:
    std::mutex m_mutex;
    QList<QByteArray> m_snapshots;
};

OwnSnapshots &ownSnapshots() {
    static OwnSnapshots snapshots;
    return snapshots;
}

// A snapshot written in parts whose bytes, once handed out, count as this serializer's own.
class RememberedCapture : public UndoStateCapture {
public:
    explicit RememberedCapture(MindMap *map) : m_capture(std::make_unique<QvrxUndoStateCapture>(map)) {}
    explicit RememberedCapture(std::unique_ptr<QvrxUndoStateCapture> capture) : m_capture(std::move(capture)) {}
    bool captureSome(qsizetype topics) override { return m_capture->captureSome(topics); }
    QByteArray snapshot() override { return remembered(m_capture->snapshot()); }
    QByteArray stepSnapshot() override { return remembered(m_capture->stepSnapshot()); }
    QByteArray capturedBytes() const override { return m_capture->capturedBytes(); }

private:
    static QByteArray remembered(const QByteArray &snapshot) {
        if (!snapshot.isEmpty())
            ownSnapshots().remember(snapshot);
        return snapshot;
    }

    std::unique_ptr<QvrxUndoStateCapture> m_capture;
};

// A snapshot of this program's writer read by the streamed reading, a part of its bytes at a time.
class QvrxReadInParts : public UndoStateReadInParts {
public:
    QvrxReadInParts(MindMap *map, const QByteArray &state) : m_reader(map) { m_reader.beginReadingInParts(state); }
    bool readSome(qsizetype bytes) override { return m_reader.readSomeInParts(bytes); }
    bool succeeded() const override { return m_reader.readInPartsSucceeded(); }

private:
    QvrxMindMapReader m_reader;
};

// The writer writes a map read from its own snapshot as that snapshot again, so the snapshot of
// the map just read is the one it was read from.
std::unique_ptr<UndoStateCapture> ParsedQvrxState::captureOfMapAsRead() {
    if (m_ownSnapshot.isEmpty())
        return nullptr;
    std::unique_ptr<QvrxUndoStateCapture> capture =
        QvrxUndoStateCapture::ofMapReadFrom(m_map, m_ownSnapshot, bool(m_restoreElements));
    if (!capture)
        return nullptr;
    return std::make_unique<RememberedCapture>(std::move(capture));
}

} // namespace

QByteArray QvrxMindMapSerializer::captureUndoState(MindMap *map) {
    const QByteArray snapshot = QvrxMindMapWriter::captureUndoState(map);
    if (!snapshot.isEmpty())
        ownSnapshots().remember(snapshot);
    return snapshot;
}

std::unique_ptr<UndoStateCapture> QvrxMindMapSerializer::beginUndoStateCapture(MindMap *map) {
    return std::make_unique<RememberedCapture>(map);
}

std::unique_ptr<UndoStateReadInParts> QvrxMindMapSerializer::beginReadingUndoStateInParts(MindMap *map,
                                                                                        const QByteArray &state) {
    if (!map || state.isEmpty())
        return nullptr;
    return std::make_unique<QvrxReadInParts>(map, state);
}

std::unique_ptr<ParsedMindMapState> QvrxMindMapSerializer::parseUndoState(MindMap *map, const QByteArray &state,
                                                                          QuorvixError *error) {
    auto parsed = std::make_unique<ParsedQvrxState>(map);
    if (!state.isEmpty() && ownSnapshots().contains(state)) {
        parsed->m_reader.takeOwnSnapshot(state);
        parsed->m_ownSnapshot = state;
        return parsed;
    }
    if (!parsed->m_reader.parseDocument(state, error))
        return nullptr;
    return parsed;
}

std::unique_ptr<ParsedMindMapState>
QvrxMindMapSerializer::parseUndoStateAroundElements(MindMap *map, const QByteArray &state,
                                                    std::function<void()> restoreElements) {
    // Only bytes this serializer wrote are the snapshot of elements at hand.
    if (state.isEmpty() || !restoreElements || !ownSnapshots().contains(state))
        return nullptr;
    auto parsed = std::make_unique<ParsedQvrxState>(map);
    if (!parsed->m_reader.parseMetaDataOfOwnSnapshot(state))
        return nullptr;
    parsed->m_ownSnapshot = state;
    parsed->m_restoreElements = std::move(restoreElements);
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
    case MindMapFormatQvr:
        return QvrMindMapReader::readMindMap(map, data, error);
    case MindMapFormatOpml:
        return MindMapConverter::importFromOpml(map, data, error);
    case MindMapFormatFreeMind:
        return MindMapConverter::importFromFreemind(map, data, error);
    case MindMapFormatText:
        return MindMapConverter::importFromText(map, data, error);
    default:
        // A container (3) is opened through its storage, whose map document is then read as map
        // XML; unknown codes are not read.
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
    if (fileFormat == MindMapFormatOpml)
        return MindMapConverter::exportToOpml(map);
    if (fileFormat == MindMapFormatFreeMind)
        return MindMapConverter::exportToFreemind(map);
    setLocalizedError(error, ExportFailedError, "export_failed_error", QString(),
                      localizedString(QStringLiteral("share_handler_unsupported_format_error")));
    return QByteArray();
}

QByteArray QvrxMindMapSerializer::exportData(MindMap *map, int exportFormat, const MindMapExportOptions &options) {
    const bool selectionOnly = options.selectionOnly();
    switch (exportFormat) {
    case ExportFormatQvrx:
        return mindMapData(map, MindMapFormatQvrx, nullptr);
    case ExportFormatPdf:
    case ExportFormatPng:
    case ExportFormatTiff:
    case ExportFormatEps:
        return MindMapExporter::exportData(map, exportFormat, options, nullptr);
    case ExportFormatHtml:
        return MindMapConverter::exportToHtmlOutline(map, selectionOnly);
    case ExportFormatTxt:
        return MindMapConverter::exportToText(map, selectionOnly);
    case ExportFormatOpml:
        return MindMapConverter::exportToOpml(map);
    case ExportFormatMm:
        return MindMapConverter::exportToFreemind(map);
    default:
        return QByteArray();
    }
}

int QvrxMindMapSerializer::detectMindMapFormat(const QByteArray &data) {
    return MindMapFormatDetector().detectMindMapFormat(data);
}

void installMindMapSerializer() {
    static QvrxMindMapSerializer serializer;
    MindMapSerializer::setInstance(&serializer);
}

} // namespace quorvix
