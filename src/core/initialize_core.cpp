#include "core/initialize_core.h"

#include "formats/document/qvrx_mind_map_serializer.h"
#include "formats/document/qvrx_style_xml_filer.h"
#include "layout/default_map_layout_services.h"
#include "layout/map_slide_auto_focusser.h"
#include "layout/rendering/mind_map_rendering_view.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "store/map_container_support.h"
#include "styles/style_file_feedback.h"

namespace quorvix {

void initializeCore(CoreServices services) {
    // Style files are written as a side effect of other work: a failure to write one is shown
    // through the feedback centre, in its log and over the editor.
    setStyleFileFailureReporter([](const QuorvixError &error) {
        FeedbackCenter &center = FeedbackCenter::feedbackCenter();
        const auto item = center.addItemWithTitle(error.description, error.failureReason, FeedbackStateError);
        center.showEditorNotification(item);
    });
    if (services & CoreService::MapFormat) {
        installMindMapSerializer();
        installStyleXmlFiler();
    }
    if (services & CoreService::Layout)
        installDefaultLayoutServices();
    if (services & CoreService::MapContainer)
        installMapContainerSupport();
    if (services & CoreService::SlideImages) {
        MapSlideAutoFocusser::install();
        MindMap::setMapBitmapRenderer([](MindMap *map, bool selectionOnly, QuorvixError *error) {
            return MindMapRenderingView::bitmapDataWithMindMap(
                map, "png", MindMapExportOptions::exportOptionsSelectionOnly(selectionOnly), error);
        });
    }
}

} // namespace quorvix
