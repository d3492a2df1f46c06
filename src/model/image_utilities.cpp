#include "model/image_utilities.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QScopeGuard>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>

#include <png.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/string_table.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <system_error>
#include <vector>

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

// ---- SVG pictures and the files they name ----------------------------------

constexpr qint64 kMaximumSvgBytes = 64 * 1024 * 1024;

bool isSvgFormat(const QByteArray &format) {
    return format == "svg" || format == "svgz";
}

// The gzip-compressed document of an .svgz picture, unpacked; empty when damaged or larger than the cap.
QByteArray gunzipped(const QByteArray &data) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return QByteArray();
    const auto end = qScopeGuard([&stream] { inflateEnd(&stream); });
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    QByteArray out;
    char chunk[64 * 1024];
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof(chunk);
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END)
            return QByteArray();
        out.append(chunk, qsizetype(sizeof(chunk) - stream.avail_out));
        if (out.size() > kMaximumSvgBytes)
            return QByteArray();
        if (status == Z_STREAM_END)
            return out;
        if (stream.avail_in == 0 && stream.avail_out != 0)
            return QByteArray(); // cut short
    }
}

// The name under which the SVG renderer may read the picture an <image> names, empty when it may
// not: one carried inline, or a regular file (never a pipe, device or folder, on which reading
// would wait or never end), and neither an SVG in turn, which would name further files. The
// renderer takes a name that starts with "data" as inline data (kept only as a "data:" address in
// base64) and any other as a path, a relative one beside the SVG's own file (none for bytes, never
// the program's working folder).
QString readablePictureReference(const QString &href, const QString &folder) {
    if (href.startsWith(QLatin1String("data"))) {
        const qsizetype start = href.lastIndexOf(QLatin1String("base64,"));
        if (!href.startsWith(QLatin1String("data:")) || start < 0)
            return QString();
        QByteArray bytes = QByteArray::fromBase64(href.mid(start + 7).toLatin1());
        QBuffer buffer(&bytes);
        return buffer.open(QIODevice::ReadOnly) && !isSvgFormat(QImageReader::imageFormat(&buffer))
                   ? href
                   : QString();
    }
    const bool relative = QUrl(href).isRelative() && QFileInfo(href).isRelative();
    if (relative && folder.isEmpty())
        return QString();
    const QString path = relative ? QDir(folder).absoluteFilePath(href) : href;
    return QFileInfo(path).isFile() && !isSvgFormat(QImageReader::imageFormat(path)) ? path : QString();
}

// The SVG document as the renderer reads it (entities replaced, no document type), its <image>
// elements kept only where their pictures may be read; empty when it is no well-formed document.
QByteArray svgWithReadablePictures(const QByteArray &svg, const QString &folder) {
    QXmlStreamReader reader(svg);
    reader.setNamespaceProcessing(false);
    QByteArray out;
    QXmlStreamWriter writer(&out);
    const auto localName = [](QStringView name) { return name.mid(name.lastIndexOf(u':') + 1); };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument();
            break;
        case QXmlStreamReader::StartElement: {
            writer.writeStartElement(reader.qualifiedName().toString());
            const bool image = localName(reader.qualifiedName()) == u"image";
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                QString value = attribute.value().toString();
                if (image && localName(attribute.qualifiedName()) == u"href") {
                    value = readablePictureReference(value, folder);
                    if (value.isEmpty())
                        continue;
                }
                writer.writeAttribute(attribute.qualifiedName().toString(), value);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                              reader.processingInstructionData().toString());
            break;
        case QXmlStreamReader::EndDocument:
            writer.writeEndDocument();
            break;
        default: // the document type and references to entities it does not declare
            break;
        }
    }
    return reader.hasError() ? QByteArray() : out;
}

QImage readChecked(QImageReader &reader);

// An SVG picture is drawn from its document with the pictures it names checked first.
QImage readSvg(QImageReader &reader) {
    QIODevice *device = reader.device();
    if (!device || device->size() > kMaximumSvgBytes || !device->seek(0))
        return QImage();
    QByteArray document = device->read(kMaximumSvgBytes + 1);
    if (document.startsWith("\x1f\x8b"))
        document = gunzipped(document);
    const auto *file = qobject_cast<QFile *>(device);
    QByteArray checked =
        svgWithReadablePictures(document, file ? QFileInfo(file->fileName()).absolutePath() : QString());
    if (checked.isEmpty())
        return QImage();
    QBuffer buffer(&checked);
    buffer.open(QIODevice::ReadOnly);
    QImageReader svgReader(&buffer, "svg");
    return readChecked(svgReader);
}

