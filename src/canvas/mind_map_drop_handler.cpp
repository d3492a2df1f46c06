/*
 * Turns drags and drops over the canvas into map changes. While a drag moves, dragOperation only
 * reads which formats are on offer and marks the topic under the pointer; on the drop, performDrop
 * asks it once more and then lets performDragOperation carry the data out. Both test the formats
 * in the same order, so that the cursor shown matches what the drop does. Pictures take a longer
 * way: they are packed into an ImageDropInfo and offered in a menu, and the chosen action changes
 * the map later, through prepareDrop and the selection that imageDropped made.
 */
#include "canvas/mind_map_drop_handler.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>
#include <limits>

#include "base/attributed_string.h"
#include "canvas/mind_map_viewer.h"
#include "canvas/pasted_html.h"
#include "canvas/picture_commands.h"
#include "canvas/picture_handler.h"
#include "model/contained_element.h"
#include "model/custom_image_settings.h"
#include "model/image_source_cache.h"
#include "model/image_utilities.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "model/mind_map_node.h"
#include "model/node_icon.h"
#include "platform/pasteboard.h"
#include "platform/string_table.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"

namespace quorvix {

namespace {

const QString ColorType = QStringLiteral("application/x-color");
const QString UriListType = QStringLiteral("text/uri-list");
const QString HtmlType = QStringLiteral("text/html");
const QString TextType = QStringLiteral("text/plain");

// The bytes of one type, or nothing when the sender offers more than a drop may carry.
QByteArray boundedData(const QMimeData *data, const QString &type) {
    // A missing format and one above the limit both give an empty array, so callers just move on
    // to the next format.
    if (!data || !data->hasFormat(type))
        return QByteArray();
    QByteArray bytes = data->data(type);
    if (bytes.size() > Pasteboard::maximumDataSize)
        return QByteArray();
    return bytes;
}

// The picture formats on offer, best first.
QStringList offeredImageFormats(const QMimeData *data) {
    QStringList formats;
    if (!data)
        return formats;
    for (const QString &format : data->formats())
        if (format.startsWith(QLatin1String("image/")) && MindMapDropHandler::imageTypes().contains(format))
            formats.append(format);
    formats.sort();
    // PNG first: lossless and always readable.
    const qsizetype png = formats.indexOf(QStringLiteral("image/png"));
    // The sort makes the order independent of the sender, and PNG then moves to the front: bmp,
    // jpeg, png becomes png, bmp, jpeg. An index of 0 (already first) or -1 (not offered) needs no
    // move.
    if (png > 0)
        formats.move(png, 0);
    return formats;
}

// A document that never loads what its HTML refers to.
class DetachedTextDocument : public QTextDocument {
protected:
    // QTextDocument asks here for pictures and style sheets. The base version can read local
    // files, so an invalid variant is answered for each request.
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

} // namespace

const QString MindMapDropHandler::CloudImageType = QStringLiteral("com.fenwrightlabs.quorvixpro.cloudimage");

// The drop holds its topic weakly, because the topic may be deleted while the picture menu is
// open; the result is then null. The type is checked before the cast, as the reference is to a
// general map element.
MindMapNode *ImageDropInfo::target() const {
    const std::shared_ptr<MindMapElement> element = targetNode.lock();
    return element && element->elementType() == ElementTypeNode ? static_cast<MindMapNode *>(element.get())
                                                                : nullptr;
}

QStringList MindMapDropHandler::acceptedDragTypes() {
    QStringList types{ColorType, UriListType};
    types += imageTypes();
    types += {CloudImageType, HtmlType, TextType};
    return types;
}

const QStringList &MindMapDropHandler::imageTypes() {
    // Built once, on first use, from the formats Qt can read here, which depend on the installed
    // image plugins.
    static const QStringList types = [] {
        QStringList list;
        for (const QByteArray &type : QImageReader::supportedMimeTypes())
            list.append(QString::fromLatin1(type));
        return list;
    }();
    return types;
}

bool MindMapDropHandler::isImageFile(const QUrl &fileURL) {
    if (!fileURL.isLocalFile())
        return false;
    static const QMimeDatabase database;
    // inherits also accepts a type derived from a readable one, so a file need not match a listed
    // name exactly.
    const QMimeType type = database.mimeTypeForFile(fileURL.toLocalFile());
    for (const QString &name : imageTypes())
        if (type.inherits(name))
            return true;
    return false;
}

MindMapDropHandler::MindMapDropHandler(MindMapViewer *viewer) : m_viewer(viewer) {}

// A handler that goes away in the middle of a drag would otherwise leave its topic marked in the
// map.
MindMapDropHandler::~MindMapDropHandler() {
    if (MindMap *map = mindMap())
        map->setDropTarget(nullptr);
}

MindMap *MindMapDropHandler::mindMap() const {
    return m_viewer ? m_viewer->mindMap() : nullptr;
}

MindMapNode *MindMapDropHandler::hitTest(const QPointF &mapPoint) {
    MindMap *map = mindMap();
    return map ? map->hitTestNodes(mapPoint, nullptr) : nullptr;
}

void MindMapDropHandler::markDropTarget(MindMapNode *node) {
    if (!m_viewer)
        return;
    m_viewer->setDropTarget(node);
}

// ---- reading the data ------------------------------------------------------------------------

QColor MindMapDropHandler::colorOf(const QMimeData *data) {
    if (!data || !data->hasColor())
        return QColor();
    return data->colorData().value<QColor>();
}

QList<QUrl> MindMapDropHandler::urlsOf(const QMimeData *data) {
    // The bytes are fetched only to see that the list is present and within the limit; QMimeData
    // does the parsing. Invalid and empty addresses are dropped, so a caller that finds the list
    // non-empty can use its first entry as it is.
    if (boundedData(data, UriListType).isEmpty())
        return {};
    QList<QUrl> urls;
    for (const QUrl &url : data->urls())
        if (url.isValid() && !url.isEmpty())
            urls.append(url);
    return urls;
}

// Looks only at the format names and decodes nothing, since it runs on each move of a drag. A yes
// is therefore no promise: imageOf may still return a null picture, and performDragOperation has
// to cope with that.
bool MindMapDropHandler::canReadImage(const QMimeData *data) {
    if (!data)
        return false;
    if (!offeredImageFormats(data).isEmpty())
        return true;
    // A picture object of this process (a drag from within the program).
    return data->hasImage() && data->formats().contains(QStringLiteral("application/x-qt-image"));
}

QImage MindMapDropHandler::imageOf(const QMimeData *data) {
    if (!data)
        return QImage();
    // A format that is too large or does not decode is passed over for the next one, so one bad
    // encoding does not lose the picture.
    for (const QString &format : offeredImageFormats(data)) {
        const QByteArray bytes = boundedData(data, format);
        if (bytes.isEmpty())
            continue;
        QImage image = decodeImageData(bytes);
        if (!image.isNull())
            return image;
    }
    // This picture is already decoded and has not passed through decodeImageData, so its
    // dimensions are checked here instead.
    if (data->formats().contains(QStringLiteral("application/x-qt-image"))) {
        const QImage image = data->imageData().value<QImage>();
        if (!image.isNull() && isValidPngImageSize(image.width(), image.height()))
            return image;
    }
    return QImage();
}

QString MindMapDropHandler::cloudImageLinkOf(const QMimeData *data) {
    return QString::fromUtf8(boundedData(data, CloudImageType)).trimmed();
}

QString MindMapDropHandler::htmlOf(const QMimeData *data) {
    const QByteArray bytes = boundedData(data, HtmlType);
    if (bytes.isEmpty())
        return QString();
    // Browsers write HTML drags in UTF-16 with a byte-order mark; others in UTF-8.
    if (bytes.size() >= 2 && ((uchar(bytes[0]) == 0xFF && uchar(bytes[1]) == 0xFE) ||
                              (uchar(bytes[0]) == 0xFE && uchar(bytes[1]) == 0xFF)))
        return data->html();
    return QString::fromUtf8(bytes);
}

// A null string tells performDragOperation that there is no text to make a topic of: it is
// missing, empty or above the limit.
QString MindMapDropHandler::textOf(const QMimeData *data) {
    const QByteArray bytes = boundedData(data, TextType);
    if (bytes.isEmpty() && !(data && data->hasText()))
        return QString();
    if (bytes.isEmpty())
        return QString();
    return data->text();
}

// Works in two passes. The first joins the fragments into one plain text and notes where each
// format starts and how long it runs; the second trims that text and applies the formats at their
// shifted positions. HTML that boundedPastedHtml turns down gives an empty string, and the caller
// then falls back to plain text.
AttributedString MindMapDropHandler::attributedStringFromHtml(const QString &html) {
    const QString bounded = boundedPastedHtml(html);
    if (bounded.isNull())
        return AttributedString();
    DetachedTextDocument document;
    document.setHtml(bounded);
    QString text;
    struct Piece {
        int start;
        int length;
        QTextCharFormat format;
    };
    QList<Piece> pieces;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Blocks are joined by one line break each, with none before the first.
        if (block != document.begin())
            text.append(QLatin1Char('\n'));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            // Objects (pictures, rules) stand in the text as U+FFFC: left out.
            QString piece = fragment.text();
            // The text is cleaned before its length is noted, so that each range matches what is
            // really appended. The line separator is exchanged one for one and shifts nothing.
            piece.remove(QChar::ObjectReplacementCharacter);
            piece.replace(QChar::LineSeparator, QLatin1Char('\n'));
            pieces.append({int(text.size()), int(piece.size()), fragment.charFormat()});
            text.append(piece);
        }
    }
    // Leading and trailing blank lines are left out, as a typed text would have none.
    int begin = 0;
    // For text of nothing but white space, begin runs to the end, end stays equal to it, and the
    // result is empty with every piece skipped below.
    while (begin < text.size() && text.at(begin).isSpace())
        ++begin;
    int end = int(text.size());
    while (end > begin && text.at(end - 1).isSpace())
        --end;
    AttributedString result(text.mid(begin, end - begin));
    for (const Piece &piece : pieces) {
        // Moves a piece from the untrimmed text to the trimmed one and clips it at both ends. In "
        // Hello world" begin is 2 and end is 13; a piece at 0 of length 7 gets start 0 and stop 5,
        // which covers "Hello". A piece that lay wholly in the trimmed space ends with stop at or
        // before start and is skipped.
        const int start = std::max(piece.start, begin) - begin;
        const int stop = std::min(piece.start + piece.length, end) - begin;
        if (stop <= start)
            continue;
        const int length = stop - start;
        result.setFont(piece.format.font(), start, length);
        // A colour is set only where the HTML gives one; elsewhere the text keeps no colour of its
        // own.
        if (piece.format.hasProperty(QTextFormat::ForegroundBrush))
            result.setForegroundColor(Color::fromQColor(piece.format.foreground().color()), start, length);
        if (piece.format.fontUnderline())
            result.setUnderlineStyle(1, start, length);
        if (piece.format.fontStrikeOut())
            result.setStrikethroughStyle(1, start, length);
        const auto alignment = piece.format.verticalAlignment();
        if (alignment == QTextCharFormat::AlignSuperScript)
            result.setSuperscript(1, start, length);
        else if (alignment == QTextCharFormat::AlignSubScript)
            result.setSuperscript(-1, start, length);
    }
    return result;
}

