// The one check every cloud makes of a download before it replaces a cached
// copy: sizes and the services' digests (Drive's MD5, Dropbox's content
// hash, OneDrive's QuickXorHash, SHA-1 and SHA-256), and the private files
// downloads are written to.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "clouds/common/cloud_download_check.h"
#include "store/app_paths.h"

namespace quorvix::test {

namespace {

// Writes to the same name in the folder each time, so a second call replaces the first file and
// both returned paths are equal. The data is flushed when `file` is destroyed on return.
QString writeFile(const QTemporaryDir &dir, const QByteArray &data) {
    const QString path = dir.filePath(QStringLiteral("download"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
    return path;
}

// Gives lower-case hex digits, two for each byte of the digest.
QString hexOf(const QByteArray &data, QCryptographicHash::Algorithm algorithm) {
    return QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex());
}

// The fixed seed gives the same bytes on every run, so a failure can be repeated. The buffer
// starts uninitialized and the loop fills each byte with a value from 0 to 255.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (char &c : data)
        c = char(random.bounded(256));
    return data;
}

} // namespace

// Published vectors (input and digest in base64), some long enough to go round the 160 bits.
TEST(CloudDownloadCheck, QuickXorHashMatchesThePublishedVectors) {
    const std::pair<const char *, const char *> vectors[] = {
        {"", "AAAAAAAAAAAAAAAAAAAAAAAAAAA="},
        {"Sg==", "SgAAAAAAAAAAAAAAAQAAAAAAAAA="},
        {"tbQ=", "taAFAAAAAAAAAAAAAgAAAAAAAAA="},
        {"/aNzzCFPS/A=", "/RjFHJgRgicsAR4ACAAAAAAAAAA="},
        {"2fuxhBJXtpWFe8dOfdGeHw==", "O9tHLAghgSvYohKFyMMxnNCHaHg="},
        {"T6LYJIfDh81JrAK309H2JMJTXis=", "zBTHrspn3mEcohlJdIUAbjGNaNg="},
        {"Mb7EGva2rEE5fENDL85P+BsapHEEjv2/siVhKjvAQe02feExVOQSkfmuYzU/kTF1MaKjPmKF/w+cbvwfdWL8aQ==",
         "n1anP5NfvD4XDYWIeRPW3ZkPv1Y="},
        {"PfxMcUd0vIW6VbHG/uj/Y0W6qEoKmyBD0nYebEKazKaKG+UaDqBEcmQjbfQeVnVLuodMoPp7P7TR1htX5n2VnkHh22xDyoJ8C/"
         "ZQKiSNqQfXvh83judf4RVr9exJCud8Uvgip6aVZTaPrJHVjQhMCp/"
         "dEnGvqg0oN5OVkM2qqAXvA0teKUDhgNM71sDBVBCGXxNOR2bp"
         "bD1iM4dnuT0ey4L+loXEHTL0fqMeUcEi2asgImnlNakwenDzz0x57aBwyq3AspCFGB1ncX4yYCr/OaCcS5OKi/00WH+wNQU3",
         "QX/YEpG0gDsmhEpCdWhsxDzsfVE="},
    };
    for (const auto &[input, digest] : vectors) {
        SCOPED_TRACE(input);
        const QByteArray data = QByteArray::fromBase64(input);
        QuickXorHasher whole;
        whole.add(data.constData(), data.size());
        EXPECT_EQ(whole.base64Digest(), QLatin1String(digest));
        // However the bytes arrive.
        QuickXorHasher pieces;
        // Seven bytes at a time, with a shorter last piece: the 20-byte vector arrives as 7, 7 and
        // 6. The empty vector skips the loop, so its digest is that of a hasher given nothing.
        for (qsizetype at = 0; at < data.size(); at += 7)
            pieces.add(data.constData() + at, std::min<qsizetype>(7, data.size() - at));
        EXPECT_EQ(pieces.base64Digest(), QLatin1String(digest));
    }
}

// The SHA-256 of the SHA-256s of 4 MiB blocks, across block ends and in pieces of any size.
TEST(CloudDownloadCheck, DropboxContentHashGoesByBlocks) {
    // Without data there are no block digests, so the result is the SHA-256 of nothing.
    DropboxContentHasher empty;
    EXPECT_EQ(empty.hexDigest(), hexOf(QByteArray(), QCryptographicHash::Sha256));

    // Two full blocks and 123 bytes more make three block digests of 32 bytes, so the outer hash
    // runs over 96 bytes. The short last block is hashed as it is, without padding to full size.
    const QByteArray data = randomBytes(2 * DropboxContentHasher::BlockBytes + 123, 5);
    QByteArray blockDigests;
    for (qsizetype at = 0; at < data.size(); at += DropboxContentHasher::BlockBytes)
        blockDigests += QCryptographicHash::hash(data.mid(at, DropboxContentHasher::BlockBytes),
                                                 QCryptographicHash::Sha256);
    const QString expected = hexOf(blockDigests, QCryptographicHash::Sha256);
    // The first size does not divide a block, so its fifth piece, from byte 4000012 to 5000015,
    // runs over the first block end at 4194304. The second ends exactly on the block ends, and the
    // third brings all the blocks in one call.
    for (const qsizetype piece :
         {qsizetype(1000003), qsizetype(DropboxContentHasher::BlockBytes), data.size()}) {
        DropboxContentHasher hasher;
        for (qsizetype at = 0; at < data.size(); at += piece)
            hasher.add(data.constData() + at, std::min(piece, data.size() - at));
        EXPECT_EQ(hasher.hexDigest(), expected) << piece;
    }
}

TEST(CloudDownloadCheck, OnlyAFileMatchingAllTheServiceSaysPasses) {
    QTemporaryDir dir;
    const QByteArray data = randomBytes(300000, 9);
    const QString path = writeFile(dir, data);
    QuickXorHasher quickXor;
    quickXor.add(data.constData(), data.size());
    DropboxContentHasher dropbox;
    dropbox.add(data.constData(), data.size());

    // Every value here belongs to the data, so each case below can spoil one of them and know that
    // the rest still match.
    CloudFileFingerprint all;
    all.size = data.size();
    all.md5Hex = hexOf(data, QCryptographicHash::Md5).toUpper(); // hex in either case
    all.sha1Hex = hexOf(data, QCryptographicHash::Sha1);
    all.sha256Hex = hexOf(data, QCryptographicHash::Sha256);
    all.quickXorHash = quickXor.base64Digest();
    all.dropboxContentHash = dropbox.hexDigest();
    // The check answers with a message, and an empty one means that the file passed.
    EXPECT_TRUE(cloudDownloadMismatch(path, all).isEmpty()) << qPrintable(cloudDownloadMismatch(path, all));

    struct Case {
        const char *name;
        std::function<void(CloudFileFingerprint &)> spoil;
    };
    // A real SHA-256 of other data has the right length and form, so it can fail only by its
    // value. It serves the Dropbox row too, whose hash is also 64 hex digits.
    const QString other = hexOf("other", QCryptographicHash::Sha256);
    // The last row clears the whole fingerprint: a description that names nothing to compare
    // counts as a mismatch, not as a pass.
    const Case cases[] = {
        {"size", [](CloudFileFingerprint &f) { f.size += 1; }},
        {"md5", [&](CloudFileFingerprint &f) { f.md5Hex = hexOf("other", QCryptographicHash::Md5); }},
        {"sha1", [&](CloudFileFingerprint &f) { f.sha1Hex = hexOf("other", QCryptographicHash::Sha1); }},
        {"sha256", [&](CloudFileFingerprint &f) { f.sha256Hex = other; }},
        {"dropbox", [&](CloudFileFingerprint &f) { f.dropboxContentHash = other; }},
        {"quickXor",
         [](CloudFileFingerprint &f) { f.quickXorHash = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA="); }},
        {"nothing named", [](CloudFileFingerprint &f) { f = CloudFileFingerprint(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each row keeps one spoiled value from hiding whether the next is noticed.
        CloudFileFingerprint spoiled = all;
        c.spoil(spoiled);
        EXPECT_FALSE(cloudDownloadMismatch(path, spoiled).isEmpty());
    }
    // The size alone is enough to tell half a file from the whole.
    CloudFileFingerprint sizeOnly;
    sizeOnly.size = data.size();
    EXPECT_TRUE(cloudDownloadMismatch(path, sizeOnly).isEmpty());
    // Overwrites the file that `path` names with its first 150000 bytes, so checks that need the
    // whole file must come before this.
    const QString half = writeFile(dir, data.left(data.size() / 2));
    // The message must name the expected size, here 300000.
    EXPECT_TRUE(cloudDownloadMismatch(half, sizeOnly).contains(QString::number(data.size())));
    // A file that is not there is a mismatch as well, so an absent download cannot pass for a good
    // one.
    EXPECT_FALSE(cloudDownloadMismatch(dir.filePath(QStringLiteral("missing")), sizeOnly).isEmpty());
}

TEST(CloudDownloadCheck, DownloadFilesAreTheUsersAloneInThePrivateScratchFolder) {
    QTemporaryDir root;
    const AppPaths paths(root.path());
    // In Qt's flags the hex digits stand for owner, user, group and others, so 0x7755 lets group
    // and others read and enter the folder. Creating a download file has to take that away, as the
    // last permission check shows.
    QFile::setPermissions(paths.scratchDirectory(),
                          QFileDevice::Permissions(0x7755)); // as a shared umask leaves it
    QString error;
    const QString first = createCloudDownloadFile(&paths, QStringLiteral("quorvix-test-"), &error);
    // The same prefix again must give another file, so that two downloads do not write over each
    // other.
    const QString second = createCloudDownloadFile(&paths, QStringLiteral("quorvix-test-"), &error);
    ASSERT_FALSE(first.isNull()) << qPrintable(error);
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).absolutePath(), QFileInfo(paths.scratchDirectory()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(first).size(), 0);
    // The mask drops the owner digit, which Qt reports beside the user digit, and leaves user,
    // group and others: reading and writing for the user, nothing for the rest.
    EXPECT_EQ(QFileInfo(first).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(QFileInfo(paths.scratchDirectory()).permissions() & 0x0777,
              QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);

    const AppPaths nowhere(QString{});
    // Emptied first, so that any text found afterwards comes from the failing call.
    error.clear();
    // With paths built on no root the answer is a null name, and the reason is left in `error`.
    EXPECT_TRUE(createCloudDownloadFile(&nowhere, QStringLiteral("quorvix-test-"), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace quorvix::test
