#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include "canvas/image_drop_info.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QMimeData;
class QPoint;

namespace quorvix {

class AttributedString;
class EditorInterface;
class MindMap;
class MindMapNode;
class MindMapViewer;

// The canvas's drops from other programs, the file manager and the map
// explorers. Colours recolour a topic; pictures open a small menu at the drop
// point (in the topic, free, linked, as an icon, as a picture topic, or as a
// link to the file); files and web addresses link a topic or a new one; HTML
// and plain text become new topics. While a drag moves over the canvas the
// topic under the pointer is marked as the drop target.
//
// Dropped data is outside input: each format above Pasteboard::maximumDataSize
// is ignored, pictures are decoded with the pixel limits, HTML is read without
// loading anything it refers to, and file names are only ever text.
class MindMapDropHandler {
public:
    // The map explorers' type of a dragged cloud picture; its text is a cloud link.
    static const QString CloudImageType;
    // The types the canvas takes, in the order it checks them.
    static QStringList acceptedDragTypes();
    // The picture types a file may have to count as a picture.
    static const QStringList &imageTypes();
    static bool isImageFile(const QUrl &fileURL);

    // Shows a built picture menu at a global point (tests choose an item instead).
    using MenuPresenter = std::function<void(QMenu *menu, const QPoint &globalPoint)>;

    explicit MindMapDropHandler(MindMapViewer *viewer);
    virtual ~MindMapDropHandler();
    MindMapDropHandler(const MindMapDropHandler &) = delete;
    MindMapDropHandler &operator=(const MindMapDropHandler &) = delete;

    MindMapViewer *viewer() const { return m_viewer; }
    // The editor document that shows the map (its storage decides how files are linked). Not owned.
    void setEditor(EditorInterface *editor) { m_editor = editor; }
    void setMenuPresenter(MenuPresenter presenter) { m_presenter = std::move(presenter); }

    // ---- the canvas's drag events ----
    void dragEntered(QDragEnterEvent *event);
    void dragUpdated(QDragMoveEvent *event);
    void dragExited();
    void performDrop(QDropEvent *event);

    // The operation a drag of `data` over a view point gets (none, copy or
    // link); marks the topic under the point as the drop target.
    Qt::DropAction dragOperation(const QMimeData *data, const QPointF &viewPoint);
    // Whether a drop may be carried out now: a shown, enabled, writable map.
    bool prepareForDragOperation() const;
    // Carries a drop out; answers whether it was handled.
    bool performDragOperation(const QMimeData *data, const QPointF &viewPoint);

    // Links a topic to a file (and, for a map on disk, adds the link relative to the map's folder).
    void linkNode(MindMapNode *node, const QUrl &fileURL);

    // ---- pictures ----
    // Builds the picture menu for a drop and hands it to the presenter.
    void imageDropped(const ImageDropInfo &info);
    // The picture menu (owned by the caller), every item enabled.
    QMenu *buildImageMenu(const ImageDropInfo &info);
    void embedDroppedImage(const ImageDropInfo &info);
    void addDroppedImage(const ImageDropInfo &info);
    void addDroppedImageLinked(const ImageDropInfo &info);
    void addDroppedImageAsIcon(const ImageDropInfo &info);
    void linkDroppedImage(const ImageDropInfo &info);
    // A cloud picture dragged from an explorer: fetched through the map's provider.
    void addImageFromCloud(const QString &cloudLink, MindMapNode *node);

    // ---- reading the dragged data, within the limits ----
    static QColor colorOf(const QMimeData *data);
    static QList<QUrl> urlsOf(const QMimeData *data);
    static bool canReadImage(const QMimeData *data);
    static QImage imageOf(const QMimeData *data);
    static QString cloudImageLinkOf(const QMimeData *data);
    static QString htmlOf(const QMimeData *data);
    static QString textOf(const QMimeData *data);
    // HTML as formatted text; nothing it refers to (pictures, style sheets) is loaded. Table spans
    // are bounded, and HTML beyond MaximumPastedHtmlLength gives nothing (the plain text is taken).
    static AttributedString attributedStringFromHtml(const QString &html);

private:
    MindMap *mindMap() const;
    // The topic under a map point: the map's own hit test, which keeps an index of
    // the topics' bounds while its structure stays unchanged (a drag over it).
    MindMapNode *hitTest(const QPointF &mapPoint);
    void markDropTarget(MindMapNode *node);
    void addFreeImage(const ImageDropInfo &info, bool linked);
    void reduceToContainer();
    // The map a dropped picture goes into, with the editor modes ended and one element selected;
    // null without a map or viewer, or without the picture when `needsImage`.
    MindMap *prepareDrop(const ImageDropInfo &info, bool needsImage);
    // The picture stored in the map's picture store at most `sizeLimit` large: its key, or empty
    // (said to the user).
    static QString importDroppedImage(MindMap *map, const QImage &image, int sizeLimit);
    // The error notification of a dropped picture that could not be added where the user chose.
    static void pictureNotAdded();

    MindMapViewer *m_viewer;
    EditorInterface *m_editor = nullptr;
    MenuPresenter m_presenter;
};

} // namespace quorvix
