/*
 * Turns a picture from memory, a file or a cloud link into an image on the map. The routes meet in
 * handleImage, which stores the picture and, for a large one, asks whether to embed, link or
 * upload it. Decoding a file leaves a scaled PNG in m_sourceCopyPng; handleImage uses it through
 * captureSource to fill m_imageSource, which the callers then hand to the map. So decoding comes
 * first, then handleImage, then the change to the map. The canvas-side class at the end makes a
 * fresh handler for each request.
 */
#include "panels/pictures/custom_image_handler.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cmath>

#include "base/data_helpers.h"
#include "canvas/mind_map_viewer.h"
#include "model/custom_image_settings.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/image_source_cache.h"
#include "model/image_utilities.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_listeners.h"
#include "model/mind_map_node.h"
#include "panels/pictures/cloud_progress_window.h"
#include "panels/pictures/image_link_panel.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "store/protocol_utils.h"
#include "store/provider_type.h"

namespace quorvix {

namespace {

// One replacement dialog shared by all handlers. While it is empty, handleImage opens the built-in
// link panel.
CustomImageHandler::LinkDialog &linkDialog() {
    static CustomImageHandler::LinkDialog dialog;
    return dialog;
}

// Read from the settings on each call, so a changed size counts from the next picture on.
int thumbnailSizeLimit() {
    return int(CustomImageSettings::customImageSettings().thumbnailSize());
}

void notifyUploadFailed() {
    FeedbackCenter::feedbackCenter().showEditorNotification(
        localizedString(QStringLiteral("error_caption")),
        localizedString(QStringLiteral("image_upload_failed")), FeedbackStateError);
}

} // namespace

CustomImageHandler::CustomImageHandler(MindMapViewer *viewer, EditorInterface *editor)
    : m_viewer(viewer), m_editor(editor), m_mindMap(viewer ? viewer->mindMap() : nullptr) {}

void CustomImageHandler::setLinkDialog(LinkDialog dialog) {
    linkDialog() = std::move(dialog);
}

// Only remembers the point; addImage moves the image there once the map has created it.
void CustomImageHandler::useTargetPoint(const QPointF &point) {
    m_targetPoint = point;
    m_useTargetPoint = true;
}

// After a switch to another map this answers null, and callers drop their work instead of putting
// the picture into the wrong map. Ask again after anything that may let the user act, such as a
// dialog or a download.
MindMap *CustomImageHandler::mindMap() const {
    // The map the handler was made for, as long as the canvas still shows it.
    return m_viewer && m_viewer->mindMap() == m_mindMap ? m_mindMap : nullptr;
}

MindMapStorage *CustomImageHandler::currentStorage() const {
    return m_editor ? m_editor->currentStorage() : nullptr;
}

// Answers the key of the picture to show, or an empty key when it was refused, cancelled or
// failed; both outputs are then empty too. thumbnailHash is filled only when a larger picture is
// embedded beside its thumbnail, imageLink only when the picture is linked or uploaded.
QString CustomImageHandler::handleImage(const QImage &image, const QString &imagePath, QString *thumbnailHash,
                                        QString *imageLink, const QString &cloudLink) {
    thumbnailHash->clear();
    imageLink->clear();
    MindMap *map = mindMap();
    MindMapStorage *storage = currentStorage();
    if (image.isNull() || !map || !storage || !map->imageStore())
        return QString();
    const QSize size = getRepresentationSize(image);
    if (!CustomImageStore::checkMinimumImageSize(QSizeF(size)))
        return QString();
    const int thumbnailSize = thumbnailSizeLimit();
    // Both sides must fit. With a limit of 400, a picture of 400 by 300 is stored straight away,
    // while 401 by 300 goes on to the dialog unless the handler is forced to leave it unlinked.
    if ((size.width() <= thumbnailSize && size.height() <= thumbnailSize) || m_forceUnlinked) {
        captureSource(image);
        return PictureHandler::storePicture(map, image, thumbnailSize);
    }

    MindMapProvider *provider = storage->provider();
    const ProviderType providerType = provider ? provider->type() : ProviderType::Local;
    // The options tell the dialog where the picture comes from: a file on disk, or the cloud that
    // also holds the map. The second needs a map that is not local, a cloud link and a provider
    // other than Files.
    quint64 options = imagePath.isEmpty() ? 0 : ImageLinkHasSourceFile;
    if (!storage->isLocalMindMap() && !cloudLink.isEmpty() && providerType != ProviderType::Files)
        options |= ImageLinkInMapCloud;
    ImageLinkData data(image, options, QSizeF(size), quint64(providerType));
    const bool confirmed = linkDialog() ? linkDialog()(data)
                                        : QV2ImageLinkPanelController::executeWithImageLinkData(
                                              data, m_viewer ? m_viewer->window() : nullptr);
    // The user may have switched maps while the dialog was open.
    if (!confirmed || currentStorage() != storage || mindMap() != map)
        return QString();

    // Stored before the mode is looked at, because the modes share it: it is the picture shown, or
    // the thumbnail of a larger embedded one.
    const QString thumbnailKey = PictureHandler::storePicture(map, image, int(data.thumbnailSize));
    if (thumbnailKey.isEmpty())
        return QString();
    captureSource(image);
    switch (data.linkMode) {
    case ImageLinkMode::Embed:
        // With a thumbnail size of 400 and an upload size of 1600 the picture is stored twice: the
        // 1600 key is returned and the 400 key becomes the thumbnail. If the upload size is not
        // the larger one, the thumbnail itself is the embedded picture.
        if (data.uploadSize > data.thumbnailSize) {
            const QString key = PictureHandler::storePicture(
                map, image, int(std::min<qint64>(data.uploadSize, UnrestrictedImageSizeLimit)));
            if (key.isEmpty())
                return QString();
            // Equal keys mean both sizes led to the same stored picture, which then needs no
            // separate thumbnail.
            if (key != thumbnailKey)
                *thumbnailHash = thumbnailKey;
            return key;
        }
        return thumbnailKey;
    case ImageLinkMode::Link:
        // A cloud link is written relative to the map's storage, which a local map cannot offer,
        // so there the picture is refused. With the Files provider the file's path takes the same
        // relative form; otherwise the plain path is the link.
        if (!cloudLink.isEmpty()) {
            if (storage->isLocalMindMap())
                return QString();
            *imageLink = ProtocolUtils::buildCloudLink(storage->makeCloudLinkRelative(cloudLink));
        } else if (providerType == ProviderType::Files) {
            *imageLink = ProtocolUtils::buildCloudLink(storage->makeCloudLinkRelative(imagePath));
        } else {
            *imageLink = imagePath;
        }
        return thumbnailKey;
    case ImageLinkMode::Upload: {
        const QString link = uploadLink(storage, data, image, imagePath);
        if (link.isEmpty())
            return QString();
        *imageLink = link;
        return thumbnailKey;
    }
    case ImageLinkMode::None:
    default:
        return thumbnailKey;
    }
}

// Uploads the picture and answers a link relative to the map's storage, or empty on failure. A
// provider without document links ends it before any file is written.
QString CustomImageHandler::uploadLink(MindMapStorage *storage, const ImageLinkData &data,
                                       const QImage &image, const QString &imagePath) {
    MindMapProvider *provider = storage->provider();
    if (!provider || !provider->capabilities().testFlag(ProviderCapability::DocumentLinks))
        return QString();
    const qint64 longest = std::llround(std::max(image.width(), image.height()));
    // The original file is sent as it is unless there is none or its longer side exceeds the
    // chosen size. With a size of 1600, a 4000 by 3000 file is converted first, while a 1200 by
    // 900 one is uploaded unchanged. The unrestricted size never asks for a conversion.
    const bool convert =
        imagePath.isEmpty() || (longest > data.uploadSize && data.uploadSize != UnrestrictedImageSizeLimit);
    QString fileId;
    if (convert) {
        const QString png = convertImageToPng(image, data.uploadSize);
        if (png.isEmpty()) {
            notifyUploadFailed();
            return QString();
        }
        // The upload gets a readable name instead of the temporary file's random one:
        // "trip.day1.jpg" becomes "trip.day1.png". A picture without a file gets a generated name.
        const QString stem =
            imagePath.isEmpty() ? defaultFileNameGuidLength(0) : QFileInfo(imagePath).completeBaseName();
        fileId = provider->uploadMediaFromPath(png, stem + QStringLiteral(".png"), storage);
        // Removed whether or not the upload succeeded, so the provider must have finished reading
        // the file when its call returns.
        QFile::remove(png);
    } else {
        fileId = provider->uploadMediaFromPath(imagePath, QFileInfo(imagePath).fileName(), storage);
    }
    const QString pathLink = fileId.isEmpty() ? QString() : provider->buildPathBasedLink(fileId);
    // No file or no path to it is a failed upload, not a link to nowhere.
    if (pathLink.isEmpty()) {
        notifyUploadFailed();
        return QString();
    }
    return ProtocolUtils::buildCloudLink(storage->makeCloudLinkRelative(pathLink));
}

// Writes the picture as a PNG into a temporary file, scaled down to the limit if need be, and
// answers its path, or empty when encoding or writing fails.
QString CustomImageHandler::convertImageToPng(const QImage &image, qint64 sizeLimit) {
    if (image.isNull())
        return QString();
    double factor = 1;
    const double width = std::max(1, image.width());
    const double height = std::max(1, image.height());
    // The tighter side decides, and 1.0 keeps small pictures from growing. For 4000 by 3000 and a
    // limit of 1600 the ratios are 0.4 and about 0.53, so the factor is 0.4 and the result 1600 by
    // 1200.
    if (sizeLimit != UnrestrictedImageSizeLimit)
        factor = std::min({1.0, double(sizeLimit) / width, double(sizeLimit) / height});
    const QByteArray png =
        factor < 1 ? scaledImagePng(image, int(std::lround(width * factor)), int(std::lround(height * factor)))
                   : encodePngDeterministic(image);
    if (png.isEmpty())
        return QString();
    QString folder = AppPaths::instance().scratchDirectory();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        folder = QDir::tempPath();
    // A private file of a fresh name; the caller removes it after the upload.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("picture-XXXXXX.png")));
    // With automatic removal on, the file would vanish when this function returns, before the
    // upload could read it.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write or a failed flush, as on a full disk, counts as failure. The partial file has
    // to be removed by hand because automatic removal is off.
    if (file.write(png) != png.size() || !file.flush()) {
        file.remove();
        return QString();
    }
    const QString path = file.fileName();
    file.close();
    return path;
}

// Stores the picture, adds it to the map and scrolls to it. Answers null when the picture is null,
// was refused or cancelled, or when the canvas has moved to another map.
MindMapImage *CustomImageHandler::addImage(const QImage &image, const QString &imagePath,
                                           const QString &cloudLink) {
    if (image.isNull())
        return nullptr;
    QString thumbnailHash;
    QString imageLink;
    const QString key = handleImage(image, imagePath, &thumbnailHash, &imageLink, cloudLink);
    // handleImage can return before using the copy. It is dropped here so that a later picture of
    // the same size cannot be paired with it.
    m_sourceCopyPng.clear();
    MindMap *map = mindMap();
    if (key.isEmpty() || !map)
        return nullptr;
    // The source is passed as a pointer into this handler's own member, or null when nothing was
    // captured.
    MindMapImage *added =
        map->addCustomImageWithHash(key, thumbnailHash, imageLink, m_imageSource ? &*m_imageSource : nullptr);
    if (added) {
        if (m_useTargetPoint) {
            map->beginUpdate();
            added->setAbsLocation(m_targetPoint);
            map->endUpdate();
        }
        if (MindMapNodeEditor *editor = map->nodeEditor())
            editor->scrollElementVisible(added, false);
    }
    return added;
}

// Prefers the PNG made during decoding over scaling the picture again. The pixel size is the only
// test that the two belong together, which is why the copy is used once and then cleared.
void CustomImageHandler::captureSource(const QImage &image) {
    const QSize pixels = getRepresentationSize(image);
    if (!m_sourceCopyPng.isEmpty() && pixels == m_sourceCopyOf)
        m_imageSource =
            ImageSourceCache::instance().capturePng(ImageSourceCache::captureSize(pixels), m_sourceCopyPng);
    else
        m_imageSource = ImageSourceCache::captureImage(image);
    m_sourceCopyPng.clear();
}

QImage CustomImageHandler::decodeWithSourceCopy(const QString &path) {
    // Outside input: decoded under the program's allocation and pixel limits.
    // Every picture the handler keeps leaves a source copy, so it is made
    // while the rows are still coming.
    DecodedPictureFile decoded = decodeImageFileWithScaledPng(path, &ImageSourceCache::captureSize);
    // The copy and the size it belongs to are replaced together; captureSource relies on them
    // matching.
    m_sourceCopyPng = decoded.copyPng;
    m_sourceCopyOf = getRepresentationSize(decoded.image);
    return decoded.image;
}

// For files the user chose: a failed decode is reported here. The cloud download calls
// decodeWithSourceCopy directly and so stays silent.
QImage CustomImageHandler::readChosenFile(const QString &path) {
    const QImage image = decodeWithSourceCopy(path);
    if (image.isNull())
        PictureHandler::showUnreadableFile(path);
    return image;
}

MindMapImage *CustomImageHandler::addImageFromFile(const QString &path) {
    const QImage image = readChosenFile(path);
    if (image.isNull())
        return nullptr;
    return addImage(image, path, QString());
}

// Stores the picture without adding an image to the map. An unreadable file needs no check here,
// since handleImage answers an empty key for a null picture.
PictureHandler::EmbeddedPicture CustomImageHandler::embeddedPictureFromFile(const QString &path) {
    const QImage picture = readChosenFile(path);
    QString thumbnailHash;
    QString imageLink;
    const QString key = handleImage(picture, path, &thumbnailHash, &imageLink, QString());
    m_sourceCopyPng.clear();
    if (key.isEmpty())
        return {};
    return {key, m_imageSource, imageLink};
}

// The image is touched only once the new picture is stored and the map is still shown, so an
// answer of false leaves it as it was.
bool CustomImageHandler::changeImage(MindMapImage *image, const QString &path) {
    if (!image)
        return false;
    const QImage picture = readChosenFile(path);
    if (picture.isNull())
        return false;
    QString thumbnailHash;
    QString imageLink;
    const QString key = handleImage(picture, path, &thumbnailHash, &imageLink, QString());
    m_sourceCopyPng.clear();
    MindMap *map = mindMap();
    if (key.isEmpty() || !map)
        return false;
    map->changeImage(image, key, thumbnailHash, imageLink, m_imageSource ? &*m_imageSource : nullptr);
    return true;
}

// Starts the download and returns; the picture is added in the completion, if the map, its storage
// and the selection are still those of the start.
void CustomImageHandler::addImageFromCurrentCloud(const QString &cloudLink) {
    MindMapStorage *storage = currentStorage();
    MindMap *map = mindMap();
    MindMapProvider *provider = storage ? storage->provider() : nullptr;
    if (cloudLink.isEmpty() || !map || !provider ||
        !provider->capabilities().testFlag(ProviderCapability::Pictures))
        return;
    MindMapNode *selected = map->selectedNode();
    // The guid is kept and not the node, which may be deleted during the download. No selection
    // gives an empty guid, which later matches only if again nothing is selected.
    const QString selectedGuid = selected ? selected->guid() : QString();
    auto progress = QPointer<CloudProgressWindowController>(new CloudProgressWindowController);
    // Closing also deletes the window. The QPointer then turns null, so the completion can tell
    // that it has already gone.
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->showWindow();
    // The handler lives on in the completion until the download ends.
    auto handler = std::make_shared<CustomImageHandler>(*this);
    provider->getImageFromLink(
        storage->expandCloudLink(cloudLink),
        [handler, progress, storage, selectedGuid](const QString &localPath, const QString &pathLink) {
            // Comes before the checks, so the window also goes away after a failed download or a
            // switch of maps.
            if (progress)
                progress->close();
            // The storage captured at the start is only compared here, never used, so it need not
            // outlive the download.
            MindMap *current = handler->mindMap();
            if (localPath.isEmpty() || !current || handler->currentStorage() != storage)
                return;
            MindMapNode *node = current->selectedNode();
            if ((node ? node->guid() : QString()) != selectedGuid)
                return;
            // The path link goes along as the cloud link, so linking refers to the picture in the
            // cloud and not to the downloaded copy. If decoding fails, addImage gets a null
            // picture and adds nothing.
            handler->addImage(handler->decodeWithSourceCopy(localPath), localPath, pathLink);
        });
}

// ---- the canvas's handler -------------------------------------------------

PictureHandler::EmbeddedPicture CustomImagePictureHandler::embeddedPictureFromFile(const PictureRequest &request,
                                                                                  const QString &path) {
    CustomImageHandler handler(request.viewer, request.editor);
    return handler.embeddedPictureFromFile(path);
}

bool CustomImagePictureHandler::addImage(const PictureRequest &request, const QImage &image,
                                         const QString &imagePath, const QString &cloudLink) {
    CustomImageHandler handler(request.viewer, request.editor);
    // Both settings must be made before addImage, which reads them while storing and placing the
    // picture.
    handler.setForceUnlinked(request.forceUnlinked);
    if (request.targetPoint)
        handler.useTargetPoint(*request.targetPoint);
    return handler.addImage(image, imagePath, cloudLink) != nullptr;
}

bool CustomImagePictureHandler::addImageFromFile(const PictureRequest &request, const QString &path) {
    CustomImageHandler handler(request.viewer, request.editor);
    handler.setForceUnlinked(request.forceUnlinked);
    if (request.targetPoint)
        handler.useTargetPoint(*request.targetPoint);
    return handler.addImageFromFile(path) != nullptr;
}

void CustomImagePictureHandler::addImageFromCurrentCloud(const PictureRequest &request,
                                                         const QString &cloudLink) {
    // This handler ends with the call; the download carries on with the copy held by its
    // completion.
    CustomImageHandler handler(request.viewer, request.editor);
    handler.addImageFromCurrentCloud(cloudLink);
}

// The request's target point and unlinked setting are not used here, so a picture above the
// thumbnail size goes through the dialog.
bool CustomImagePictureHandler::changeImage(const PictureRequest &request, MindMapImage *image,
                                            const QString &path) {
    CustomImageHandler handler(request.viewer, request.editor);
    return handler.changeImage(image, path);
}

} // namespace quorvix
