#pragma once

#include <QImage>
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

#include "model/image_source.h"

namespace quorvix {

class EditorInterface;
class MindMap;
class MindMapImage;
class MindMapViewer;

// One picture operation of the canvas: the canvas, its editor (for the map's
// storage), whether a large picture is embedded at the thumbnail size without
// asking, and where a picture dropped on empty canvas goes.
struct PictureRequest {
    MindMapViewer *viewer = nullptr;
    EditorInterface *editor = nullptr;
    bool forceUnlinked = false;
    std::optional<QPointF> targetPoint;
};

// What decides how a picture enters the map (embedded, with a thumbnail and
// a link, uploaded beside the map) and asks the user: the panels library
// installs it at start-up. Without one the canvas stores pictures at the
// thumbnail size itself.
class PictureHandler {
public:
    virtual ~PictureHandler() = default;

    static PictureHandler *installed();
    static void install(std::shared_ptr<PictureHandler> handler);
    // Tells the user, over the editor, that the picture file could not be read and why.
    static void showUnreadableFile(const QString &path);
    // The picture in a file the user chose; one that cannot be read is said as above.
    static QImage readChosenFile(const QString &path);
    // Tells the user, over the editor, that the picture they chose was not added to the map.
    static void showPictureNotAdded();
    // Stores the picture in the map's picture store at most `sizeLimit` large and answers its key.
    // A picture the store cannot keep answers empty, and the user is told, over the editor, that
    // it was not added: every command that adds a picture stores it through here.
    static QString storePicture(MindMap *map, const QImage &image, int sizeLimit);

    // Adds the picture as a free picture of the map's selected topic; answers whether it was added.
    virtual bool addImage(const PictureRequest &request, const QImage &image, const QString &imagePath,
                          const QString &cloudLink) = 0;
    // The same for the picture of a file, decoded under the program's limits.
    virtual bool addImageFromFile(const PictureRequest &request, const QString &path);
    // Fetches a picture of the map's own cloud and adds it when it arrives.
    virtual void addImageFromCurrentCloud(const PictureRequest &request, const QString &cloudLink) = 0;
    // Replaces the free picture's image with the file's picture.
    virtual bool changeImage(const PictureRequest &request, MindMapImage *image, const QString &path) = 0;

    // What a topic keeps of a picture file as its embedded picture: the key of
    // the picture shown (empty: nothing), its source copy, and a link to the
    // full-size picture when the user chose to link or upload it.
    struct EmbeddedPicture {
        QString key;
        std::optional<ImageSource> source;
        QString fullSizeLink;
    };
    // A large picture is asked about as a free picture is; a small one is kept as it is.
    virtual EmbeddedPicture embeddedPictureFromFile(const PictureRequest &request, const QString &path) = 0;
};

} // namespace quorvix
