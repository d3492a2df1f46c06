#include "formats/container/mind_map_format_detector.h"

#include <QXmlStreamReader>

#include <algorithm>

#include "base/data_helpers.h"
#include "model/mind_map_format.h"
#include "platform/xml_document.h"

namespace quorvix {

int MindMapFormatDetector::contentFormatType(const QByteArray &data, int extensionFormat) {
    const int detected = MindMapFormatDetector().detectMindMapFormat(data);
    return detected != MindMapFormatUnknown ? detected : extensionFormat;
}

int MindMapFormatDetector::detectMindMapFormat(const QByteArray &data) {
    if (data.isEmpty())
        return MindMapFormatUnknown;
    if (hasPKZIPSignature(data)) {
        _format = MindMapFormatQvrx;
        return _format;
    }
    // The older map format is also stored as a binary property list.
    if (data.startsWith("bplist00")) {
        _format = MindMapFormatQvr;
        return _format;
    }
    // The reader is given the data a piece at a time, so that only what comes
    // before the first element is decoded, not a large document whole. Bytes
    // that are no UTF-8 in a document that names no encoding are read again as
    // Latin-1, as older FreeMind files were written.
    constexpr qsizetype PieceBytes = 64 * 1024;
    const auto readFirstElement = [&](bool latin1) {
        QXmlStreamReader reader;
        qsizetype given = 0;
        const auto giveNextPiece = [&] {
            const qsizetype size = std::min(PieceBytes, data.size() - given);
            if (latin1)
                reader.addData(QString::fromLatin1(data.mid(given, size)));
            else
                reader.addData(data.mid(given, size));
            given += size;
        };
        giveNextPiece();
        while (true) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                didStartElement(reader.qualifiedName());
                return true; // the first element decides
            }
            if (token == QXmlStreamReader::Invalid) {
                if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && given < data.size()) {
                    giveNextPiece();
                    continue;
                }
                return false; // no XML: the format stays as it was
            }
            if (token == QXmlStreamReader::EndDocument)
                return true;
        }
    };
    if (!readFirstElement(false) && !XmlDocument::namesItsEncoding(data))
        readFirstElement(true);
    return _format;
}

void MindMapFormatDetector::didStartElement(QStringView elementName) {
    if (elementName == QLatin1String("quorvix-mindmaps"))
        _format = MindMapFormatXml;
    else if (elementName == QLatin1String("plist"))
        _format = MindMapFormatQvr;
    else if (elementName.compare(QLatin1String("opml"), Qt::CaseInsensitive) == 0)
        _format = MindMapFormatOpml;
    else if (elementName.compare(QLatin1String("map"), Qt::CaseInsensitive) == 0)
        _format = MindMapFormatFreeMind;
}

} // namespace quorvix