// ---- the drag ------------------------------------------------------------------------------

bool MindMapDropHandler::prepareForDragOperation() const {
    // The viewer and the map can each be read-only by themselves, so both are asked. A topic being
    // edited in place also blocks drops.
    MindMap *map = mindMap();
    return m_viewer && map && m_viewer->enabled() && !m_viewer->isReadOnly() && !map->readOnly() &&
           !m_viewer->isInplaceEditing();
}

// Tests the formats in the order performDragOperation uses; a change to one order needs the same
// change in the other. Colours and cloud pictures count only over a topic. A local file comes
// before picture data, and gives a copy when it is a picture and a link otherwise.
Qt::DropAction MindMapDropHandler::dragOperation(const QMimeData *data, const QPointF &viewPoint) {
    if (!data || !prepareForDragOperation())
        return Qt::IgnoreAction;
    const QPointF p = m_viewer->viewToMapSpace(viewPoint);
    MindMapNode *target = hitTest(p);
    markDropTarget(target);
    if (target && data->hasColor())
        return Qt::CopyAction;
    const QList<QUrl> urls = urlsOf(data);
    if (!urls.isEmpty() && urls.first().isLocalFile())
        return isImageFile(urls.first()) ? Qt::CopyAction : Qt::LinkAction;
    if (canReadImage(data))
        return Qt::CopyAction;
    if (!urls.isEmpty())
        return Qt::LinkAction;
    if (target && data->hasFormat(CloudImageType))
        return Qt::CopyAction;
    if (data->hasHtml() || data->hasText()) {
        // Text makes a topic of its own and never goes into the one under the pointer, so the mark
        // set above is withdrawn.
        markDropTarget(nullptr);
        return Qt::CopyAction;
    }
    return Qt::IgnoreAction;
}

