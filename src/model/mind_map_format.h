#pragma once

namespace quorvix {

// The formats a map is read from and saved as (the map's reading and saving dispatch).
enum MindMapFormat : int {
    MindMapFormatUnknown = 0,
    MindMapFormatQvr = 1,  // the older property-list map
    MindMapFormatXml = 2,  // the map XML document
    MindMapFormatQvrx = 3, // the zip container; its XML entry is read as MindMapFormatXml
    MindMapFormatOpml = 4,
    MindMapFormatFreeMind = 5,
    MindMapFormatText = 6,
};

} // namespace quorvix
