/*
 * Acts on clicks on a topic's link, voice memo or picture. A link is sent by its type to the local
 * map, URL, cloud or contact path; each checks what it needs, then hands the target to the editor,
 * the storage provider, the viewer or the system's opener. The current storage decides much of
 * this: it gives the folder for relative files and tells whether cloud links can be followed at
 * all. Failures detected here are shown as editor notifications, not returned to the caller of the
 * click.
 */
#include "canvas/link_follower.h"

#include <QFileInfo>

#include "canvas/audio_manager.h"
#include "canvas/mind_map_viewer.h"
#include "formats/ui/pdf_preview_manager.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/document_information.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_node.h"
#include "platform/link_opener.h"
#include "platform/string_table.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_storage.h"
#include "store/protocol_utils.h"

namespace quorvix {

namespace {

void notifyError(const QString &title, const QString &message) {
    FeedbackCenter::feedbackCenter().showEditorNotification(title, message, FeedbackStateError);
}

// The message that a local map link's map is not in the store, naming the map:
// by the title the link last found, else, read from a file that keeps no
// title, by the topic's text while it follows that title, else by its id.
QString linkedMapNotFound(const DiagramLink *link) {
    QString name = link->storedTitle();
    const MindMapNode *node = link->node();
    if (name.isEmpty() && link->isHotLink() && node)
        name = node->textAsPlainText().simplified();
    if (name.isEmpty())
        name = link->linkID();
    QString message = localizedString(QStringLiteral("editor_linked_map_not_found"));
    if (name.isEmpty()) {
        // With no name to follow it, the message loses its closing colon.
        if (message.endsWith(QLatin1Char(':')))
            message.chop(1);
        return message;
    }
    return message + QStringLiteral(" \u201C%1\u201D").arg(name);
}

} // namespace

LinkFollower::LinkFollower(MindMapViewer *viewer) : m_viewer(viewer) {}

MindMap *LinkFollower::mindMap() const {
    return m_viewer ? m_viewer->mindMap() : nullptr;
}

MindMapStorage *LinkFollower::currentStorage() const {
    return m_editor ? m_editor->currentStorage() : nullptr;
}

// Looks only at the second character, so D:/maps and D:\maps both match, and a path of one
// character does not.
bool LinkFollower::containsWinDriveSpec(const QString &path) {
    return path.size() >= 2 && path.at(1) == QLatin1Char(':');
}

QString LinkFollower::mapFolder() const {
    MindMapStorage *storage = currentStorage();
    MindMapProvider *provider = storage ? storage->provider() : nullptr;
    // Only for this provider type is the storage's id read as a file path; in all other cases, and
    // for a relative id, the folder is empty.
    if (!provider || provider->type() != ProviderType::Files)
        return QString();
    const QFileInfo map(storage->id());
    return map.isAbsolute() ? map.absolutePath() : QString();
}

// Returns true also when the opening was declined, so the caller shows no error for that. The
// error message is filled only when the opener itself fails; for text that yields no usable
// address it stays untouched.
bool LinkFollower::openLinkText(const QString &text, const QString &mapFolder, QString *errorMessage) {
    QUrl url = DiagramLink::resolveURLString(text, mapFolder);
    if (url.isEmpty() || !url.isValid()) {
        // Addresses without a host that are no file (mail addresses): the opener decides on their scheme.
        const QUrl parsed(text, QUrl::StrictMode);
        // A scheme of one letter is a drive, not a scheme: C:/a.txt parses with the scheme c and
        // must not reach the opener as an address.
        if (!parsed.isValid() || parsed.scheme().size() < 2 || parsed.isLocalFile())
            return false;
        url = parsed;
    }
    const LinkOpener::Result result = LinkOpener::instance().openUrl(url);
    if (result.opened() || result.outcome == LinkOpener::Outcome::Declined)
        return true;
    if (errorMessage)
        *errorMessage = result.error.description;
    return false;
}

void LinkFollower::handleLinkNavigationError(const QString &message) {
    notifyError(localizedString(QStringLiteral("editor_link_error_dialog_title")), message);
}

// True means that the click belonged to a link, even if following it failed. The topic is selected
// first, so it stays selected whatever the link does.
bool LinkFollower::handleLinkClick(MindMapNode *node, bool) {
    MindMap *map = mindMap();
    if (!node || !node->diagramLink() || !map)
        return false;
    map->setSelectedElement(node);
    const DiagramLink *link = node->diagramLink();
    switch (link->linkType()) {
    case LinkLocalMap:
        followLocalMapLink(link);
        break;
    case LinkURL:
        followURLLink(link);
        break;
    case LinkCloudMap:
    case LinkCloudDocument:
        followCloudLink(link);
        break;
    case LinkPhoneContact:
    case LinkEmailContact:
        if (m_viewer)
            m_viewer->handleContactLink(int(link->linkType()), link->linkID());
        break;
    default:
        break;
    }
    return true;
}

void LinkFollower::followLocalMapLink(const DiagramLink *link) {
    if (!link->isValid()) {
        handleLinkNavigationError(linkedMapNotFound(link));
        return;
    }
    MindMapStorage *storage = currentStorage();
    MindMap *map = mindMap();
    // A link to the map already open is reported instead of opened again, but only if it names no
    // element; with one, it goes on so that the editor receives the element to go to.
    if (storage && storage->isLocalMindMap() && map &&
        link->linkID().compare(map->documentInformation().guid(), Qt::CaseInsensitive) == 0 &&
        link->element().isEmpty()) {
        handleLinkNavigationError(localizedString(QStringLiteral("editor_linked_map_is_active_map")));
        return;
    }
    const std::shared_ptr<MindMapProvider> local = MindMapProviders::localProvider();
    if (!m_editor || !local) {
        handleLinkNavigationError(linkedMapNotFound(link));
        return;
    }
    m_editor->asyncOpenMindMap(local->id(), link->linkID(), QVariant(link->element()));
}

void LinkFollower::followURLLink(const DiagramLink *link) {
    if (link->isValid()) {
        // Blanks and a line break around a pasted address are no part of it, as for pages made from the map.
        const QString text = link->linkID().trimmed();
        // The redirector has the first say, then the PDF preview, and the system's opener comes
        // last; the first one to take the link ends the search.
        if (m_redirector && m_redirector(text))
            return;
        const QString folder = mapFolder();
        if (PdfPreviewManager::openPdfLink(text, folder))
            return;
        QString reason;
        if (openLinkText(text, folder, &reason))
            return;
        // A program or script is named as such; every other refusal as an unusable link.
        const QString file = DiagramLink::resolveURLString(text, folder).toLocalFile();
        if (!reason.isEmpty() && !file.isEmpty() && LinkOpener::isExecutableFile(file)) {
            handleLinkNavigationError(reason);
            return;
        }
    }
    // Reached both by a link that is not valid and by a valid one that nothing could open.
    handleLinkNavigationError(localizedString(QStringLiteral("editor_linked_invalid_doc_link")));
}

void LinkFollower::followCloudLink(const DiagramLink *link) {
    if (!link->isValid()) {
        handleLinkNavigationError(localizedString(QStringLiteral("editor_linked_invalid_doc_link")));
        return;
    }
    MindMapStorage *storage = currentStorage();
    MindMapProvider *provider = storage ? storage->provider() : nullptr;
    // Cloud links are resolved through the provider of the open map, so a map without a provider
    // or kept locally cannot follow them.
    if (!storage || !provider || storage->isLocalMindMap()) {
        handleLinkNavigationError(localizedString(QStringLiteral("editor_linked_document_in_cloud")));
        return;
    }
    const QString native = link->nativeLink();
    // The native form needs the provider's consent; otherwise the path is used and has to be
    // expanded by the storage first.
    const bool useNative = !native.isEmpty() && provider->prefersNativeLinks(native);
    const QString path = link->pathBasedLink();
    if (link->linkType() == LinkCloudMap) {
        QString target;
        if (useNative) {
            // A path with a drive letter names a place on some computer, so it is reported as not
            // found in the cloud and not expanded.
            target = native;
        } else if (containsWinDriveSpec(path)) {
            handleLinkNavigationError(provider->fileNotFoundOnCloudError());
            return;
        } else {
            target = storage->expandCloudLink(path);
        }
        if (storage->isEqual(provider, target) && link->element().isEmpty()) {
            handleLinkNavigationError(localizedString(QStringLiteral("editor_linked_map_is_active_map")));
            return;
        }
        if (m_editor)
            m_editor->asyncOpenMindMap(provider->id(), target, QVariant(link->element()));
        return;
    }
    if (useNative) {
        provider->openCloudLink(native);
        return;
    }
    // A cloud document with neither a usable native link nor a path ends here without a message.
    if (path.isEmpty())
        return;
    if (containsWinDriveSpec(path)) {
        handleLinkNavigationError(provider->fileNotFoundOnCloudError());
        return;
    }
    provider->openCloudLink(storage->expandCloudLink(path));
}

bool LinkFollower::handleVoiceMemoClick(MindMapNode *node) {
    MindMap *map = mindMap();
    MindMapStorage *storage = currentStorage();
    // Without a memo, a map or a storage the click is not taken, and the selection stays as it
    // was.
    if (!node || !map || !storage || !node->hasVoiceMemo())
        return false;
    map->setSelectedElement(node);
    AudioManager::instance().playbackVoiceMemoLink(node->voiceMemo(), storage);
    return true;
}

// The title is a key of the string table and is looked up here, while the message is shown as
// given. Callers therefore pass it already localized, or as a bare link or path.
void LinkFollower::showImageError(const QString &title, const QString &message) {
    notifyError(localizedString(title), message);
}

void LinkFollower::openFullSizeImage() {
    MindMap *map = mindMap();
    MindMapImage *image = map ? map->selectedImage() : nullptr;
    if (!image)
        return;
    const QString cannotOpen = QStringLiteral("cannot_open_linked_document");
    const QString link = image->imageLink();
    // A picture's own link takes precedence; the stored image file is opened only when there is
    // none.
    if (!link.isEmpty()) {
        MindMapStorage *storage = currentStorage();
        if (!storage)
            return;
        QString scheme;
        QString rest;
        // Only the cloud and assets-library schemes are settled inside this block. Any other link,
        // split or not, goes on whole to openLinkText.
        if (ProtocolUtils::convertLink(link, &scheme, &rest)) {
            if (scheme.compare(ProtocolUtils::CloudProtocol, Qt::CaseInsensitive) == 0) {
                MindMapProvider *provider = storage->provider();
                if (!provider || storage->isLocalMindMap())
                    showImageError(cannotOpen,
                                   localizedString(QStringLiteral("editor_linked_document_in_cloud")));
                else
                    provider->openCloudLink(storage->expandCloudLink(rest));
                return;
            }
            if (scheme.compare(QLatin1String("assets-library"), Qt::CaseInsensitive) == 0) {
                showImageError(cannotOpen, QStringLiteral("Cannot open iOS device specific link"));
                return;
            }
        }
        QString reason;
        // The notification names the link itself. A declined opening counts as success here and
        // shows nothing.
        if (!openLinkText(link, mapFolder(), &reason))
            showImageError(cannotOpen, link);
        return;
    }
    const std::shared_ptr<CustomImageStore> &store = map->imageStore();
    const QString path = store ? store->customImageFilePath(image->imageHash()) : QString();
    // The path is also empty when the map has no image store, so both cases end in the same
    // message.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        showImageError(QStringLiteral("file_not_found"), path);
        return;
    }
    if (!LinkOpener::instance().openPictureFile(path).opened())
        showImageError(cannotOpen, QString());
}

} // namespace quorvix