QImage readWithLimits(QImageReader &reader) {
    applyAllocationLimit();
    // A photo is shown upright, turned as its camera recorded (EXIF orientation), as viewers show
    // it; the pictures the stores write carry no turn.
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return QImage();
    if (isSvgFormat(reader.format()))
        return readSvg(reader);
    return readChecked(reader);
}

QImage readChecked(QImageReader &reader) {
    if (!reader.canRead())
        return QImage();
    if (!withinDecodeLimits(reader.size()))
        return QImage();
    QImage image = reader.read();
    if (image.isNull() || !withinDecodeLimits(image.size()))
        return QImage();
    // Pixels in the space of an embedded colour profile (Adobe RGB, Display P3) are turned into
    // sRGB, the space pictures are drawn in and that of the profile-free pictures the stores write;
    // kept as they are, their colours would change.
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && !space.iccProfile().isEmpty() && space != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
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

namespace {

// ---- RGBA pictures written as the system's PNG encoder writes them ---------
//
// The image writer hands an RGBA picture to libpng with its defaults: each
// row filtered with the filter of least sum of absolute (signed) bytes among
// None, Sub, Up, Average and Paeth, the first winning a tie; the rows deflated
// at the default level with the "filtered" strategy, a 32 KiB window and 8 KiB
// IDAT chunks. Doing the same here gives the same bytes, with the rows filtered
// on a helper thread while the calling thread deflates: large pictures encode
// in about half the time. libpng narrows the window for small pictures, which
// are left to the writer.

constexpr size_t kPngOwnWriterMinimumData = 16384 + 1;
constexpr int kPngIdatChunkSize = 8192;

void appendPngChunk(QByteArray &out, const char *type, const uchar *data, size_t size) {
    uchar header[8];
    qToBigEndian<quint32>(quint32(size), header);
    std::memcpy(header + 4, type, 4);
    out.append(reinterpret_cast<const char *>(header), 8);
    out.append(reinterpret_cast<const char *>(data), qsizetype(size));
    uLong crc = crc32(0L, header + 4, 4);
    if (size > 0)
        crc = crc32(crc, data, uInt(size));
    uchar tail[4];
    qToBigEndian<quint32>(quint32(crc), tail);
    out.append(reinterpret_cast<const char *>(tail), 4);
}

constexpr size_t kPngPixelBytes = 4;
constexpr size_t kPngFilterBlock = 256;

enum PngFilterType : uchar { PngFilterNone, PngFilterSub, PngFilterUp, PngFilterAverage, PngFilterPaeth };

// The sum of the bytes' absolute values as signed bytes: how libpng rates a filter.
inline size_t pngFilterCost(const uchar *bytes, size_t count) {
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += bytes[i] < 128 ? bytes[i] : 256 - bytes[i];
    return sum;
}

// The filtered bytes after the first pixel: `cur` and `prev` point at the same
// byte of the row and of the row above, with a whole pixel before them.
// Separate buffers (restrict), so that the loops become vector code.
template <PngFilterType Type>
inline void pngResiduals(const uchar *__restrict cur, const uchar *__restrict prev, uchar *__restrict out,
                         size_t count) {
    constexpr ptrdiff_t bpp = ptrdiff_t(kPngPixelBytes);
    for (size_t k = 0; k < count; ++k) {
        const ptrdiff_t i = ptrdiff_t(k);
        if constexpr (Type == PngFilterSub) {
            out[k] = uchar(cur[i] - cur[i - bpp]);
        } else if constexpr (Type == PngFilterUp) {
            out[k] = uchar(cur[i] - prev[i]);
        } else if constexpr (Type == PngFilterAverage) {
            out[k] = uchar(cur[i] - ((cur[i - bpp] + prev[i]) >> 1));
        } else {
            const short a = cur[i - bpp], b = prev[i], c = prev[i - bpp];
            short pa = short(b - c);
            pa = pa < 0 ? short(-pa) : pa;
            short pb = short(a - c);
            pb = pb < 0 ? short(-pb) : pb;
            short pc = short(a + b - 2 * c);
            pc = pc < 0 ? short(-pc) : pc;
            const short upper = pb <= pc ? b : c;
            out[k] = uchar(cur[i] - (pa <= pb && pa <= pc ? a : upper));
        }
    }
}

// One candidate filter over a row of `n` bytes: the bytes go to `trial`, and
// when their cost is below `best`, to `out` with the filter type. A candidate
// is given up as soon as its cost reaches `best`: it can no longer win.
template <PngFilterType Type>
void tryPngFilter(const uchar *cur, const uchar *prev, size_t n, uchar *trial, size_t &best, uchar *out) {
    // The first pixel: the bytes before it count as 0.
    const size_t lead = std::min(n, kPngPixelBytes);
    for (size_t i = 0; i < lead; ++i) {
        if constexpr (Type == PngFilterSub)
            trial[i] = cur[i];
        else if constexpr (Type == PngFilterAverage)
            trial[i] = uchar(cur[i] - prev[i] / 2);
        else // Up, and Paeth predicting from above alone
            trial[i] = uchar(cur[i] - prev[i]);
    }
    size_t cost = pngFilterCost(trial, lead);
    size_t i = lead;
    for (; i + kPngFilterBlock <= n; i += kPngFilterBlock) {
        pngResiduals<Type>(cur + i, prev + i, trial + i, kPngFilterBlock);
        cost += pngFilterCost(trial + i, kPngFilterBlock);
        if (cost >= best)
            return;
    }
    pngResiduals<Type>(cur + i, prev + i, trial + i, n - i);
    cost += pngFilterCost(trial + i, n - i);
    if (cost >= best)
        return;
    best = cost;
    out[0] = Type;
    std::memcpy(out + 1, trial, n);
}

// Writes the filter type and the filtered row of `n` bytes to `out` (n + 1):
// the filter of least cost, the first of equal ones, as libpng chooses.
void filterPngRow(const uchar *cur, const uchar *prev, size_t n, uchar *out, uchar *trial) {
    out[0] = PngFilterNone;
    std::memcpy(out + 1, cur, n);
    size_t best = pngFilterCost(cur, n);
    tryPngFilter<PngFilterSub>(cur, prev, n, trial, best, out);
    tryPngFilter<PngFilterUp>(cur, prev, n, trial, best, out);
    tryPngFilter<PngFilterAverage>(cur, prev, n, trial, best, out);
    tryPngFilter<PngFilterPaeth>(cur, prev, n, trial, best, out);
}

void argbRowToRgba(const QImage &image, int y, uchar *out) {
    const auto *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x, out += 4) {
        out[0] = uchar(qRed(pixels[x]));
        out[1] = uchar(qGreen(pixels[x]));
        out[2] = uchar(qBlue(pixels[x]));
        out[3] = uchar(qAlpha(pixels[x]));
    }
}

// The filtered rows [first, last) of an ARGB32 picture, each a filter byte and its RGBA bytes.
std::vector<uchar> filterPngRows(const QImage &image, int first, int last) {
    const size_t n = size_t(image.width()) * 4;
    std::vector<uchar> rows((n + 1) * size_t(last - first));
    std::vector<uchar> prev(n, 0), cur(n), trial(n);
    if (first > 0)
        argbRowToRgba(image, first - 1, prev.data());
    for (int y = first; y < last; ++y) {
        argbRowToRgba(image, y, cur.data());
        filterPngRow(cur.data(), prev.data(), n, rows.data() + (n + 1) * size_t(y - first), trial.data());
        std::swap(prev, cur);
    }
    return rows;
}

bool ownPngWriterTakesSize(const QSize &size) {
    return (size_t(size.width()) * kPngPixelBytes + 1) * size_t(size.height()) >= kPngOwnWriterMinimumData;
}

bool usesOwnPngWriter(const QImage &image) {
    return image.format() == QImage::Format_ARGB32 && ownPngWriterTakesSize(image.size());
}

// Makes the picture's rows up to (not including) the given one ready to be
// read; false when they cannot be had. Called in order on one thread.
using PngRowsPreparer = std::function<bool(int rows)>;

// The pixels of an ARGB32 picture (usesOwnPngWriter) as PNG bytes with the
// given resolution; the picture's text and colour space are left out. With a
// preparer, the rows are read only as far as it made them ready; empty when
// it fails.
QByteArray encodeArgbPng(const QImage &image, int dotsPerMeterX, int dotsPerMeterY,
                         const PngRowsPreparer &prepareRows = {}) {
    const int width = image.width();
    const int height = image.height();
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    uchar header[13] = {};
    qToBigEndian<quint32>(quint32(width), header);
    qToBigEndian<quint32>(quint32(height), header + 4);
    header[8] = 8; // bits per channel
    header[9] = 6; // RGBA
    appendPngChunk(out, "IHDR", header, sizeof header);
    if (dotsPerMeterX > 0 || dotsPerMeterY > 0) {
        uchar resolution[9];
        qToBigEndian<quint32>(quint32(dotsPerMeterX), resolution);
        qToBigEndian<quint32>(quint32(dotsPerMeterY), resolution + 4);
        resolution[8] = 1; // per metre
        appendPngChunk(out, "pHYs", resolution, sizeof resolution);
    }

    // The rows are filtered in bands on a helper thread, each band deflated
    // here as soon as it is ready; about 256 KiB of rows a band, at most 16.
    // The helper keeps at most a few bands ahead, so that a large picture is
    // not held a second time whole.
    const qint64 rowBytes = qint64(width) * qint64(kPngPixelBytes) + 1;
    const int bands = int(std::clamp<qint64>(std::min<qint64>(rowBytes * height / (256 * 1024), height), 1, 16));
    std::vector<std::promise<std::vector<uchar>>> promised(static_cast<size_t>(bands));
    std::vector<std::future<std::vector<uchar>>> filtered;
    for (auto &band : promised)
        filtered.push_back(band.get_future());
    std::counting_semaphore<> bandsAhead(4);
    const auto filterAll = [&image, &promised, &bandsAhead, &prepareRows, bands, height] {
        for (int band = 0; band < bands; ++band) {
            bandsAhead.acquire();
            try {
                const int first = int(qint64(height) * band / bands);
                const int last = int(qint64(height) * (band + 1) / bands);
                if (prepareRows && !prepareRows(last))
                    throw std::runtime_error("rows not available");
                promised[size_t(band)].set_value(filterPngRows(image, first, last));
            } catch (...) {
                promised[size_t(band)].set_exception(std::current_exception());
            }
        }
    };
    std::future<void> filtering;
    // Whatever way the deflating ends, the helper may run to its end before
    // it is waited for.
    const auto releaseHelper = qScopeGuard([&bandsAhead, bands] { bandsAhead.release(bands); });
    try {
        if (bands > 1)
            filtering = std::async(std::launch::async, filterAll);
    } catch (const std::system_error &) {
        // no thread to spare: filtered here as below
    }
    if (!filtering.valid()) {
        bandsAhead.release(bands);
        filterAll(); // all bands first, then the deflating
    }
    z_stream stream = {};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK)
        return QByteArray(); // released by the guard, the helper ends and is waited for
    uchar chunk[kPngIdatChunkSize];
    stream.next_out = chunk;
    stream.avail_out = kPngIdatChunkSize;
    bool ok = true;
    for (int band = 0; band < bands && ok; ++band) {
        std::vector<uchar> rows;
        try {
            rows = filtered[size_t(band)].get();
        } catch (...) {
            ok = false;
            break;
        }
        const bool lastBand = band == bands - 1;
        stream.next_in = rows.data();
        stream.avail_in = uInt(rows.size());
        for (;;) {
            const int result = deflate(&stream, lastBand ? Z_FINISH : Z_NO_FLUSH);
            if (stream.avail_out == 0) {
                appendPngChunk(out, "IDAT", chunk, kPngIdatChunkSize);
                stream.next_out = chunk;
                stream.avail_out = kPngIdatChunkSize;
            }
            if (result == Z_STREAM_END) {
                if (stream.avail_out < uInt(kPngIdatChunkSize))
                    appendPngChunk(out, "IDAT", chunk, kPngIdatChunkSize - stream.avail_out);
                break;
            }
            if (result != Z_OK) {
                ok = false;
                break;
            }
            if (!lastBand && stream.avail_in == 0)
                break; // what is still held comes out with the next band
        }
        bandsAhead.release();
    }
    deflateEnd(&stream);
    if (!ok)
        return QByteArray();
    appendPngChunk(out, "IEND", nullptr, 0);
    return out;
}

} // namespace