namespace {

// The platform may not offer the operation we answer (a source without links): then its own.
template <class Event> void answer(Event *event, Qt::DropAction action) {
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // If we answer a link but the source allows only a copy, the bit test fails and the proposed
    // copy is accepted, instead of the drop being refused.
    if (event->possibleActions() & action) {
        event->setDropAction(action);
        event->accept();
    } else {
        event->acceptProposedAction();
    }
}

} // namespace

void MindMapDropHandler::dragEntered(QDragEnterEvent *event) {
    answer(event, dragOperation(event->mimeData(), event->position()));
}

void MindMapDropHandler::dragUpdated(QDragMoveEvent *event) {
    answer(event, dragOperation(event->mimeData(), event->position()));
}

void MindMapDropHandler::dragExited() {
    markDropTarget(nullptr);
}

void MindMapDropHandler::performDrop(QDropEvent *event) {
    // Asked again because the drop brings its own position and data. This marks the topic once
    // more, which is why the refusing branch below clears the mark; performDragOperation clears it
    // itself.
    const Qt::DropAction action = dragOperation(event->mimeData(), event->position());
    if (action == Qt::IgnoreAction || !performDragOperation(event->mimeData(), event->position())) {
        dragExited();
        event->ignore();
        return;
    }
    answer(event, action);
}

