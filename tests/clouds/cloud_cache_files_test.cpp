// The index files of the four clouds' caches as earlier versions of the
// program wrote them (checked in under data/clouds/cache_files): each is read
// back whole and written again byte for byte, and a hand-written file of the
// same records comes out in that form.
#include <gtest/gtest.h>

#include <QFile>
#include <QHashSeed>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <string>

#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "support/test_support.h"

namespace quorvix::test {

namespace {

// Loads the file, checks what it holds (when asked) and writes it again; answers the record count.
using CacheRoundTrip = std::function<int(const QString &fileName, bool check)>;

struct CacheFileCase {
    // Under data/clouds/cache_files, with "hand-" before it a hand-written file
    // of the same records (in another order, with other spellings and invalid ones).
    const char *fixture;
    const char *fileName; // the service's own file name
    int records;
    CacheRoundTrip roundTrip;
};

// Loads the service's cache from the file, runs its checks and saves it again.
template <typename Cache> CacheRoundTrip roundTrip(void (*check)(const Cache &cache)) {
    return [check](const QString &fileName, bool checked) {
        Cache cache(fileName);
        if (checked)
            check(cache);
        cache.save();
        return cache.count();
    };
}

void checkDropbox(const DropboxFileInfoCache &cache) {
    // Keys ignore letter case and composition.
    const DropboxFileInfoItemPtr plan = cache.get(QStringLiteral("/work/pla\u0308n.qvrx"));
    EXPECT_TRUE(plan && plan->offlineAvailable() && plan->rev() == QLatin1String("015f2a"));
    EXPECT_EQ(cache.getNewFilesInDirectory(QStringLiteral("/")).size(), 1);
}

void checkWebDAV(const WebDAVFileInfoCache &cache) {
    const WebDAVFileInfoItemPtr plan = cache.get(QStringLiteral("/Quorvix/Pl\u00e4n.qvrx"));
    EXPECT_TRUE(plan && plan->offlineAvailable() && plan->eTag() == QLatin1String("\"e1\""));
    EXPECT_EQ(cache.getNewFilesInDirectory(QStringLiteral("/Quorvix")).size(), 1);
}

void checkGDrive(const GDriveFileInfoCache &cache) {
    const GDriveFileInfoItemPtr plan = cache.get(QStringLiteral("1AbC"));
    EXPECT_TRUE(plan && plan->name() == QStringLiteral("Plän & Co.qvrx") &&
                plan->parentId() == QLatin1String("f1"));
    EXPECT_EQ(cache.getFilesSharedWithMe().size(), 1);
}

void checkOneDrive(const OneDriveFileInfoCache &cache) {
    const OneDriveFileInfoItemPtr plan = cache.get(QStringLiteral("0a!12"));
    EXPECT_TRUE(plan && plan->cTag() == QLatin1String("c:{1},2") && plan->offlineAvailable());
    EXPECT_EQ(cache.getFilesInFolder(QStringLiteral("0A!1"), true).size(), 1);
}

void checkGDriveFolders(const GDriveFolderCache &cache) {
    EXPECT_EQ(cache.rootFolderId(), QLatin1String("0AroOt"));
    EXPECT_EQ(cache.buildFolderPath(QStringLiteral("f2")), QLatin1String("Work/R&D"));
}

void checkOneDriveFolders(const OneDriveFolderCache &cache) {
    EXPECT_EQ(cache.rootFolderId(), QLatin1String("0A!101"));
    EXPECT_EQ(cache.buildFolderPath(QStringLiteral("0a!3")), QLatin1String("Work/R&D"));
}

const QList<CacheFileCase> &cacheFileCases() {
    static const QList<CacheFileCase> cases = {
        // No reference in a value: read by the scan without a tree.
        {"dropbox-scanned.xml", "dropbox-file-info-cache-apfs.xml", 3, roundTrip(checkDropbox)},
        // References: read through the tree.
        {"dropbox-tree.xml", "dropbox-file-info-cache-apfs.xml", 3, roundTrip(checkDropbox)},
        {"webdav.xml", "nextcloud-file-info-cache.xml", 3, roundTrip(checkWebDAV)},
        {"gdrive.xml", "gdrive-file-info-cache.xml", 3, roundTrip(checkGDrive)},
        {"onedrive.xml", "onedrive-file-info-cache.xml", 3, roundTrip(checkOneDrive)},
        {"gdrive-folders.xml", "gdrive-folder-cache.xml", 5, roundTrip(checkGDriveFolders)},
        {"onedrive-folders.xml", "onedrive-folder-cache.xml", 4, roundTrip(checkOneDriveFolders)},
    };
    return cases;
}

QString fixturePath(const char *name) {
    return QStringLiteral(QUORVIX_TEST_DATA_DIR "/clouds/cache_files/") + QLatin1String(name);
}

} // namespace

// The order of the records in a file follows the hash of their keys: a fixed
// seed makes it the order of the fixtures.
class CloudCacheFiles : public ::testing::Test {
protected:
    void SetUp() override { QHashSeed::setDeterministicGlobalSeed(); }
    void TearDown() override { QHashSeed::resetRandomGlobalSeed(); }
    QTemporaryDir m_dir;
};

TEST_F(CloudCacheFiles, EarlierFilesReadBackAndAreWrittenByteForByte) {
    for (const CacheFileCase &entry : cacheFileCases()) {
        SCOPED_TRACE(entry.fixture);
        const QByteArray fixture = readFile(fixturePath(entry.fixture));
        ASSERT_FALSE(fixture.isEmpty());
        const QString fileName = m_dir.filePath(QLatin1String(entry.fileName));
        ASSERT_TRUE(writeFile(fileName, fixture));
        EXPECT_EQ(entry.roundTrip(fileName, true), entry.records);
        EXPECT_EQ(readFile(fileName), fixture);
        QFile::remove(fileName);
    }
}

TEST_F(CloudCacheFiles, HandWrittenFilesComeOutInTheStoredForm) {
    for (const CacheFileCase &entry : cacheFileCases()) {
        SCOPED_TRACE(entry.fixture);
        const QString fileName = m_dir.filePath(QLatin1String(entry.fileName));
        ASSERT_TRUE(writeFile(fileName, readFile(fixturePath("hand-") + QLatin1String(entry.fixture))));
        EXPECT_EQ(entry.roundTrip(fileName, true), entry.records);
        EXPECT_EQ(readFile(fileName), readFile(fixturePath(entry.fixture)));
        QFile::remove(fileName);
    }
}

// A file index without any reference is read by a scan without a tree, one
// with a reference through the tree: both take the same records, an empty
// attribute (present, so not null) and a date between no-break spaces included.
TEST_F(CloudCacheFiles, ScannedAndTreeReadFileIndexesAgree) {
    for (const CacheFileCase &entry : cacheFileCases()) {
        if (QByteArray(entry.fixture).contains("folders"))
            continue;
        for (const char *prefix : {"", "hand-"}) {
            SCOPED_TRACE(std::string(prefix) + entry.fixture);
            QString text = QString::fromUtf8(readFile(fixturePath(prefix) + QLatin1String(entry.fixture)));
            text.replace(QRegularExpression(QStringLiteral("&[^;]*;")), QStringLiteral("x"));
            text.replace(QLatin1String("</file-cache>"),
                         QStringLiteral("<file path=\"/Quorvix/Empty.qvrx\" md5=\"\" rev=\"\""
                                        " access=\"\u00a0760000100.5\u00a0\" offline=\"TRUE\"/></file-cache>"));
            const QByteArray scanned = text.toUtf8();
            ASSERT_FALSE(scanned.contains('&'));
            QByteArray tree = scanned;
            tree.replace("<file-cache>", "<file-cache><!-- &#38; -->");
            QByteArray written[2];
            int counts[2] = {0, 0};
            for (int i = 0; i < 2; ++i) {
                const QString fileName = m_dir.filePath(QLatin1String(entry.fileName));
                ASSERT_TRUE(writeFile(fileName, i == 0 ? scanned : tree));
                counts[i] = entry.roundTrip(fileName, false);
                written[i] = readFile(fileName);
                QFile::remove(fileName);
            }
            EXPECT_GT(counts[0], 0);
            EXPECT_EQ(counts[0], counts[1]);
            EXPECT_EQ(written[0], written[1]);
        }
    }
}

} // namespace quorvix::test