QByteArray encodePngDeterministic(const QImage &image) {
    if (image.isNull())
        return QByteArray();
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    const QImage converted = image.convertToFormat(format);
    if (converted.isNull())
        return QByteArray();
    if (usesOwnPngWriter(converted)) {
        // The pixels alone, at the resolution of a fresh image as the writer
        // below gets them, without copying them first.
        const QImage fresh(1, 1, format);
        return encodeArgbPng(converted, fresh.dotsPerMeterX(), fresh.dotsPerMeterY());
    }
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
    return readWithLimits(reader);
}

QImage decodeImageFile(const QString &path, const QByteArray &format) {
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path, format);
    return readWithLimits(reader);
}

QString imageFileReadFailureReason(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QImageReader reader(&file);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return localizedString(QStringLiteral("image_file_not_a_picture_reason"));
    if (!withinDecodeLimits(reader.size()))
        return localizedString(QStringLiteral("image_file_too_large_reason"));
    return localizedString(QStringLiteral("image_file_damaged_reason"));
}

namespace {

// ---- a picture's copy made while the picture is decoded ---------------------

// How many of a picture's rows are decoded, told by the decoding thread to
// the one drawing the copy.
class DecodedRowCount {
public:
    void publish(int rows) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_rows = rows;
        }
        m_changed.notify_all();
    }
    void fail() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_failed = true;
        }
        m_changed.notify_all();
    }
    // Waits until that many rows are decoded; false when the decoding failed.
    bool waitFor(int rows) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_failed || m_rows >= rows; });
        return !m_failed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_rows = 0;
    bool m_failed = false;
};

