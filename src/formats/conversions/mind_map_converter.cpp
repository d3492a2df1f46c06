/*
 * Hands each conversion to an exporter or importer made for that one call, so no state is kept
 * between calls. The methods that answer a map document all end in the overload taking a GUID,
 * which loads a temporary map and writes it out again. For text, OPML and FreeMind data, that load
 * comes back to the import methods here.
 */
#include "formats/conversions/mind_map_converter.h"

#include "base/data_helpers.h"
#include "formats/conversions/freemind_mind_map_exporter.h"
#include "formats/conversions/freemind_mind_map_importer.h"
#include "formats/conversions/html_outline_exporter.h"
#include "formats/conversions/opml_mind_map_exporter.h"
#include "formats/conversions/opml_mind_map_importer.h"
#include "formats/conversions/plain_text_exporter.h"
#include "formats/conversions/plain_text_importer.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"

namespace quorvix {

QByteArray MindMapConverter::exportToText(MindMap *map, bool selectionOnly) {
    return prefixUTF8BOM(PlainTextExporter::exportMindMap(map, selectionOnly));
}

QByteArray MindMapConverter::exportToHtmlOutline(MindMap *map, bool selectionOnly) {
    // HtmlOutlineExporter leaves its page without a byte order mark, so the mark is added only at
    // this point.
    return prefixUTF8BOM(HtmlOutlineExporter(map).getMindMapAsData(selectionOnly));
}

QByteArray MindMapConverter::exportToOpml(MindMap *map) {
    return prefixUTF8BOM(OpmlMindMapExporter(map).getMindMapAsData());
}

QByteArray MindMapConverter::exportToFreemind(MindMap *map) {
    return prefixUTF8BOM(FreemindMindMapExporter(map).getMindMapAsData());
}

bool MindMapConverter::importFromText(MindMap *map, const QByteArray &data, QuorvixError *error) {
    return PlainTextImporter(map).importMindMapFromData(data, error);
}

bool MindMapConverter::importFromOpml(MindMap *map, const QByteArray &data, QuorvixError *error) {
    return OpmlMindMapImporter(map).importMindMapFromData(data, error);
}

bool MindMapConverter::importFromFreemind(MindMap *map, const QByteArray &data, QuorvixError *error) {
    return FreemindMindMapImporter(map).importMindMapFromData(data, error);
}

void MindMapConverter::pasteTextAsList(MindMap *map) {
    if (map)
        map->pasteTextAsList();
}

// Does no decoding of its own: MindMapImporter turns a text file of another encoding into UTF-8
// before calling.
QByteArray MindMapConverter::qvrxDataFromUTF8Data(const QByteArray &data, QuorvixError *error) {
    return qvrxDataFromData(data, MindMapFormatText, error);
}

QByteArray MindMapConverter::qvrxDataFromData(const QByteArray &data, int format, QuorvixError *error) {
    return qvrxDataFromData(data, format, QString(), error);
}

QByteArray MindMapConverter::qvrxDataFromData(const QByteArray &data, int format, const QString &guid,
                                              QuorvixError *error) {
    // The map lives on the stack and ends with this call; only the bytes written from it go out.
    MindMap map(nullptr, CustomImageStore::nullImageStore());
    // Callers take the empty result as failure: MindMapImporter then stores nothing and builds no
    // container.
    if (!map.readFromData(data, guid, format, error))
        return QByteArray();
    return map.dataOfType(MindMapFormatXml, error);
}

} // namespace quorvix
