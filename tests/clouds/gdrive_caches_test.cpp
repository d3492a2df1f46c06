// The Google Drive index files and the vocabulary around them: cache file
// names and their decoding, the file-info cache and the folder cache with
// their files and batches, the error classification, the metadata of Drive's
// answers, unique names, and the provider's local side.
#include "gdrive_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "platform/string_table.h"
#include "store/mind_map_list_info.h"
#include "store/mind_map_search_cache.h"

namespace quorvix::test {

namespace {

// The extension is cut from the name: the part splitExtension returns second, without its leading
// dot, so "Plan.qvrx" gives "qvrx". A name without a dot, such as "README", yields an empty
// extension. The checksum is null unless a caller passes one, which several tests use on purpose.
GDriveMetadata fileMetadata(const QString &id, const QString &name, const QString &parent,
                            const QString &md5 = QString()) {
    GDriveMetadata metadata(id, CloudSyncDecision::splitExtension(name).second.mid(1));
    metadata.setName(name);
    metadata.setParentIdentifier(parent);
    metadata.setMd5Checksum(md5);
    return metadata;
}

// No parent is set here. When such metadata is passed to updateFolder, the subfolder's parent
// comes from the folder being listed, as the re-keying test shows for "p".
GDriveMetadata folderMetadata(const QString &id, const QString &name, bool trashed = false) {
    GDriveMetadata metadata = GDriveMetadata::folder(id);
    metadata.setName(name);
    metadata.setDeleted(trashed);
    return metadata;
}

// Status 0 stands for a request that got no HTTP answer and is mapped to a network error directly;
// other statuses go through the shared classification. The fallback text, for example "HTTP 404",
// replaces a null errorText only, so an empty but non-null string would be kept.
CloudHttpResponse answer(int status, const QByteArray &body, const QString &errorText = QString()) {
    CloudHttpResponse response;
    response.status = status;
    response.error = status == 0 ? CloudHttpErrorKind::Network : cloudHttpErrorKindForStatus(status);
    response.body = body;
    response.errorText = errorText.isNull() ? QStringLiteral("HTTP %1").arg(status) : errorText;
    return response;
}

} // namespace

// GoogleTest builds a new fixture object for each test, so each one gets its own temporary
// directory and no cache file carries over from another test.
class GDriveCaches : public ::testing::Test {
protected:
    // Only joins the path and creates nothing, so a cache opened on it starts without a file.
    // Calling it twice with the same name gives the same path, which lets a second cache read what
    // the first one wrote.
    QString file(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

// ---- cache file names ----

TEST_F(GDriveCaches, CacheFileNamesAreHexOfTheIdAndASafeExtension) {
    // Each byte of the id becomes two lowercase hex digits: "z" is 0x7a and "Z" is 0x5a, hence
    // "7a5a". Ids that differ only in case thus keep distinct names even on a file system that
    // ignores case.
    EXPECT_EQ(GDriveFileInfoItem::cacheFileNameFor(QStringLiteral("zZ"), QStringLiteral("qvrx")),
              QStringLiteral("7a5a.qvrx"));
    // The case of the extension is kept, so "qvrx" and "QVRX" lead to two different cache file
    // names for one id.
    EXPECT_EQ(GDriveFileInfoItem::cacheFileNameFor(QStringLiteral("zZ"), QStringLiteral("QVRX")),
              QStringLiteral("7a5a.QVRX"));
    // The thumbnail hash is the same hex text without an extension, so both names lead back to one
    // id.
    EXPECT_EQ(GDriveFileInfoCache::thumbnailHashForGDriveId(QStringLiteral("zZ")), QStringLiteral("7a5a"));
    // An empty id yields a null name, not a bare ".qvrx" that unrelated files would share.
    EXPECT_TRUE(GDriveFileInfoItem::cacheFileNameFor(QString(), QStringLiteral("qvrx")).isNull());
    // An extension from Drive that could lead elsewhere is left out.
    for (const char *hostile : {"../../x", "a/b", "..", "qvrx\\..", "p d f", "abcdefghijklmnopq", ""})
        EXPECT_EQ(GDriveFileInfoItem::cacheFileNameFor(QStringLiteral("zZ"), QString::fromLatin1(hostile)),
                  QStringLiteral("7a5a"))
            << hostile;
    // Decoding accepts hex digits in either case and ignores the extension, present or not. An odd
    // trailing digit is dropped: "7a5a5" still reads as 7a, 5a and gives "zZ".
    for (const auto &[name, id] : std::initializer_list<std::pair<const char *, const char *>>{
             {"7a5a.qvrx", "zZ"}, {"7A5A.qvrx", "zZ"}, {"7a5a5.qvrx", "zZ"}, {"7a5a", "zZ"}, {"", ""}})
        EXPECT_EQ(GDriveFileInfoItem::gdriveIdForCacheFileName(QString::fromLatin1(name)),
                  QString::fromLatin1(id))
            << name;
    // "zz" is not a pair of hex digits, and one bad pair makes the whole result null although "7a"
    // after it would decode.
    EXPECT_TRUE(GDriveFileInfoItem::gdriveIdForCacheFileName(QStringLiteral("zz7a.qvrx")).isNull());
    // The digits are valid hex here, but the bytes 0xc3 and 0xa9 lie above 0x7f, so the name is
    // refused.
    EXPECT_TRUE(
        GDriveFileInfoItem::gdriveIdForCacheFileName(QStringLiteral("c3a9.qvrx")).isNull()); // not ASCII
}

// ---- the file-info cache ----

TEST_F(GDriveCaches, FileInfoUpdateKeepsTheExtensionAndTellsNewFiles) {
    GDriveFileInfoCache cache(file("info.xml"));
    const GDriveFileInfoItemPtr created =
        cache.update(fileMetadata(QStringLiteral("a1"), QStringLiteral("Plan.qvrx"), QStringLiteral("f1")));
    // An assertion that ends the test, because the next lines dereference the pointer.
    ASSERT_NE(created, nullptr);
    // The first metadata has no checksum and the item counts as new. The second update brings the
    // checksum "abc", after which the item no longer does.
    EXPECT_TRUE(created->isNew());
    EXPECT_EQ(created->itemType(), FileListItemType::MindMap);
    EXPECT_NE(cache.update(fileMetadata(QStringLiteral("a1"), QStringLiteral("Plan.QVRX"),
                                        QStringLiteral("f1"), QStringLiteral("abc"))),
              nullptr);
    EXPECT_FALSE(cache.get(QStringLiteral("a1"))->isNew());
    // "QVRX" is accepted as the same extension, but the stored spelling stays. If it changed,
    // cacheFileNameFor would give another name and a file already cached under the old one would
    // not be found on a case-sensitive file system.
    EXPECT_EQ(cache.get(QStringLiteral("a1"))->extension(), QStringLiteral("qvrx"));
    // Another extension is refused and changes nothing; so are empty ids and extensions.
    EXPECT_EQ(
        cache.update(fileMetadata(QStringLiteral("a1"), QStringLiteral("Plan.opml"), QStringLiteral("f2"))),
        nullptr);
    // The refused update carried the parent "f2"; that "f1" is still there shows that the check
    // comes before any field is written.
    EXPECT_EQ(cache.get(QStringLiteral("a1"))->parentId(), QStringLiteral("f1"));
    EXPECT_EQ(cache.update(fileMetadata(QString(), QStringLiteral("x.qvrx"), QString())), nullptr);
    // "README" has no extension, so the helper passes an empty one.
    EXPECT_EQ(cache.update(fileMetadata(QStringLiteral("a2"), QStringLiteral("README"), QString())), nullptr);
    // Ids are case-sensitive.
    EXPECT_EQ(cache.get(QStringLiteral("A1")), nullptr);
}

TEST_F(GDriveCaches, FileInfoBrowsingDataFromAListing) {
    GDriveFileInfoCache cache(file("info.xml"));
    cache.update(fileMetadata(QStringLiteral("a"), QStringLiteral("A.qvrx"), QStringLiteral("f"),
                              QStringLiteral("1")));
    cache.update(fileMetadata(QStringLiteral("b"), QStringLiteral("B.qvrx"), QStringLiteral("f"),
                              QStringLiteral("2")));
    // The trashed entry also carries a new name and a new parent, so the checks below can tell
    // whether any of it was taken over.
    GDriveMetadata trashed =
        fileMetadata(QStringLiteral("a"), QStringLiteral("Renamed.qvrx"), QStringLiteral("g"));
    trashed.setDeleted(true);
    // A null parent in a listing moves the known file "b" out of folder "f" and among the shared
    // files.
    GDriveMetadata shared = fileMetadata(QStringLiteral("b"), QStringLiteral("B2.qvrx"), QString());
    // Three entries, three outcomes: the trashed one is skipped, the shared one updates name and
    // parent, and the unknown id is not added, which keeps the count at 2.
    cache.updateBrowsingInfoWithMetadata(
        {trashed, shared,
         fileMetadata(QStringLiteral("unknown"), QStringLiteral("U.qvrx"), QStringLiteral("f"))});
    EXPECT_EQ(cache.get(QStringLiteral("a"))->name(), QStringLiteral("A.qvrx"));
    EXPECT_EQ(cache.get(QStringLiteral("b"))->name(), QStringLiteral("B2.qvrx"));
    EXPECT_TRUE(cache.get(QStringLiteral("b"))->parentId().isNull());
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.getFilesSharedWithMe().size(), 1);
    // Only "a" is left in "f", since "b" lost its parent through the listing.
    EXPECT_EQ(cache.getFilesInFolder(QStringLiteral("f"), false).size(), 1);
    EXPECT_TRUE(cache.fileNameExists(QStringLiteral("a.QVRX"), QStringLiteral("f")));
    // The parent "g" came only from the trashed entry, so no name may turn up there.
    EXPECT_FALSE(cache.fileNameExists(QStringLiteral("a.qvrx"), QStringLiteral("g")));
}

TEST_F(GDriveCaches, FileInfoBatchesWriteOnceAndClearWritesAtOnce) {
    GDriveFileInfoCache cache(file("info.xml"));
    // Saves are compared with this starting value, so the test does not depend on how many writes
    // construction causes.
    const int before = cache.batch().saveCount();
    cache.beginUpdate();
    // Batches nest. The inner endUpdate only lowers the depth; the write waits for the outer one,
    // so changes made between the two still belong to the same save.
    cache.beginUpdate();
    cache.update(fileMetadata(QStringLiteral("a"), QStringLiteral("A.qvrx"), QStringLiteral("f")));
    cache.endUpdate();
    cache.setOfflineAvailable(QStringLiteral("a"), true);
    cache.updateLastAccessed(QStringLiteral("a"));
    // Three changes have been made by now, one of them after the inner endUpdate, and none has
    // been written.
    EXPECT_EQ(cache.batch().saveCount(), before);
    cache.endUpdate();
    EXPECT_EQ(cache.batch().saveCount(), before + 1);
    cache.beginUpdate();
    // Removing an unknown id changes nothing, so this batch ends without a write and the count
    // stays at before + 1.
    cache.remove(QStringLiteral("nothing"));
    cache.endUpdate();
    EXPECT_EQ(cache.batch().saveCount(), before + 1);
    cache.beginUpdate();
    cache.clear();
    // The count rises while the batch is still open: clear does not wait for endUpdate, unlike the
    // other changes above.
    EXPECT_EQ(cache.batch().saveCount(), before + 2);
    cache.endUpdate();
    EXPECT_FALSE(readFile(file("info.xml")).contains("<file "));
}

TEST_F(GDriveCaches, FileInfoRoundTripThroughItsFile) {
    {
        GDriveFileInfoCache cache(file("info.xml"));
        // The batch holds back the write until the setters below have run. They act on the item
        // the cache itself holds, so their values reach the file with the single save at
        // endUpdate.
        cache.beginUpdate();
        GDriveFileInfoItemPtr item =
            cache.update(fileMetadata(QStringLiteral("1AbC"), QStringLiteral("Plan & Co.qvrx"),
                                      QStringLiteral("f"), QStringLiteral("0cc175b9")));
        item->setOfflineAvailable(true);
        // A quarter is exact in binary, so the value survives both the text with six decimals and
        // the way back without rounding.
        item->setLastAccessed(Timestamp::fromSecondsSinceReferenceDate(790000000.25));
        // This file has neither parent nor checksum and is not offline, which covers the absent
        // values in the file.
        cache.update(fileMetadata(QStringLiteral("new"), QStringLiteral("New.opml"), QString()));
        cache.endUpdate();
    }
    const QByteArray text = readFile(file("info.xml"));
    EXPECT_TRUE(text.contains("access=\"790000000.250000\"")) << text.constData();
    EXPECT_TRUE(text.contains("offline=\"true\""));
    // A false flag is written by leaving the attribute out, and the reader takes a missing
    // attribute as false.
    EXPECT_FALSE(text.contains("offline=\"false\""));
    GDriveFileInfoCache loaded(file("info.xml"));
    // Ends the test if loading failed, before the items are dereferenced.
    ASSERT_EQ(loaded.count(), 2);
    const GDriveFileInfoItemPtr item = loaded.get(QStringLiteral("1AbC"));
    ASSERT_NE(item, nullptr);
    // The ampersand must be escaped in the XML and restored on reading; a plain "&" would make the
    // file malformed.
    EXPECT_EQ(item->name(), QStringLiteral("Plan & Co.qvrx"));
    EXPECT_EQ(item->md5Checksum(), QStringLiteral("0cc175b9"));
    EXPECT_EQ(item->parentId(), QStringLiteral("f"));
    EXPECT_TRUE(item->offlineAvailable());
    EXPECT_DOUBLE_EQ(item->lastAccessed().secondsSinceReferenceDate(), 790000000.25);
    // Being new survives the reload, so a file that has no checksum yet is still recognized after
    // a restart.
    EXPECT_TRUE(loaded.get(QStringLiteral("new"))->isNew());
    // The missing parent comes back as null and not as an empty string, which is how a file
    // without a parent is told here.
    EXPECT_TRUE(loaded.get(QStringLiteral("new"))->parentId().isNull());
    // The reader: "offline" in any case, other values count as absent; records without id or ext are skipped.
    ASSERT_TRUE(writeFile(file("info.xml"),
                          "<FILE-CACHE><file id=\"a\" ext=\"qvrx\" offline=\"TRUE\"/><file id=\"b\" "
                          "ext=\"qvrx\" offline=\"yes\"/>"
                          "<file id=\"c\"/><file ext=\"qvrx\"/></FILE-CACHE>"));
    GDriveFileInfoCache strict(file("info.xml"));
    // Of the four records "a" and "b" remain: "c" has no extension and the last one has no id. The
    // uppercase root element is accepted as well.
    EXPECT_EQ(strict.count(), 2);
    EXPECT_TRUE(strict.isOfflineAvailable(QStringLiteral("a")));
    EXPECT_FALSE(strict.isOfflineAvailable(QStringLiteral("b")));
    ASSERT_TRUE(writeFile(file("info.xml"), "<file-cache><file id="));
    // Broken XML leaves an empty cache instead of failing, so the cache can be filled again.
    EXPECT_EQ(GDriveFileInfoCache(file("info.xml")).count(), 0);
}

TEST_F(GDriveCaches, FileInfoNavigationItemIsNeverStored) {
    GDriveFileInfoCache cache(file("info.xml"));
    cache.update(fileMetadata(QStringLiteral("known"), QStringLiteral("Known.qvrx"), QStringLiteral("f")));
    // "picked" is unknown to the cache, so it is held beside the stored items: getNavigationInfo
    // finds it while get does not.
    cache.assureNavigationInfo(
        fileMetadata(QStringLiteral("picked"), QStringLiteral("Picked.qvrx"), QStringLiteral("g")));
    ASSERT_NE(cache.getNavigationInfo(QStringLiteral("picked")), nullptr);
    EXPECT_EQ(cache.getNavigationInfo(QStringLiteral("picked"))->name(), QStringLiteral("Picked.qvrx"));
    // Ids the cache knows are answered from the stored items, so callers can use getNavigationInfo
    // for both kinds.
    EXPECT_EQ(cache.getNavigationInfo(QStringLiteral("known"))->name(), QStringLiteral("Known.qvrx"));
    EXPECT_EQ(cache.getNavigationInfo(QString()), nullptr);
    EXPECT_EQ(cache.get(QStringLiteral("picked")), nullptr);
    // Assuring a file the cache already knows drops the separate item, so at most the latest
    // picked file is held.
    cache.assureNavigationInfo(
        fileMetadata(QStringLiteral("known"), QStringLiteral("Known.qvrx"), QStringLiteral("f")));
    EXPECT_EQ(cache.getNavigationInfo(QStringLiteral("picked")), nullptr);
    // The file exists because storing "known" wrote it; the picked item must not have been written
    // along with it.
    EXPECT_FALSE(readFile(file("info.xml")).contains("picked"));
}

// ---- the folder cache ----

TEST_F(GDriveCaches, FolderCacheStartsWithTheTwoRootsAndLoadingWritesNothing) {
    GDriveFolderCache cache(file("folders.xml"));
    // "root" is a placeholder until the real id of My Drive is known; the next test replaces it.
    EXPECT_EQ(cache.rootFolderId(), QStringLiteral("root"));
    EXPECT_EQ(cache.rootFolder()->name(), QStringLiteral("My Drive"));
    EXPECT_EQ(cache.sharedRootFolder()->gdriveId(), QStringLiteral("sharedWithMe"));
    EXPECT_EQ(cache.sharedRootFolder()->name(), QStringLiteral("Shared with Me"));
    // The count includes both roots, so an empty cache reports 2. The totals in the later tests
    // build on that.
    EXPECT_EQ(cache.count(), 2);
    // Creating the default roots is not a change worth saving; a write here would leave a file
    // behind just from opening the cache.
    EXPECT_FALSE(QFileInfo::exists(file("folders.xml")));
}

TEST_F(GDriveCaches, FolderCacheReKeysTheRootToTheRealId) {
    {
        GDriveFolderCache cache(file("folders.xml"));
        // The metadata names no parent, so "p" takes the id of the listed folder, which is still
        // "root" at this point.
        cache.updateFolder(cache.rootFolder(),
                           {folderMetadata(QStringLiteral("p"), QStringLiteral("Projects"))}, true);
        // The root's entry moves from the key "root" to the real id. The item keeps its name, but
        // lookups by the old key find nothing from here on.
        cache.setRealGDriveRootFolderId(QStringLiteral("0AReal"));
        EXPECT_EQ(cache.rootFolderId(), QStringLiteral("0AReal"));
        EXPECT_EQ(cache.get(QStringLiteral("root")), nullptr);
        EXPECT_EQ(cache.rootFolder()->name(), QStringLiteral("My Drive"));
        // A subfolder recorded under "root" keeps that parent until the root is listed again.
        EXPECT_EQ(cache.get(QStringLiteral("p"))->parentId(), QStringLiteral("root"));
    }
    // The real id is stored on the root element, so a later load knows which folder entry is My
    // Drive.
    EXPECT_TRUE(readFile(file("folders.xml")).contains("root-id=\"0AReal\""));
    // A file with both an entry "root" and the real root loads the latter, without "root".
    ASSERT_TRUE(
        writeFile(file("folders.xml"),
                  "<folder-cache root-id=\"0AReal\"><folder id=\"root\" title=\"Old\"/>"
                  "<folder id=\"0AReal\" title=\"x\"/><folder id=\"p\" title=\"P\" parent=\"0AReal\"/>"
                  "<folder title=\"no id\"/></folder-cache>"));
    GDriveFolderCache loaded(file("folders.xml"));
    EXPECT_EQ(loaded.rootFolderId(), QStringLiteral("0AReal"));
    EXPECT_EQ(loaded.get(QStringLiteral("root")), nullptr);
    // Both roots and "p" make 3. The stale entry "root" is dropped and the folder without an id is
    // skipped.
    EXPECT_EQ(loaded.count(), 3);
    // The parent "0AReal" is recognized as My Drive, which adds nothing to the path; otherwise its
    // title would stand in front.
    EXPECT_EQ(loaded.buildFolderPath(QStringLiteral("p")), QStringLiteral("P"));
    loaded.clear();
    EXPECT_FALSE(readFile(file("folders.xml")).contains("root-id"));
    // Clearing also forgets the real id and leaves the two default roots, so the next session
    // starts as with no file.
    EXPECT_EQ(loaded.count(), 2);
}

TEST_F(GDriveCaches, FolderListingsReplaceSubfoldersAndKeepTheRoots) {
    GDriveFolderCache cache(file("folders.xml"));
    // The pointer is used across several updates, which relies on the root item staying in place
    // while its subfolders come and go.
    GDriveFolderInfoItem *root = cache.rootFolder();
    cache.updateFolder(
        root,
        {folderMetadata(QStringLiteral("a"), QStringLiteral("A")),
         folderMetadata(QStringLiteral("b"), QStringLiteral("B")),
         folderMetadata(QStringLiteral("c"), QStringLiteral("C")),
         fileMetadata(QStringLiteral("f1"), QStringLiteral("Plan.qvrx"), QStringLiteral("root"))},
        true);
    cache.updateFolder(cache.get(QStringLiteral("a")),
                       {folderMetadata(QStringLiteral("a1"), QStringLiteral("A1"))}, true);
    // Two roots, "A", "B", "C" and "A1" make 6. "Plan.qvrx" is part of the listing but is not
    // counted as a folder.
    EXPECT_EQ(cache.count(), 6);
    // File names come from the stored listing and are compared ignoring case.
    EXPECT_TRUE(cache.fileNameExists(QStringLiteral("plan.QVRX"), root->gdriveId()));
    // A folders-only listing keeps the listing but still removes what is gone or trashed.
    cache.updateFolder(root,
                       {folderMetadata(QStringLiteral("a"), QStringLiteral("A renamed")),
                        folderMetadata(QStringLiteral("c"), QStringLiteral("C"), true)},
                       false);
    // "b" is gone because the new listing does not mention it, while "c" is mentioned but trashed;
    // both ways lead to removal.
    EXPECT_EQ(cache.get(QStringLiteral("b")), nullptr);
    EXPECT_EQ(cache.get(QStringLiteral("c")), nullptr);
    EXPECT_EQ(cache.get(QStringLiteral("a"))->name(), QStringLiteral("A renamed"));
    EXPECT_NE(cache.get(QStringLiteral("a1")), nullptr); // subfolders of removed folders stay until the sweep
    // The last argument was false, so the missing "Plan.qvrx" says nothing about files and the
    // earlier file listing still holds.
    EXPECT_TRUE(cache.fileNameExists(QStringLiteral("Plan.qvrx"), root->gdriveId()));
    // A listing that reports a root as trashed never removes it.
    cache.updateFolder(cache.get(QStringLiteral("a")),
                       {folderMetadata(QStringLiteral("sharedWithMe"), QStringLiteral("x"), true),
                        folderMetadata(QStringLiteral("root"), QStringLiteral("y"), true)},
                       true);
    EXPECT_NE(cache.rootFolder(), nullptr);
    EXPECT_NE(cache.sharedRootFolder(), nullptr);
    // This listing of "a" does not contain "a1", so it is removed as a subfolder that no longer
    // exists.
    EXPECT_EQ(cache.get(QStringLiteral("a1")), nullptr);
    // A folder never listed knows no file names.
    cache.assureFolder(QStringLiteral("fresh"))->setParentId(QStringLiteral("root"));
    // assureFolder creates an entry without a listing, and the name check must cope with that
    // absence.
    EXPECT_FALSE(cache.fileNameExists(QStringLiteral("x"), QStringLiteral("fresh")));
}

TEST_F(GDriveCaches, FolderListingsArePatchedByFileChanges) {
    GDriveFolderCache cache(file("folders.xml"));
    cache.updateFolder(cache.rootFolder(),
                       {fileMetadata(QStringLiteral("f1"), QStringLiteral("Plan.qvrx"),
                                     QStringLiteral("root"), QStringLiteral("aa"))},
                       true);
    GDriveMetadata renamed =
        fileMetadata(QStringLiteral("f1"), QStringLiteral("Strategy.qvrx"), QStringLiteral("root"));
    renamed.setMd5Checksum(QString());
    // The listing already has "f1", so its entry is changed in place; its position in the list
    // stays the same.
    cache.updateFileMetadata(renamed);
    // "f2" is not listed yet and is added to the listing of its parent, without asking Drive
    // again.
    cache.updateFileMetadata(fileMetadata(QStringLiteral("f2"), QStringLiteral("New.qvrx"),
                                          QStringLiteral("root"), QStringLiteral("bb")));
    // A copy of the list, so the checks below do not depend on later changes to the cache.
    const QList<GDriveMetadata> listing = *cache.rootFolder()->items();
    ASSERT_EQ(listing.size(), 2);
    EXPECT_EQ(listing.at(0).name(), QStringLiteral("Strategy.qvrx"));
    EXPECT_EQ(listing.at(0).md5Checksum(), QStringLiteral("aa")); // a field the metadata lacks stays
    // An empty listing differs from none at all: it marks the folder as listed, so the move below
    // has a listing to add the file to.
    cache.updateFolder(cache.sharedRootFolder(), {}, true);
    // The metadata carries the new parent and the second argument the former one; both are needed
    // to take the file out of one listing and put it into the other.
    cache.fileMoved(
        fileMetadata(QStringLiteral("f2"), QStringLiteral("New.qvrx"), QStringLiteral("sharedWithMe")),
        QStringLiteral("root"));
    EXPECT_EQ(cache.rootFolder()->items()->size(), 1);
    EXPECT_EQ(cache.sharedRootFolder()->items()->size(), 1);
    cache.fileDeleted(QStringLiteral("f1"), QStringLiteral("root"));
    EXPECT_TRUE(cache.rootFolder()->items()->isEmpty());
}

TEST_F(GDriveCaches, TheSweepFindsFoldersThatHangUnderNoRoot) {
    // Two chains reach a root: "ok" with "okSub", and "team". The rest do not: a folder that is
    // its own parent, the pair "x" and "y" pointing at each other with "underLoop" below, and
    // "orphan" with an unknown parent and a child of its own.
    ASSERT_TRUE(writeFile(
        file("folders.xml"),
        "<folder-cache>"
        "<folder id=\"ok\" title=\"Ok\" parent=\"root\"/><folder id=\"okSub\" title=\"Sub\" parent=\"ok\"/>"
        "<folder id=\"team\" title=\"Team\" parent=\"sharedWithMe\"/>"
        "<folder id=\"self\" title=\"Self\" parent=\"self\"/>"
        "<folder id=\"x\" title=\"X\" parent=\"y\"/><folder id=\"y\" title=\"Y\" parent=\"x\"/>"
        "<folder id=\"underLoop\" title=\"U\" parent=\"x\"/>"
        "<folder id=\"orphan\" title=\"O\" parent=\"unknown\"/><folder id=\"underOrphan\" title=\"UO\" "
        "parent=\"orphan\"/>"
        "</folder-cache>"));
    GDriveFolderCache cache(file("folders.xml"));
    QStringList disconnected;
    for (const GDriveFolderInfoItem *folder : cache.collectDisconnectedFolders())
        disconnected << folder->gdriveId();
    // Sorted so that the comparison does not depend on the order in which the cache walks its
    // folders.
    disconnected.sort();
    EXPECT_EQ(disconnected,
              (QStringList{QStringLiteral("orphan"), QStringLiteral("self"), QStringLiteral("underLoop"),
                           QStringLiteral("underOrphan"), QStringLiteral("x"), QStringLiteral("y")}));
    // Paths: My Drive is never part of one; Shared with Me is its id, or its name for display.
    EXPECT_EQ(cache.buildFolderPath(QStringLiteral("okSub")), QStringLiteral("Ok/Sub"));
    // The path uses the fixed id, not the display name, so it does not change with the language of
    // the text shown.
    EXPECT_EQ(cache.buildFolderPath(QStringLiteral("team")), QStringLiteral("sharedWithMe/Team"));
    EXPECT_EQ(cache.buildFolderPathDisplayName(QStringLiteral("team")),
              QStringLiteral("Shared with Me/Team"));
    EXPECT_EQ(cache.buildFolderPath(QStringLiteral("root")), QString());
    EXPECT_EQ(cache.buildFolderPath(QStringLiteral("sharedWithMe")), QStringLiteral("sharedWithMe"));
    EXPECT_EQ(cache.buildFolderPath(QStringLiteral("nothing")), QString());
    // A loop of parents ends.
    EXPECT_FALSE(cache.buildFolderPath(QStringLiteral("x")).isEmpty());
    // Resolving a path under My Drive, matched ignoring case.
    EXPECT_EQ(cache.resolveFolderIdForFolderPath(QStringLiteral("/ok/SUB"), false), QStringLiteral("okSub"));
    // Without the second argument a path must match completely; "Missing" does not exist, so the
    // result is null.
    EXPECT_TRUE(cache.resolveFolderIdForFolderPath(QStringLiteral("/Ok/Missing/C"), false).isNull());
    // With the second argument the deepest folder that exists is returned: "Ok" is found,
    // "Missing" is not, and "C" is no longer looked at.
    EXPECT_EQ(cache.resolveFolderIdForFolderPath(QStringLiteral("/Ok/Missing/C"), true),
              QStringLiteral("ok"));
    // When not even the first part matches, the fallback is the root; an empty path below gives
    // the same result.
    EXPECT_EQ(cache.resolveFolderIdForFolderPath(QStringLiteral("/Missing"), true), QStringLiteral("root"));
    EXPECT_EQ(cache.resolveFolderIdForFolderPath(QString(), true), QStringLiteral("root"));
}

// ---- errors and metadata ----

TEST_F(GDriveCaches, ErrorsAreClassifiedByStatusAndAnswer) {
    // Two shapes of error body occur: Drive's answers nest an object under "error", while token
    // answers have a plain string there with "error_description" beside it.
    const QByteArray notFound =
        R"({"error":{"errors":[{"reason":"notFound","message":"File not found: x."}],"code":404,"message":"File not found: x."}})";
    const QByteArray revoked =
        R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})";
    // The same grant error in other case and with another description. It must not count as an
    // authentication error, so the code "invalid_grant" alone does not decide.
    const QByteArray otherGrant = R"({"error":"INVALID_GRANT","error_description":"Bad Request"})";
    // One row holds an answer and all the expected results, so a new kind of error only needs a
    // new row.
    struct Case {
        const char *name;
        CloudHttpResponse response;
        int code;
        bool is404, is409, invalid, auth;
        QString description;
    };
    // The descriptions show the order of sources: a nested message with its code appended, as in
    // "Taken (409)"; a token error's description without a code; and the response's own error text
    // when the body is no JSON.
    const QList<Case> cases = {
        {"NotFound", answer(404, notFound), 404, true, false, false, false,
         QStringLiteral("File not found: x. (404)")},
        {"Conflict", answer(409, R"({"error":{"code":409,"message":"Taken"}})"), 409, false, true, false,
         false, QStringLiteral("Taken (409)")},
        {"Unauthorized", answer(401, R"({"error":{"code":401,"message":"Invalid Credentials"}})"), 401, false,
         false, true, true, QStringLiteral("Invalid Credentials (401)")},
        {"Revoked", answer(400, revoked), 400, false, false, true, true,
         QStringLiteral("Token has been expired or revoked.")},
        {"OtherInvalidGrant", answer(400, otherGrant), 400, false, false, false, false,
         QStringLiteral("Bad Request")},
        {"NoJson404", answer(404, "<html>"), 404, true, false, false, false, QStringLiteral("HTTP 404")},
        {"Network", answer(0, QByteArray(), QStringLiteral("Connection refused")), 0, false, false, false,
         false, QStringLiteral("Connection refused")},
        {"PreconditionFailed", answer(412, R"({"error":{"code":412,"message":"Precondition Failed"}})"), 412,
         false, false, false, false, QStringLiteral("Precondition Failed (412)")},
    };
    for (const Case &c : cases) {
        // Adds the row's name to each failure message, since the checks are shared by all rows.
        SCOPED_TRACE(c.name);
        const GDriveError error = GDriveError::fromResponse(c.response);
        EXPECT_FALSE(error.isNull());
        EXPECT_EQ(GDriveError::getGDriveErrorCode(error), c.code);
        EXPECT_EQ(error.is404Error(), c.is404);
        EXPECT_EQ(error.is409Error(), c.is409);
        EXPECT_EQ(error.invalidCredentials(), c.invalid);
        EXPECT_EQ(GDriveError::isAuthenticationError(error), c.auth);
        EXPECT_EQ(error.errorDescription(), c.description);
    }
    // Throttling: 429, and 403 only with a rate-limit reason.
    EXPECT_TRUE(GDriveError::isThrottledResponse(answer(429, QByteArray())));
    // The status alone is not enough for 403: the reason inside the "errors" array decides, and
    // both rate-limit reasons count.
    EXPECT_TRUE(GDriveError::isThrottledResponse(
        answer(403, R"({"error":{"errors":[{"reason":"userRateLimitExceeded"}],"code":403}})")));
    EXPECT_TRUE(GDriveError::isThrottledResponse(
        answer(403, R"({"error":{"errors":[{"reason":"rateLimitExceeded"}],"code":403}})")));
    // "forbidden" is a refusal for lack of permission, not a limit that passes with time, so it
    // must not be treated as throttling.
    EXPECT_FALSE(GDriveError::isThrottledResponse(
        answer(403, R"({"error":{"errors":[{"reason":"forbidden"}],"code":403}})")));
    EXPECT_FALSE(GDriveError::isThrottledResponse(answer(404, notFound)));
}