// Tries each format in turn and falls through to the next when one yields nothing usable. True
// means the drop was dealt with, not that the map changed: a picture may still wait for a choice
// in its menu.
bool MindMapDropHandler::performDragOperation(const QMimeData *data, const QPointF &viewPoint) {
    MindMap *map = mindMap();
    if (!map)
        return false;
    markDropTarget(nullptr);
    if (!data || !prepareForDragOperation())
        return false;
    const QPointF p = m_viewer->viewToMapSpace(viewPoint);
    MindMapNode *target = hitTest(p);

    // Off a topic a colour has nothing to recolour, and the other formats get their chance.
    const QColor color = colorOf(data);
    if (target && color.isValid()) {
        map->prepareUndoableOperation(QStringLiteral("undoable_op_change_style"));
        // The transparency of the dropped colour is discarded, so a topic is always filled
        // opaquely.
        QColor opaque = color;
        opaque.setAlphaF(1.0);
        map->beginUpdate();
        target->setColor(Color::fromQColor(opaque));
        map->endUpdate();
        return true;
    }

    auto dropInfo = [&](const QImage &image, const QUrl &fileURL) {
        ImageDropInfo info;
        info.image = image;
        info.fileURL = fileURL;
        info.mapPoint = p;
        // onTarget is kept beside the weak reference, so that a topic deleted in the meantime can
        // be told from a drop on the free canvas.
        if (target)
            info.targetNode = target->weak_from_this();
        info.onTarget = target != nullptr;
        return info;
    };

    // A file drop offers its picture as well: the file comes first, so that the picture keeps its file.
    const QList<QUrl> urls = urlsOf(data);
    const bool fileFirst = !urls.isEmpty() && urls.first().isLocalFile();
    if (!fileFirst && canReadImage(data)) {
        const QImage image = imageOf(data);
        // A picture that does not decode is not the end: a web address or text carried by the same
        // drag is still used.
        if (!image.isNull()) {
            imageDropped(dropInfo(image, QUrl()));
            return true;
        }
    }

    if (!urls.isEmpty()) {
        // Only the first address counts; further files or links in the same drop are ignored.
        const QUrl url = urls.first();
        if (url.isLocalFile()) {
            if (isImageFile(url)) {
                // A picture that cannot be read is said, not made a link in its place.
                const QImage image = PictureHandler::readChosenFile(url.toLocalFile());
                if (!image.isNull())
                    imageDropped(dropInfo(image, url));
                return true;
            }
            MindMapNode *node = target;
            // On the free canvas a new topic named after the file, without its folders, takes the
            // place of the target. Both cases are then linked alike.
            if (!node)
                node = map->textDropped(AttributedString(QFileInfo(url.toLocalFile()).fileName()), p, true);
            if (node) {
                linkNode(node, url);
                return true;
            }
        } else {
            MindMapNode *node = target;
            // The link keeps the encoded address while a new topic shows the readable one:
            // "my%20map" stays so in the link and reads "my map" in the topic.
            const QString address = url.toString(QUrl::FullyEncoded);
            if (!node)
                node = map->textDropped(AttributedString(url.toString()), p, true);
            if (node) {
                map->linkNodeToURL(node, address);
                return true;
            }
        }
    }

    if (target && data->hasFormat(CloudImageType)) {
        addImageFromCloud(cloudImageLinkOf(data), target);
        return true;
    }

    const QString html = htmlOf(data);
    // HTML goes first to keep its formatting. If nothing is left of it, for example because it
    // held only pictures, the plain text below is used.
    if (!html.isEmpty()) {
        const AttributedString text = attributedStringFromHtml(html);
        if (!text.isEmpty()) {
            map->textDropped(text, p, false);
            return true;
        }
    }

    const QString text = textOf(data);
    if (!text.isNull()) {
        map->textDropped(text, p);
        return true;
    }
    return false;
}

