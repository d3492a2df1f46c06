#pragma once

#include <QImage>
#include <QSizeF>
#include <QtGlobal>

namespace quorvix {

enum class ImageLinkMode : qint32 {
    Embed = 0,  // embed a full-size copy
    Link = 1,   // link to the source file
    Upload = 2, // upload to the map's cloud folder
    None = 3,
};

// Option bits of ImageLinkData, set by the caller and read by the dialog.
enum ImageLinkOption : quint64 {
    ImageLinkInMapCloud = 1,        // the picture already lies in the map's cloud
    ImageLinkHasSourceFile = 2,     // a source file is known
    ImageLinkSourceNotPortable = 4, // that source is not in a portable picture format
};

// What the picture handler fills and the image link dialog edits when a
// picture is added with a link.
struct ImageLinkData {
    ImageLinkData() = default;
    ImageLinkData(const QImage &picture, quint64 optionBits, const QSizeF &source, quint64 provider)
        : image(picture), options(optionBits), providerType(provider), sourceSize(source) {}

    bool convertToPng = false;
    ImageLinkMode linkMode = ImageLinkMode::Embed;
    QImage image;
    quint64 options = 0;
    quint64 providerType = 0;
    qint64 thumbnailSize = 0;
    qint64 uploadSize = 0;
    QSizeF sourceSize;
};

} // namespace quorvix