// scaledImagePng(source, size) while the source's rows are being decoded:
// the copy is drawn band by band as the rows under each band arrive (a band
// drawn under a clip has the pixels of the whole drawing), then converted and
// encoded as encodePngDeterministic converts and encodes the whole copy.
// Only for a copy the own PNG writer takes.
QByteArray scaledPngOfDecodingPicture(const QImage &source, DecodedRowCount &decoded, const QSize &size) {
    const int width = size.width();
    const int height = size.height();
    QImage drawn(width, height, QImage::Format_ARGB32_Premultiplied);
    QImage rows(width, height, QImage::Format_ARGB32);
    if (drawn.isNull() || rows.isNull())
        return QByteArray();
    drawn.fill(Qt::transparent);
    uchar *const rowBits = rows.bits();
    int ready = 0;
    std::unique_ptr<QPainter> painter;
    const auto prepare = [&](int upTo) {
        if (upTo <= ready)
            return true;
        // The smooth scaling reads the two source rows around each row's centre.
        const qint64 needed = (qint64(upTo) * source.height() + height - 1) / height + 2;
        if (!decoded.waitFor(int(std::min<qint64>(needed, source.height()))))
            return false;
        if (!painter) {
            painter = std::make_unique<QPainter>(&drawn);
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter->setOpacity(1.0);
        }
        painter->setClipRect(QRect(0, ready, width, upTo - ready));
        painter->drawImage(QRect(0, 0, width, height), source);
        if (upTo == height)
            painter.reset();
        const QImage band(drawn.constScanLine(ready), width, upTo - ready, drawn.bytesPerLine(),
                          QImage::Format_ARGB32_Premultiplied);
        const QImage converted = band.convertToFormat(QImage::Format_ARGB32);
        if (converted.isNull())
            return false;
        for (int y = 0; y < converted.height(); ++y)
            std::memcpy(rowBits + qsizetype(ready + y) * rows.bytesPerLine(), converted.constScanLine(y),
                        size_t(width) * 4);
        ready = upTo;
        return true;
    };
    const QImage fresh(1, 1, QImage::Format_ARGB32);
    return encodeArgbPng(rows, fresh.dotsPerMeterX(), fresh.dotsPerMeterY(), prepare);
}