TEST_F(GDriveCaches, MetadataFromDriveFiles) {
    const auto parse = [](const char *json) {
        return GDriveMetadata::fromDriveFile(QJsonDocument::fromJson(json).object());
    };
    // Drive sends the size as a string. The value 12345678901 is larger than 32 bits can hold, so
    // the check fails if parsing narrows it.
    const GDriveMetadata file = parse(R"({"id":"f","name":"Plan.qvrx","mimeType":"application/octet-stream",
        "fileExtension":"qvrx","md5Checksum":"abc","size":"12345678901","modifiedTime":"2026-03-01T09:00:01.500Z",
        "parents":["p1","p2"],"trashed":false})");
    EXPECT_EQ(file.itemType(), FileListItemType::MindMap);
    // Two parents are sent and the first one is used, since the metadata has room for a single
    // parent.
    EXPECT_EQ(file.parentIdentifier(), QStringLiteral("p1"));
    EXPECT_EQ(file.size(), 12345678901LL);
    EXPECT_EQ(file.modifiedTime(), QDateTime(QDate(2026, 3, 1), QTime(9, 0, 1, 500), Qt::UTC));
    EXPECT_FALSE(file.deleted());
    // The flag is optional: "trashed": false was sent, so a value is present, which differs from
    // an answer that leaves the field out.
    ASSERT_TRUE(file.trashed().has_value());
    // A folder keeps no digest, date or size even when Drive sends them; no parents: shared.
    const GDriveMetadata folder =
        parse(R"({"id":"d","name":"Team","mimeType":"application/vnd.google-apps.folder",
        "md5Checksum":"abc","size":"1","modifiedTime":"2026-03-01T09:00:00Z","trashed":true})");
    EXPECT_TRUE(folder.isFolder());
    EXPECT_TRUE(folder.md5Checksum().isEmpty());
    EXPECT_FALSE(folder.fileSize().has_value());
    EXPECT_FALSE(folder.modifiedTime().isValid());
    EXPECT_TRUE(folder.parentIdentifier().isNull());
    EXPECT_TRUE(folder.deleted());
    // Without an extension the type is none; setting one recomputes it, clearing it gives Other.
    GDriveMetadata bare(QStringLiteral("x"), QString());
    EXPECT_EQ(bare.itemType(), FileListItemType::None);
    bare.setExtension(QStringLiteral("OPML"));
    EXPECT_EQ(bare.itemType(), FileListItemType::Opml);
    bare.setExtension(QString());
    // Cleared is not the same as never set: the type was None at construction and becomes Other
    // after setExtension with an empty string.
    EXPECT_EQ(bare.itemType(), FileListItemType::Other);
    EXPECT_EQ(GDriveFileSynchronizer::mimeTypeForExtension(QStringLiteral("JPEG")),
              QStringLiteral("image/jpeg"));
    // The app's own extension gets the generic binary type, which matches the type in the sample
    // answer above.
    EXPECT_EQ(GDriveFileSynchronizer::mimeTypeForExtension(QStringLiteral("qvrx")),
              QStringLiteral("application/octet-stream"));
}

