#include "formats/conversions/plain_text_exporter.h"

#include "model/plain_text_outline.h"

namespace quorvix {

QByteArray PlainTextExporter::exportMindMap(MindMap *map, bool selectionOnly) {
    // The map's own outline copy writes the same outline; one writer serves both.
    return PlainTextOutline::exportMindMap(map, selectionOnly);
}

} // namespace quorvix
