// The index files of the four clouds' caches as earlier versions of the
// program wrote them (checked in under data/clouds/cache_files): each is read
// back whole and written again byte for byte, and a hand-written file of the
// same records comes out in that form.
#include <gtest/gtest.h>

#include <QFile>
#include <QHashSeed>
#include <QTemporaryDir>

#include <functional>

#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/onedrive/onedrive_file_info_cache.h"
#include "clouds/onedrive/onedrive_folder_cache.h"
#include "clouds/webdav/webdav_file_info_cache.h"
#include "support/test_support.h"

namespace quorvix::test {

namespace {

// Loads the file, checks what it holds and writes it again; answers the record count.
using CacheRoundTrip = std::function<int(const QString &fileName)>;

struct CacheFileCase {
    const char *fixture;  // under data/clouds/cache_files
    const char *fileName; // the service's own file name
    int records;
    CacheRoundTrip roundTrip;
    // What a hand-written file of the records looks like (other order, other spacing).
    QByteArray handWritten;
};

// Loads the service's cache from the file, runs its checks and saves it again.
template <typename Cache> CacheRoundTrip roundTrip(void (*check)(const Cache &cache)) {
    return [check](const QString &fileName) {
        Cache cache(fileName);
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
        {"dropbox-scanned.xml", "dropbox-file-info-cache-apfs.xml", 3, roundTrip(checkDropbox),
         R"(<?xml version="1.0" encoding="UTF-8"?>
<file-cache>
  <file path="/New.qvrx" modified="760000000.5" rev="///0"/>
  <file rev="015f2a" path="/Work/Pla&#776;n.qvrx" modified="760000000.123456" access="760000100.5" offline="TRUE"/>
  <file path="/Alt.qvrx" modified="700000000" rev="9a"/>
  <file path="/Broken.qvrx"/>
</file-cache>
)"},
        // References: read through the tree.
        {"dropbox-tree.xml", "dropbox-file-info-cache-apfs.xml", 3, roundTrip(checkDropbox),
         R"(<?xml version="1.0" encoding="UTF-8"?>
<file-cache>
  <file path="/R&amp;D &lt;1&gt;/&quot;Q&quot;.qvrx" modified="760000000" rev="a&amp;b"/>
  <file path="/Work/Plän.qvrx" modified="760000000.123456" access="760000100.5" offline="true" rev="015f2a"/>
  <file path="/New.qvrx" modified="760000000.5" rev="///0"/>
</file-cache>
)"},
        {"webdav.xml", "nextcloud-file-info-cache.xml", 3, roundTrip(checkWebDAV),
         R"(<?xml version="1.0" encoding="UTF-8"?>
<file-cache>
  <file path="/Quorvix/Pla&#776;n.qvrx" md5="0123456789ABCDEF0123456789abcdef" etag="&quot;e1&quot;" access="760000100.25" offline="true"/>
  <file path="/Quorvix/New &amp; Fresh.qvrx" md5="ffffffffffffffffffffffffffffffff"/>
  <file path="/Quorvix/Old.qvrx" md5="00" etag="W/&quot;x&quot;" access="-5.5"/>
  <file path="/Quorvix/NoDigest.qvrx" etag="e"/>
</file-cache>
)"},
        {"gdrive.xml", "gdrive-file-info-cache.xml", 3, roundTrip(checkGDrive),
         R"(<?xml version="1.0" encoding="UTF-8"?>
<file-cache>
  <file id="1AbC" ext="qvrx" md5="9e107d9d372bb6826bd81d3542a419d6" access="760000100.5" offline="true" title="Plän &amp; Co.qvrx" parent="f1"/>
  <file id="2new" ext="qvrx" title="Fresh.qvrx" parent="f1"/>
  <file id="3shared" ext="PDF" md5="aa" title="Shared.pdf"/>
  <file id="" ext="qvrx"/>
</file-cache>
)"},
        {"onedrive.xml", "onedrive-file-info-cache.xml", 3, roundTrip(checkOneDrive),
         R"(<?xml version="1.0" encoding="UTF-8"?>
<file-cache>
  <file id="0A!12" ext="qvrx" md5="9E107D9D372BB6826BD81D3542A419D6" ctag="c:{1},2" access="760000100.5" offline="true" title="Plän &amp; Co.qvrx" parent="0A!1"/>
  <file id="/new/5F3C" ext="qvrx" title="Fresh.qvrx" parent="0A!1"/>
  <file id="0A!13" ext="pdf" ctag="c3" title="Other.pdf" parent="0A!2"/>
  <file id="../escape" ext="qvrx"/>
</file-cache>
)"},
        {"gdrive-folders.xml", "gdrive-folder-cache.xml", 5, roundTrip(checkGDriveFolders),
         R"(<?xml version="1.0" encoding="UTF-8"?>
<folder-cache root-id="0AroOt">
  <folder id="f1" title="Work" parent="0AroOt"/>
  <folder id="f2" title="R&amp;D" parent="f1"/>
  <folder id="root" title="My Drive"/>
  <folder id="lost" title="Lost" parent="gone"/>
</folder-cache>
)"},
        {"onedrive-folders.xml", "onedrive-folder-cache.xml", 4, roundTrip(checkOneDriveFolders),
         R"(<?xml version="1.0" encoding="UTF-8"?>
<folder-cache root-id="0A!101">
  <folder id="0A!2" title="Work" parent="0A!101"/>
  <folder id="0A!3" title="R&amp;D" parent="0a!2"/>
  <folder id="0A!101" title="Mine"/>
  <folder id="0A!9" title="Lost" parent="gone"/>
</folder-cache>
)"},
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
        EXPECT_EQ(entry.roundTrip(fileName), entry.records);
        EXPECT_EQ(readFile(fileName), fixture);
        QFile::remove(fileName);
    }
}

TEST_F(CloudCacheFiles, HandWrittenFilesComeOutInTheStoredForm) {
    for (const CacheFileCase &entry : cacheFileCases()) {
        SCOPED_TRACE(entry.fixture);
        const QString fileName = m_dir.filePath(QLatin1String(entry.fileName));
        ASSERT_TRUE(writeFile(fileName, entry.handWritten));
        EXPECT_EQ(entry.roundTrip(fileName), entry.records);
        EXPECT_EQ(readFile(fileName), readFile(fixturePath(entry.fixture)));
        QFile::remove(fileName);
    }
}

} // namespace quorvix::test