void MindMapDropHandler::linkNode(MindMapNode *node, const QUrl &fileURL) {
    MindMap *map = mindMap();
    if (!map || !node)
        return;
    const QString path = fileURL.toLocalFile();
    // The link to the full path is set for every map. If the editor, storage or provider is
    // missing, or the provider is not the Files one with document links, it stays the only link.
    map->linkNodeToURL(node, path);
    MindMapStorage *storage = m_editor ? m_editor->currentStorage() : nullptr;
    MindMapProvider *provider = storage ? storage->provider() : nullptr;
    if (provider && provider->type() == ProviderType::Files &&
        provider->capabilities().testFlag(ProviderCapability::DocumentLinks))
        map->linkToFileURL(fileURL, storage->makeCloudLinkRelative(path), QString());
}

// ---- pictures ------------------------------------------------------------------------------

QMenu *MindMapDropHandler::buildImageMenu(const ImageDropInfo &info) {
    MindMap *map = mindMap();
    // A free picture needs something to belong to: the topic it was dropped on, or else a selected
    // topic or picture.
    bool mayAddToSelection = info.onTarget;
    if (map && !info.onTarget) {
        const int type = map->selectedElementType();
        mayAddToSelection = type == ElementTypeNode || type == ElementTypeImage;
    }
    auto *menu = new QMenu(m_viewer);
    menu->setObjectName(QStringLiteral("imageDropMenu"));
    auto item = [&](const char *key, void (MindMapDropHandler::*action)(const ImageDropInfo &)) {
        QAction *a = menu->addAction(localizedString(QString::fromLatin1(key)));
        a->setObjectName(QString::fromLatin1(key));
        a->setEnabled(true);
        // The drop is captured by value, as the caller's copy is gone by the time an item is
        // chosen. With the menu as context, the connection ends when the menu is deleted.
        QObject::connect(a, &QAction::triggered, menu, [this, action, info] { (this->*action)(info); });
    };
    if (info.onTarget)
        item("action_add_image_in_topic", &MindMapDropHandler::embedDroppedImage);
    if (mayAddToSelection) {
        item("action_add_image", &MindMapDropHandler::addDroppedImage);
        item("action_add_linked_image", &MindMapDropHandler::addDroppedImageLinked);
    }
    if (info.onTarget)
        item("image_drop_handler_add_as_icon", &MindMapDropHandler::addDroppedImageAsIcon);
    if (info.onTarget && info.cameFromFile())
        item("hyperlink_link_local_file", &MindMapDropHandler::linkDroppedImage);
    // The same action as the first item under another title; embedDroppedImage tells the two apart
    // by onTarget.
    if (!info.onTarget)
        item("action_add_topic_with_image", &MindMapDropHandler::embedDroppedImage);
    return menu;
}

void MindMapDropHandler::imageDropped(const ImageDropInfo &info) {
    MindMap *map = mindMap();
    if (!map || !m_viewer)
        return;
    m_viewer->cancelEditorModes();
    if (info.onTarget) {
        MindMapNode *target = info.target();
        // The topic was deleted since the drop, so no menu is offered for it.
        if (!target)
            return;
        // The menu's actions work on the selection, not on the topic in the drop, so the target
        // has to be selected before the menu opens.
        map->setSelectedElement(target);
    } else {
        map->forceSingleSelection();
    }
    QMenu *menu = buildImageMenu(info);
    // The menu deletes itself once it is closed, so nothing here keeps the pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPoint global = m_viewer->mapToGlobal(m_viewer->mapToViewSpace(info.mapPoint).toPoint());
    if (m_presenter)
        m_presenter(menu, global);
    else
        menu->popup(global);
}

