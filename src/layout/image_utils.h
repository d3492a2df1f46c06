#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

#include "base/color.h"

namespace quorvix {

// Small image helpers shared by the image stores, icons and panels.
class ImageUtils {
public:
    // The pixel size of an image given its size in points and the pixel sizes
    // of its representations: a representation wider than the answer so far
    // wins; a single representation with a pixel size wins as well. Without
    // such a representation the point size is the answer.
    static QSize getRepresentationSize(const QSizeF &pointSize, const QList<QSize> &representationPixelSizes);
    // For a bitmap: its pixel size (its point size is the pixel size over the
    // device pixel ratio).
    static QSize getRepresentationSize(const QImage &image);

    // A copy whose painted pixels take the colour, each keeping its own
    // opacity; transparent pixels stay transparent.
    static QImage tintWithColor(const QImage &image, const Color &color);

    // The icon theme's image for systemName when there is one; else the
    // program's own image resource called name ("icons/<name>.png" or ".svg");
    // else a null image. Names holding a path separator or starting with a
    // dot are refused.
    static QImage imageNamed(const QString &name, const QString &systemName);
};

} // namespace quorvix