// Has the system give a large picture's fresh memory its pages ahead of the
// thread decoding into it, which then writes its rows without stopping at
// each new page. The contents are not touched; where the system has no such
// request nothing is done.
void populatePictureMemory(const uchar *bits, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const uintptr_t page = uintptr_t(pageSize);
    uintptr_t start = (uintptr_t(bits) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(bits) + bytes) & ~(page - 1);
    constexpr uintptr_t Step = uintptr_t(4) << 20;
    for (; start < end; start += Step)
        if (madvise(reinterpret_cast<void *>(start), size_t(std::min(Step, end - start)),
                    MADV_POPULATE_WRITE) != 0)
            return;
#else
    Q_UNUSED(bits);
    Q_UNUSED(bytes);
#endif
}

// Pictures from this size on have their memory populated ahead of the decoding.
constexpr size_t kPopulatedPictureBytes = size_t(16) << 20;

// libpng's reading from a QFile; a short read is an error.
void readPngFromFile(png_structp png, png_bytep data, png_size_t length) {
    auto *file = static_cast<QFile *>(png_get_io_ptr(png));
    while (length > 0) {
        const qint64 read = file->read(reinterpret_cast<char *>(data), qint64(length));
        if (read <= 0) {
            png_error(png, "Read Error");
            return;
        }
        data += read;
        length -= size_t(read);
    }
}

