/*
 * Holds the one installed picture handler and the steps around it: decoding a chosen file, storing
 * a picture in the map and telling the user of a failure. The default file route decodes first and
 * only then hands the image to the virtual addImage. A failed read or store is notified where it
 * is found, so the caller gets just a null image or an empty key.
 */
#include "canvas/picture_handler.h"

#include <QFileInfo>

#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/image_utilities.h"
#include "model/mind_map.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

std::shared_ptr<PictureHandler> &installedPictureHandler() {
    static std::shared_ptr<PictureHandler> handler;
    return handler;
}

} // namespace

// The pointer is borrowed: installing another handler drops the reference held here, so fetch it
// anew instead of keeping it.
PictureHandler *PictureHandler::installed() {
    return installedPictureHandler().get();
}

bool PictureHandler::addImageFromFile(const PictureRequest &request, const QString &path) {
    const QImage image = readChosenFile(path);
    return !image.isNull() && addImage(request, image, path, QString());
}

QImage PictureHandler::readChosenFile(const QString &path) {
    const QImage image = decodeImageFile(path);
    if (image.isNull())
        showUnreadableFile(path);
    return image;
}

void PictureHandler::showUnreadableFile(const QString &path) {
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("image_file_unreadable_error")).arg(QFileInfo(path).fileName()),
        imageFileReadFailureReason(path), FeedbackStateError);
}

QString PictureHandler::storePicture(MindMap *map, const QImage &image, int sizeLimit) {
    const std::shared_ptr<CustomImageStore> &store = map->imageStore();
    // A map without a store ends like a failed import: an empty key and the notification.
    const QString key = store ? store->importImage(image, sizeLimit) : QString();
    // The user chose to add the picture: that it went nowhere is said.
    if (key.isEmpty())
        showPictureNotAdded();
    return key;
}

void PictureHandler::showPictureNotAdded() {
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("image_drop_not_added")), QString(), FeedbackStateError);
}

void PictureHandler::install(std::shared_ptr<PictureHandler> handler) {
    installedPictureHandler() = std::move(handler);
}

} // namespace quorvix
