// The Dropbox file index and its file: keys, validity on load, batches,
// renames, atomic writes; xmllint judges the written file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "clouds/dropbox/dropbox_file_info_cache.h"
#include "support/test_support.h"

namespace quorvix::test {

namespace {

// Six decimals on purpose: the file keeps a date with six, so the written text can be compared
// exactly, and the value read back to within 1e-6.
const Timestamp Date = Timestamp::fromSecondsSinceReferenceDate(760000000.123456);

} // namespace

// Gives a test its own folder and one index path in it. Several indexes can be opened on that path
// in turn, which is how the tests tell what reached the disk from what is only in memory.
class DropboxIndex : public ::testing::Test {
protected:
    QString file() const { return m_dir.filePath(QStringLiteral("dropbox-file-info-cache-apfs.xml")); }
    // Replaces the whole file, since opening write-only truncates it. A failed ASSERT here ends
    // this helper alone; the test that called it goes on.
    void writeFile(const QByteArray &data) {
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    }
    // A missing file reads as empty bytes, so a check on its content fails instead of crashing.
    QByteArray readFile() const {
        QFile in(file());
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    QTemporaryDir m_dir;
};

TEST_F(DropboxIndex, RoundTripKeepsEveryField) {
    {
        DropboxFileInfoCache index(file());
        DropboxFileInfoItemPtr item =
            index.update(QStringLiteral("/Work/Plän.qvrx"), Date, QStringLiteral("015f2a"));
        // Set on the item, not through the index: the access date expected in the file below shows
        // that update() hands out the index's own record, which a later save writes.
        item->setLastAccessed(Timestamp::fromSecondsSinceReferenceDate(760000100.5));
        // The lower-case path has to reach the record made as "/Work/Plän.qvrx"; a second record
        // would break the count of 3 below.
        index.setOfflineAvailable(QStringLiteral("/work/plän.qvrx"), true);
        index.update(QStringLiteral("/New.qvrx"), Date, DropboxFileInfoItem::makeNewFileRev());
        index.update(QStringLiteral("/R&D <1>/\"Q\".qvrx"), Date, QStringLiteral("a&b"));
    }
    if (toolAvailable(QStringLiteral("xmllint")))
        EXPECT_EQ(runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file()}).exitCode, 0);
    // The raw bytes are checked before the file is read back, so that a mistake made alike in
    // writing and reading cannot cancel itself out.
    const QByteArray data = readFile();
    EXPECT_TRUE(data.contains(R"(modified="760000000.123456")")) << data.constData();
    EXPECT_TRUE(data.contains(R"(rev="///0")"));
    // Attributes in their order; "offline" only when set.
    EXPECT_TRUE(data.contains(
        R"(path="/Work/Plän.qvrx" modified="760000000.123456" access="760000100.500000" offline="true" rev="015f2a")"))
        << data.constData();
    // Three records, one flag set: a false flag leaves no attribute behind.
    EXPECT_EQ(data.count("offline="), 1);
    EXPECT_TRUE(data.contains("R&amp;D &lt;1&gt;")) << data.constData();

    DropboxFileInfoCache reread(file());
    ASSERT_EQ(reread.count(), 3);
    // Looked up in lower case with the plain characters: the escapes of the XML are undone before
    // the key is made.
    ASSERT_NE(reread.get(QStringLiteral("/r&d <1>/\"q\".qvrx")), nullptr);
    EXPECT_EQ(reread.get(QStringLiteral("/R&D <1>/\"Q\".qvrx"))->rev(), QStringLiteral("a&b"));
    const DropboxFileInfoItemPtr item = reread.get(QStringLiteral("/WORK/PLÄN.QVRX"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->path(), QStringLiteral("/Work/Plän.qvrx"));
    EXPECT_EQ(item->rev(), QStringLiteral("015f2a"));
    // Near, not equal: the date went through six decimals of text. The same date is compared
    // exactly where it never leaves memory, as in the rename test.
    EXPECT_NEAR(item->localModified().secondsSinceReferenceDate(), Date.secondsSinceReferenceDate(), 1e-6);
    EXPECT_NEAR(item->lastAccessed().secondsSinceReferenceDate(), 760000100.5, 1e-6);
    EXPECT_TRUE(item->offlineAvailable());
    EXPECT_TRUE(reread.get(QStringLiteral("/new.qvrx"))->isNew());
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("dropbox-file-info-cache-apfs.xml")});
}

TEST_F(DropboxIndex, KeysIgnoreCaseAndComposition) {
    DropboxFileInfoCache index(file());
    const QString composed = QStringLiteral("/Caf\u00e9.qvrx");
    // Differs from the first spelling twice over: capitals, and an E followed by a combining
    // accent instead of the single character é. Folding case alone would still leave two keys.
    const QString decomposed = QStringLiteral("/CAFE\u0301.QVRX");
    index.update(composed, Date, QStringLiteral("a1"));
    index.update(decomposed, Date, QStringLiteral("a2"));
    EXPECT_EQ(index.count(), 1);
    EXPECT_EQ(index.get(composed)->rev(), QStringLiteral("a2"));
    EXPECT_EQ(index.get(decomposed)->path(), composed); // the path first recorded
    // The hash must come from the folded path as well, or the two spellings of one file would lead
    // to two thumbnails.
    EXPECT_EQ(DropboxFileInfoCache::thumbnailHashForPath(composed),
              DropboxFileInfoCache::thumbnailHashForPath(decomposed));
    EXPECT_EQ(DropboxFileInfoCache::thumbnailHashForPath(composed).size(), 40);
    // A nil date is now; an invalid record is not kept.
    const double before = Timestamp::now().secondsSinceReferenceDate();
    // The clock is read before the update, so the recorded date can be equal to it but not
    // earlier.
    EXPECT_GE(index.update(QStringLiteral("/Now.qvrx"), Timestamp(), QStringLiteral("b"))
                  ->localModified()
                  .secondsSinceReferenceDate(),
              before);
    // Without a revision update() returns null and records nothing, so a caller has to check the
    // pointer before using it.
    EXPECT_EQ(index.update(QStringLiteral("/NoRev.qvrx"), Date, QString()), nullptr);
    EXPECT_EQ(index.get(QStringLiteral("/NoRev.qvrx")), nullptr);
}

TEST_F(DropboxIndex, LoadingDropsWhatIsNotValid) {
    // Three of the eight records survive. "/new.qvrx" needs no date because its revision marks a
    // new file; "/nodate.qvrx" has an ordinary revision and is dropped for the same gap. A missing
    // path, a missing or empty revision and an unreadable date also drop a record. The root
    // element is in capitals here although the index writes it in lower case.
    writeFile(R"(<?xml version="1.0"?>
<FILE-CACHE>
  <file path="/new.qvrx" rev="///0"/>
  <file path="/nodate.qvrx" rev="0123"/>
  <file path="/norev.qvrx" modified="1.5"/>
  <file path="/emptyrev.qvrx" modified="1.5" rev=""/>
  <file path="/baddate.qvrx" modified="yesterday" rev="0123"/>
  <file modified="1.5" rev="0123"/>
  <file path="/ok.qvrx" modified="2.25" offline="TRUE" rev="0123"/>
  <file path="/odd.qvrx" modified="2.25" offline="maybe" rev="0123"/>
</FILE-CACHE>)");
    DropboxFileInfoCache index(file());
    QStringList paths;
    for (const auto &item : index.itemsList())
        paths << item->path();
    // Sorted because the test does not count on any order from itemsList().
    paths.sort();
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/new.qvrx"), QStringLiteral("/odd.qvrx"),
                                  QStringLiteral("/ok.qvrx")}));
    // The flag's value is read without regard to case. An unknown value such as "maybe" costs the
    // flag, not the record.
    EXPECT_TRUE(index.isOfflineAvailable(QStringLiteral("/ok.qvrx")));
    EXPECT_FALSE(index.isOfflineAvailable(QStringLiteral("/odd.qvrx")));
    // The record in the third text is valid by itself, so it is the wrong root element that makes
    // the index come up empty.
    for (const QByteArray broken : {QByteArray(), QByteArray("not xml"),
                                    QByteArray("<other><file path=\"/a\" rev=\"///0\"/></other>")}) {
        writeFile(broken);
        EXPECT_EQ(DropboxFileInfoCache(file()).count(), 0);
    }
}