// ---- the service's and the provider's local side ----

class GDriveCachesService : public GDriveFixture {};

TEST_F(GDriveCachesService, UniqueNamesSkipListedFilesAndRecords) {
    signedInService();
    GDriveFolderCache *folders = service->folderCache();
    // Names from the listing: two folders called "Ideas" and "Ideas (1)", and the file
    // "Plan.qvrx".
    folders->updateFolder(folders->rootFolder(),
                          {folderMetadata(QStringLiteral("d1"), QStringLiteral("Ideas")),
                           folderMetadata(QStringLiteral("d2"), QStringLiteral("Ideas (1)")),
                           fileMetadata(QStringLiteral("f1"), QStringLiteral("Plan.qvrx"), fake.rootId)},
                          true);
    // "Plan (1).qvrx" is known only from the file records and is absent from the listing, so a
    // name check that used the listing alone would hand it out again.
    service->fileInfo()->update(
        fileMetadata(QStringLiteral("f2"), QStringLiteral("Plan (1).qvrx"), fake.rootId));
    const QString root = folders->rootFolderId();
    // "Plan.qvrx" is taken in the listing and "Plan (1).qvrx" in the records, so counting goes on
    // to 2. The number goes before the extension.
    EXPECT_EQ(service->uniqueFileName(QStringLiteral("Plan.qvrx"), root), QStringLiteral("Plan (2).qvrx"));
    EXPECT_EQ(service->uniqueFileName(QStringLiteral("Other.qvrx"), root), QStringLiteral("Other.qvrx"));
    // Taken names are matched ignoring case, yet the result keeps the spelling that was asked for.
    EXPECT_EQ(service->uniqueFolderName(QStringLiteral("ideas"), root), QStringLiteral("ideas (2)"));
    // With no folder given there is nothing to collide with, so the name comes back unchanged.
    EXPECT_EQ(service->uniqueFolderName(QStringLiteral("Ideas"), QString()), QStringLiteral("Ideas"));
    EXPECT_EQ(service->fileIdToFileDisplayName(QStringLiteral("f2")), QStringLiteral("Plan (1).qvrx"));
    // An unknown id is returned as its own display name, so callers have some text to show.
    EXPECT_EQ(service->fileIdToFileDisplayName(QStringLiteral("nope")), QStringLiteral("nope"));
}

