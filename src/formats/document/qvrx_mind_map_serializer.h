#pragma once

#include "model/mind_map_serializer.h"

namespace quorvix {

// The map XML document and its zip container behind the map's serializer
// interface: undo snapshots, clipboard parcels, reading and writing by format.
class QvrxMindMapSerializer : public MindMapSerializer {
public:
    QByteArray captureUndoState(MindMap *map) override;
    std::unique_ptr<ParsedMindMapState> parseUndoState(MindMap *map, const QByteArray &state,
                                                       QuorvixError *error) override;
    std::unique_ptr<UndoStateCapture> beginUndoStateCapture(MindMap *map) override;
    std::unique_ptr<UndoStateReadInParts> beginReadingUndoStateInParts(MindMap *map,
                                                                       const QByteArray &state) override;
    std::unique_ptr<ParsedMindMapState> parseUndoStateAroundElements(MindMap *map, const QByteArray &state,
                                                                     std::function<void()> restoreElements) override;
    void copySelectionToClipboard(MindMap *map) override;
    bool pasteFromClipboard(MindMap *map, bool asCentralTheme, QuorvixError *error) override;
    bool readMindMapData(MindMap *map, const QByteArray &data, int fileFormat, QuorvixError *error) override;
    QByteArray mindMapData(MindMap *map, int fileFormat, QuorvixError *error) override;
    int detectMindMapFormat(const QByteArray &data) override;
    QByteArray exportData(MindMap *map, int exportFormat, const MindMapExportOptions &options) override;
};

// Installs the shared serializer into the map model.
void installMindMapSerializer();

} // namespace quorvix
