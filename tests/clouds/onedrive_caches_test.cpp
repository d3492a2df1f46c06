// The OneDrive item records, the file-info cache and the folder cache with
// their files, the ids that name cached files, and the provider's names,
// links and places for new files.
#include "onedrive_fixture.h"

#include <QJsonDocument>

#include "clouds/onedrive/onedrive_ids.h"
#include "platform/string_table.h"

namespace quorvix::test {

namespace {

// Parses the text and hands it to fromDriveItem(), so the tests below go through the JSON mapping
// itself and not through setters. Malformed text does not fail here: Qt returns a null document
// whose object() is empty, so a typo in a literal shows up only in the expectations that follow.
OneDriveMetadataPtr itemFromJson(const char *json) {
    return OneDriveMetadata::fromDriveItem(QJsonDocument::fromJson(json).object());
}

// Builds a record by hand, with the extension taken from the name so that the two agree. The cTag
// is set even when the caller gives none; such a record carries a null cTag, which the cache tests
// use as the "no cTag" case.
OneDriveMetadataPtr fileRecord(const QString &id, const QString &name, const QString &parent,
                               const QString &cTag = QString()) {
    // suffix() works on the text alone and takes what follows the last dot: "Plan.qvrx" gives
    // "qvrx". No file of that name has to exist.
    auto record = std::make_shared<OneDriveMetadata>(id, QFileInfo(name).suffix());
    record->setName(name);
    record->setParentIdentifier(parent);
    record->setCTag(cTag);
    return record;
}

// The written file is well-formed XML as an outside parser sees it.
void expectWellFormed(const QString &path) {
    // The check is an extra. On a machine without xmllint the function returns and the calling
    // test goes on with its other expectations.
    if (!toolAvailable(QStringLiteral("xmllint")))
        return;
    // With --noout the tool prints no document, so the exit code carries the verdict and the error
    // output holds the parser's complaint for the failure message.
    const ToolResult result = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
}

} // namespace

// ---- item records ----

TEST(OneDriveCachesMetadata, DriveItemsBecomeRecords) {
    // The cTag ends in 3 and the eTag in 5, and item and parent have different ids, so two fields
    // read the wrong way round fail below. The escaped quotes belong to the tag values and have to
    // survive the mapping.
    const OneDriveMetadataPtr file = itemFromJson(R"({"id":"0A!12","name":"Plan.qvrx","size":1234,
        "cTag":"\"c:{0A!12},3\"","eTag":"\"{0A!12},5\"",
        "fileSystemInfo":{"lastModifiedDateTime":"2026-03-01T10:15:30.5Z"},
        "parentReference":{"id":"0A!1","path":"/drive/root:"},"file":{"hashes":{"sha1Hash":"AB"}}})");
    EXPECT_EQ(file->oneDriveId(), QStringLiteral("0A!12"));
    EXPECT_EQ(file->extension(), QStringLiteral("qvrx"));
    EXPECT_EQ(file->itemType(), FileListItemType::MindMap);
    EXPECT_FALSE(file->isFolder());
    EXPECT_EQ(file->size(), 1234);
    EXPECT_EQ(file->cTag(), QStringLiteral("\"c:{0A!12},3\""));
    EXPECT_EQ(file->eTag(), QStringLiteral("\"{0A!12},5\""));
    EXPECT_EQ(file->parentIdentifier(), QStringLiteral("0A!1"));
    // The ".5" is a fraction of a second, so it becomes 500 milliseconds and not 5, and the
    // trailing Z makes the time UTC.
    EXPECT_EQ(file->modifiedTime(), QDateTime(QDate(2026, 3, 1), QTime(10, 15, 30, 500), Qt::UTC));
    EXPECT_FALSE(file->deleted());

    // A folder whose name has a dot is a folder without extension.
    const OneDriveMetadataPtr folder =
        itemFromJson(R"({"id":"0A!2","name":"v1.2","folder":{"childCount":0}})");
    EXPECT_TRUE(folder->isFolder());
    // Splitting "v1.2" at its dot would give the extension "2". The folder facet decides first, so
    // nothing is split off.
    EXPECT_TRUE(folder->extension().isEmpty());
    // A file without extension is "other"; the deleted facet is read.
    const OneDriveMetadataPtr other =
        itemFromJson(R"({"id":"0A!3","name":"README","deleted":{"state":"deleted"}})");
    EXPECT_EQ(other->itemType(), FileListItemType::Other);
    EXPECT_TRUE(other->deleted());
    // The item has no parentReference. The parent is then a null string, which is stricter than
    // empty: isEmpty() would accept a parent that was set to "".
    EXPECT_TRUE(other->parentIdentifier().isNull());
}