TEST_F(DropboxIndex, BatchesWriteOnceAtTheOutermostEnd) {
    DropboxFileInfoCache index(file());
    // Saves are counted from here on, so the test does not depend on what opening the index may
    // have counted.
    const int saves = index.saveCount();
    index.beginUpdate();
    index.beginUpdate();
    index.update(QStringLiteral("/a.qvrx"), Date, QStringLiteral("1"));
    index.update(QStringLiteral("/b.qvrx"), Date, QStringLiteral("1"));
    index.endUpdate();
    // After the inner endUpdate() one batch is still open, so this change has to wait like the two
    // before it.
    index.update(QStringLiteral("/c.qvrx"), Date, QStringLiteral("1"));
    EXPECT_EQ(index.saveCount(), saves);
    EXPECT_FALSE(QFile::exists(file()));
    index.endUpdate();
    EXPECT_EQ(index.saveCount(), saves + 1);
    // A second index on the same path sees what was written: all three changes, from both depths,
    // in the one save.
    EXPECT_EQ(DropboxFileInfoCache(file()).count(), 3);
    // A batch without changes writes nothing; a change outside one writes at once.
    index.beginUpdate();
    // Removing an unknown path is no change, so it does not make the batch write at its end.
    index.remove(QStringLiteral("/unknown.qvrx"));
    index.endUpdate();
    EXPECT_EQ(index.saveCount(), saves + 1);
    index.remove(QStringLiteral("/A.QVRX"));
    EXPECT_EQ(index.saveCount(), saves + 2);
    // Clearing saves at once, also inside a batch: an empty "file-cache".
    index.beginUpdate();
    index.clear();
    EXPECT_EQ(index.saveCount(), saves + 3);
    index.endUpdate();
    // A cleared index leaves a file with an empty root element; the file itself is not deleted.
    EXPECT_TRUE(readFile().contains("<file-cache/>")) << readFile().constData();
}

