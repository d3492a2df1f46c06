#include "canvas/picture_handler.h"

namespace quorvix {

namespace {

std::shared_ptr<PictureHandler> &installedPictureHandler() {
    static std::shared_ptr<PictureHandler> handler;
    return handler;
}

} // namespace

PictureHandler *PictureHandler::installed() {
    return installedPictureHandler().get();
}

void PictureHandler::install(std::shared_ptr<PictureHandler> handler) {
    installedPictureHandler() = std::move(handler);
}

} // namespace quorvix