// One record is merged twice. The first source carries only the id, the extension and the deleted
// mark, the second a new name and size. A field the source leaves unset must not wipe the known
// value, because a deletion notice like the first one brings little more than an id.
TEST(OneDriveCachesMetadata, MergingKeepsWhatTheOtherLacks) {
    OneDriveMetadataPtr known = fileRecord(QStringLiteral("0A!12"), QStringLiteral("Plan.qvrx"),
                                           QStringLiteral("0A!1"), QStringLiteral("c1"));
    known->setSize(100);
    OneDriveMetadata deleted(QStringLiteral("0A!12"), QStringLiteral("qvrx"));
    deleted.setDeleted(true);
    known->merge(deleted); // no name, parent, cTag or size: all kept
    EXPECT_EQ(known->name(), QStringLiteral("Plan.qvrx"));
    EXPECT_EQ(known->cTag(), QStringLiteral("c1"));
    EXPECT_EQ(known->size(), 100);
    EXPECT_TRUE(known->deleted());
    // The extension "pdf" contradicts the record's "qvrx" on purpose. Without a difference the
    // last expectation could not show that merge() leaves the extension alone.
    OneDriveMetadata renamed(QStringLiteral("0A!12"), QStringLiteral("pdf"));
    renamed.setName(QStringLiteral("Plan 2.qvrx"));
    renamed.setSize(7);
    known->merge(renamed);
    EXPECT_EQ(known->name(), QStringLiteral("Plan 2.qvrx"));
    EXPECT_EQ(known->size(), 7);
    EXPECT_TRUE(known->deleted()) << "a deleted mark is never cleared";
    EXPECT_EQ(known->extension(), QStringLiteral("qvrx")) << "id, extension and type stay";
}

// ---- ids that name cached files ----

TEST(OneDriveCachesIds, CacheFileNamesAndThumbnailHashes) {
    // A new id is the prefix "/new/" and here 24 hex digits, written in upper case so that the
    // lower-casing of the file name shows.
    const QString newId = QStringLiteral("/new/0123456789ABCDEF01234567");
    EXPECT_TRUE(isNewOneDriveId(newId));
    // The prefix is matched with its case, unlike the ids themselves, which the caches compare
    // without regard to case.
    EXPECT_FALSE(isNewOneDriveId(QStringLiteral("/NEW/0123")));
    // The name keeps the "/new/" prefix, which puts the file into a sub-folder, and everything
    // after it is lower-cased. Ids that differ only in case therefore lead to the same file.
    EXPECT_EQ(oneDriveCacheFileName(newId, QStringLiteral("qvrx")),
              QStringLiteral("/new/0123456789abcdef01234567.qvrx"));
    EXPECT_EQ(oneDriveCacheFileName(QStringLiteral("0A1B!12"), QStringLiteral("qvrx")),
              QStringLiteral("0a1b!12.qvrx"));
    // A drive id serves as its own hash once lower-cased. A new id contains slashes and is
    // replaced by the SHA-1 of its lower-case UTF-8 form, 40 hex digits that can stand in a single
    // file name.
    EXPECT_EQ(oneDriveThumbnailHash(QStringLiteral("0A1B!12")), QStringLiteral("0a1b!12"));
    EXPECT_EQ(oneDriveThumbnailHash(newId),
              QString::fromLatin1(
                  QCryptographicHash::hash(newId.toLower().toUtf8(), QCryptographicHash::Sha1).toHex()));
    EXPECT_TRUE(oneDriveThumbnailHash(QString()).isNull());
    // What could name anything outside the cache folder is refused.
    for (const QString &id :
         {QStringLiteral("../../etc/x"), QStringLiteral("a/b"), QStringLiteral(".."),
          QStringLiteral(".hidden"), QStringLiteral("a\\b"),
          QStringLiteral("a") + QChar(0) + QStringLiteral("b"), QStringLiteral("/new/../x"),
          QStringLiteral("/new/a/b"), QString(300, QLatin1Char('a')), QString()}) {
        // The trace names the id in a failure, as the loop runs over ten of them. Both functions
        // are asked because they have to agree: an id that is refused must not yield a file name
        // either. The 300-letter id contains no bad character and is refused for its length.
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(isSafeOneDriveFileId(id));
        EXPECT_TRUE(oneDriveCacheFileName(id, QStringLiteral("qvrx")).isNull());
    }
    // The id is acceptable here, so a refusal can come only from the extension: a slash, a dot
    // inside it, or no extension at all.
    for (const QString &extension : {QStringLiteral("q/x"), QStringLiteral("tar.gz"), QString()})
        EXPECT_TRUE(oneDriveCacheFileName(QStringLiteral("0A!1"), extension).isNull())
            << extension.toStdString();
}