void ignorePngWarning(png_structp, png_const_charp) {}

// The steps below that libpng may leave by a long jump: each sets its own
// return point and holds nothing that needs destroying.
bool readPngInfo(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    return true;
}

bool setUpPngRows(png_structp png, png_infop info, bool opaque) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    // 8-bit RGB(A) as QImage's 32-bit formats: BGRA in memory.
    if (opaque)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_read_update_info(png, info);
    return true;
}

bool readPngRowsTelling(png_structp png, uchar *bits, qsizetype bytesPerLine, int height,
                        DecodedRowCount *decoded) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int y = 0; y < height; ++y) {
        png_read_row(png, bits + qsizetype(y) * bytesPerLine, nullptr);
        if ((y + 1) % 32 == 0 || y + 1 == height)
            decoded->publish(y + 1);
    }
    return true;
}

bool readPngEnd(png_structp png, png_infop end) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_end(png, end);
    return true;
}

void copyPngTexts(png_structp png, png_infop info, QImage &image) {
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        const png_text &text = texts[i];
        const QString value = text.itxt_length ? QString::fromUtf8(text.text, qsizetype(text.itxt_length))
                                               : QString::fromLatin1(text.text, qsizetype(text.text_length));
        image.setText(QString::fromLatin1(text.key), value);
    }
}

// The colour space the image reader gives a PNG without an ICC profile.
QColorSpace pngColorSpace(png_structp png, png_infop info) {
    int intent = -1;
    if (png_get_valid(png, info, PNG_INFO_sRGB) && png_get_sRGB(png, info, &intent) && intent >= 0 &&
        intent <= 3)
        return QColorSpace(QColorSpace::SRgb);
    double gamma = 0;
    if (!png_get_valid(png, info, PNG_INFO_gAMA) || !png_get_gAMA(png, info, &gamma) ||
        !(float(gamma) > 0.0f))
        return QColorSpace();
    if (png_get_valid(png, info, PNG_INFO_cHRM)) {
        double wx, wy, rx, ry, gx, gy, bx, by;
        png_get_cHRM(png, info, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by);
        const QColorSpace primaries(QPointF(wx, wy), QPointF(rx, ry), QPointF(gx, gy), QPointF(bx, by),
                                    QColorSpace::TransferFunction::Gamma, float(gamma));
        if (primaries.isValid())
            return primaries;
    }
    return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, float(gamma));
}

struct PngReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_infop end = nullptr;
    PngReadState() {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignorePngWarning);
        if (png) {
            info = png_create_info_struct(png);
            end = png_create_info_struct(png);
        }
    }
    ~PngReadState() {
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, end ? &end : nullptr);
    }
    PngReadState(const PngReadState &) = delete;
    PngReadState &operator=(const PngReadState &) = delete;
};

} // namespace

