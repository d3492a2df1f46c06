#pragma once

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>

class QObject;

namespace quorvix {

class MindMap;
class MindMapProvider;

// The list thumbnail of a map that an editor shows, drawn from the map in memory
// instead of reading its file once more. A small map is painted at once; a large
// one is sketched here (a quick walk) and drawn, encoded and stored on a kept
// thread, so the window keeps answering while it is made.
namespace OpenMapThumbnails {

// Maps up to this many topics are painted at once by the painter itself.
constexpr int PaintedAtOnceTopics = 1000;

// The loaded map an editor shows for the provider's map `id`, or null.
MindMap *shownMindMap(const MindMapProvider *provider, const QString &id);
// The same for the local store's map of that GUID.
MindMap *shownLocalStoreMindMap(const QString &guid);

// Draws the thumbnail of `map`. A small map's answer is the picture, already
// written as PNG to `pngPath` (when not empty). For a large one the answer is the
// picture drawn ahead for the map as it is now (see drawAhead) when it is ready,
// else the empty map's picture to show meanwhile: the picture is drawn on a kept
// thread (or the one drawn ahead is waited for), handed to `done` on the main
// thread (unless `receiver` is gone by then) and then written to `pngPath`.
QImage draw(MindMap *map, const QString &pngPath, QObject *receiver,
            std::function<void(const QImage &)> done);

// The list thumbnail of `map` drawn now, on the calling thread: a map read from its file for
// its thumbnail, or one shown with no one to hand a later picture to. A small map is painted;
// a large one is sketched as draw() sketches it. At a list thumbnail's size a large map's
// lines and topics are far below a pixel, and the painter's own pass of a map of thousands of
// topics draws next to nothing: the picture was an empty frame once the map was closed.
QImage drawAtOnce(MindMap *map);
// The same at `size`, with the painter's thumbnail options (ThumbnailOption): the file
// manager's thumbnail of a map file, drawn without a frame at the size it asks for.
QImage drawAtOnce(MindMap *map, const QSize &size, quint32 options);

// Starts drawing the thumbnail of a large map an editor has just shown, on the
// kept thread, so that the list finds it drawn when it asks after the window's
// first frame. Kept for that one map until the next drawAhead; a change of the
// map before the list asks makes draw() draw it afresh. Nothing for a small map.
void drawAhead(MindMap *map);
// Whether the picture drawn ahead for `map` as it is now is ready (for the tests).
bool isDrawnAheadReady(const MindMap *map);

// How many times a list thumbnail was made by reading a map's file (for the
// tests: a map an editor shows is never read again for its thumbnail).
int mapFilesReadForThumbnails();
void noteMapFileReadForThumbnail();

} // namespace OpenMapThumbnails

} // namespace quorvix