TEST_F(GDriveCachesService, TheProviderMakesNewFilesAndRefusesSharedPlaces) {
    signedInService();
    // New files take their ids from this pool. The three maps created below need one each, and the
    // end of the test empties it.
    fillPool(5);
    GDriveProvider *provider = service->gdriveProvider();
    EXPECT_TRUE(provider->cacheFilePathForFileId(QStringLiteral("unknown")).isNull());
    // Creation must work without a connection: name, parent and record are all made locally.
    network.setOnline(false);
    // Characters invalid in file names go; an empty title gives the default name.
    const QString named =
        provider->createNewMindMapInFolder(QString(), QStringLiteral("a/b:c"), QByteArray("one"));
    const QString untitled =
        provider->createNewMindMapInFolder(QString(), QStringLiteral("  "), QByteArray("two"));
    const QString again =
        provider->createNewMindMapInFolder(QString(), QStringLiteral("  "), QByteArray("three"));
    // The slash and the colon are removed, not replaced, so "a/b:c" becomes "abc".
    EXPECT_EQ(service->fileInfo()->get(named)->name(), QStringLiteral("abc.qvrx"));
    const QString defaultName = localizedString(QStringLiteral("mindmap_default_mind_map_name"));
    EXPECT_EQ(service->fileInfo()->get(untitled)->name(), defaultName + QStringLiteral(".qvrx"));
    // Two blanks count as an empty title. The default name is taken by the previous map, so the
    // second one gets the number 1.
    EXPECT_EQ(service->fileInfo()->get(again)->name(), defaultName + QStringLiteral(" (1).qvrx"));
    // A null folder id stands for My Drive, and the record holds its real id.
    EXPECT_EQ(service->fileInfo()->get(named)->parentId(), fake.rootId);
    // Nothing goes into Shared with Me or the top level; a shared map's neighbours are refused too.
    feedback.shown.clear();
    EXPECT_TRUE(
        provider->createNewFile(QStringLiteral("x.qvrx"), QStringLiteral("sharedWithMe"), "x").isNull());
    EXPECT_TRUE(provider->createNewFile(QStringLiteral("x.qvrx"), QStringLiteral("home"), "x").isNull());
    // A file without a parent plays the shared map; it is cached first so that a storage can be
    // created for it.
    const QString shared = fake.putFile(QStringLiteral("Shared.qvrx"), QString(), "s");
    cacheFile(shared);
    MindMapStoragePtr storage = provider->createStorage(shared);
    ASSERT_NE(storage, nullptr);
    // The new map would go next to the referenced one, and that place is shared, so it is refused
    // like the two calls above.
    EXPECT_TRUE(
        provider->createNewMindMapWithReference(storage.get(), QString(), QStringLiteral("Near")).isNull());
    // One message for each of the three refusals: a null result does not leave the user without an
    // explanation.
    EXPECT_EQ(feedback.shown.size(), 3);
    EXPECT_EQ(feedback.shown.first().second,
              localizedString(QStringLiteral("cloud_cannot_create_files_in_this_location")));
    // The list info of a shared map shows Shared with Me; the path link starts there.
    EXPECT_EQ(provider->getMindMapListInfo(shared)->folderInfo(), QStringLiteral("Shared with Me"));
    EXPECT_EQ(provider->getMindMapListInfo(shared)->title(), QStringLiteral("Shared.qvrx"));
    EXPECT_EQ(provider->buildPathBasedLink(shared), QStringLiteral("/sharedWithMe/Shared.qvrx"));
    // A map directly in My Drive has no folder part in its link, only the leading slash.
    EXPECT_EQ(provider->buildPathBasedLink(named), QStringLiteral("/abc.qvrx"));
    // An empty pool refuses new files.
    service->identifierPool()->clear();
    // Cleared so that the count below covers this one refusal.
    feedback.shown.clear();
    EXPECT_TRUE(
        provider->createNewMindMapInFolder(QString(), QStringLiteral("No id"), QByteArray("x")).isNull());
    ASSERT_EQ(feedback.shown.size(), 1);
    EXPECT_EQ(feedback.shown.first().second, localizedString(QStringLiteral("gdrive_identifier_pool_error")));
    storage->dispose();
}