// Moves the selection from an element inside a topic to the topic that holds it. Without such an
// element or a container the selection stays as it is.
void MindMapDropHandler::reduceToContainer() {
    MindMap *map = mindMap();
    if (!map)
        return;
    if (ContainedElement *contained = map->selectedContainedElement())
        if (contained->container())
            map->setSelectedElement(contained->container());
}

// The first step of each picture action. The menu may have stayed open for a while, so the map is
// looked up afresh and the editor modes and selection are put in order again.
MindMap *MindMapDropHandler::prepareDrop(const ImageDropInfo &info, bool needsImage) {
    MindMap *map = mindMap();
    if (!map || !m_viewer || (needsImage && info.image.isNull()))
        return nullptr;
    m_viewer->cancelEditorModes();
    map->forceSingleSelection();
    return map;
}

void MindMapDropHandler::embedDroppedImage(const ImageDropInfo &info) {
    MindMap *map = prepareDrop(info, true);
    if (!map)
        return;
    // The picture is stored at the default embedded size from the settings, and the map refers to
    // it by the returned key. An empty key ends the action before the map's topics are touched.
    const QString hash = PictureHandler::storePicture(
        map, info.image, int(CustomImageSettings::customImageSettings().defaultEmbeddedImageSize()));
    if (hash.isEmpty())
        return;
    const std::optional<ImageSource> source = ImageSourceCache::captureImage(info.image);
    if (info.onTarget) {
        map->selectEmbeddedImage(hash, source);
        return;
    }
    reduceToContainer();
    MindMapNode *node = map->addImageAsTopicWithHash(hash, source);
    if (!node)
        return;
    // The layout places automatic topics itself; only a freely placed one takes the drop point.
    if (!node->isAutoLayout())
        node->setLocation(info.mapPoint);
    m_viewer->scrollElementVisible(node);
}

void MindMapDropHandler::addFreeImage(const ImageDropInfo &info, bool linked) {
    MindMap *map = prepareDrop(info, true);
    if (!map)
        return;
    // With a picture selected, the new one would otherwise have a picture as its base, so its
    // topic is selected instead.
    if (map->selectedImage())
        reduceToContainer();
    // Stays empty for a picture that did not come from a file, such as one dragged out of a
    // browser.
    const QString path = info.cameFromFile() ? info.fileURL.toLocalFile() : QString();
    if (PictureHandler *handler = PictureHandler::installed()) {
        // An installed handler takes over completely and gets the drop point in the request, only
        // for a drop beside the topics. Without a handler, the code below adds the picture and
        // places it itself.
        PictureRequest request{m_viewer, m_editor, !linked, std::nullopt};
        if (!info.onTarget)
            request.targetPoint = info.mapPoint;
        handler->addImage(request, info.image, path, QString());
        return;
    }
    if (!PictureCommands::addFreeImage(map, info.image, path, !linked))
        return;
    // The added picture is expected to be the selected one now; if none is selected, there is
    // nothing to move.
    MindMapImage *image = map->selectedImage();
    if (image && !info.onTarget) {
        map->beginUpdate();
        image->setLocation(info.mapPoint);
        map->endUpdate();
    }
}

void MindMapDropHandler::addDroppedImage(const ImageDropInfo &info) {
    addFreeImage(info, false);
}

void MindMapDropHandler::addDroppedImageLinked(const ImageDropInfo &info) {
    addFreeImage(info, true);
}

void MindMapDropHandler::addDroppedImageAsIcon(const ImageDropInfo &info) {
    MindMap *map = prepareDrop(info, true);
    if (!map)
        return;
    // The icon's name is the custom prefix followed by the key of the stored picture, so the
    // picture has to be stored first, within the icon size limit.
    const QString hash = PictureHandler::storePicture(map, info.image, IconImageSizeLimit);
    if (!hash.isEmpty())
        map->selectIcon(CustomIconNamePrefix + hash, NoIconCustomScale);
}

void MindMapDropHandler::linkDroppedImage(const ImageDropInfo &info) {
    // Only the file matters for a link, so a missing picture is no obstacle here.
    MindMap *map = prepareDrop(info, false);
    if (!map)
        return;
    if (info.cameFromFile())
        linkNode(map->selectedNode(), info.fileURL);
}

// Borrows the fetch of the canvas's picture commands through a short-lived object, which needs the
// same editor to reach the map's storage.
void MindMapDropHandler::addImageFromCloud(const QString &cloudLink, MindMapNode *node) {
    PictureCommands commands(m_viewer);
    commands.setEditor(m_editor);
    commands.addImageFromCloud(cloudLink, node);
}

} // namespace quorvix
