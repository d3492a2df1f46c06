/*
 * Encodes a picture as PNG from bands that are compressed independently of each other.
 * compressBand uses no writer state, so several threads can run it at once; it returns a piece of
 * raw deflate data with the checksum and length of its uncompressed bytes. The writer joins the
 * pieces into one zlib stream, adding the header, the combined checksum and the PNG chunks itself.
 * Calls must go writeHeader, then writeBand from the top band down, then finish. A failed device
 * write is remembered, and later chunks are refused.
 */
#include "layout/rendering/png_stream_writer.h"

#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvix {

namespace {

// PNG numbers and the zlib checksum are stored high byte first: 13 becomes 00 00 00 0D.
void appendBigEndian(QByteArray &data, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    data.append(bytes, 4);
}

} // namespace

PngStreamWriter::PngStreamWriter(QIODevice *device, const QSize &size, bool alpha, int dotsPerMeter)
    : m_device(device), m_size(size), m_alpha(alpha), m_dotsPerMeter(dotsPerMeter) {}

namespace {

// One row as PNG samples: RGB, or RGBA with the colours unpremultiplied.
inline void rowSamples(const QRgb *pixels, int width, bool alpha, uchar *out) {
    if (alpha) {
        for (int x = 0; x < width; ++x) {
            const QRgb p = qUnpremultiply(pixels[x]);
            out[0] = uchar(qRed(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qBlue(p));
            out[3] = uchar(qAlpha(p));
            out += 4;
        }
    } else {
        for (int x = 0; x < width; ++x) {
            const QRgb p = pixels[x];
            out[0] = uchar(qRed(p));
            out[1] = uchar(qGreen(p));
            out[2] = uchar(qBlue(p));
            out += 3;
        }
    }
}

// Scratch buffers of one worker thread, kept between its bands.
struct BandScratch {
    // Used in turn by the row's lowest bit, so the row above is still there, unfiltered, when the
    // next one is filtered.
    std::vector<uchar> rows[2];
    std::vector<uchar> filtered; // a few rows, handed to deflate together
    std::vector<uchar> deflated; // deflate's output window
};

constexpr int RowsPerChunk = 32;
constexpr size_t OutputWindow = 256 * 1024;

// Feeds the filtered rows to deflate and appends what comes out.
bool feed(z_stream &stream, BandScratch &scratch, size_t length, int flush, QByteArray &out) {
    stream.next_in = scratch.filtered.data();
    stream.avail_in = uInt(length);
    // A full output window means more may be waiting, so deflate is called again with the same
    // flush. It may then answer Z_BUF_ERROR for having nothing to do, which is not a failure and
    // adds no bytes.
    for (;;) {
        stream.next_out = scratch.deflated.data();
        stream.avail_out = uInt(scratch.deflated.size());
        const int rc = deflate(&stream, flush);
        if (rc == Z_STREAM_ERROR)
            return false;
        out.append(reinterpret_cast<const char *>(scratch.deflated.data()),
                   qsizetype(scratch.deflated.size() - stream.avail_out));
        if (rc == Z_STREAM_END)
            return true;
        // Done with this input when deflate left room in its output window.
        if (stream.avail_out != 0 && stream.avail_in == 0)
            return flush != Z_FINISH;
    }
}

} // namespace

PngStreamWriter::Band PngStreamWriter::compressBand(const QImage &band, bool alpha, bool last, int level) {
    Band result;
    const QImage::Format wanted = alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage source = band.format() == wanted ? band : band.convertToFormat(wanted);
    if (source.isNull())
        return result;
    const int width = source.width(), height = source.height();
    const int bpp = alpha ? 4 : 3;
    const size_t rowBytes = size_t(width) * size_t(bpp);
    // Resizing to the same sizes costs nothing, so later bands of a thread allocate no new scratch
    // memory.
    thread_local BandScratch scratch;
    for (std::vector<uchar> &row : scratch.rows)
        row.resize(rowBytes);
    // Rows are filtered a few at a time, never more than the band has.
    scratch.filtered.resize(size_t(std::clamp(height, 1, RowsPerChunk)) * (rowBytes + 1));
    scratch.deflated.resize(OutputWindow);

    z_stream stream{};
    // Negative window bits ask for raw deflate, without the zlib header and checksum. Those may
    // occur only once in the file, so the writer adds them around all bands.
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return result;
    // Raw deflate keeps no Adler-32, so it is computed here, over the filtered bytes including
    // each row's filter byte.
    quint32 adler = quint32(adler32_z(0, nullptr, 0));
    bool ok = true;
    for (int y0 = 0; y0 < height && ok; y0 += RowsPerChunk) {
        const int y1 = std::min(height, y0 + RowsPerChunk);
        for (int y = y0; y < y1; ++y) {
            uchar *row = scratch.rows[y & 1].data();
            rowSamples(reinterpret_cast<const QRgb *>(source.constScanLine(y)), width, alpha, row);
            uchar *dst = scratch.filtered.data() + size_t(y - y0) * (rowBytes + 1);
            // y counts within the band, so each band starts with a Sub row and needs no pixels
            // from its neighbour. The first pixel has none to its left and is copied. Differences
            // wrap at 256: 10 after 250 is stored as 16, and the decoder's addition wraps back.
            if (y == 0) {
                dst[0] = 1; // Sub: the band above is not at hand
                std::memcpy(dst + 1, row, size_t(bpp));
                for (size_t i = size_t(bpp); i < rowBytes; ++i)
                    dst[1 + i] = uchar(row[i] - row[i - size_t(bpp)]);
            } else {
                // A row equal to the one above becomes all zeros, which suits plain background.
                dst[0] = 2; // Up
                const uchar *above = scratch.rows[(y - 1) & 1].data();
                for (size_t i = 0; i < rowBytes; ++i)
                    dst[1 + i] = uchar(row[i] - above[i]);
            }
        }
        const size_t length = size_t(y1 - y0) * (rowBytes + 1);
        adler = quint32(adler32_z(adler, scratch.filtered.data(), length));
        // Z_SYNC_FLUSH ends a band on a byte boundary without marking the end of the stream, so
        // the next band's data can follow directly. Z_FINISH sets that mark and belongs to the
        // last band alone.
        const int flush = y1 < height ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
        ok = feed(stream, scratch, length, flush, result.deflated);
    }
    deflateEnd(&stream);
    result.filteredLength = qint64(height) * qint64(rowBytes + 1);
    result.adler = adler;
    result.ok = ok;
    return result;
}

bool PngStreamWriter::writeChunk(const char type[4], const QByteArray &data) {
    if (m_failed)
        return false;
    QByteArray chunk;
    // The 12 extra bytes are length, type and CRC, four each.
    chunk.reserve(data.size() + 12);
    appendBigEndian(chunk, quint32(data.size()));
    chunk.append(type, 4);
    chunk.append(data);
    uLong crc = crc32(0, nullptr, 0);
    // The CRC covers type and data but not the length, hence the start at byte 4.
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
    header.append(char(8));               // bit depth
    header.append(char(m_alpha ? 6 : 2)); // RGBA or RGB
    header.append(3, char(0));            // deflate, adaptive filters, no interlace
    if (!writeChunk("IHDR", header))
        return false;
    // pHYs has to stand before the first IDAT chunk. Decoders join all IDAT chunks into one
    // stream, so the two zlib header bytes can have a chunk of their own.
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
    // Gives the checksum of all bytes so far without reading them again; it depends on the order
    // of the bands and on the exact length of the added one.
    m_adler = quint32(adler32_combine(m_adler, band.adler, z_off_t(band.filteredLength)));
    // Includes the filter byte: an opaque picture 4000 wide has 12001 bytes a row, so a
    // filteredLength of 6288524 counts as 524 rows.
    const qint64 rowBytes = qint64(m_size.width()) * (m_alpha ? 4 : 3) + 1;
    m_rowsWritten += band.filteredLength / rowBytes;
    return band.deflated.isEmpty() || writeChunk("IDAT", band.deflated);
}

bool PngStreamWriter::finish() {
    // Refuses to close a picture with missing or surplus rows, as its data would not match the
    // height in the header.
    if (m_rowsWritten != m_size.height())
        return (m_failed = true, false);
    QByteArray trailer;
    appendBigEndian(trailer, m_adler);
    return writeChunk("IDAT", trailer) && writeChunk("IEND", QByteArray());
}

} // namespace quorvix
