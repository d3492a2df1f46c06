#include "layout/rendering/png_stream_writer.h"

#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#include <cstring>

namespace quorvix {

namespace {

void appendBigEndian(QByteArray &data, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    data.append(bytes, 4);
}

} // namespace

PngStreamWriter::PngStreamWriter(QIODevice *device, const QSize &size, bool alpha, int dotsPerMeter)
    : m_device(device), m_size(size), m_alpha(alpha), m_dotsPerMeter(dotsPerMeter) {}

PngStreamWriter::Band PngStreamWriter::compressBand(const QImage &band, bool alpha, bool last, int level) {
    Band result;
    const QImage rows = band.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (rows.isNull())
        return result;
    const int width = rows.width(), height = rows.height();
    const qsizetype rowBytes = qsizetype(width) * (alpha ? 4 : 3);
    const int bpp = alpha ? 4 : 3;
    QByteArray filtered(qsizetype(height) * (rowBytes + 1), Qt::Uninitialized);
    uchar *out = reinterpret_cast<uchar *>(filtered.data());
    for (int y = 0; y < height; ++y) {
        const uchar *row = rows.constScanLine(y);
        uchar *dst = out + qsizetype(y) * (rowBytes + 1);
        if (y == 0) {
            dst[0] = 1; // Sub: the band above is not at hand
            std::memcpy(dst + 1, row, size_t(bpp));
            for (qsizetype i = bpp; i < rowBytes; ++i)
                dst[1 + i] = uchar(row[i] - row[i - bpp]);
        } else {
            dst[0] = 2; // Up
            const uchar *above = rows.constScanLine(y - 1);
            for (qsizetype i = 0; i < rowBytes; ++i)
                dst[1 + i] = uchar(row[i] - above[i]);
        }
    }
    result.filteredLength = filtered.size();
    result.adler = quint32(adler32_z(adler32_z(0, nullptr, 0), out, size_t(filtered.size())));

    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return result;
    result.deflated.resize(qsizetype(deflateBound(&stream, uLong(filtered.size()))) + 64);
    stream.next_in = out;
    stream.avail_in = uInt(filtered.size());
    stream.next_out = reinterpret_cast<Bytef *>(result.deflated.data());
    stream.avail_out = uInt(result.deflated.size());
    const int rc = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = last ? rc == Z_STREAM_END : (rc == Z_OK && stream.avail_in == 0);
    result.deflated.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    result.ok = ok;
    return result;
}

bool PngStreamWriter::writeChunk(const char type[4], const QByteArray &data) {
    if (m_failed)
        return false;
    QByteArray chunk;
    chunk.reserve(data.size() + 12);
    appendBigEndian(chunk, quint32(data.size()));
    chunk.append(type, 4);
    chunk.append(data);
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32_z(crc, reinterpret_cast<const Bytef *>(chunk.constData() + 4), size_t(data.size() + 4));
    appendBigEndian(chunk, quint32(crc));
    if (m_device->write(chunk) != chunk.size())
        m_failed = true;
    return !m_failed;
}

bool PngStreamWriter::writeHeader() {
    if (m_size.isEmpty())
        return false;
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    if (m_device->write(signature, 8) != 8)
        return (m_failed = true, false);
    QByteArray header;
    appendBigEndian(header, quint32(m_size.width()));
    appendBigEndian(header, quint32(m_size.height()));
    header.append(char(8));                // bit depth
    header.append(char(m_alpha ? 6 : 2)); // RGBA or RGB
    header.append(3, char(0));             // deflate, adaptive filters, no interlace
    if (!writeChunk("IHDR", header))
        return false;
    if (m_dotsPerMeter > 0) {
        QByteArray physical;
        appendBigEndian(physical, quint32(m_dotsPerMeter));
        appendBigEndian(physical, quint32(m_dotsPerMeter));
        physical.append(char(1)); // per metre
        if (!writeChunk("pHYs", physical))
            return false;
    }
    // The zlib header: deflate with a 32 KiB window, fastest level, no dictionary.
    return writeChunk("IDAT", QByteArray("\x78\x01", 2));
}

bool PngStreamWriter::writeBand(const Band &band) {
    if (!band.ok)
        return (m_failed = true, false);
    m_adler = quint32(adler32_combine(m_adler, band.adler, z_off_t(band.filteredLength)));
    const qint64 rowBytes = qint64(m_size.width()) * (m_alpha ? 4 : 3) + 1;
    m_rowsWritten += band.filteredLength / rowBytes;
    return band.deflated.isEmpty() || writeChunk("IDAT", band.deflated);
}

bool PngStreamWriter::finish() {
    if (m_rowsWritten != m_size.height())
        return (m_failed = true, false);
    QByteArray trailer;
    appendBigEndian(trailer, m_adler);
    return writeChunk("IDAT", trailer) && writeChunk("IEND", QByteArray());
}

} // namespace quorvix
