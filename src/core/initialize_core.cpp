#include "core/initialize_core.h"

#include "formats/document/qvrx_mind_map_serializer.h"
#include "layout/default_map_layout_services.h"
#include "layout/map_slide_auto_focusser.h"
#include "store/map_container_support.h"

namespace quorvix {

void initializeCore(CoreServices services) {
    if (services & CoreService::MapFormat)
        installMindMapSerializer();
    if (services & CoreService::Layout)
        installDefaultLayoutServices();
    if (services & CoreService::MapContainer)
        installMapContainerSupport();
    if (services & CoreService::SlideImages)
        MapSlideAutoFocusser::install();
}

} // namespace quorvix
