#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

#include "base/installable.h"
#include "base/mind_map_export_options.h"
#include "platform/quorvix_error.h"

namespace quorvix {

class MindMap;

// The clipboard format of a copied selection.
inline const QString MindMapPasteboardType = QStringLiteral("Quorvix MindMap type");

// A map document parsed and checked, ready to be read into its map. Reading it
// replaces the map's content; the caller brackets it with the loading protocol.
class UndoStateCapture;

class ParsedMindMapState {
public:
    virtual ~ParsedMindMapState() = default;
    virtual void readIntoMindMap() = 0;
    // Once read and the load completed, with nothing changed since: the snapshot of the map as it
    // now stands, which is the snapshot it was read from; null when that is not known to hold (the
    // snapshot was not this program's own).
    virtual std::unique_ptr<UndoStateCapture> captureOfMapAsRead() { return nullptr; }
};

// A snapshot of the map taken a little at a time while nothing changes it (between commands), so
// that the next command finds the state before it already written. It reads the map on the map's
// thread only, and only while the map stays as it was when the capture began: the map discards it
// at any change.
class UndoStateCapture {
public:
    virtual ~UndoStateCapture() = default;
    // Writes about so many more topics into the snapshot; answers true once all of the map is in.
    virtual bool captureSome(qsizetype topics) = 0;
    // Once all is in: the snapshot, as captureUndoState() would answer it now (the selection and
    // the scroll state as they are now). Each call answers bytes of their own identity.
    virtual QByteArray snapshot() = 0;
    // The same snapshot for an undo step, which nothing tells apart by identity (only a gesture's
    // token is): it may share the bytes already handed out or read from, which saves copying the
    // whole map's document on every step.
    virtual QByteArray stepSnapshot() { return snapshot(); }
    // Once all is in: the bytes as written, to read a copy of the map's elements from (their view
    // state is the one of when the capture began); null when the format does not tell them.
    virtual QByteArray capturedBytes() const { return QByteArray(); }
};

// A snapshot read into a map a part at a time (see MindMapSerializer::beginReadingUndoStateInParts).
class UndoStateReadInParts {
public:
    virtual ~UndoStateReadInParts() = default;
    // Reads about so many more bytes of the snapshot; answers true once the reading is over.
    virtual bool readSome(qsizetype bytes) = 0;
    // Once over: whether the snapshot was read whole.
    virtual bool succeeded() const = 0;
};

// An importer that fills a map from an outside source while the map is loading (see
// MindMap::importWithImporter); it answers whether the import succeeded.
class MindMapImporterInterface {
public:
    virtual ~MindMapImporterInterface() = default;
    virtual bool importMindMap() = 0;
};

// What the map needs of its file format: undo snapshots, clipboard parcels and
// reading and writing by format code. The format library installs its
// implementation at start-up (see initializeCore()); without one a map has no
// undo snapshots, copies nothing and reads and writes nothing.
class MindMapSerializer : public Installable<MindMapSerializer> {
public:
    virtual ~MindMapSerializer() = default;

    // ---- whole-map undo ----
    // The snapshot of the whole map (the map document's bytes).
    virtual QByteArray captureUndoState(MindMap *map) = 0;
    // Parses and checks a snapshot without touching the map; null (error filled
    // when the parser gave one) when it cannot be read.
    virtual std::unique_ptr<ParsedMindMapState> parseUndoState(MindMap *map, const QByteArray &state,
                                                               QuorvixError *error) = 0;
    // Starts a snapshot of the map taken in parts (see UndoStateCapture); null when the format
    // takes snapshots only whole.
    virtual std::unique_ptr<UndoStateCapture> beginUndoStateCapture(MindMap *) { return nullptr; }
    // Starts reading a snapshot this serializer wrote into a map as readIntoMindMap() of its parsed
    // state would read it, a part at a time (the caller brackets it with the loading protocol);
    // null when the format reads snapshots only whole.
    virtual std::unique_ptr<UndoStateReadInParts> beginReadingUndoStateInParts(MindMap *, const QByteArray &) {
        return nullptr;
    }
    // Parses a snapshot this serializer wrote of elements the map still has at hand (kept aside
    // when the snapshot was written): reading it reads the map's meta data as reading the whole
    // snapshot would, with restoreElements putting the elements back in place of the topics, cross
    // links and groups the snapshot lists. Null when the bytes are not such a snapshot; the map then
    // reads the snapshot whole.
    virtual std::unique_ptr<ParsedMindMapState>
    parseUndoStateAroundElements(MindMap *, const QByteArray &, std::function<void()>) {
        return nullptr;
    }

    // ---- clipboard parcels ----
    virtual void copySelectionToClipboard(MindMap *map) = 0;
    // Pastes the clipboard's map parcel into the map (the reader holds the
    // pasting state around it).
    virtual bool pasteFromClipboard(MindMap *map, bool asCentralTheme, QuorvixError *error) = 0;

    // ---- files ----
    // Reads a map file of a format code into the map; the caller brackets it
    // with beginLoading() and loadingCompleted().
    virtual bool readMindMapData(MindMap *map, const QByteArray &data, int fileFormat, QuorvixError *error) = 0;
    // The map's bytes in a format code; null when the format is not written.
    virtual QByteArray mindMapData(MindMap *map, int fileFormat, QuorvixError *error) = 0;
    // The format code of a file's bytes (MindMapFormatUnknown when not recognised).
    virtual int detectMindMapFormat(const QByteArray &data) = 0;
    // The map exported by ExportFormat code: 0 the zipped map, 1 PDF and 4 EPS of the map or the
    // selection, 2 PNG and 3 TIFF rendered by the options, 5 HTML and 6 text outlines of the map or
    // the selection, 7 OPML and 8 FreeMind of the whole map; null for other codes or a failed render.
    virtual QByteArray exportData(MindMap *map, int exportFormat, const MindMapExportOptions &options) = 0;
};

} // namespace quorvix
