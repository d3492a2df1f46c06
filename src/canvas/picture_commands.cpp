/*
 * Turns a picture file, a pasteboard picture or a cloud link into a change of the map. Commands
 * for files, the pasteboard and topic pictures first call prepare(), which stops them when there
 * is no editable map, then settle the selection, because the map adds the picture to whatever is
 * selected. Where a PictureHandler is installed, most of the work goes to it; otherwise the
 * picture is decoded, stored in the map under a hash, and the map is changed with that hash. File
 * dialogs and cloud fetches let time pass, so several paths look at the map or selection again
 * afterwards.
 */
#include "canvas/picture_commands.h"

#include <QFileDialog>
#include <QImageReader>
#include <QPointer>

#include "canvas/mind_map_viewer.h"
#include "canvas/picture_handler.h"
#include "model/contained_element.h"
#include "model/custom_image_settings.h"
#include "model/diagram_link.h"
#include "model/image_source_cache.h"
#include "model/image_utilities.h"
#include "model/map_layout_services.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_node.h"
#include "platform/pasteboard.h"
#include "platform/string_table.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "store/protocol_utils.h"

namespace quorvix {

namespace {

// Read from the settings at each call, so a changed limit applies to the next picture.
int thumbnailLimit() {
    return int(CustomImageSettings::customImageSettings().thumbnailSize());
}

int embeddedLimit() {
    return int(CustomImageSettings::customImageSettings().defaultEmbeddedImageSize());
}

} // namespace

PictureCommands::PictureCommands(MindMapViewer *viewer) : m_viewer(viewer) {}

// Null means the command must stop: no viewer, no map or a read-only one. Editor modes are
// cancelled only after these checks, so a refused command leaves them as they were.
MindMap *PictureCommands::prepare() {
    MindMap *map = m_viewer ? m_viewer->mindMap() : nullptr;
    if (!map || map->readOnly())
        return nullptr;
    m_viewer->cancelEditorModes();
    return map;
}

QUrl PictureCommands::pickImageFile() {
    if (m_picker)
        return m_picker();
    // Format names become wildcards, so "png" gives "*.png"; joined by spaces they form a single
    // filter that shows all readable pictures at once.
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    QFileDialog dialog(m_viewer ? m_viewer->window() : nullptr,
                       localizedString(QStringLiteral("explorer_select_image_title")));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(patterns.join(QLatin1Char(' ')));
    dialog.setLabelText(QFileDialog::FileName, localizedString(QStringLiteral("icon_picker_image_file")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return QUrl();
    return dialog.selectedUrls().first();
}

bool PictureCommands::addFreeImage(MindMap *map, const QImage &image, const QString &filePath,
                                   bool unlinked) {
    if (!map || image.isNull())
        return false;
    const QString hash = PictureHandler::storePicture(map, image, thumbnailLimit());
    if (hash.isEmpty())
        return false;
    // The longer side decides: with a limit of 300, a 400 by 200 picture is oversized and keeps
    // its file as link, while a 300 by 300 one is not and gets none.
    const bool oversized = std::max(image.width(), image.height()) > thumbnailLimit();
    const QString link = !unlinked && oversized ? filePath : QString();
    // Taken from the picture as it was passed in, not from the stored thumbnail. The pointer
    // handed to the map below points into this local value, so it is valid only for the duration
    // of that call; null stands for no captured source.
    const std::optional<ImageSource> source = ImageSourceCache::captureImage(image);
    return map->addCustomImageWithHash(hash, QString(), link, source ? &*source : nullptr) != nullptr;
}

void PictureCommands::addImageUnlinked(bool unlinked) {
    MindMap *map = prepare();
    if (!map)
        return;
    map->forceSingleSelection();
    const QUrl url = pickImageFile();
    // A cancelled choice is an empty address, which is not a local file, so this one test covers
    // both cases.
    if (url.isLocalFile())
        addImageFromFile(url.toLocalFile(), nullptr, unlinked);
}

void PictureCommands::addImageFromFile(const QString &path, MindMapNode *node, bool unlinked) {
    MindMap *map = prepare();
    if (!map)
        return;
    if (node)
        map->setSelectedElement(node);
    else
        map->forceSingleSelection();
    // A selected element that sits inside another hands the selection to its container, so the
    // picture is added to the container. Without a container the selection stays.
    if (ContainedElement *contained = map->selectedContainedElement())
        if (contained->container())
            map->setSelectedElement(contained->container());
    if (PictureHandler *handler = PictureHandler::installed()) {
        handler->addImageFromFile({m_viewer, m_editor, unlinked, std::nullopt}, path);
        return;
    }
    const QImage image = PictureHandler::readChosenFile(path);
    if (!image.isNull())
        addFreeImage(map, image, path, unlinked);
}

void PictureCommands::addImageFromPasteboard(Pasteboard *pasteboard, MindMapNode *node) {
    MindMap *map = prepare();
    if (!map || !node || !pasteboard)
        return;
    map->setSelectedElement(node);
    // The pasteboard refuses data above its size cap; PNG bytes are decoded with the pixel limits.
    const QByteArray png = pasteboard->dataForType(PasteboardTypePNG);
    // PNG data is tried first. Missing and undecodable data both leave a null image, which leads
    // to the pasteboard's general image below.
    QImage image = png.isEmpty() ? QImage() : decodeImageData(png);
    if (image.isNull())
        image = pasteboard->image();
    if (image.isNull()) {
        // The clipboard offered a picture that cannot be read: said, as a file that cannot be.
        PictureHandler::showPictureNotAdded();
        return;
    }
    if (PictureHandler *handler = PictureHandler::installed()) {
        handler->addImage({m_viewer, m_editor, false, std::nullopt}, image, QString(), QString());
        return;
    }
    // There is no file to link to, so the picture is added as unlinked whatever its size.
    addFreeImage(map, image, QString(), true);
}

void PictureCommands::addImageFromCloud(const QString &cloudLink, MindMapNode *node) {
    if (PictureHandler *handler = PictureHandler::installed()) {
        MindMap *map = m_viewer ? m_viewer->mindMap() : nullptr;
        if (!map || cloudLink.isEmpty())
            return;
        if (node)
            map->setSelectedElement(node);
        else
            map->forceSingleSelection();
        handler->addImageFromCurrentCloud({m_viewer, m_editor, false, std::nullopt}, cloudLink);
        return;
    }
    // Without an editor the storage is null, and the static overload then returns without adding
    // anything.
    addImageFromCloud(m_viewer, m_editor ? m_editor->currentStorage() : nullptr, cloudLink, node);
}

void PictureCommands::addImageFromCloud(MindMapViewer *viewer, MindMapStorage *storage,
                                        const QString &cloudLink, MindMapNode *node) {
    MindMap *map = viewer ? viewer->mindMap() : nullptr;
    MindMapProvider *provider = storage ? storage->provider() : nullptr;
    if (!map || cloudLink.isEmpty() || !provider)
        return;
    if (node)
        map->setSelectedElement(node);
    else
        map->forceSingleSelection();
    // The picture may arrive later: the topic is looked up again by its GUID then.
    const QString guid = node ? node->guid() : QString();
    // The guard turns null when the viewer is destroyed, so a late answer finds no map and does
    // nothing.
    QPointer<MindMapViewer> guard = viewer;
    provider->getImageFromLink(storage->expandCloudLink(cloudLink),
                               [guard, guid](const QString &localPath, const QString &) {
                                   MindMap *map = guard ? guard->mindMap() : nullptr;
                                   if (!map || localPath.isEmpty())
                                       return;
                                   // An empty GUID means no topic was given, and the picture goes
                                   // to whatever is selected on arrival. A topic deleted in the
                                   // meantime drops the picture instead of placing it elsewhere.
                                   if (!guid.isEmpty()) {
                                       MindMapNode *target = map->nodeWithGuid(guid);
                                       if (!target)
                                           return;
                                       map->setSelectedElement(target);
                                   }
                                   // A file that cannot be decoded gives a null image, which
                                   // addFreeImage refuses. The local path is not passed on, so the
                                   // map keeps no link to the fetched file.
                                   addFreeImage(map, decodeImageFile(localPath), QString(), true);
                               });
}

void PictureCommands::editSelectedImage() {
    MindMap *map = prepare();
    if (!map)
        return;
    map->forceSingleSelection();
    MindMapImage *image = map->selectedImage();
    if (!image)
        return;
    const QUrl url = pickImageFile();
    if (!url.isLocalFile())
        return;
    const QString path = url.toLocalFile();
    if (PictureHandler *handler = PictureHandler::installed()) {
        handler->changeImage({m_viewer, m_editor, false, std::nullopt}, image, path);
        return;
    }
    const QImage picture = PictureHandler::readChosenFile(path);
    if (picture.isNull())
        return;
    const QString hash = PictureHandler::storePicture(map, picture, thumbnailLimit());
    // The selection may have changed while the dialog was open; the picture is replaced only if
    // the same one is still selected.
    if (hash.isEmpty() || map->selectedImage() != image)
        return;
    const bool oversized = std::max(picture.width(), picture.height()) > thumbnailLimit();
    const std::optional<ImageSource> source = ImageSourceCache::captureImage(picture);
    map->changeImage(image, hash, QString(), oversized ? path : QString(), source ? &*source : nullptr);
}

// Fills the caller's image with the full decoded picture, which the callers need for the source
// capture, while the stored copy uses the embedded limit. An empty key covers a cancelled choice,
// an unreadable file and a failed store alike.
QString PictureCommands::pickEmbeddedPicture(QImage *image) {
    MindMap *map = m_viewer ? m_viewer->mindMap() : nullptr;
    const QUrl url = pickImageFile();
    if (!map || !url.isLocalFile())
        return QString();
    *image = PictureHandler::readChosenFile(url.toLocalFile());
    return image->isNull() ? QString() : PictureHandler::storePicture(map, *image, embeddedLimit());
}

void PictureCommands::addImageAsTopic() {
    MindMap *map = prepare();
    if (!map)
        return;
    map->forceSingleSelection();
    QImage image;
    const QString hash = pickEmbeddedPicture(&image);
    if (!hash.isEmpty())
        map->addImageAsTopicWithHash(hash, ImageSourceCache::captureImage(image));
}

void PictureCommands::invokeEmbeddedImagePicker() {
    MindMap *map = prepare();
    if (!map)
        return;
    PictureHandler *handler = PictureHandler::installed();
    if (!handler) {
        QImage image;
        const QString hash = pickEmbeddedPicture(&image);
        if (!hash.isEmpty())
            map->selectEmbeddedImage(hash, ImageSourceCache::captureImage(image));
        return;
    }
    const QUrl url = pickImageFile();
    if (!url.isLocalFile())
        return;
    const PictureHandler::EmbeddedPicture picture =
        handler->embeddedPictureFromFile({m_viewer, m_editor, false, std::nullopt}, url.toLocalFile());
    // The dialog may have outlived the map.
    if (picture.key.isEmpty() || m_viewer->mindMap() != map)
        return;
    const QString link = picture.fullSizeLink;
    // The callback holds a reference to the local link, so it has to run before this function
    // returns.
    map->selectEmbeddedImage(picture.key, picture.source, [&link](MindMapNode *topic) {
        // The topic takes the picture's size now, and its neighbours make room for it.
        const QSizeF before = topic->size();
        // The old size must be read before this call, since making room compares it with the
        // topic's new size.
        topic->validateNodeState();
        MapLayoutServices::placement().makeRoomForGrownTopic(topic, before);
        // A link of the user's own stays: the picture is then kept at its thumbnail alone.
        if (link.isEmpty() || topic->diagramLink())
            return;
        QString scheme;
        QString path;
        if (ProtocolUtils::convertLink(link, &scheme, &path) &&
            scheme.compare(ProtocolUtils::CloudProtocol, Qt::CaseInsensitive) == 0)
            topic->linkToCloudDocument(path, QString());
        else
            topic->linkToURL(QUrl::fromLocalFile(link).toString());
    });
}

} // namespace quorvix