// ---- the file-info cache ----

class OneDriveCachesFileInfo : public ::testing::Test {
protected:
    // No file lies here when a test starts, so the first cache begins empty. Opening a second
    // cache on the same path is how the tests read back what was written.
    QString path() const { return dir.filePath(QStringLiteral("onedrive-file-info-cache.xml")); }
    QTemporaryDir dir;
};

// One cache lives through the whole test and each step builds on the last. Item 12 is transferred,
// renamed and moved, item 13 is added and deleted by a listing, and "Idea.qvrx" is created. Items
// 99 and 50 are never stored, which leaves the two records counted at the end.
TEST_F(OneDriveCachesFileInfo, RecordsFollowTransfersAndListings) {
    OneDriveFileInfoCache cache(path());
    const auto plan = fileRecord(QStringLiteral("0A1B!12"), QStringLiteral("Plan.qvrx"),
                                 QStringLiteral("0A1B!1"), QStringLiteral("c1"));
    // Fatal on purpose: the next lines dereference what get() returns, and without a record they
    // would crash.
    ASSERT_NE(cache.update(*plan, QStringLiteral("ABCDEF")), nullptr);
    // Ids that differ in letter case are one record, which keeps the first case.
    EXPECT_EQ(cache.get(QStringLiteral("0a1b!12"))->oneDriveId(), QStringLiteral("0A1B!12"));

    // Without an MD5 the MD5 stays and the cTag is always taken.
    const auto newer =
        fileRecord(QStringLiteral("0a1b!12"), QStringLiteral("Plan.qvrx"), QStringLiteral("0A1B!1"));
    // Neither an MD5 nor a cTag comes with this update, and the two are treated differently:
    // "ABCDEF" stays, while "c1" is replaced by nothing.
    cache.update(*newer, QString());
    EXPECT_EQ(cache.get(QStringLiteral("0A1B!12"))->md5Checksum(), QStringLiteral("ABCDEF"));
    EXPECT_TRUE(cache.get(QStringLiteral("0A1B!12"))->cTag().isEmpty());
    // Another extension for a known id changes nothing.
    const auto pdf =
        fileRecord(QStringLiteral("0A1B!12"), QStringLiteral("Plan.pdf"), QStringLiteral("0A1B!9"));
    // The refusal covers the whole update. The call returns null, and the parent stays 0A1B!1
    // although the refused record names 0A1B!9.
    EXPECT_EQ(cache.update(*pdf, QStringLiteral("99")), nullptr);
    EXPECT_EQ(cache.get(QStringLiteral("0A1B!12"))->parentId(), QStringLiteral("0A1B!1"));

    // A listing renames (cTag kept) and removes what it marks deleted; unknown items create nothing.
    cache.get(QStringLiteral("0A1B!12"))->setCTag(QStringLiteral("c2"));
    cache.update(*fileRecord(QStringLiteral("0A1B!13"), QStringLiteral("Old.qvrx"), QStringLiteral("0A1B!1")),
                 QString());
    auto renamed = fileRecord(QStringLiteral("0A1B!12"), QStringLiteral("Renamed.qvrx"),
                              QStringLiteral("0A1B!2"), QStringLiteral("c9"));
    auto gone = fileRecord(QStringLiteral("0A1B!13"), QStringLiteral("Old.qvrx"), QStringLiteral("0A1B!1"));
    gone->setDeleted(true);
    // Taken right before the listing, so the difference counts that one call and not the earlier
    // updates.
    const int saves = cache.saveCount();
    cache.updateBrowsingInfoWithMetadata(
        {renamed, gone, fileRecord(QStringLiteral("0A1B!99"), QStringLiteral("X.qvrx"), QString())});
    // The listing renames one record and removes another, yet the file is written once for the
    // whole list.
    EXPECT_EQ(cache.saveCount(), saves + 1);
    EXPECT_EQ(cache.get(QStringLiteral("0A1B!12"))->name(), QStringLiteral("Renamed.qvrx"));
    EXPECT_EQ(cache.get(QStringLiteral("0A1B!12"))->parentId(), QStringLiteral("0A1B!2"));
    // The listing brought "c9", but no content was transferred, so "c2" goes on describing the
    // version of the local copy.
    EXPECT_EQ(cache.get(QStringLiteral("0A1B!12"))->cTag(), QStringLiteral("c2"));
    EXPECT_EQ(cache.get(QStringLiteral("0A1B!13")), nullptr);
    EXPECT_EQ(cache.get(QStringLiteral("0A1B!99")), nullptr);

    // New files: a "/new/" record in the folder; folder queries.
    const OneDriveFileInfoItemPtr created =
        cache.updateNewFile(QStringLiteral("Idea.qvrx"), QStringLiteral("0A1B!2"));
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->isNew());
    // With true only records of new files count, which leaves "Idea.qvrx". With false the renamed
    // file is found too, since the listing moved it into this folder.
    EXPECT_EQ(cache.getFilesInFolder(QStringLiteral("0a1b!2"), true).size(), 1);
    EXPECT_EQ(cache.getFilesInFolder(QStringLiteral("0A1B!2"), false).size(), 2);
    // An empty folder id matches nothing; it does not stand for the root.
    EXPECT_TRUE(cache.getFilesInFolder(QString(), false).isEmpty());
    // Names are compared without regard to case, so "idea.QVRX" collides with "Idea.qvrx".
    EXPECT_TRUE(cache.fileNameExists(QStringLiteral("idea.QVRX"), QStringLiteral("0A1B!2")));

    // The navigation record of a picked file without record; a record wins over it.
    cache.assureNavigationInfo(
        *fileRecord(QStringLiteral("0A1B!50"), QStringLiteral("Far.qvrx"), QStringLiteral("0A1B!3")));
    EXPECT_EQ(cache.getNavigationInfo(QStringLiteral("0A1B!50"))->name(), QStringLiteral("Far.qvrx"));
    EXPECT_EQ(cache.getNavigationInfo(QStringLiteral("0A1B!12"))->name(), QStringLiteral("Renamed.qvrx"));
    EXPECT_EQ(cache.count(), 2) << "the navigation record is not stored";
}

