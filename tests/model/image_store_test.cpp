/*
 * Exercises the picture stores, the picture source cache, the PNG encoding and decoding helpers
 * and the image settings, on real files in a temporary folder. Generated pictures go in through
 * the storing or capturing calls, and the results are checked on disk, through the read calls and,
 * where available, with the command line tools identify and sha1sum. Content decides names: a
 * picture's key is the SHA-1 of its encoded PNG bytes, so many checks rest on the encoder giving
 * equal bytes for equal pixels. Hooks, environment and user defaults are process-wide, so tests
 * that set a hook or a default put it back themselves.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/custom_image_settings.h"
#include "model/custom_image_store.h"
#include "model/image_source.h"
#include "model/image_source_cache.h"
#include "model/image_utilities.h"
#include "model/null_image_store.h"
#include "platform/atomic_file.h"
#include "platform/notification_center.h"
#include "platform/user_defaults.h"
#include "support/test_support.h"

using namespace quorvix;
using quorvix::test::runTool;
using quorvix::test::toolAvailable;

namespace {

// A picture with a gradient, so that scaling and encoding have real work.
QImage makePicture(int w, int h, bool alpha = false, int seed = 0) {
    // RGB32 still stores a fourth byte per pixel, which Qt expects to be 0xff, hence the fixed
    // alpha in the opaque case.
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Each channel is cut to a byte, so red wraps about every 37 columns (37 * 7 = 259). With
        // alpha, column 0 of seed 0 is fully transparent and alpha climbs by one per column.
        // Another seed gives other pixels, and so another key, at the same size.
        for (int x = 0; x < w; ++x)
            row[x] = qRgba((x * 7 + seed) & 0xff, (y * 3 + seed * 5) & 0xff, (x + y + seed) & 0xff,
                           alpha ? ((x + seed) & 0xff) : 0xff);
    }
    return image;
}

// Asks an outside tool for the size, so the check does not lean on the decoder under test. Output
// that is not exactly two words gives an invalid QSize, which then fails the caller's comparison.
QSize identifySize(const QString &path) {
    const auto result = runTool("identify", {"-format", "%w %h", path});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    const QList<QByteArray> parts = result.out.trimmed().split(' ');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// sha1sum prints 40 hex digits followed by the file name; only the digits are kept.
QString sha1sumOf(const QString &path) {
    const auto result = runTool("sha1sum", {path});
    EXPECT_EQ(result.exitCode, 0);
    return QString::fromLatin1(result.out.left(40));
}

// A file that cannot be opened reads as an empty array, the same as an empty file, so compare
// against bytes known not to be empty.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects the store notifications of one store.
struct NotificationLog {
    // The observer is registered for this one store, so what other stores post is not collected.
    // The callback keeps the address of this object, which must therefore stay where it was built
    // for as long as the token is registered.
    explicit NotificationLog(const CustomImageStore *store) {
        token = NotificationCenter::defaultCenter().addObserver(
            customImagesChangedNotification, store, [this](const Notification &n) {
                entries.append({n.userInfo.value(customImageNotificationHashKey).toString(),
                                n.userInfo.value(customImageNotificationOperationKey).toInt()});
            });
    }
    // Without the removal a later notification would write into a destroyed list.
    ~NotificationLog() { NotificationCenter::defaultCenter().removeObserver(token); }
    QList<QPair<QString, int>> entries;
    NotificationCenter::Token token;
};

// GoogleTest builds a new fixture object for each test, so each starts with an empty store folder,
// and the temporary folder is deleted together with the fixture.
class ImageStoreTest : public ::testing::Test {
protected:
    // A failed assertion here makes GoogleTest skip the test body. The variable belongs to the
    // whole process and must be set before a test builds anything that looks up the data root.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        qputenv("QUORVIX_DATA_ROOT", root.path().toUtf8());
        storeDir = root.filePath("store");
        QDir().mkpath(storeDir);
    }
    QString fileIn(const QString &name) const { return QDir(storeDir).filePath(name); }

    QTemporaryDir root;
    QString storeDir;
};

} // namespace

// Goes through four ways into the store: a plain image, one with alpha, a scaled import and ready
// PNG bytes. All four must end in a file whose name is the digest of its content.
TEST_F(ImageStoreTest, StoredFilesAreNamedByTheSha1OfTheirBytes) {
    ASSERT_TRUE(toolAvailable("sha1sum"));
    CustomImageStore store(storeDir);
    NotificationLog log(&store);
    QStringList keys;
    keys << store.storeImage(makePicture(50, 40)) << store.storeImage(makePicture(64, 64, true))
         << store.importImage(makePicture(900, 300, false, 3), 240)
         << store.storeImageData(encodePngDeterministic(makePicture(30, 90, true, 9)));
    for (const QString &key : keys)
        ASSERT_TRUE(isContentKey(key)) << key.toStdString();

    // The list holds bare file names with their extension, not paths and not keys.
    const QStringList files = store.imageFiles();
    EXPECT_EQ(files.size(), 4);
    for (const QString &name : files)
        EXPECT_EQ(sha1sumOf(fileIn(name)) + ".png", name);

    // The same picture again: same key, no new file, no second announcement.
    EXPECT_EQ(store.storeImage(makePicture(50, 40)), keys[0]);
    EXPECT_EQ(store.imageFiles().size(), 4);
    // Five calls but four entries: storing the first picture again is silent. Operation 0 stands
    // for a picture that was added, and the order follows the calls.
    ASSERT_EQ(log.entries.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(log.entries[i], qMakePair(keys[i], 0));
}

TEST_F(ImageStoreTest, EncodingIsDeterministicAndSurvivesARoundTrip) {
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha);
        // This picture carries a text and a resolution that the one encoded for comparison lacks.
        // Equal bytes therefore show that only the pixels reach the file.
        QImage picture = makePicture(70, 33, alpha, 1);
        picture.setText("Comment", "carried along by the source");
        picture.setDotsPerMeterX(5000);
        const QByteArray first = encodePngDeterministic(picture);
        EXPECT_EQ(encodePngDeterministic(makePicture(70, 33, alpha, 1)), first);
        // PNG chunk names stand in the file as plain ASCII, so a search of the bytes finds text
        // and time chunks. A time chunk would make the key change from one run to the next.
        EXPECT_FALSE(first.contains("tEXt") || first.contains("tIME") || first.contains("iTXt"));
        // Reading our own PNG back and writing it again gives the same bytes,
        // so a picture imported under its own key is accepted.
        const QImage decoded = decodeImageData(first, "png");
        EXPECT_EQ(encodePngDeterministic(decoded), first);
        CustomImageStore store(storeDir);
        // The given key is accepted only if encoding the decoded picture again gives the bytes it
        // was computed from; a single differing byte would give another digest and an empty
        // answer.
        EXPECT_EQ(store.importImageWithExternalHash(decoded, sha1Hex(first)), sha1Hex(first));
    }
}

// Storing and capturing keep the bytes of the scaled copy without reading
// them back: the same bytes as encoding the read-back copy, for every kind of
// source, shrunk, enlarged or kept.
TEST(ScaledPngTest, BytesEqualTheReadBackCopyEncodedAgain) {
    // Odd sides make the scale factors uneven, so rounding and edge pixels take part in the
    // comparison.
    QImage translucent = makePicture(301, 157, true, 4);
    translucent.setPixel(0, 0, qRgba(200, 100, 50, 0)); // colour under full transparency
    const QImage sources[] = {makePicture(301, 157, false, 2), translucent,
                              translucent.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                              translucent.convertToFormat(QImage::Format_Grayscale8),
                              translucent.convertToFormat(QImage::Format_Indexed8),
                              makePicture(301, 157, false, 6).convertToFormat(QImage::Format_RGB888)};
    // In order: shrunk, kept, enlarged and reduced to a single pixel. The first and third keep the
    // proportions: 157 * 240 / 301 is 125.2, so 125, and 157 * 640 / 301 is 333.8, so 334.
    const QSize sizes[] = {{240, 125}, {301, 157}, {640, 334}, {1, 1}};
    for (const QImage &source : sources) {
        for (const QSize &size : sizes) {
            SCOPED_TRACE(testing::Message() << source.format() << " to " << size.width());
            // The reference takes the long way: it makes the scaled copy first, then encodes it.
            // The direct call must match it byte for byte, or one picture would get two keys
            // depending on the path it took.
            const QByteArray expected = encodePngDeterministic(scaledImageCopy(source, size.width(), size.height()));
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(scaledImagePng(source, size.width(), size.height()), expected);
        }
    }
    // With no picture or a side of zero there is nothing to encode, and the answer is empty bytes.
    EXPECT_TRUE(scaledImagePng(QImage(), 10, 10).isEmpty());
    EXPECT_TRUE(scaledImagePng(makePicture(10, 10), 0, 10).isEmpty());
}

// Translucent pictures of some size are encoded by our own writer; its bytes
// must be the image writer's own, so that keys and cache names never change.
TEST(ScaledPngTest, OwnWriterGivesTheImageWritersBytes) {
    // Copies the raw pixel rows into a fresh image, which leaves text, resolution and colour space
    // behind. Four bytes per pixel are assumed, so the picture must already be ARGB32; the loop
    // below asserts that before calling it.
    const auto pixelsOnly = [](const QImage &picture) {
        QImage clean(picture.size(), QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(clean.scanLine(y), picture.constScanLine(y), size_t(picture.width()) * 4);
        return clean;
    };
    const auto writtenByQt = [&](const QImage &picture) {
        const QImage clean = pixelsOnly(picture);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // A quality of -1 selects the writer's default compression, and the compression settings
        // shape the bytes as much as the pixels do.
        writer.setQuality(-1);
        EXPECT_TRUE(writer.write(clean));
        return bytes;
    };
    QImage noise(700, 300, QImage::Format_ARGB32);
    // A fixed start value makes the noise the same in each run; the unsigned arithmetic wraps at
    // 32 bits by definition.
    quint32 state = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            // The shift binds tighter than the mask and clears the top four bits, so alpha stays
            // between 0 and 15. In every third column, starting at 0, the mask leaves alpha 0
            // while the colour bits remain, so colour under full transparency must survive too.
            noise.setPixel(x, y, state >> 4 & (x % 3 ? 0xffffffffu : 0x80ff0f0fu));
        }
    // Halving runs: the Average filter wins, on the first row too.
    QImage halving(1024, 40, QImage::Format_ARGB32);
    for (int y = 0; y < halving.height(); ++y)
        for (int x = 0; x < halving.width(); ++x) {
            // Along a row this gives 255, 127, 63, 31, 15, 7, 3, 1 and then 255 again. On the
            // first row the Average filter predicts half of the left pixel, because the row above
            // counts as zero: 255 / 2 is 127, which leaves a remainder of 0.
            const int v = 255 >> ((x + y) % 8);
            halving.setPixel(x, y, qRgba(v, v, v, v));
        }
    // A real scaled result joins the list, since that is what the writer gets in use; 2000 * 1280
    // / 3000 is 853.3, so 853.
    const QImage drawn = scaledImageCopy(makePicture(3000, 2000, true, 7), 1280, 853);
    // What the picture carries besides its pixels stays out, as with the writer.
    QImage described = makePicture(333, 777, true, 9);
    described.setText("Comment", "not written");
    described.setDotsPerMeterX(5000);
    described.setColorSpace(QColorSpace::SRgbLinear);
    // The one pixel wide and one pixel high pictures cover the edges where a row has no left
    // neighbour or no row follows.
    const QImage pictures[] = {noise, halving, drawn, makePicture(64, 65, true, 3), makePicture(1, 5000, true, 1),
                               makePicture(5000, 1, true, 2), described};
    for (const QImage &picture : pictures) {
        SCOPED_TRACE(testing::Message() << picture.width() << " x " << picture.height());
        // pixelsOnly copies raw memory, so any other format would make the reference wrong rather
        // than the result.
        ASSERT_EQ(picture.format(), QImage::Format_ARGB32);
        const QByteArray ours = encodePngDeterministic(picture);
        const QByteArray theirs = writtenByQt(picture);
        // The sizes are compared apart from the bytes because the next check only tells whether
        // they are equal; a mismatch then still reports two numbers and does not print whole
        // files.
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_TRUE(ours == theirs);
        // Equal bytes could still be equally wrong, so the file is also decoded and compared with
        // the source pixels.
        EXPECT_EQ(decodeImageData(ours, "png"), pixelsOnly(picture));
    }
}

// The copy made while a file decodes is the one made from the decoded
// picture afterwards, and the picture is the image reader's, for the PNGs
// read row by row and for the files left to the reader.
TEST_F(ImageStoreTest, FileDecodedWithItsCopyGivesTheReadersPictureAndTheScaledPng) {
    // Returns the path it wrote, so a table row can create its file and name it in one expression.
    const auto write = [&](const QString &name, const QImage &picture, const char *format) {
        QImageWriter writer(fileIn(name), format);
        EXPECT_TRUE(writer.write(picture)) << name.toStdString();
        return fileIn(name);
    };
    QImage described = makePicture(1900, 1300, false, 3);
    described.setText("Comment", "kept as text");
    const QImage tall = makePicture(900, 1400, true, 5);
    QImage profiled = makePicture(700, 500, false, 4);
    profiled.setColorSpace(QColorSpace::DisplayP3);
    // Braced initialisers run in order, so the last row can name described.png without writing it:
    // the first row has already done so.
    const struct {
        QString path;
        // Called with the size of the decoded picture, it answers the size of the wanted copy. An
        // empty size, as in the last row, asks for no copy at all.
        QSize (*copySize)(const QSize &);
    } cases[] = {
        {write("described.png", described, "png"), &ImageSourceCache::captureSize},
        {write("tall.png", tall, "png"), &ImageSourceCache::captureSize},
        {write("small.png", makePicture(100, 80, true, 1), "png"), &ImageSourceCache::captureSize},
        {write("tiny.png", makePicture(30, 30, false, 2), "png"), &ImageSourceCache::captureSize},
        {write("profiled.png", profiled, "png"), &ImageSourceCache::captureSize},
        {write("photo.jpg", described, "jpg"), &ImageSourceCache::captureSize},
        {fileIn("described.png"), [](const QSize &) { return QSize(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // The plain decode serves as the reference for the pixels and for text, resolution and
        // colour space as well, which comparing two images with == does not fully cover.
        const QImage expected = decodeImageFile(c.path);
        ASSERT_FALSE(expected.isNull());
        const DecodedPictureFile decoded = decodeImageFileWithScaledPng(c.path, c.copySize);
        EXPECT_EQ(decoded.image, expected);
        EXPECT_EQ(decoded.image.textKeys(), expected.textKeys());
        EXPECT_EQ(decoded.image.text(), expected.text());
        EXPECT_EQ(decoded.image.dotsPerMeterX(), expected.dotsPerMeterX());
        EXPECT_EQ(decoded.image.colorSpace(), expected.colorSpace());
        EXPECT_EQ(decoded.copySize, c.copySize(expected.size()));
        // scaledImagePng is run on the finished picture to get the expected copy; where no copy
        // was asked for, the expected bytes are empty.
        const QByteArray copy =
            decoded.copySize.isEmpty()
                ? QByteArray()
                : scaledImagePng(expected, decoded.copySize.width(), decoded.copySize.height());
        EXPECT_TRUE(decoded.copyPng == copy);
    }

    // A file that ends early decodes to nothing, as with the reader.
    QByteArray bytes = readAll(fileIn("described.png"));
    // Half the file keeps the header with its valid size, so decoding starts normally and only
    // runs out of data later, when part of the copy may already have been made.
    bytes.chop(bytes.size() / 2);
    ASSERT_TRUE(writeFileAtomically(fileIn("cut.png"), bytes));
    // Establishes that the plain reader gives up on this file, which is the behaviour the combined
    // call is held to next.
    ASSERT_TRUE(decodeImageFile(fileIn("cut.png")).isNull());
    const DecodedPictureFile cut =
        decodeImageFileWithScaledPng(fileIn("cut.png"), &ImageSourceCache::captureSize);
    EXPECT_TRUE(cut.image.isNull());
    EXPECT_TRUE(cut.copyPng.isEmpty());
}

// Passes malformed keys to each call that could turn a key into a path. Each must refuse, and the
// checks after the loop make sure that nothing was deleted, copied or announced along the way.
TEST_F(ImageStoreTest, CraftedKeysAndIdsNeverReachAPath) {
    CustomImageStore store(storeDir);
    const QString goodKey = store.storeImage(makePicture(40, 40));
    ASSERT_FALSE(goodKey.isEmpty());
    // A victim file next to the store folder, reachable with "..".
    const QString victim = root.filePath("victim.png");
    QFile::copy(fileIn(goodKey + ".png"), victim);
    const QString other = root.filePath("other");
    QDir().mkpath(other);
    CustomImageStore otherStore(other);
    NotificationLog log(&store);

    // Several entries are exactly 40 characters long, like a real key, so a length check alone
    // would let them through: "../" plus 37 digits, 39 digits plus "/", "a/" plus 38, and 39
    // digits plus "g". The last one is all hex digits but 41 long.
    const QStringList crafted = {"../victim",
                                 "..",
                                 "../" + goodKey.left(37),
                                 goodKey.left(39) + "/",
                                 "a/" + goodKey.left(38),
                                 "/tmp/" + goodKey,
                                 goodKey + "/../" + goodKey,
                                 "." + goodKey.left(20) + "/..",
                                 ".icon:../../victim",
                                 goodKey.left(39) + "g",
                                 goodKey + "0"};
    for (const QString &key : crafted) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(store.customImageFilePath(key).isNull());
        EXPECT_TRUE(store.thumbnailFilePath(key).isNull());
        EXPECT_TRUE(store.customImageWithHash(key).isNull());
        // Deleting returns nothing to check; that it did nothing shows in the victim file and the
        // empty log after the loop.
        store.deleteCustomImage(key);
        EXPECT_FALSE(otherStore.copyImage(key, &store));
        // The bytes are a real PNG, so the key is the only reason left to refuse them.
        EXPECT_TRUE(store.importImageDataWithExternalHash(readAll(victim), key).isEmpty());
        store.imageExternallyImported(key);
        // The source cache is pointed at the store folder, so the same victim file would be in
        // reach through its file names.
        EXPECT_TRUE(ImageSourceCache(storeDir).getCacheFileName(key).isNull());
        ImageSource source(ImageSourceType::Cache, key);
        EXPECT_FALSE(source.validate());
    }
    EXPECT_TRUE(QFileInfo::exists(victim));
    EXPECT_TRUE(log.entries.isEmpty());
    EXPECT_TRUE(QDir(other).entryList(QDir::Files).isEmpty());

    // Upper-case hex names the same file; the "." reference form is checked alike.
    EXPECT_EQ(store.customImageFilePath(goodKey.toUpper()), fileIn(goodKey + ".png"));
    EXPECT_EQ(store.customImageFilePath("." + goodKey), fileIn("." + goodKey + ".png"));
    // The lookup, too, ignores the case of the digits; the file on disk has the lower-case name.
    EXPECT_FALSE(store.customImageWithHash(goodKey.toUpper()).isNull());
}

TEST_F(ImageStoreTest, ImportUnderAGivenKeyNeedsMatchingContent) {
    CustomImageStore store(storeDir);
    NotificationLog log(&store);
    const QByteArray png = encodePngDeterministic(makePicture(32, 32, true));
    // The key is taken from the encoded bytes, not from the pixels, so it fits only this exact
    // encoding.
    const QString key = sha1Hex(png);
    const QString wrongKey = sha1Hex(encodePngDeterministic(makePicture(33, 33)));

    // Three refusals: a picture under another picture's key, bytes whose digest is right but which
    // are no picture, and an image that is encoded first and then compared. A matching digest
    // alone is not enough.
    EXPECT_TRUE(store.importImageDataWithExternalHash(png, wrongKey).isEmpty());
    EXPECT_TRUE(store.importImageDataWithExternalHash("not a picture", sha1Hex("not a picture")).isEmpty());
    EXPECT_TRUE(store.importImageWithExternalHash(makePicture(32, 32, true), wrongKey).isEmpty());
    EXPECT_TRUE(store.imageFiles().isEmpty());
    EXPECT_TRUE(log.entries.isEmpty());

    // The key comes back exactly as it was passed, in upper case, while the file gets the
    // lower-case name. A caller that compares the answer with its own key therefore sees them
    // equal.
    EXPECT_EQ(store.importImageDataWithExternalHash(png, key.toUpper()), key.toUpper());
    EXPECT_EQ(readAll(fileIn(key + ".png")), png);
    // Only the accepted import is announced; the three refused ones before it left the log empty.
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0].second, 0);
}

TEST_F(ImageStoreTest, DecodingRefusesPicturesBeyondThePixelLimits) {
    // A real PNG whose header claims 100000 x 100000 pixels, with a valid CRC.
    QByteArray png = encodePngDeterministic(makePicture(8, 8));
    // Offsets count from the chunk name: four bytes of name, then the width at 4 and the height at
    // 8. The checksum covers the name and the 13 data bytes, 17 in all, and is stored right behind
    // them, at 17. PNG numbers are big-endian.
    const int ihdr = png.indexOf("IHDR");
    ASSERT_GT(ihdr, 0);
    qToBigEndian<quint32>(100000, png.data() + ihdr + 4);
    qToBigEndian<quint32>(100000, png.data() + ihdr + 8);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.constData() + ihdr), 17);
    qToBigEndian<quint32>(quint32(crc), png.data() + ihdr + 17);

    // The checksum is valid, so the refusal has to come from the claimed size: 100000 * 100000 is
    // 10,000,000,000 pixels, which does not even fit into 32 bits.
    EXPECT_TRUE(decodeImageData(png).isNull());
    CustomImageStore store(storeDir);
    EXPECT_TRUE(store.storeImagePngData(png).isEmpty());
    EXPECT_TRUE(store.storeImageData(png).isEmpty());
    EXPECT_TRUE(store.storeImagePngData("\x89PNG but nothing more").isEmpty());
    EXPECT_TRUE(store.imageFiles().isEmpty());

    // The limit is inclusive: 25000 * 40000 is exactly 1,000,000,000 pixels and passes, while one
    // more row makes 1,000,025,000 and does not.
    EXPECT_TRUE(isValidPngImageSize(25000, 40000));
    EXPECT_FALSE(isValidPngImageSize(25000, 40001));
}

namespace {

// A picture read each way the program reads one: from its file, from its bytes, and from its file
// with the smaller copy made while it is read.
struct PictureRead {
    const char *name;
    QImage image;
};
// The file at the path must already hold the same bytes, otherwise the three results describe
// different pictures. The names only label failures.
QList<PictureRead> readEachWay(const QString &path, const QByteArray &bytes) {
    return {
        {"file", decodeImageFile(path)},
        {"bytes", decodeImageData(bytes)},
        {"file with its copy", decodeImageFileWithScaledPng(path, &ImageSourceCache::captureSize).image},
    };
}

} // namespace

// A photo as cameras write it: the pixels as the sensor saw them, with the turn that shows them
// upright in its EXIF data. Pictures are read turned, as every viewer shows them.
TEST_F(ImageStoreTest, APhotoIsReadTurnedAsItsCameraRecorded) {
    // Blue on the left, red elsewhere; the file says its top row belongs at the right (6).
    QImage sensor(120, 60, QImage::Format_RGB32);
    sensor.fill(Qt::red);
    // The painter is a temporary and ends with this statement, so its drawing is finished before
    // the image is encoded.
    QPainter(&sensor).fillRect(0, 0, 30, 60, Qt::blue);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "jpeg").write(sensor));
    // The lengths are given because these literals contain zero bytes; without them the text would
    // end at the first one.
    QByteArray tiff("II*\0\x08\0\0\0\x01\0", 10);                 // little-endian, one entry at offset 8
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0\x06\0\0\0", 12); // orientation, 1 short: 6
    // Four zero bytes give the offset of the next directory: there is none.
    tiff += QByteArray(4, '\0');
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xff\xe1", 2);
    // The segment length is big-endian and counts its own two bytes. The EXIF data has 6 + 10 + 12
    // + 4 = 32 bytes, so 34 is written, as 0 and 34.
    app1 += char((exif.size() + 2) >> 8);
    app1 += char((exif.size() + 2) & 0xff);
    // A JPEG file starts with a two-byte marker; the new segment goes directly behind it.
    jpeg.insert(2, app1 + exif);
    const QString path = fileIn("photo.jpg");
    ASSERT_TRUE(writeFileAtomically(path, jpeg));
    // Confirms with an outside tool that the handmade EXIF data is understood as meant; the test
    // goes on without the tool.
    if (toolAvailable("identify")) {
        const auto told = runTool("identify", {"-format", "%[orientation]", path});
        EXPECT_EQ(told.out.trimmed(), QByteArray("RightTop"));
    }

    for (const PictureRead &read : readEachWay(path, jpeg)) {
        SCOPED_TRACE(read.name);
        // The turn swaps the sides, 120 x 60 to 60 x 120, and brings the blue left strip to the
        // top 30 rows. Row 5 is therefore blue and row 110 red; unturned or turned the other way,
        // the checks fail.
        ASSERT_EQ(read.image.size(), QSize(60, 120));
        const QColor top = read.image.pixelColor(30, 5);
        const QColor bottom = read.image.pixelColor(30, 110);
        // JPEG is lossy, so the colours are tested against generous bounds rather than for
        // equality.
        EXPECT_GT(top.blue(), 200);
        EXPECT_LT(top.red(), 60);
        EXPECT_GT(bottom.red(), 200);
        EXPECT_LT(bottom.blue(), 60);
    }
}

// An SVG picture draws the pictures its <image> elements name. From a file brought in, such a
// name must never make the program wait on a pipe (or a device) for good, nor hand the renderer
// another SVG that names one, however it is hidden: beside the picture, inline or compressed. The pictures it
// may read (a regular file, inline PNG bytes) are still drawn.
TEST_F(ImageStoreTest, AnSvgPictureNeverWaitsOnAPipeItNames) {
    const QString pipe = fileIn("pipe");
    // Opening a pipe for reading blocks until someone opens it for writing, so a decoder that
    // follows the name would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QImage red(20, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(fileIn("red.png")));
    // Fills the whole 100 x 100 drawing with the named picture, so the centre pixel tells whether
    // it was drawn.
    const auto svg = [](const QByteArray &href) {
        return "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
               "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"100\" height=\"100\">"
               "<image width=\"100\" height=\"100\" xlink:href=\"" +
               href + "\"/></svg>";
    };
    const QByteArray namesPipe = svg(QFile::encodeName(pipe));
    ASSERT_TRUE(writeFileAtomically(fileIn("names-pipe.svg"), namesPipe));
    QByteArray compressed;
    {
        z_stream stream{};
        // Adding 16 to the window bits makes zlib write a gzip wrapper, the form of compressed SVG
        // files.
        ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        compressed.resize(4096);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(namesPipe.constData()));
        stream.avail_in = uInt(namesPipe.size());
        stream.next_out = reinterpret_cast<Bytef *>(compressed.data());
        stream.avail_out = uInt(compressed.size());
        // With Z_FINISH a single call must take all input and fit all output into the 4096 bytes;
        // anything but Z_STREAM_END would mean an incomplete file.
        ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
        compressed.resize(qsizetype(stream.total_out));
        deflateEnd(&stream);
    }
    const struct {
        const char *name;
        QByteArray bytes;
        bool drawsRed;                // read from its file
        // Takes over drawsRed unless a row gives its own value. Only "a picture beside it" does: a
        // relative name can be resolved from the file's folder, but bytes alone have no folder.
        bool bytesDrawRed = drawsRed; // read from its bytes alone
    } cases[] = {
        {"a pipe", namesPipe, false},
        {"a device", svg("/dev/zero"), false},
        {"an SVG beside it that names a pipe", svg("names-pipe.svg"), false},
        {"an inline SVG that names a pipe", svg("data:image/png;base64," + namesPipe.toBase64()), false},
        {"a pipe, compressed", compressed, false},
        {"a picture beside it", svg("red.png"), true, false},
        {"an inline picture", svg("data:image/png;base64," + readAll(fileIn("red.png")).toBase64()), true},
    };
    // Someone waiting to read the pipe is found, and let go, by opening its other end.
    std::atomic<bool> reading{true};
    std::atomic<int> waited{0};
    // Runs beside the decoding, because a decoder stuck on the pipe could not report itself. It
    // both counts such a reader and frees it, so a failure ends in a failed check instead of a
    // hanging test.
    std::thread watcher([&] {
        while (reading) {
            // Without blocking, opening a pipe for writing fails as long as nobody has it open for
            // reading. Success therefore means that a reader is there, and closing the descriptor
            // again gives that reader an end of file.
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ++waited;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = fileIn(QStringLiteral("picture.svg"));
        ASSERT_TRUE(writeFileAtomically(path, c.bytes));
        // Both decodes run while the list is built, before either result is checked.
        for (const auto &[image, red] : {std::pair{decodeImageFile(path), c.drawsRed},
                                         std::pair{decodeImageData(c.bytes), c.bytesDrawRed}}) {
            // A refused inner picture does not spoil the outer one: the drawing still comes out at
            // its full size, only without the red.
            ASSERT_EQ(image.size(), QSize(100, 100));
            EXPECT_EQ(image.pixelColor(50, 50) == QColor(Qt::red), red);
        }
        EXPECT_EQ(waited.load(), 0);
    }
    // The flag must fall before the join, since the watcher loops until it does, and the thread
    // must be joined before its object is destroyed.
    reading = false;
    watcher.join();
}

// A picture whose pixels are in the space of its embedded colour profile (Adobe RGB here, as
// cameras and editors write it) keeps its colours in the map: its pixels are read into sRGB, the
// space of the profile-free pictures the stores write.
TEST_F(ImageStoreTest, APictureWithAColourProfileKeepsItsColours) {
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(QColor(200, 120, 60));
    source.setColorSpace(QColorSpace(QColorSpace::AdobeRgb));
    // The expected colour comes from Qt's own conversion of the source, so no converted values
    // need to be written down here.
    const QColor shown = source.convertedToColorSpace(QColorSpace(QColorSpace::SRgb)).pixelColor(5, 5);
    // Guards the test itself: if the conversion hardly moved the colour, ignoring the profile
    // would pass unnoticed.
    ASSERT_GT(std::abs(shown.red() - 200) + std::abs(shown.green() - 120) + std::abs(shown.blue() - 60), 20)
        << "the profile must matter to the colour";
    for (const char *format : {"png", "jpeg"}) {
        SCOPED_TRACE(format);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&buffer, format).write(source));
        const QString path = fileIn(QStringLiteral("profiled.") + QString::fromLatin1(format));
        ASSERT_TRUE(writeFileAtomically(path, bytes));
        if (toolAvailable("identify"))
            EXPECT_EQ(runTool("identify", {"-format", "%[profile:icc]", path}).out.trimmed(),
                      QByteArray("Adobe RGB"));

        for (const PictureRead &read : readEachWay(path, bytes)) {
            SCOPED_TRACE(read.name);
            ASSERT_FALSE(read.image.isNull());
            // As stored: the pixels without a profile.
            const QImage stored = decodeImageData(encodePngDeterministic(read.image));
            ASSERT_FALSE(stored.isNull());
            const QColor colour = stored.pixelColor(5, 5);
            // The margin of 4 leaves room for JPEG loss and rounding and is well below the shift
            // asserted above, which exceeds 20 over the three channels.
            EXPECT_NEAR(colour.red(), shown.red(), 4);
            EXPECT_NEAR(colour.green(), shown.green(), 4);
            EXPECT_NEAR(colour.blue(), shown.blue(), 4);
        }
    }
}

TEST_F(ImageStoreTest, ImportScalesToTheLimitAndRefusesTinyPictures) {
    ASSERT_TRUE(toolAvailable("identify"));
    QStringList reported;
    // The reporter is shared by all stores and refers to a local list, so it has to be taken out
    // again before this test returns.
    CustomImageStore::setFeedbackReporter([&](const QString &title, const QString &message, int state) {
        reported << title << message << QString::number(state);
    });
    CustomImageStore store(storeDir);
    struct Case {
        QSize source;
        int limit;
        QSize stored;
    } cases[] = {{{1000, 500}, 240, {240, 120}},
                 {{240, 240}, 240, {240, 240}},
                 {{333, 1001}, 100, {33, 100}},
                 {{3000, 24}, 640, {640, 5}}};
    // The longer side is brought down to the limit and the other follows: 333 * 100 / 1001 is
    // 33.3, so 33, and 24 * 640 / 3000 is 5.1, so 5. A picture already at the limit keeps its
    // size.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source.width());
        const QString key = store.importImage(makePicture(c.source.width(), c.source.height()), c.limit);
        ASSERT_FALSE(key.isEmpty());
        EXPECT_EQ(identifySize(store.customImageFilePath(key)), c.stored);
    }
    // The shorter side decides: 20 is under the minimum of 24 named in the message, however long
    // the other side is. The 3000 x 24 picture above was accepted, so 24 itself is enough,
    // measured before scaling.
    EXPECT_TRUE(store.importImage(makePicture(20, 300), 240).isEmpty());
    CustomImageStore::setFeedbackReporter(nullptr);
    // Title, message and state make three strings, so exactly one report came in and the accepted
    // imports were silent.
    ASSERT_EQ(reported.size(), 3);
    EXPECT_EQ(reported[0], "Picture Too Small");
    EXPECT_TRUE(reported[1].contains("24")) << reported[1].toStdString();
    EXPECT_EQ(reported[2], "2");
    EXPECT_EQ(store.imageFiles().size(), 4);
}

TEST_F(ImageStoreTest, LocalStoreKeepsDisplayCopiesOtherStoresScaleInMemory) {
    ASSERT_TRUE(toolAvailable("identify"));
    auto local = CustomImageStore::initLocalImageStore(storeDir);
    ASSERT_TRUE(local->isLocalStore());
    const QString key = local->importImage(makePicture(2000, 1000), UnrestrictedImageSizeLimit);
    ASSERT_FALSE(key.isEmpty());
    // The stored file keeps the full size; the limits of display show only in what the lookup
    // hands out.
    EXPECT_EQ(identifySize(local->customImageFilePath(key)), QSize(2000, 1000));

    {
        // The inner block ends the life of this image before dropUnusedImages is called below,
        // which keeps images that someone still holds.
        const QImage shown = local->customImageWithHash(key);
        EXPECT_EQ(shown.size(), QSize(640, 320));
    }
    const QString thumbnail = local->thumbnailFilePath(key);
    ASSERT_TRUE(QFileInfo::exists(thumbnail));
    EXPECT_EQ(identifySize(thumbnail), QSize(640, 320));
    EXPECT_EQ(local->imageFiles(), QStringList{key + ".png"}); // display copies are not pictures

    // After the cache lets go, the next lookup reads the display copy.
    local->dropUnusedImages();
    EXPECT_EQ(local->cachedImageCount(), 0);
    // The display copy is swapped for a picture of another size, so the next lookup shows which
    // file it read: 100 x 50 can only come from the display copy, not from the stored picture.
    ASSERT_TRUE(writeFileAtomically(thumbnail, encodePngDeterministic(makePicture(100, 50))));
    EXPECT_EQ(local->customImageWithHash(key).size(), QSize(100, 50));

    // A cached image that a caller still holds stays cached.
    const QImage held = local->customImageWithHash(key);
    // Same call as before, but now an image is held outside the cache, so the entry has to
    // survive.
    local->dropUnusedImages();
    EXPECT_EQ(local->cachedImageCount(), 1);

    const QString clipDir = root.filePath("clip");
    auto clipboard = CustomImageStore::initClipboardImageStore(clipDir);
    EXPECT_FALSE(clipboard->isLocalStore());
    ASSERT_TRUE(clipboard->copyImage(key, local.get()));
    // Same display size as in the local store, but made in memory: the next check finds no file
    // for it on disk.
    EXPECT_EQ(clipboard->customImageWithHash(key).size(), QSize(640, 320));
    EXPECT_FALSE(QFileInfo::exists(clipboard->thumbnailFilePath(key)));

    // Deleting a picture takes its display copy with it, or orphaned copies would pile up beside
    // the store.
    local->deleteCustomImage(key);
    EXPECT_FALSE(QFileInfo::exists(thumbnail));
    EXPECT_FALSE(QFileInfo::exists(local->customImageFilePath(key)));
}

TEST_F(ImageStoreTest, CopyAnnouncesOnlyACopyThatHappened) {
    CustomImageStore source(storeDir);
    const QString key = source.storeImage(makePicture(48, 48));
    const QString tampered = source.storeImage(makePicture(49, 49));
    // The file now holds another valid picture under the old name, so its content no longer
    // matches its key, and the copy must notice that.
    ASSERT_TRUE(writeFileAtomically(source.customImageFilePath(tampered),
                                    encodePngDeterministic(makePicture(50, 50))));
    // A well-formed key without a file, so the refusal comes from the missing picture and not from
    // the form of the key.
    const QString missing = sha1Hex("missing");

    const QString targetDir = root.filePath("target");
    CustomImageStore target(targetDir);
    NotificationLog log(&target);
    EXPECT_FALSE(target.copyImage(missing, &source));
    EXPECT_FALSE(target.copyImage(tampered, &source));
    EXPECT_FALSE(target.copyImage(key, nullptr));
    EXPECT_FALSE(target.copyImage(key, &target));
    EXPECT_TRUE(log.entries.isEmpty());

    // Counts the keys that are in the target afterwards, not the files written: the missing key
    // adds 0 and the repeated one 1 each time, but only the first is announced.
    EXPECT_EQ(target.copyImages({missing, key, key}, &source), 2); // the second finds it there
    EXPECT_EQ(readAll(target.customImageFilePath(key)), readAll(source.customImageFilePath(key)));
    ASSERT_EQ(log.entries.size(), 1);
    EXPECT_EQ(log.entries[0], qMakePair(key, 0));

    // A copy into a folder that cannot be written fails without an announcement.
    QFile blocker(root.filePath("blocked"));
    // A plain file takes the place of the store's folder, so nothing can be created inside it,
    // whatever rights the user running the test has.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CustomImageStore blocked(root.filePath("blocked"));
    NotificationLog blockedLog(&blocked);
    EXPECT_FALSE(blocked.copyImage(key, &source));
    EXPECT_TRUE(blockedLog.entries.isEmpty());

    target.deleteCustomImage(key);
    // Operation 1 stands for a removed picture.
    EXPECT_EQ(log.entries.last(), qMakePair(key, 1));
    EXPECT_TRUE(target.imageFiles().isEmpty());
}

TEST_F(ImageStoreTest, UnusedImageCleanUpNeedsACompleteCollection) {
    auto local = CustomImageStore::initLocalImageStore(storeDir);
    const QString used = local->storeImage(makePicture(30, 30));
    const QString unused = local->importImage(makePicture(1500, 700), UnrestrictedImageSizeLimit);
    local->customImageWithHash(unused); // writes its display copy
    ASSERT_TRUE(QFileInfo::exists(local->thumbnailFilePath(unused)));

    // The argument pairs the keys in use with a flag that tells whether the collection is
    // complete. An incomplete one, or an empty one even if marked complete, deletes nothing,
    // because a failed search for used pictures must not empty the store.
    EXPECT_EQ(local->deleteUnusedImages({{used}, false}), 0);
    EXPECT_EQ(local->deleteUnusedImages({{}, true}), 0);
    EXPECT_EQ(local->deleteUnusedImages({{}, false}), 0);
    CustomImageStore plain(storeDir);
    // Works on the same folder but is not the local store, so it refuses even a complete
    // collection.
    EXPECT_EQ(plain.deleteUnusedImages({{used}, true}), 0);
    EXPECT_EQ(local->imageFiles().size(), 2);

    // Keys in use are matched without regard to case; otherwise this used picture would be deleted
    // as well and the count would be 2.
    EXPECT_EQ(local->deleteUnusedImages({{used.toUpper()}, true}), 1);
    EXPECT_EQ(local->imageHashes(), QStringList{used});
    EXPECT_FALSE(QFileInfo::exists(local->thumbnailFilePath(unused)));
    // The lookup above had cached the deleted picture, so the clean-up must drop that entry along
    // with the files.
    EXPECT_EQ(local->cachedImageCount(), 0);
}

TEST_F(ImageStoreTest, BackgroundCleanUpDeletesFilesAndPrunesTheCacheOnTheMainThread) {
    auto local = CustomImageStore::initLocalImageStore(storeDir);
    NotificationLog log(local.get());
    const QString used = local->storeImage(makePicture(30, 30));
    const QString old1 = local->storeImage(makePicture(31, 31));
    const QString fresh = local->storeImage(makePicture(32, 32));
    // Puts one picture into the cache, so the pruning can be observed later.
    local->customImageWithHash(old1);
    // Pictures written before the clean-up started: an hour ago, so the same
    // millisecond as the start can not spare them.
    for (const QString &key : {used, old1}) {
        QFile file(local->customImageFilePath(key));
        // Qt can set the time only on an open file; the handle closes at the end of each round.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
    }
    // A picture written after the clean-up started (here: a later time stamp) is spared.
    QFile freshFile(local->customImageFilePath(fresh));
    ASSERT_TRUE(freshFile.open(QIODevice::ReadWrite));
    freshFile.setFileTime(QDateTime::currentDateTimeUtc().addSecs(3600), QFileDevice::FileModificationTime);
    freshFile.close();
    // Storing the three pictures was announced; from here on the log shows only what the clean-up
    // does.
    log.entries.clear();

    // -1 means no answer yet, since 0 is a valid answer. The callbacks refer to this variable, so
    // the test waits for each of them before it returns.
    int answered = -1;
    local->deleteUnusedImagesInBackground({{used}, true}, [&](int n) { answered = n; });
    EXPECT_EQ(local->cachedImageCount(), 1); // never touched off the main thread
    // The wait runs the event loop, which delivers the answer on this thread; after ten seconds it
    // gives up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered >= 0; }, 10000));
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(local->cachedImageCount(), 0);
    // Both lists are sorted because the order in which the folder is listed does not matter here.
    QStringList left = local->imageHashes();
    left.sort();
    QStringList expected{used, fresh};
    expected.sort();
    EXPECT_EQ(left, expected);
    // Unlike deleting a single picture, the clean-up posts no notification.
    EXPECT_TRUE(log.entries.isEmpty());

    answered = -1;
    // An empty collection deletes nothing but still answers, with 0, so a caller waiting for the
    // callback is not left hanging.
    local->deleteUnusedImagesInBackground({{}, true}, [&](int n) { answered = n; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered >= 0; }, 10000));
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(local->imageFiles().size(), 2);
}

TEST_F(ImageStoreTest, ReferenceKeysAndDefaultIcons) {
    CustomImageStore store(storeDir);
    EXPECT_TRUE(CustomImageStore::isClipArtImageHash(".icon:star"));
    // Built-in reference keys begin with a dot and work without a resolver; ".icon:" names need
    // one and give a null image until it is set.
    EXPECT_FALSE(store.customImageWithHash(".QUORVIX-ICON").isNull());
    EXPECT_TRUE(store.customImageWithHash(".icon:nothing").isNull());
    EXPECT_TRUE(store.customImageWithHash(QString()).isNull());
    CustomImageStore::setStockIconResolver(
        [](const QString &name) { return name == "star" ? makePicture(16, 16) : QImage(); });
    EXPECT_EQ(store.customImageWithHash(".icon:star").size(), QSize(16, 16));
    EXPECT_TRUE(store.customImageWithHash(".icon:nothing").isNull());
    // The resolver is process-wide, so it is removed before other tests look up icons.
    CustomImageStore::setStockIconResolver(nullptr);

    const QString iconDir = root.filePath("icons");
    auto icons = CustomImageStore::initCustomIconStore(iconDir);
    // An empty folder is filled with the six default icons when the store is set up.
    EXPECT_EQ(icons->imageFiles().size(), 6);
    icons->checkDefaultCustomIcons(); // stored by content: nothing new
    EXPECT_EQ(icons->imageFiles().size(), 6);

    const QString ownDir = root.filePath("own");
    QDir().mkpath(ownDir);
    ASSERT_TRUE(
        writeFileAtomically(QDir(ownDir).filePath("mine.png"), encodePngDeterministic(makePicture(30, 30))));
    CustomImageStore::initCustomIconStore(ownDir);
    // The store was made for another folder and the result of the second call is not kept, yet it
    // lists the new folder: there is one icon store, and setting it up again points it elsewhere.
    // A folder that already has a picture gets no default icons.
    EXPECT_EQ(icons->imageFiles(), QStringList{"mine.png"});
    // A name with path parts is not one of the default icons, so nothing is inserted.
    EXPECT_FALSE(icons->insertDefaultCustomIcon("../images/ic8_48_red_hat"));
}

// The null store stands in where no store is wanted: each call is accepted, but gives back an
// empty key, false or a null image, even for a picture the source really holds.
TEST_F(ImageStoreTest, NullStoreHoldsNothing) {
    auto null = CustomImageStore::nullImageStore();
    CustomImageStore source(storeDir);
    const QString key = source.storeImage(makePicture(30, 30));
    EXPECT_TRUE(null->importImage(makePicture(30, 30), 240).isEmpty());
    EXPECT_TRUE(null->storeImage(makePicture(30, 30)).isEmpty());
    EXPECT_FALSE(null->copyImage(key, &source));
    EXPECT_TRUE(null->customImageWithHash(key).isNull());
    EXPECT_TRUE(null->imageFiles().isEmpty());
}

TEST(CustomImageSettingsTest, SizesAndDensitiesStayInTheirRanges) {
    auto &defaults = UserDefaults::standardUserDefaults();
    CustomImageSettings settings;
    // Sizes are held between 24 and 640: 10 and -5 become 24, 1000 becomes 640 and 300 stays. The
    // default size of embedded pictures follows the same value.
    struct {
        qint64 in, out;
    } sizes[] = {{10, 24}, {1000, 640}, {300, 300}, {-5, 24}};
    for (const auto &c : sizes) {
        settings.setThumbnailSize(c.in);
        EXPECT_EQ(settings.thumbnailSize(), c.out);
        EXPECT_EQ(settings.defaultEmbeddedImageSize(), c.out);
    }
    settings.setDefaultDensity(50);
    EXPECT_EQ(settings.defaultDensity(), 96);

    // Stored densities are limited when read as well: no division by zero.
    struct {
        QVariant stored;
        qint64 density;
    } stored[] = {{0, 96}, {50, 96}, {QString("0"), 96}, {1000, 300}, {200, 200}, {QString("abc"), 160}};
    // Writes around the setter, as an edited settings file would. Numbers are held between 96 and
    // 300, also when stored as text, so "0" becomes 96; text that is no number gives the default
    // of 160.
    for (const auto &c : stored) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        defaults.setObject("Images.2.DefaultDensity", c.stored);
        settings.loadSettings();
        EXPECT_EQ(settings.defaultDensity(), c.density);
        EXPECT_TRUE(std::isfinite(settings.defaultImageScale()));
    }
    // The size gets the same treatment on loading: the text "1000" is read as a number and then
    // cut to 640.
    defaults.setObject("Images.2.ThumbnailSize", QString("1000"));
    settings.loadSettings();
    EXPECT_EQ(settings.thumbnailSize(), 640);

    // Setting both values at once also writes them to the defaults, which the next two checks read
    // back directly.
    settings.setThumbnailSize(100, 120);
    EXPECT_EQ(defaults.integerForKey("Images.2.ThumbnailSize"), 100);
    EXPECT_EQ(defaults.integerForKey("Images.2.DefaultDensity"), 120);
    EXPECT_DOUBLE_EQ(settings.defaultImageScale(), 2.5);
    // The defaults outlive this test, so its keys are removed before others load their settings.
    defaults.removeObjectForKey("Images.2.ThumbnailSize");
    defaults.removeObjectForKey("Images.2.DefaultDensity");
}

TEST_F(ImageStoreTest, ImageSourcesCaptureBoundedCopiesByContent) {
    ASSERT_TRUE(toolAvailable("identify"));
    ImageSourceCache cache(root.filePath("Image Sources"));
    // The longer side is limited to 1280 and smaller pictures are not enlarged: 4000 x 3000
    // becomes 1280 x 960, and 900 x 2600 becomes 443 x 1280, as 900 * 1280 / 2600 is 443.1. Even a
    // single pixel is captured, with no minimum size as in the store's import.
    struct {
        QSize in, out;
    } cases[] = {{{4000, 3000}, {1280, 960}},
                 {{1000, 800}, {1000, 800}},
                 {{1, 1}, {1, 1}},
                 {{900, 2600}, {443, 1280}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in.width());
        const auto source = cache.doCapturePicture(makePicture(c.in.width(), c.in.height(), true));
        ASSERT_TRUE(source.has_value());
        EXPECT_EQ(source->size(), QSizeF(c.out));
        const QString path = cache.getCacheFileName(source->sourceId());
        EXPECT_EQ(identifySize(path), c.out);
        // A source's id is, like a store key, the digest of the file's bytes.
        EXPECT_EQ(sha1sumOf(path), source->sourceId());
    }
    // The same picture as the second row: it is found by its content, so the folder still holds
    // four files.
    const auto again = cache.doCapturePicture(makePicture(1000, 800, true));
    EXPECT_EQ(QDir(cache.cacheDirectory()).entryList(QDir::Files).size(), 4);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->getMaxDimension(), 1000);
}

TEST_F(ImageStoreTest, ImageSourceValidationAndCleanUp) {
    // The shared cache lives under the redirected data root.
    ImageSourceCache &cache = ImageSourceCache::instance();
    // The shared instance outlives a test, so it is pointed at this test's folder before anything
    // is captured.
    cache.setCacheDirectory(root.filePath("Image Sources"));
    const auto captured = ImageSourceCache::captureImage(makePicture(300, 200));
    ASSERT_TRUE(captured.has_value());

    // Built from the id alone, a source does not know its size; validating finds the file and
    // fills the size in.
    ImageSource loaded(ImageSourceType::Cache, captured->sourceId());
    EXPECT_EQ(loaded.size(), QSizeF(0, 0));
    EXPECT_TRUE(loaded.validate());
    EXPECT_EQ(loaded.size(), QSizeF(300, 200));
    ImageSource copy;
    // Assigning copies the id and the size; assigning null leaves the earlier values as they are.
    copy.assign(&loaded);
    copy.assign(nullptr);
    EXPECT_EQ(copy.sourceId(), loaded.sourceId());
    EXPECT_EQ(copy.size(), loaded.size());

    // The id names an existing cache file, so the refusal comes from the type alone.
    ImageSource drawing(ImageSourceType::Drawing, captured->sourceId());
    EXPECT_FALSE(drawing.validate());

    // Exactly 45 days old goes; a second younger stays; "PNG" is not looked at.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDir dir(cache.cacheDirectory());
    auto plant = [&](const QString &name, qint64 ageSeconds) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // Data still in the buffer would be written on closing and would set the modification time
        // anew, so it is flushed before the time is changed.
        f.flush();
        EXPECT_TRUE(f.setFileTime(now.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    };
    plant(sha1Hex("old") + ".png", ImageSourceMaxAgeSeconds);
    plant(sha1Hex("young") + ".png", ImageSourceMaxAgeSeconds - 1);
    plant(sha1Hex("caps") + ".PNG", ImageSourceMaxAgeSeconds * 2);
    // The reference time is passed in, so the one second between the two borderline files does not
    // depend on how fast the test runs. The picture just captured is young and is not counted
    // either.
    EXPECT_EQ(cache.cleanupImageSources(now), 1);
    EXPECT_FALSE(dir.exists(sha1Hex("old") + ".png"));
    EXPECT_TRUE(dir.exists(sha1Hex("young") + ".png"));
    EXPECT_TRUE(dir.exists(sha1Hex("caps") + ".PNG"));

    QFile::remove(cache.getCacheFileName(captured->sourceId()));
    ImageSource gone(ImageSourceType::Cache, captured->sourceId());
    // A known size does not stand in for the file: validation still looks for it on disk and
    // fails.
    gone.setSize(QSizeF(300, 200));
    EXPECT_FALSE(gone.validate());
}

TEST_F(ImageStoreTest, ProcessWideStoresLiveUnderTheDataRoot) {
    // Takes its folders from the data root, which SetUp has already moved into the temporary
    // folder.
    CustomImageStore::initDefaultImageStores();
    const QDir maps(root.filePath("Mind Maps"));
    EXPECT_EQ(CustomImageStore::localImageStore()->imagesDirectory(), maps.filePath("Images"));
    EXPECT_EQ(CustomImageStore::customIconStore()->imagesDirectory(), maps.filePath("Custom Icons"));
    EXPECT_EQ(CustomImageStore::clipboardImageStore()->imagesDirectory(), maps.filePath("Clipboard"));
    EXPECT_TRUE(maps.exists("Clipboard"));
    // The shared icon store is filled with the defaults in the same step, while only the store for
    // map images counts as the local one.
    EXPECT_EQ(CustomImageStore::customIconStore()->imageFiles().size(), 6);
    EXPECT_TRUE(CustomImageStore::localImageStore()->isLocalStore());
    EXPECT_FALSE(CustomImageStore::customIconStore()->isLocalStore());
}
