#include "model/map_layout_services.h"

namespace quorvix {

namespace {
MapLayoutServices *g_services = nullptr;
}

MapLayoutServices *MapLayoutServices::instance() {
    return g_services;
}
void MapLayoutServices::setInstance(MapLayoutServices *services) {
    g_services = services;
}

} // namespace quorvix