// Batches count their depth. Changes made inside wait for the outermost endUpdate(), and that one
// writes only if something did change.
TEST_F(OneDriveCachesFileInfo, NestedBatchesWriteOnceAndOnlyWhenChanged) {
    OneDriveFileInfoCache cache(path());
    const int saves = cache.saveCount();
    cache.beginUpdate();
    cache.beginUpdate();
    cache.beginUpdate();
    cache.update(*fileRecord(QStringLiteral("0A!1"), QStringLiteral("A.qvrx"), QStringLiteral("0A!0")),
                 QString());
    cache.endUpdate();
    cache.endUpdate();
    // Two of the three levels are closed and one is still open, so the added record has not been
    // written yet.
    EXPECT_EQ(cache.saveCount(), saves);
    cache.endUpdate();
    EXPECT_EQ(cache.saveCount(), saves + 1);
    cache.beginUpdate();
    // No record has this id, so nothing changes and closing the batch must leave the file alone.
    cache.updateLastAccessed(QStringLiteral("0A!404"));
    cache.endUpdate();
    EXPECT_EQ(cache.saveCount(), saves + 1);
}

TEST_F(OneDriveCachesFileInfo, TheFileRoundTripsAndRefusesUnsafeRecords) {
    {
        // The inner scope ends this cache before the file is looked at, so what the second cache
        // knows can come only from the disk.
        OneDriveFileInfoCache cache(path());
        // The name holds "&", "<" and ">" and the cTag holds quotes, the characters that XML needs
        // escaped in attributes. They have to come back unchanged after loading.
        OneDriveFileInfoItemPtr item =
            cache.update(*fileRecord(QStringLiteral("0A1B!12"), QStringLiteral("Plan & <Co>.qvrx"),
                                     QStringLiteral("0A1B!1"), QStringLiteral("\"c:{0A1B!12},3\"")),
                         QStringLiteral("abc123"));
        cache.setOfflineAvailable(QStringLiteral("0A1B!12"), true);
        cache.updateLastAccessed(QStringLiteral("0A1B!12"));
        cache.updateNewFile(QStringLiteral("Idea.qvrx"), QStringLiteral("root"));
    }
    expectWellFormed(path());
    const QByteArray written = readFile(path());
    // "Idea.qvrx" was never made available offline. A writer that put out every flag would leave
    // offline="false" on its element.
    EXPECT_FALSE(written.contains("offline=\"false\"")) << "flags are written only when true";

    OneDriveFileInfoCache loaded(path());
    ASSERT_EQ(loaded.count(), 2);
    const OneDriveFileInfoItemPtr plan = loaded.get(QStringLiteral("0A1B!12"));
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->name(), QStringLiteral("Plan & <Co>.qvrx"));
    EXPECT_EQ(plan->cTag(), QStringLiteral("\"c:{0A1B!12},3\""));
    EXPECT_EQ(plan->md5Checksum(), QStringLiteral("abc123"));
    EXPECT_TRUE(plan->offlineAvailable());
    EXPECT_FALSE(plan->lastAccessed().isNull());
    // The new file is still recognised as new after loading, and it is still found under the
    // folder id "root" it was created with.
    EXPECT_EQ(loaded.getFilesInFolder(QStringLiteral("root"), true).size(), 1);

    // A tampered file: records whose id or extension could leave the cache
    // folder, or that lack either, are skipped; "offline" reads as the word true only.
    ASSERT_TRUE(writeFile(path(), R"(<?xml version="1.0"?>
<FILE-CACHE>
  <file id="../../outside" ext="qvrx"/>
  <file id="0A!2" ext="../x"/>
  <file id="0A!3"/>
  <file ext="qvrx"/>
  <file id="0A!4" ext="qvrx" offline="TRUE"/>
  <file id="0A!5" ext="qvrx" offline="yes"/>
  <file id="0A!6" ext="qvrx" offline="1"/>
  <file id="0a!4" ext="qvrx" title="later wins"/>
</FILE-CACHE>)"));
    OneDriveFileInfoCache tampered(path());
    // Four of the eight elements drop out: two with an unusable id or extension and two that lack
    // one of them. The other four hold three ids, since "0A!4" and "0a!4" are the same record.
    EXPECT_EQ(tampered.count(), 3);
    EXPECT_EQ(tampered.get(QStringLiteral("0A!4"))->name(), QStringLiteral("later wins"));
    // The later element for this id has no offline attribute and replaces the earlier one as a
    // whole, so the earlier "TRUE" does not carry over.
    EXPECT_FALSE(tampered.isOfflineAvailable(QStringLiteral("0A!4")));
    EXPECT_FALSE(tampered.isOfflineAvailable(QStringLiteral("0A!5")));
    EXPECT_FALSE(tampered.isOfflineAvailable(QStringLiteral("0A!6")));
    // Unsafe ids from the drive never get a record.
    EXPECT_EQ(tampered.update(*fileRecord(QStringLiteral("../evil"), QStringLiteral("x.qvrx"), QString()),
                              QString()),
              nullptr);

    // One text is no XML at all, the other is well-formed but has a foreign root element. Both
    // give an empty cache, not an error the caller would have to handle.
    for (const QByteArray &broken : {QByteArray("not xml"), QByteArray("<other-cache/>")}) {
        ASSERT_TRUE(writeFile(path(), broken));
        EXPECT_EQ(OneDriveFileInfoCache(path()).count(), 0);
    }
}

