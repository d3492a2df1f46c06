#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace quorvix {

// What a service says a file holds. A download is compared with it before it
// takes the place of the cached copy; members left empty (or -1) are not
// compared, and a fingerprint with none at all matches nothing.
struct CloudFileFingerprint {
    qint64 size = -1;
    QString md5Hex;             // Google Drive's "md5Checksum"
    QString dropboxContentHash; // Dropbox's "content_hash" (hex)
    QString quickXorHash;       // OneDrive's "quickXorHash" (base64)
    QString sha1Hex;            // OneDrive's "sha1Hash"
    QString sha256Hex;          // OneDrive's "sha256Hash"

    bool hasDigest() const {
        return !md5Hex.isEmpty() || !dropboxContentHash.isEmpty() || !quickXorHash.isEmpty() ||
               !sha1Hex.isEmpty() || !sha256Hex.isEmpty();
    }
    bool isEmpty() const { return size < 0 && !hasDigest(); }
};

// Reads the downloaded file once and compares it with the fingerprint. Empty
// when it matches; else the user's message saying what differs (the file is
// then not to be used: the caller deletes it and keeps the cached copy).
QString cloudDownloadMismatch(const QString &path, const CloudFileFingerprint &expected);

// The file holds what the service's digest names (a size alone proves
// nothing: false without a digest). Tells a copy whose upload went through
// but was not yet recorded from a change on both sides.
bool cloudFileHoldsFingerprint(const QString &path, const CloudFileFingerprint &expected);

class AppPaths;

// A new, empty file for a download in the application's private scratch
// folder of that data root (made readable by the user only), itself created
// readable by the user only and by no one else before. Null, with the reason
// in *error, when none could be made.
QString createCloudDownloadFile(const AppPaths *paths, const QString &prefix, QString *error);

// Dropbox's content hash: the SHA-256 of the SHA-256 digests of the file's
// 4 MiB blocks, in hex.
class DropboxContentHasher {
public:
    static constexpr qint64 BlockBytes = 4 * 1024 * 1024;
    void add(const char *data, qint64 size);
    QString hexDigest();

private:
    QByteArray m_blockDigests;
    QByteArray m_block;
};

// OneDrive's QuickXorHash: the bytes XORed into a 160-bit value, each one
// 11 bits further round than the last, the length XORed into its last 8 bytes.
class QuickXorHasher {
public:
    void add(const char *data, qint64 size);
    QString base64Digest() const;

private:
    std::array<std::uint64_t, 3> m_cells{};
    qint64 m_length = 0;
    int m_shift = 0;
};

} // namespace quorvix
