#pragma once

#include <QByteArray>

#include "platform/quorvix_error.h"

namespace quorvix {

class MindMap;

// The map's way to the outline formats: exports to text, HTML, OPML and FreeMind (each with the
// UTF-8 byte order mark in front) and imports from text, OPML and FreeMind into an empty map that
// is loading (MindMap::readFromData calls them for formats 6, 4 and 5).
class MindMapConverter {
public:
    static QByteArray exportToText(MindMap *map, bool selectionOnly);
    static QByteArray exportToHtmlOutline(MindMap *map, bool selectionOnly);
    static QByteArray exportToOpml(MindMap *map);
    static QByteArray exportToFreemind(MindMap *map);

    static bool importFromText(MindMap *map, const QByteArray &data, QuorvixError *error = nullptr);
    static bool importFromOpml(MindMap *map, const QByteArray &data, QuorvixError *error = nullptr);
    static bool importFromFreemind(MindMap *map, const QByteArray &data, QuorvixError *error = nullptr);

    // Adds the clipboard's text lines below the focused topic as one undoable step.
    static void pasteTextAsList(MindMap *map);

    // Reads UTF-8 outline text into a new map and answers that map's XML document; null when the
    // text makes no map.
    static QByteArray qvrxDataFromUTF8Data(const QByteArray &data, QuorvixError *error = nullptr);
    // Reads data of another format (OPML, FreeMind, text, the older property list) into a new map
    // and answers that map's XML document; null, with the conversion's own reason, when it fails.
    static QByteArray qvrxDataFromData(const QByteArray &data, int format, QuorvixError *error = nullptr);
    // The same, the map carrying that GUID (a new one when empty).
    static QByteArray qvrxDataFromData(const QByteArray &data, int format, const QString &guid,
                                       QuorvixError *error = nullptr);
};

} // namespace quorvix
