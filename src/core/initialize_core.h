#pragma once

#include <QFlags>

namespace quorvix {

enum class CoreService {
    MapFormat = 0x1,    // undo snapshots, clipboard parcels, reading and writing maps
    Layout = 0x2,       // automatic layout, parent-line routing and free placement
    MapContainer = 0x4, // zipped maps in data-backed storages
    SlideImages = 0x8,  // slide pictures and the copied map pictures drawn by the painter
    All = 0xF,
    AllButLayout = 0xD,
};
Q_DECLARE_FLAGS(CoreServices, CoreService)
Q_DECLARE_OPERATORS_FOR_FLAGS(CoreServices)

// Plugs the services of the upper core libraries into the map model, in the
// order they depend on each other. The application and the thumbnail plug-in
// install all of them once at start; unit tests of the model leave out the
// automatic layout so that topics stay where a test puts them.
void initializeCore(CoreServices services = CoreService::All);

} // namespace quorvix
