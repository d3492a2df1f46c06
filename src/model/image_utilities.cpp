#include "model/image_utilities.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <cstring>

namespace quorvix {

namespace {

constexpr double kMaxBitmapBytes = 4000000000.0;

bool withinDecodeLimits(const QSize &size) {
    if (!size.isValid() || size.isEmpty())
        return true; // unknown before reading: the reader's own allocation limit applies
    const double bytes = double(size.width()) * double(size.height()) * 4.0;
    return isValidPngImageSize(size.width(), size.height()) &&
           bytes <= double(ImageDecodeAllocationLimitMB) * 1024.0 * 1024.0;
}

void applyAllocationLimit() {
    // Only ever tightens the process-wide limit of the image readers.
    const int current = QImageReader::allocationLimit();
    if (current == 0 || current > ImageDecodeAllocationLimitMB)
        QImageReader::setAllocationLimit(ImageDecodeAllocationLimitMB);
}

QImage readWithLimits(QImageReader &reader) {
    applyAllocationLimit();
    if (!reader.canRead())
        return QImage();
    if (!withinDecodeLimits(reader.size()))
        return QImage();
    QImage image = reader.read();
    if (image.isNull() || !withinDecodeLimits(image.size()))
        return QImage();
    return image;
}

} // namespace

bool isValidPngImageSize(double width, double height) {
    return width * 4.0 * height <= kMaxBitmapBytes;
}

QSize getRepresentationSize(const QImage &image) {
    return image.isNull() ? QSize(0, 0) : image.size();
}

namespace {

// The transparent RGBA bitmap of exactly w x h pixels with the block drawn into it.
QImage drawIntoFreshBitmap(double width, double height, const DrawingBlock &block) {
    if (!block)
        return QImage();
    const int w = int(width);
    const int h = int(height);
    if (w <= 0 || h <= 0 || !isValidPngImageSize(w, h))
        return QImage();
    QImage bitmap(w, h, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return QImage();
    bitmap.fill(Qt::transparent);
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        block(painter, QRect(0, 0, w, h));
    }
    return bitmap;
}

} // namespace

QImage unscaledImageWithDrawingBlock(double width, double height, const DrawingBlock &block) {
    const QImage bitmap = drawIntoFreshBitmap(width, height, block);
    if (bitmap.isNull())
        return QImage();
    const QByteArray png = encodePngDeterministic(bitmap);
    if (png.isEmpty())
        return QImage();
    return decodeImageData(png, "png");
}

QByteArray pngWithDrawingBlock(double width, double height, const DrawingBlock &block) {
    const QImage bitmap = drawIntoFreshBitmap(width, height, block);
    // The bitmap is always RGBA, and 8-bit RGBA comes back from PNG unchanged:
    // these are the bytes of the read-back picture encoded again, without the
    // decode. A bitmap the decoder would refuse gives nothing, as there.
    if (bitmap.isNull() || !withinDecodeLimits(bitmap.size()))
        return QByteArray();
    return encodePngDeterministic(bitmap);
}

QImage scaledImageCopy(const QImage &image, int width, int height) {
    if (image.isNull())
        return QImage();
    return unscaledImageWithDrawingBlock(width, height, [&image](QPainter &painter, const QRect &bounds) {
        painter.drawImage(bounds, image);
    });
}

QByteArray scaledImagePng(const QImage &image, int width, int height) {
    if (image.isNull())
        return QByteArray();
    return pngWithDrawingBlock(width, height, [&image](QPainter &painter, const QRect &bounds) {
        painter.drawImage(bounds, image);
    });
}

QByteArray encodePngDeterministic(const QImage &image) {
    if (image.isNull())
        return QByteArray();
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage converted = image.convertToFormat(format);
    if (converted.isNull())
        return QByteArray();
    // A fresh image carries none of the source's text, resolution or colour space.
    QImage clean(converted.size(), format);
    if (clean.isNull())
        return QByteArray();
    const size_t rowBytes = size_t(converted.width()) * 4;
    for (int y = 0; y < converted.height(); ++y)
        std::memcpy(clean.scanLine(y), converted.constScanLine(y), rowBytes);

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(-1); // the encoder's fixed default compression
    if (!writer.write(clean))
        return QByteArray();
    return bytes;
}

QImage decodeImageData(const QByteArray &data, const QByteArray &format) {
    if (data.isEmpty())
        return QImage();
    QByteArray copy = data;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    return readWithLimits(reader);
}

QImage decodeImageFile(const QString &path, const QByteArray &format) {
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path, format);
    reader.setAutoTransform(false);
    return readWithLimits(reader);
}

bool isAcceptablePngData(const QByteArray &data) {
    // Signature, then the IHDR chunk first: length 13, type, width, height (big-endian).
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (data.size() < 33 || !data.startsWith(signature))
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    if (qFromBigEndian<quint32>(bytes + 8) != 13 || data.mid(12, 4) != "IHDR")
        return false;
    const quint32 width = qFromBigEndian<quint32>(bytes + 16);
    const quint32 height = qFromBigEndian<quint32>(bytes + 20);
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return false;
    return withinDecodeLimits(QSize(int(width), int(height)));
}

QString sha1Hex(const QByteArray &data) {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

bool isContentKey(const QString &key) {
    if (key.size() != 40)
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f')))
            return false;
    }
    return true;
}

QString safeImageFileStem(const QString &key) {
    if (key.isEmpty())
        return QString();
    const QString stem = key.toLower().normalized(QString::NormalizationForm_D);
    if (isContentKey(stem))
        return stem;
    if (stem.startsWith(QLatin1Char('.')) && isContentKey(stem.mid(1)))
        return stem;
    return QString();
}

} // namespace quorvix