DecodedPictureFile decodeImageFileWithScaledPng(const QString &path,
                                                const std::function<QSize(const QSize &)> &copySize) {
    // The image reader's way, with the copy made afterwards.
    const auto readWhole = [&] {
        DecodedPictureFile result;
        result.image = decodeImageFile(path);
        if (!result.image.isNull() && copySize) {
            result.copySize = copySize(result.image.size());
            if (!result.copySize.isEmpty())
                result.copyPng =
                    scaledImagePng(result.image, result.copySize.width(), result.copySize.height());
        }
        return result;
    };
    if (!copySize)
        return readWhole();
    QFile file(path);
    char signature[8];
    if (!file.open(QIODevice::ReadOnly) || file.peek(signature, 8) != 8 ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(signature), 0, 8) != 0)
        return readWhole();
    PngReadState state;
    if (!state.png || !state.info || !state.end)
        return readWhole();
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
    // As the image reader: pictures with a too-far-back distance still read.
    png_set_option(state.png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
    png_set_read_fn(state.png, &file, readPngFromFile);
    if (!readPngInfo(state.png, state.info))
        return readWhole();
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(state.png, state.info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    // Other kinds (and colour profiles) are left to the image reader.
    if (depth != 8 || (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGB_ALPHA) ||
        interlace != PNG_INTERLACE_NONE || png_get_valid(state.png, state.info, PNG_INFO_tRNS) ||
        png_get_valid(state.png, state.info, PNG_INFO_iCCP) || width > 0x7fffffffu || height > 0x7fffffffu)
        return readWhole();
    const QSize size{int(width), int(height)};
    applyAllocationLimit();
    if (size.isEmpty() || !withinDecodeLimits(size))
        return DecodedPictureFile();
    const bool opaque = colorType == PNG_COLOR_TYPE_RGB;
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (image.isNull() || !setUpPngRows(state.png, state.info, opaque))
        return DecodedPictureFile();

    DecodedPictureFile result;
    result.copySize = copySize(size);
    const QSize &copy = result.copySize;
    const bool copyRefused =
        !copy.isEmpty() && (!isValidPngImageSize(copy.width(), copy.height()) || !withinDecodeLimits(copy));
    uchar *const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    DecodedRowCount decoded;
    std::future<QByteArray> copying;
    if (!copy.isEmpty() && !copyRefused && ownPngWriterTakesSize(copy)) {
        // The rows as they are written, seen through an image that shares nothing with `image`.
        const QImage source(static_cast<const uchar *>(bits), size.width(), size.height(), bytesPerLine,
                            image.format());
        try {
            const size_t bytes = size_t(bytesPerLine) * size_t(size.height());
            copying = std::async(std::launch::async, [source, &decoded, copy, bits, bytes] {
                // Before the first rows are there to draw, this thread has time
                // to spare: it has the picture's memory made ready meanwhile.
                if (bytes >= kPopulatedPictureBytes)
                    populatePictureMemory(bits, bytes);
                return scaledPngOfDecodingPicture(source, decoded, copy);
            });
        } catch (const std::system_error &) {
            // no thread to spare: the copy is made afterwards
        }
    }
    const bool read = readPngRowsTelling(state.png, bits, bytesPerLine, size.height(), &decoded) &&
                      readPngEnd(state.png, state.end);
    if (!read) {
        decoded.fail();
        if (copying.valid())
            copying.wait();
        return DecodedPictureFile();
    }
    image.setDotsPerMeterX(int(png_get_x_pixels_per_meter(state.png, state.info)));
    image.setDotsPerMeterY(int(png_get_y_pixels_per_meter(state.png, state.info)));
    png_int_32 offsetX = 0;
    png_int_32 offsetY = 0;
    int unit = PNG_OFFSET_PIXEL;
    png_get_oFFs(state.png, state.info, &offsetX, &offsetY, &unit);
    if (unit == PNG_OFFSET_PIXEL)
        image.setOffset(QPoint(offsetX, offsetY));
    copyPngTexts(state.png, state.info, image);
    copyPngTexts(state.png, state.end, image);
    const QColorSpace colorSpace = pngColorSpace(state.png, state.info);
    if (colorSpace.isValid())
        image.setColorSpace(colorSpace);
    if (copying.valid())
        result.copyPng = copying.get();
    else if (!copy.isEmpty() && !copyRefused)
        result.copyPng = scaledImagePng(image, copy.width(), copy.height());
    result.image = image;
    return result;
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