TEST_F(DropboxIndex, FileRenamesKeepOrMoveTheRecord) {
    DropboxFileInfoCache index(file());
    // This overload takes the modification date first and the access date second; the 5 is looked
    // for again after the move.
    index.update(QStringLiteral("/Dir/Plan.qvrx"), Date, Timestamp::fromSecondsSinceReferenceDate(5),
                 QStringLiteral("r1"));
    index.setOfflineAvailable(QStringLiteral("/Dir/Plan.qvrx"), true);

    // Another letter case: the same record, new text and revision.
    index.fileRenamed(QStringLiteral("/Dir/Plan.qvrx"), QStringLiteral("/Dir/PLAN.qvrx"),
                      QStringLiteral("r2"));
    // Old and new path fold to the same key, so a rename done as add and then remove would delete
    // the record it had just made.
    ASSERT_EQ(index.count(), 1);
    DropboxFileInfoItemPtr item = index.get(QStringLiteral("/dir/plan.qvrx"));
    EXPECT_EQ(item->path(), QStringLiteral("/Dir/PLAN.qvrx"));
    EXPECT_EQ(item->rev(), QStringLiteral("r2"));
    EXPECT_TRUE(item->offlineAvailable());

    // Into another folder: dates, revision and flag move; the old record goes; one save.
    const int saves = index.saveCount();
    // Here the keys differ, so one record is added and another removed. Both must go out in one
    // save, or a stop between two saves could leave the file with both records or with neither.
    index.fileRenamed(QStringLiteral("/Dir/PLAN.qvrx"), QStringLiteral("/Other/Plan.qvrx"),
                      QStringLiteral("r3"));
    EXPECT_EQ(index.saveCount(), saves + 1);
    EXPECT_EQ(index.get(QStringLiteral("/Dir/PLAN.qvrx")), nullptr);
    item = index.get(QStringLiteral("/Other/Plan.qvrx"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->rev(), QStringLiteral("r3"));
    EXPECT_EQ(item->localModified(), Date);
    EXPECT_EQ(item->lastAccessed().secondsSinceReferenceDate(), 5.0);
    EXPECT_TRUE(item->offlineAvailable());
    // Unknown old path: the new one is recorded.
    index.fileRenamed(QStringLiteral("/Gone.qvrx"), QStringLiteral("/Came.qvrx"), QStringLiteral("r9"));
    EXPECT_EQ(index.get(QStringLiteral("/Came.qvrx"))->rev(), QStringLiteral("r9"));
}

TEST_F(DropboxIndex, FolderRenamesAndDeletionsStopAtTheFolder) {
    DropboxFileInfoCache index(file());
    // "/A/Bc" is the trap: its text begins with "/A/B", yet it is another folder. A prefix test
    // must include the separator that follows the name.
    for (const QString &path : {QStringLiteral("/A/B/one.qvrx"), QStringLiteral("/A/B/Sub/two.qvrx"),
                                QStringLiteral("/A/Bc/three.qvrx"), QStringLiteral("/A/four.qvrx")})
        index.update(path, Date, QStringLiteral("r"));
    index.setOfflineAvailable(QStringLiteral("/A/B/Sub/two.qvrx"), true);
    const int saves = index.saveCount();
    index.directoryRenamed(QStringLiteral("/a/b"), QStringLiteral("/A/Z"));
    EXPECT_EQ(index.saveCount(), saves + 1);
    EXPECT_NE(index.get(QStringLiteral("/A/Z/one.qvrx")), nullptr);
    // Just the leading folder is replaced: "/A/B/Sub/two.qvrx" becomes "/A/Z/Sub/two.qvrx", and
    // "Sub" keeps its case although the old folder was given in lower case.
    EXPECT_EQ(index.get(QStringLiteral("/A/Z/Sub/two.qvrx"))->path(), QStringLiteral("/A/Z/Sub/two.qvrx"));
    EXPECT_TRUE(index.isOfflineAvailable(QStringLiteral("/A/Z/Sub/two.qvrx")));
    EXPECT_NE(index.get(QStringLiteral("/A/Bc/three.qvrx")), nullptr);
    EXPECT_EQ(index.get(QStringLiteral("/A/B/one.qvrx")), nullptr);

    index.directoryDeleted(QStringLiteral("/a/z"));
    // Left are "/A/Bc/three.qvrx" and "/A/four.qvrx"; both records under "/A/Z" went, the one in
    // its subfolder too.
    EXPECT_EQ(index.count(), 2);
    EXPECT_NE(index.get(QStringLiteral("/A/Bc/three.qvrx")), nullptr);
    index.update(QStringLiteral("/A/new.qvrx"), Date, DropboxFileInfoItem::makeNewFileRev());
    index.update(QStringLiteral("/A/Bc/new.qvrx"), Date, DropboxFileInfoItem::makeNewFileRev());
    // Direct children only: "/A/Bc/new.qvrx" is new but a level deeper, and "/A/four.qvrx" is in
    // the folder but not new.
    const auto fresh = index.getNewFilesInDirectory(QStringLiteral("/a"));
    ASSERT_EQ(fresh.size(), 1);
    EXPECT_EQ(fresh.first()->path(), QStringLiteral("/A/new.qvrx"));
}

TEST_F(DropboxIndex, FailedWriteKeepsTheIndexInMemory) {
    // The index is opened before the blocker exists. A plain file then takes the name of the
    // folder the index would need, so that folder cannot be made and writing fails.
    DropboxFileInfoCache index(m_dir.filePath(QStringLiteral("missing-folder-file/x/index.xml")));
    QFile blocker(m_dir.filePath(QStringLiteral("missing-folder-file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The update still returns its record when the write behind it fails; the failure shows in
    // what save() returns.
    EXPECT_NE(index.update(QStringLiteral("/a.qvrx"), Date, QStringLiteral("1")), nullptr);
    EXPECT_FALSE(index.save());
    EXPECT_EQ(index.count(), 1);
}

} // namespace quorvix::test
