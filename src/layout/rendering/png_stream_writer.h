#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class QIODevice;

namespace quorvix {

// Writes a PNG picture band by band, so that a picture far larger than memory
// can be encoded while it is rendered. Each band is filtered and deflated on its
// own (compressBand, safe to run on many threads at once) into a piece of one
// zlib stream: every piece but the last ends on a byte boundary with a sync
// flush, and the pieces' Adler-32 sums are combined for the stream's trailer.
// The writer puts the pieces into IDAT chunks in order.
class PngStreamWriter {
public:
    struct Band {
        QByteArray deflated; // raw deflate data, ends on a byte boundary
        quint32 adler = 1;   // Adler-32 of the filtered rows
        qint64 filteredLength = 0;
        bool ok = false;
    };

    // `alpha`: 8-bit RGBA rows (the band's colours unpremultiplied); else 8-bit RGB.
    // `dotsPerMeter` goes into the pHYs chunk when above 0.
    PngStreamWriter(QIODevice *device, const QSize &size, bool alpha, int dotsPerMeter = 0);

    // Filters the band's rows (Up, the first row Sub) and deflates them at the
    // given zlib level; `last` ends the deflate stream.
    static Band compressBand(const QImage &band, bool alpha, bool last, int level);

    bool writeHeader();
    // Bands in order; the last one must have been compressed with `last`.
    bool writeBand(const Band &band);
    // The stream's Adler-32 trailer and the end chunk.
    bool finish();

    qint64 rowsWritten() const { return m_rowsWritten; }

private:
    bool writeChunk(const char type[4], const QByteArray &data);

    QIODevice *m_device;
    QSize m_size;
    bool m_alpha;
    int m_dotsPerMeter;
    quint32 m_adler = 1;
    qint64 m_rowsWritten = 0;
    bool m_failed = false;
};

} // namespace quorvix