TEST_F(OneDriveCachesFileInfo, OfflineFlagReadsTheWordTrueInAnyCase) {
    // The root element is in lower case here and in upper case in the test above. Both load, so
    // element names are matched without regard to case.
    ASSERT_TRUE(writeFile(path(), R"(<file-cache><file id="0A!1" ext="qvrx" offline="True"/>)"
                                  R"(<file id="0A!2" ext="qvrx" offline="FALSE"/></file-cache>)"));
    OneDriveFileInfoCache cache(path());
    EXPECT_TRUE(cache.isOfflineAvailable(QStringLiteral("0a!1")));
    EXPECT_FALSE(cache.isOfflineAvailable(QStringLiteral("0A!2")));
}

// ---- the folder cache ----

class OneDriveCachesFolders : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(QStringLiteral("onedrive-folder-cache.xml")); }
    // Starts from OneDriveMetadata::folder(), because a folder is told by its type and not by a
    // missing extension. Files for the same listings come from fileRecord().
    OneDriveMetadataPtr folder(const QString &id, const QString &name, const QString &parent) {
        auto record = OneDriveMetadata::folder(id);
        record->setName(name);
        record->setParentIdentifier(parent);
        return record;
    }
    QTemporaryDir dir;
};

// Until the drive has told its root id, the root is kept under the placeholder "root". Learning
// the id has to move that same object to a new key, with its children, and store the change.
TEST_F(OneDriveCachesFolders, TheRealRootIdReKeysTheRoot) {
    OneDriveFolderCache cache(path());
    // The title comes from the string table because no listing has named the root yet.
    EXPECT_EQ(cache.rootFolderId(), QStringLiteral("root"));
    EXPECT_EQ(cache.rootFolder()->name(), localizedString(QStringLiteral("onedrive_title")));
    // Gives the root a child while it is still called "root", so there is something that could get
    // lost when the key changes.
    cache.updateFolder(cache.rootFolder(),
                       {folder(QStringLiteral("0A!2"), QStringLiteral("Maps"), QStringLiteral("root"))});
    const int saves = cache.saveCount();
    cache.setRealOneDriveRootFolderId(QStringLiteral("0A!1"));
    EXPECT_EQ(cache.saveCount(), saves + 1);
    EXPECT_EQ(cache.get(QStringLiteral("root")), nullptr);
    // The pointers are compared: the lookup must give the very object that rootFolder() returns,
    // not a second record with the same id. The lower-case "0a!1" shows that the new key ignores
    // case as well.
    ASSERT_EQ(cache.get(QStringLiteral("0a!1")), cache.rootFolder());
    EXPECT_EQ(cache.rootFolderId(), QStringLiteral("0A!1"));
    EXPECT_EQ(cache.rootFolder()->items().size(), 1) << "the children stay";
    cache.setRealOneDriveRootFolderId(QStringLiteral("0A!1"));
    EXPECT_EQ(cache.saveCount(), saves + 1) << "the same id again writes nothing";

    expectWellFormed(path());
    OneDriveFolderCache loaded(path());
    EXPECT_TRUE(loaded.hasRealOneDriveRootFolderId());
    EXPECT_EQ(loaded.rootFolderId(), QStringLiteral("0A!1"));
    EXPECT_EQ(loaded.get(QStringLiteral("0A!2"))->name(), QStringLiteral("Maps"));
    EXPECT_EQ(loaded.rootFolder()->items().size(), 0) << "children are not stored";
    // The root and "Maps". The folder record itself is stored; the root's list of children is what
    // a new listing has to fill.
    EXPECT_EQ(loaded.count(), 2);

    // The root element is never closed and its one folder has no id. Loading then yields a single
    // root under the placeholder id, as for a drive that was never seen.
    ASSERT_TRUE(writeFile(path(), "<folder-cache><folder title='no id'/>"));
    OneDriveFolderCache broken(path());
    EXPECT_EQ(broken.count(), 1);
    EXPECT_EQ(broken.rootFolderId(), QStringLiteral("root"));
}

