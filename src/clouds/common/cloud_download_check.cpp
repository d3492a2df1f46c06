/*
 * Checks a downloaded file against the size and digests a service reported, and creates the
 * private scratch file a download goes into. cloudDownloadMismatch() makes the cheap checks first,
 * then reads the file once and feeds every piece to each hash the fingerprint asks for. MD5, SHA-1
 * and SHA-256 come from Qt, while the two service-specific hashes are computed by the hasher
 * classes here. Both of these take data in pieces of any length, in file order, and give their
 * digest after the last piece.
 */
#include "clouds/common/cloud_download_check.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstring>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "store/object_format.h"

namespace quorvix {

// ---- Dropbox's content hash ----

void DropboxContentHasher::add(const char *data, qint64 size) {
    while (size > 0) {
        // Takes only what still fits the block, so block borders do not depend on how the caller
        // cuts the data. With 3 MiB held, a 2 MiB piece gives 1 MiB to this block and 1 MiB to the
        // next.
        const qint64 take = std::min(size, BlockBytes - qint64(m_block.size()));
        m_block.append(data, take);
        data += take;
        size -= take;
        if (m_block.size() == BlockBytes) {
            m_blockDigests += QCryptographicHash::hash(m_block, QCryptographicHash::Sha256);
            m_block.clear();
        }
    }
}

QString DropboxContentHasher::hexDigest() {
    // The rest of the file counts as a short last block: 5 MiB give two digests, 64 bytes, to the
    // final hash. An exact multiple of 4 MiB leaves nothing here, so no digest of an empty block
    // is added. Once a short block is closed, no more data may be added, as the later block
    // borders would be wrong.
    if (!m_block.isEmpty()) {
        m_blockDigests += QCryptographicHash::hash(m_block, QCryptographicHash::Sha256);
        m_block.clear();
    }
    return QString::fromLatin1(QCryptographicHash::hash(m_blockDigests, QCryptographicHash::Sha256).toHex());
}

// ---- OneDrive's QuickXorHash ----

namespace {

constexpr int QuickXorWidthBits = 160;
constexpr int QuickXorShift = 11;

} // namespace

void QuickXorHasher::add(const char *data, qint64 size) {
    for (qint64 i = 0; i < size; ++i) {
        const std::uint64_t byte = std::uint8_t(data[i]);
        const int cell = m_shift / 64;
        const int offset = m_shift % 64;
        // The 160 bits lie in cells of 64, 64 and 32 bits, so the last one ends at half its
        // storage.
        const int cellBits = cell == 2 ? QuickXorWidthBits - 128 : 64;
        m_cells[size_t(cell)] ^= byte << offset;
        // A byte fits whole up to offset cellBits - 8. The twelfth byte has shift 121, cell 1 and
        // offset 57: its low 7 bits stay there and its top bit goes to bit 0 of cell 2. The
        // fifteenth has shift 154, cell 2 and offset 26: 6 bits stay and the top 2 wrap to cell 0.
        if (offset > cellBits - 8) {
            // The byte runs over the end of its cell into the next (the last wraps to the first).
            const int next = cell == 2 ? 0 : cell + 1;
            m_cells[size_t(next)] ^= byte >> (cellBits - offset);
        }
        // The position is kept across calls, so the next piece goes on where this one stopped;
        // after shift 154 comes 165 - 160 = 5.
        m_shift = (m_shift + QuickXorShift) % QuickXorWidthBits;
    }
    m_length += size;
}

QString QuickXorHasher::base64Digest() const {
    QByteArray digest(QuickXorWidthBits / 8, '\0');
    // Bytes are taken lowest first from each cell whatever the machine's byte order: byte 19 is
    // bits 24 to 31 of cell 2.
    for (int i = 0; i < digest.size(); ++i)
        digest[i] = char(std::uint8_t(m_cells[size_t(i / 8)] >> (8 * (i % 8))));
    // The last cell gives its low 32 bits only; the length goes into the last 8 bytes.
    for (int i = 0; i < 8; ++i)
        digest[digest.size() - 8 + i] =
            char(std::uint8_t(digest.at(digest.size() - 8 + i)) ^ std::uint8_t(quint64(m_length) >> (8 * i)));
    return QString::fromLatin1(digest.toBase64());
}

// ---- checking a download ----

namespace {

bool sameHex(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString mismatchText(const QString &reason) {
    return stringWithObjectFormat(localizedString(QStringLiteral("cloud_download_not_verified_fmt")),
                                  {reason});
}

} // namespace

bool cloudFileHoldsFingerprint(const QString &path, const CloudFileFingerprint &expected) {
    // The digest is asked for first because cloudDownloadMismatch() accepts a matching size alone.
    return expected.hasDigest() && cloudDownloadMismatch(path, expected).isEmpty();
}

QString cloudDownloadMismatch(const QString &path, const CloudFileFingerprint &expected) {
    if (expected.isEmpty())
        return mismatchText(localizedString(QStringLiteral("cloud_download_nothing_to_compare")));
    const QFileInfo info(path);
    if (!info.isFile())
        return mismatchText(localizedString(QStringLiteral("cloud_download_missing")));
    // A wrong size is found without reading the content; a size of -1 skips this check.
    if (expected.size >= 0 && info.size() != expected.size)
        return mismatchText(
            stringWithObjectFormat(localizedString(QStringLiteral("cloud_download_size_differs_fmt")),
                                   {QString::number(info.size()), QString::number(expected.size)}));
    if (!expected.hasDigest())
        return QString();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return mismatchText(file.errorString());
    // Only the hashes with an expected value are created; the others stay null and are skipped
    // both in the loop and in the comparisons.
    std::unique_ptr<QCryptographicHash> md5, sha1, sha256;
    if (!expected.md5Hex.isEmpty())
        md5 = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
    if (!expected.sha1Hex.isEmpty())
        sha1 = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha1);
    if (!expected.sha256Hex.isEmpty())
        sha256 = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    DropboxContentHasher dropbox;
    QuickXorHasher quickXor;
    QByteArray piece(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(piece.data(), piece.size());
        // A read error must not pass for the end of the file, or the digest of a part would be
        // compared.
        if (n < 0)
            return mismatchText(file.errorString());
        if (n == 0)
            break;
        const QByteArrayView bytes(piece.constData(), n);
        for (QCryptographicHash *hash : {md5.get(), sha1.get(), sha256.get()}) {
            if (hash)
                hash->addData(bytes);
        }
        if (!expected.dropboxContentHash.isEmpty())
            dropbox.add(piece.constData(), n);
        if (!expected.quickXorHash.isEmpty())
            quickXor.add(piece.constData(), n);
    }
    const auto differs = [](const char *name) {
        return mismatchText(
            stringWithObjectFormat(localizedString(QStringLiteral("cloud_download_digest_differs_fmt")),
                                   {QString::fromLatin1(name)}));
    };
    // Hex digests are compared without regard to case, and the first one that differs is the one
    // reported.
    if (md5 && !sameHex(QString::fromLatin1(md5->result().toHex()), expected.md5Hex))
        return differs("MD5");
    if (sha1 && !sameHex(QString::fromLatin1(sha1->result().toHex()), expected.sha1Hex))
        return differs("SHA-1");
    if (sha256 && !sameHex(QString::fromLatin1(sha256->result().toHex()), expected.sha256Hex))
        return differs("SHA-256");
    if (!expected.dropboxContentHash.isEmpty() && !sameHex(dropbox.hexDigest(), expected.dropboxContentHash))
        return differs("content hash");
    // Base64 is compared as it is: its letters' case matters.
    if (!expected.quickXorHash.isEmpty() && quickXor.base64Digest() != expected.quickXorHash.trimmed())
        return differs("QuickXorHash");
    return QString();
}

QString createCloudDownloadFile(const AppPaths *paths, const QString &prefix, QString *error) {
    // A null `paths` gives an empty folder name and so ends in the same error as a folder that
    // cannot be made or restricted.
    const QString folder = paths ? paths->scratchDirectory() : QString();
    if (folder.isEmpty() || !QDir().mkpath(folder) ||
        !QFile::setPermissions(folder,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        if (error)
            *error = localizedString(QStringLiteral("cloud_download_no_scratch_folder"));
        return QString();
    }
    for (int tries = 0; tries < 3; ++tries) {
        const QString path =
            QDir(folder).filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces));
        int errorNumber = 0;
        const NewFileResult made = createFileExclusively(path, QByteArray(), QDateTime(), &errorNumber);
        // The name belongs to another file, which must be left alone; only this case is worth
        // another try with a new UUID.
        if (made == NewFileResult::Exists)
            continue;
        if (made == NewFileResult::Created &&
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return path;
        // Also reached when the file was made but its permissions could not be set, so it is not
        // left behind.
        QFile::remove(path);
        if (error)
            *error = errorNumber ? QString::fromLocal8Bit(strerror(errorNumber))
                                 : localizedString(QStringLiteral("cloud_download_no_scratch_folder"));
        return QString();
    }
    if (error)
        *error = localizedString(QStringLiteral("cloud_download_no_scratch_folder"));
    return QString();
}

} // namespace quorvix
