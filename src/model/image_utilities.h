#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>

namespace quorvix {

// Size limits shared by the image and icon commands, panels and canvas (pixels
// unless said otherwise).
inline constexpr int MaximumEmbeddedImageSize = 640;
inline constexpr int MaxProfileImageSize = 96;
inline constexpr int ThumbnailImageSizeLimit = 640;
inline constexpr int IconImageSizeLimit = 240;
inline constexpr int UnrestrictedImageSizeLimit = 16777215;
inline constexpr double MinimumImageSize = 24.0; // points

// Decoding refuses pictures whose 4-byte-per-pixel bitmap would need more than
// this many megabytes.
inline constexpr int ImageDecodeAllocationLimitMB = 1024;

// True when a 4-byte-per-pixel bitmap of that size stays within 4,000,000,000 bytes.
bool isValidPngImageSize(double width, double height);

using DrawingBlock = std::function<void(QPainter &painter, const QRect &bounds)>;

// Draws into a transparent RGBA bitmap of exactly w x h pixels (sizes truncated),
// then answers the picture as it reads back from its PNG form. A null block, or a
// size that is empty or too large, gives a null image.
QImage unscaledImageWithDrawingBlock(double width, double height, const DrawingBlock &block);

// Draws the whole image into a bitmap of the given pixel size (smooth scaling).
QImage scaledImageCopy(const QImage &image, int width, int height);

// encodePngDeterministic of what unscaledImageWithDrawingBlock and
// scaledImageCopy answer, byte for byte, without decoding the PNG back: for
// callers that only store or hash the bytes. Empty where those give null.
QByteArray pngWithDrawingBlock(double width, double height, const DrawingBlock &block);
QByteArray scaledImagePng(const QImage &image, int width, int height);

// The pixel size of an image (0 x 0 for a null image).
QSize getRepresentationSize(const QImage &image);

// Encodes an image as PNG, byte for byte the same for the same pixels: no text
// chunks, no colour profile, one fixed resolution and compression. Pictures with
// an alpha channel are written as RGBA, others as RGB. Empty on failure.
QByteArray encodePngDeterministic(const QImage &image);

// Decodes picture bytes (any format Qt reads; "png" forces PNG) with the
// allocation and pixel limits applied, a photo turned upright as its EXIF data says. A null image
// when refused or unreadable.
QImage decodeImageData(const QByteArray &data, const QByteArray &format = QByteArray());
QImage decodeImageFile(const QString &path, const QByteArray &format = QByteArray());
// Why decodeImageFile answers no picture for the file: the system's reason when it cannot be
// opened, else that it holds no picture of a format that can be read, one above the limits, or a
// damaged one.
QString imageFileReadFailureReason(const QString &path);

// A picture file decoded together with a smaller copy of it as PNG.
struct DecodedPictureFile {
    QImage image;       // as decodeImageFile answers it
    QSize copySize;     // the copy's size; empty when none was asked for
    QByteArray copyPng; // scaledImagePng(image, copySize): empty when none or refused
};

// Decodes the file as decodeImageFile does and makes the PNG of its copy at
// the size that `copySize` answers for the picture's size (an empty size for
// none). The copy of a non-interlaced 8-bit RGB or RGBA PNG is drawn and
// encoded on helper threads while its rows are being decoded, and is ready
// soon after the picture.
DecodedPictureFile decodeImageFileWithScaledPng(const QString &path,
                                                const std::function<QSize(const QSize &)> &copySize);

// Whether the bytes start a PNG whose header size is within the limits.
bool isAcceptablePngData(const QByteArray &data);

// Lower-case hexadecimal SHA-1 of the bytes.
QString sha1Hex(const QByteArray &data);

// True for exactly 40 lower-case hexadecimal digits.
bool isContentKey(const QString &key);

// The file-name form of an image key or source id: lower-cased and decomposed,
// then accepted only when it is a content key, or "." followed by one. Anything
// else (separators, "..", other text) answers a null string.
QString safeImageFileStem(const QString &key);

} // namespace quorvix