// The tree is root R!1, "Maps" A!2, "Work" B!3 and "2026" C!4, each inside the one before, with
// "Top.qvrx" in the root. The later steps take it apart again, so their order matters.
TEST_F(OneDriveCachesFolders, PathsLookupsAndDisconnectedFolders) {
    OneDriveFolderCache cache(path());
    cache.setRealOneDriveRootFolderId(QStringLiteral("R!1"));
    cache.updateFolder(
        cache.rootFolder(),
        {folder(QStringLiteral("A!2"), QStringLiteral("Maps"), QStringLiteral("R!1")),
         fileRecord(QStringLiteral("F!9"), QStringLiteral("Top.qvrx"), QStringLiteral("R!1"))});
    // The levels are filled from the top down: get() finds "Maps" only because the root's listing
    // just added it, and the same holds for "Work" on the next level.
    cache.updateFolder(cache.get(QStringLiteral("A!2")),
                       {folder(QStringLiteral("B!3"), QStringLiteral("Work"), QStringLiteral("A!2"))});
    cache.updateFolder(cache.get(QStringLiteral("B!3")),
                       {folder(QStringLiteral("C!4"), QStringLiteral("2026"), QStringLiteral("B!3"))});

    // Ids compare ignoring case and in either Unicode form.
    cache.folderUpdated(
        *folder(QStringLiteral("E\u0301!5"), QStringLiteral("Caf\u00e9"), QStringLiteral("R!1")));
    // The id was stored as E followed by a combining accent. One lookup uses the single character
    // for it, the other a lower-case e with the accent, and both must reach one record.
    EXPECT_EQ(cache.get(QStringLiteral("\u00c9!5")), cache.get(QStringLiteral("e\u0301!5")));

    EXPECT_EQ(cache.buildFolderPath(QStringLiteral("B!3")), QStringLiteral("Maps/Work"));
    // The root's own name never appears in a path, so its path is empty. An unknown id gives an
    // empty path too, so an empty result does not tell the two apart.
    EXPECT_EQ(cache.buildFolderPath(QStringLiteral("R!1")), QString());
    EXPECT_EQ(cache.buildFolderPath(QStringLiteral("unknown")), QString());
    // A leading slash is optional and names match without regard to case. A lone "/" is the root.
    EXPECT_EQ(cache.resolveFolderIdForFolderPath(QStringLiteral("/maps/WORK"), false), QStringLiteral("B!3"));
    EXPECT_EQ(cache.resolveFolderIdForFolderPath(QStringLiteral("/"), false), QStringLiteral("R!1"));
    EXPECT_TRUE(cache.resolveFolderIdForFolderPath(QStringLiteral("Maps/Gone/2026"), false).isNull());
    // With true the deepest folder that exists is the answer: "Maps" is found, "Gone" is not, so
    // the search ends at A!2. The "2026" that exists below "Work" is not considered. With false
    // the same path gives null.
    EXPECT_EQ(cache.resolveFolderIdForFolderPath(QStringLiteral("Maps/Gone/2026"), true),
              QStringLiteral("A!2"));
    // Even with true a null path resolves to nothing, whereas "/" resolves to the root.
    EXPECT_TRUE(cache.resolveFolderIdForFolderPath(QString(), true).isNull());

    // Only a folder listed in this run knows its files.
    EXPECT_TRUE(cache.fileNameExists(QStringLiteral("top.QVRX"), QStringLiteral("R!1")));
    EXPECT_FALSE(cache.fileNameExists(QStringLiteral("Top.qvrx"), QStringLiteral("C!4")));
    EXPECT_TRUE(cache.folderNameExists(QStringLiteral("maps"), QStringLiteral("R!1")));

    // A listing without a cached sub-folder removes it; its own sub-folders
    // stay until they are found disconnected.
    cache.updateFolder(cache.get(QStringLiteral("A!2")), {});
    EXPECT_EQ(cache.get(QStringLiteral("B!3")), nullptr);
    ASSERT_NE(cache.get(QStringLiteral("C!4")), nullptr);
    QList<OneDriveFolderInfoItem *> disconnected = cache.collectDisconnectedFolders();
    // Only C!4 has lost its parent, B!3. "Maps" and the accented folder still hang below the root
    // and are not reported.
    ASSERT_EQ(disconnected.size(), 1);
    EXPECT_EQ(disconnected.first()->oneDriveId(), QStringLiteral("C!4"));
    cache.folderDeleted(QStringLiteral("A!2"));
    cache.folderDeleted(QStringLiteral("R!1"));
    EXPECT_NE(cache.rootFolder(), nullptr) << "the root is never removed";

    // Files of a listed folder follow uploads, moves and deletions.
    cache.updateFileMetadata(
        fileRecord(QStringLiteral("F!9"), QStringLiteral("Top 2.qvrx"), QStringLiteral("R!1")));
    EXPECT_TRUE(cache.fileNameExists(QStringLiteral("Top 2.qvrx"), QStringLiteral("R!1")));
    // The file was listed under "F!9"; the lower-case id has to find it as well.
    cache.fileDeleted(QStringLiteral("f!9"), QStringLiteral("R!1"));
    EXPECT_FALSE(cache.fileNameExists(QStringLiteral("Top 2.qvrx"), QStringLiteral("R!1")));
}

