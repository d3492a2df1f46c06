#include "canvas/picture_handler.h"

#include "model/image_utilities.h"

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

bool PictureHandler::addImageFromFile(const PictureRequest &request, const QString &path) {
    return addImage(request, decodeImageFile(path), path, QString());
}

void PictureHandler::install(std::shared_ptr<PictureHandler> handler) {
    installedPictureHandler() = std::move(handler);
}

} // namespace quorvix