TEST_F(GDriveCachesService, TheSearchCacheListsMapsOnly) {
    signedInService();
    const QString map = fake.putFile(QStringLiteral("Map.qvrx"), fake.rootId, "m");
    const QString outline = fake.putFile(QStringLiteral("Outline.opml"), fake.rootId, "o");
    const QString upper = fake.putFile(QStringLiteral("Upper.QVRX"), fake.rootId, "u");
    for (const QString &id : {map, outline, upper})
        cacheFile(id);
    const std::shared_ptr<MindMapSearchCache> search = service->gdriveProvider()->buildSearchCache();
    ASSERT_NE(search, nullptr);
    // All three files are cached, but only "Map.qvrx" is listed. The outline is another type, and
    // "Upper.QVRX" stays out too: the extension is matched with its case here, unlike the name
    // checks above.
    EXPECT_EQ(search->count(), 1);
    EXPECT_NE(search->get(map), nullptr);
}

TEST_F(GDriveCachesService, ARequestLetGoBeforeItsAnswerNeverCompletes) {
    signedInService();
    const QString id = fake.putFile(QStringLiteral("Map.qvrx"), fake.rootId, "m");
    int completions = 0;
    {
        // The request object lives only in this block, so it is destroyed while its answer is
        // still outstanding.
        GDriveFileMetadataGet get(service->driveClient());
        // The callback refers to a counter outside the block, so a late completion would be
        // counted and not touch a dead variable.
        get.get(id, [&](const std::optional<GDriveMetadata> &, const GDriveError &) { ++completions; });
    }
    // A second request for the same file gives the test something to wait for; while it waits, an
    // answer to the first would be handled as well.
    GDriveFileMetadataGet kept(service->driveClient());
    std::optional<GDriveMetadata> answered;
    kept.get(id, [&](const std::optional<GDriveMetadata> &metadata, const GDriveError &) {
        ++completions;
        answered = metadata;
    });
    // The wait runs the event loop and ends as soon as the answer is there; 30 seconds is only the
    // upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered.has_value(); }, 30000));
    kept.cancel(); // after the answer: nothing happens
    // A short extra turn of the event loop, so that a stray completion from either request would
    // show up in the count.
    QTest::qWait(20);
    // Exactly one: the request that was kept. A 2 would mean that the dropped one still called
    // back or that cancel completed the other again.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(answered->name(), QStringLiteral("Map.qvrx"));
}

} // namespace quorvix::test
