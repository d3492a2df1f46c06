#include "formats/container/mind_map_format_detector.h"

#include <QXmlStreamReader>

#include "base/data_helpers.h"
#include "model/mind_map_format.h"

namespace quorvix {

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
    QXmlStreamReader reader(data);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            didStartElement(reader.qualifiedName());
            break; // the first element decides
        }
        if (token == QXmlStreamReader::Invalid)
            break; // no XML: the format stays as it was
    }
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
