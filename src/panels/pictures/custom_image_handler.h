#pragma once

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "canvas/picture_handler.h"
#include "model/image_link_data.h"
#include "model/image_source.h"

namespace quorvix {

class EditorInterface;
class MindMap;
class MindMapImage;
class MindMapStorage;
class MindMapViewer;

// Decides what the map keeps of a picture added to a topic: a small picture
// is embedded as it is; of a larger one a thumbnail is embedded, and the user
// chooses in the image link dialog whether the full-size picture is also
// embedded (at a size limit), linked to its source file, uploaded beside the
// map in its cloud, or dropped. One handler per operation.
class CustomImageHandler {
public:
    // Asks the image link dialog; tests replace it.
    using LinkDialog = std::function<bool(ImageLinkData &data)>;

    CustomImageHandler(MindMapViewer *viewer, EditorInterface *editor);

    void useTargetPoint(const QPointF &point);
    bool forceUnlinked() const { return m_forceUnlinked; }
    void setForceUnlinked(bool forceUnlinked) { m_forceUnlinked = forceUnlinked; }
    const std::optional<ImageSource> &imageSource() const { return m_imageSource; }

    // Adds the picture to the selected topic after the decision; answers the new picture.
    MindMapImage *addImage(const QImage &image, const QString &imagePath, const QString &cloudLink);
    MindMapImage *addImageFromFile(const QString &path);
    // Replaces the free picture's image with the file's picture after the decision.
    bool changeImage(MindMapImage *image, const QString &path);
    // A topic's embedded picture from the file after the decision: the full-size
    // copy when the user embeds one, else the thumbnail, with the link to the
    // full-size picture when it is linked or uploaded.
    PictureHandler::EmbeddedPicture embeddedPictureFromFile(const QString &path);
    // Fetches the picture through the map's provider (a small progress window
    // showing meanwhile) and adds it, unless the map or selection changed.
    void addImageFromCurrentCloud(const QString &cloudLink);

    // The decision: the key of the picture to show (empty: nothing is added),
    // with the thumbnail key and the link.
    QString handleImage(const QImage &image, const QString &imagePath, QString *thumbnailHash,
                        QString *imageLink, const QString &cloudLink);

    // Writes the picture, scaled down to the limit, as PNG to a private
    // temporary file in the scratch folder; answers its path, empty on failure.
    static QString convertImageToPng(const QImage &image, qint64 sizeLimit);
    static void setLinkDialog(LinkDialog dialog);

private:
    MindMap *mindMap() const;
    MindMapStorage *currentStorage() const;
    QString uploadLink(MindMapStorage *storage, const ImageLinkData &data, const QImage &image,
                       const QString &imagePath);
    // Keeps the picture's source copy: the one made while its file was decoded, when there is one.
    void captureSource(const QImage &image);
    // Decodes the file together with the source copy of its picture.
    QImage decodeWithSourceCopy(const QString &path);
    // The same for a file the user chose: one that cannot be read is said, with the reason.
    QImage readChosenFile(const QString &path);

    QPointer<MindMapViewer> m_viewer;
    EditorInterface *m_editor;
    MindMap *m_mindMap;
    QPointF m_targetPoint;
    bool m_useTargetPoint = false;
    bool m_forceUnlinked = false;
    std::optional<ImageSource> m_imageSource;
    // The source copy's PNG made while the picture's file was decoded, and the picture's size.
    QByteArray m_sourceCopyPng;
    QSize m_sourceCopyOf;
};

// The canvas's picture handler: one CustomImageHandler per request.
class CustomImagePictureHandler : public PictureHandler {
public:
    bool addImage(const PictureRequest &request, const QImage &image, const QString &imagePath,
                  const QString &cloudLink) override;
    bool addImageFromFile(const PictureRequest &request, const QString &path) override;
    void addImageFromCurrentCloud(const PictureRequest &request, const QString &cloudLink) override;
    bool changeImage(const PictureRequest &request, MindMapImage *image, const QString &path) override;
    EmbeddedPicture embeddedPictureFromFile(const PictureRequest &request, const QString &path) override;
};

} // namespace quorvix