// ---- the provider ----

class OneDriveCachesProvider : public OneDriveFixture {};

// Everything up to the media part happens offline, so names, links and parents have to come from
// the two caches alone. The folder tree is set up by hand in place of a listing.
TEST_F(OneDriveCachesProvider, UniqueNamesLinksAndPlacesOfNewFiles) {
    network.setOnline(false);
    makeService();
    OneDriveFolderCache *folders = service->folderCache();
    // Comes before any file is created, because new files in the root record the root id of that
    // moment as their parent, and the expectations compare it with the fake's id.
    folders->setRealOneDriveRootFolderId(fake.rootId());
    auto maps = OneDriveMetadata::folder(QStringLiteral("F!2"));
    maps->setName(QStringLiteral("Maps"));
    auto work = OneDriveMetadata::folder(QStringLiteral("F!3"));
    work->setName(QStringLiteral("Work"));
    folders->updateFolder(folders->rootFolder(), {maps});
    folders->updateFolder(folders->get(QStringLiteral("F!2")), {work});

    const QByteArray data = mapContainer(QStringLiteral("Plan"));
    const QString first =
        provider()->createNewMindMapInFolder(QStringLiteral("F!3"), QStringLiteral("Plan"), data);
    const QString second =
        provider()->createNewMindMapInFolder(QStringLiteral("F!3"), QStringLiteral("Plan"), data);
    // No folder id means the root. The characters "/" and ":" leave nothing usable as a name, so
    // the localized default name takes over.
    const QString unnamed = provider()->createNewMindMapInFolder(QString(), QStringLiteral("/:"), data);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(isNewOneDriveId(first));
    EXPECT_EQ(fileInfo()->get(first)->name(), QStringLiteral("Plan.qvrx"));
    // The second "Plan" in the same folder gets its number before the extension, as the name would
    // otherwise exist twice.
    EXPECT_EQ(fileInfo()->get(second)->name(), QStringLiteral("Plan (1).qvrx"));
    EXPECT_EQ(fileInfo()->get(unnamed)->name(),
              localizedString(QStringLiteral("mindmap_default_mind_map_name")) + QStringLiteral(".qvrx"));
    EXPECT_EQ(fileInfo()->get(unnamed)->parentId(), fake.rootId());
    // The copy lies in the cache folder's "new" sub-folder.
    EXPECT_EQ(QFileInfo(cachePath(first)).dir().dirName(), QStringLiteral("new"));
    EXPECT_EQ(readLocal(first), data);
    // Offline the user hears the file will go up later.
    EXPECT_FALSE(feedback.shown.isEmpty());

    // The link is the folder path below the root plus the file name, with a leading slash. For a
    // file in the root only the slash and the name remain.
    EXPECT_EQ(provider()->buildPathBasedLink(first), QStringLiteral("/Maps/Work/Plan.qvrx"));
    EXPECT_EQ(provider()->buildPathBasedLink(unnamed),
              QStringLiteral("/") + fileInfo()->get(unnamed)->name());
    // A new file has no id on the drive yet, so its link has to go by path. A drive id, and also
    // an empty one, prefers the native link.
    EXPECT_FALSE(provider()->prefersNativeLinks(first));
    EXPECT_TRUE(provider()->prefersNativeLinks(QStringLiteral("0A!12")));
    EXPECT_TRUE(provider()->prefersNativeLinks(QString()));
    EXPECT_TRUE(cachePath(QStringLiteral("0A!404")).isNull()) << "a file not cached has no cache path";
    EXPECT_EQ(provider()->getMindMapListInfo(first)->folderInfo(), QStringLiteral("Maps/Work"));

    // Media next to a map that is not a OneDrive map: the deepest existing folder of "/Quorvix".
    service->setInitialized(true);
    QTemporaryDir media;
    const QString picture = media.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(writeFile(picture, "png bytes"));
    // The root has no folder "Quorvix" yet, so the deepest existing part of the path is the root
    // itself.
    const QString inRoot = provider()->uploadMediaFromPath(picture, QStringLiteral("photo.png"), nullptr);
    EXPECT_EQ(fileInfo()->get(inRoot)->parentId(), fake.rootId());
    auto quorvix = OneDriveMetadata::folder(QStringLiteral("F!7"));
    quorvix->setName(QStringLiteral("Quorvix"));
    // "Maps" is listed again because a listing is taken as complete: a sub-folder missing from it
    // would be removed from the cache.
    folders->updateFolder(folders->rootFolder(), {maps, quorvix});
    // The same call as before now lands in F!7, so the target folder is looked up anew for each
    // upload.
    const QString inFolder = provider()->uploadMediaFromPath(picture, QStringLiteral("photo.png"), nullptr);
    EXPECT_EQ(fileInfo()->get(inFolder)->parentId(), QStringLiteral("F!7"));
}

} // namespace quorvix::test
