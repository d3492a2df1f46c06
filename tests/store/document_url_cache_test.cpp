// The Files provider's recent list and its "fileInfo.xml".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include "files_fixture.h"
#include "platform/first_frame_gate.h"
#include "platform/notification_center.h"
#include "platform/trash_folders.h"
#include "store/document_url_cache.h"
#include "support/outside_tools.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Gives each test an empty recent list in its own folder and counts the change notifications that
// reach the default center while the test runs.
class RecentListTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        listFolder = sandbox.filePath(QStringLiteral("bookmarks"));
        QDir().mkpath(listFolder);
        list = std::make_unique<DocumentURLCache>(listFolder);
        // The observer is registered with this fixture as its owner, because the callback uses the
        // fixture and TearDown must be able to find and remove it.
        NotificationCenter::defaultCenter().addObserver(
            DocumentsURLCacheChangeNotification, nullptr, [this](const Notification &) { ++notifications; },
            this);
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserversOwnedBy(this); }
    // Writes the file only when it is missing, so recording a name twice keeps its modification
    // date and the second update sees an unchanged file.
    QString record(const QString &name) {
        const QString path = docPath(name);
        if (!QFileInfo::exists(path))
            writeAll(path, "x");
        return list->update(path, QUrl::fromLocalFile(path));
    }
    // Keeps the list's own order, newest first, and cuts the ids down to file names so
    // expectations need no sandbox path.
    QStringList ids() const {
        QStringList result;
        for (const auto &item : list->items())
            result << QFileInfo(item->mindMapId()).fileName();
        return result;
    }
    void setModified(const QString &path, double secondsFromNow) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addMSecs(qint64(secondsFromNow * 1000)),
                                     QFileDevice::FileModificationTime));
    }

    QString listFolder;
    std::unique_ptr<DocumentURLCache> list;
    int notifications = 0;
};

// While the first frame is being made the list file waits for it; it is
// written once after the frame, or when the list goes before that.
TEST_F(RecentListTest, ChangesMadeBeforeTheFirstFrameAreWrittenAfterIt) {
    // The gate is shared by the whole process; the guard opens it however this test ends, so later
    // tests do not find their saves held back.
    const auto open = qScopeGuard([] { FirstFrameGate::release(); });
    FirstFrameGate::hold();
    record(QStringLiteral("a.qvrx"));
    record(QStringLiteral("b.qvrx"));
    EXPECT_EQ(list->saveCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(list->fileName()));
    // Only the writing waits for the frame: both changes have already been announced.
    EXPECT_EQ(notifications, 2);
    FirstFrameGate::release();
    // Releasing the gate posts the save instead of running it, so the event has to be delivered
    // here. The two records then share one save.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(list->saveCount(), 1);
    // A second cache on the same folder sees just what is in the file, which makes it the test for
    // what was really written.
    EXPECT_EQ(DocumentURLCache(listFolder).items().size(), 2);

    FirstFrameGate::hold();
    record(QStringLiteral("c.qvrx"));
    // The gate is still held, so the third entry can reach the file only through the destructor.
    list.reset();
    EXPECT_EQ(DocumentURLCache(listFolder).items().size(), 3);
    FirstFrameGate::release();
    QCoreApplication::sendPostedEvents(); // the waiting save of the list that went does nothing
}

TEST_F(RecentListTest, NewestFirstAtMost25AndKeptInTheListFile) {
    for (int i = 0; i < 26; ++i)
        record(QStringLiteral("m%1.qvrx").arg(i));
    // Files m0 to m25 make 26 records for 25 places: m25 ends up in front and m0 falls off the
    // end.
    ASSERT_EQ(list->items().size(), 25);
    EXPECT_EQ(ids().first(), QStringLiteral("m25.qvrx"));
    EXPECT_FALSE(ids().contains(QStringLiteral("m0.qvrx")));
    EXPECT_EQ(list->items().first()->hashValue().size(), 40);
    EXPECT_EQ(notifications, 26);

    // The same file under the same URL changes nothing and saves nothing.
    const int saves = list->saveCount();
    // The file exists already and its URL is the same, so m10 keeps its place; recording again is
    // not a way to bring an entry to the front.
    record(QStringLiteral("m10.qvrx"));
    EXPECT_EQ(list->saveCount(), saves);
    EXPECT_EQ(ids().first(), QStringLiteral("m25.qvrx"));

    // The next run reads the list back; a file deleted meanwhile drops out.
    QFile::remove(docPath(QStringLiteral("m24.qvrx")));
    const QStringList before = ids();
    DocumentURLCache reread(listFolder);
    QStringList after;
    for (const auto &item : reread.items())
        after << QFileInfo(item->mindMapId()).fileName();
    QStringList expected = before;
    // Taking just the deleted name out of the old order checks that reading back keeps the
    // sequence of the other 24.
    expected.removeAll(QStringLiteral("m24.qvrx"));
    EXPECT_EQ(after, expected);
    EXPECT_FALSE(reread.items().first()->timestamp().isNull());

    if (toolAvailable(QStringLiteral("xmllint"))) {
        const ToolResult lint =
            runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), list->fileName()});
        EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
    }
    const QByteArray xml = readAll(list->fileName());
    EXPECT_TRUE(xml.contains("<file-cache>"));
    EXPECT_TRUE(xml.contains("modified=\"")) << xml.constData();
}

TEST_F(RecentListTest, MovesBatchesAndRemovals) {
    record(QStringLiteral("a.qvrx"));
    record(QStringLiteral("b.qvrx"));
    record(QStringLiteral("c.qvrx"));
    notifications = 0;

    // markAccessed: the first entry stays, another moves up, saved without a notification.
    const int saves = list->saveCount();
    // The list is c, b, a at this point. Marking c changes nothing, and marking a afterwards gives
    // a, c, b.
    list->markAccessed(docPath(QStringLiteral("c.qvrx")));
    EXPECT_EQ(list->saveCount(), saves);
    list->markAccessed(docPath(QStringLiteral("a.qvrx")));
    EXPECT_EQ(ids(),
              (QStringList{QStringLiteral("a.qvrx"), QStringLiteral("c.qvrx"), QStringLiteral("b.qvrx")}));
    EXPECT_EQ(list->saveCount(), saves + 1);
    EXPECT_EQ(notifications, 0);

    // A known file under a new URL moves to the front and is announced.
    const QString moved = docPath(QStringLiteral("b-moved.qvrx"));
    // The entry is found by its id and keeps it; only the URL changes. That is why the front entry
    // is still called b.qvrx below.
    list->update(docPath(QStringLiteral("b.qvrx")), QUrl::fromLocalFile(moved));
    EXPECT_EQ(ids().first(), QStringLiteral("b.qvrx"));
    EXPECT_EQ(list->items().first()->url(), QUrl::fromLocalFile(moved));
    EXPECT_EQ(notifications, 1);

    // Two records in one batch: one save, one notification.
    const int batchSaves = list->saveCount();
    // Between beginUpdate and endUpdate the list changes at once, but saving and announcing wait
    // for the end. The counter goes from 1 to 2 for two new entries.
    list->beginUpdate();
    record(QStringLiteral("d.qvrx"));
    record(QStringLiteral("e.qvrx"));
    EXPECT_EQ(list->saveCount(), batchSaves);
    list->endUpdate();
    EXPECT_EQ(list->saveCount(), batchSaves + 1);
    EXPECT_EQ(notifications, 2);

    // Ids differ in letter case: a separate entry.
    writeAll(docPath(QStringLiteral("A.qvrx")), "x");
    record(QStringLiteral("A.qvrx"));
    // Each spelling is counted exactly, so two entries give 1 + 1; had the ids been matched
    // without regard to case, the sum would be 1.
    EXPECT_EQ(ids().count(QStringLiteral("a.qvrx")) + ids().count(QStringLiteral("A.qvrx")), 2);

    // The argument names the entries to keep, not those to clear: c is passed and c is what
    // remains.
    list->clearHistory({docPath(QStringLiteral("c.qvrx"))});
    EXPECT_EQ(ids(), QStringList{QStringLiteral("c.qvrx")});
    list->remove(docPath(QStringLiteral("c.qvrx")));
    EXPECT_TRUE(list->items().isEmpty());
}

TEST_F(RecentListTest, OutsideChangesTrashAndDeletion) {
    record(QStringLiteral("kept.qvrx"));
    record(QStringLiteral("touched.qvrx"));
    record(QStringLiteral("near.qvrx"));
    record(QStringLiteral("trashed.qvrx"));
    record(QStringLiteral("deleted.qvrx"));
    // Dates half a second away count as changed; 0.4 seconds away as the same.
    auto stored = [&](const QString &name) { return list->cacheItemById(docPath(name))->timestamp(); };
    const Timestamp base = stored(QStringLiteral("touched.qvrx"));
    // Moves the remembered date instead of the file's, which gives an exact distance of half a
    // second whatever the file system's date precision.
    list->cacheItemById(docPath(QStringLiteral("touched.qvrx")))
        ->setTimestamp(Timestamp::fromSecondsSinceReferenceDate(base.secondsSinceReferenceDate() - 0.5));
    const Timestamp nearBase = stored(QStringLiteral("near.qvrx"));
    list->cacheItemById(docPath(QStringLiteral("near.qvrx")))
        ->setTimestamp(Timestamp::fromSecondsSinceReferenceDate(nearBase.secondsSinceReferenceDate() - 0.4));
    ASSERT_TRUE(TrashFolders::moveToTrash(docPath(QStringLiteral("trashed.qvrx")), 0, "", nullptr));
    QFile::remove(docPath(QStringLiteral("deleted.qvrx")));
    notifications = 0;

    QStringList reported;
    for (const auto &item : list->detectExternalChanges())
        reported << QFileInfo(item->mindMapId()).fileName();
    // Sorted because the order of the report is not part of what is checked.
    reported.sort();
    EXPECT_EQ(reported, (QStringList{QStringLiteral("deleted.qvrx"), QStringLiteral("touched.qvrx"),
                                     QStringLiteral("trashed.qvrx")}));
    // The two lost files drop out, while the touched one stays in place: being reported as changed
    // does not move an entry.
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("near.qvrx"), QStringLiteral("touched.qvrx"),
                                  QStringLiteral("kept.qvrx")}));
    // Three reported files still make one notification for the whole check.
    EXPECT_EQ(notifications, 1);
    // The entry took over the file's date during the check, so the same change is not found again
    // next time.
    EXPECT_TRUE(DocumentURLCache::approxEqualDates(stored(QStringLiteral("touched.qvrx")), base));
}

TEST_F(RecentListTest, AnUnlistedExistingFileIsRecordedWhenItsURLIsAskedFor) {
    const QString path = docPath(QStringLiteral("linked.qvrx"));
    EXPECT_TRUE(list->securityScopedURL(QString()).isEmpty());
    // A missing file still gets a URL made from its path, but it is not put in the list; that
    // happens below once the file exists.
    EXPECT_EQ(list->securityScopedURL(path), QUrl::fromLocalFile(path));
    EXPECT_TRUE(list->items().isEmpty()); // no file there yet
    writeAll(path, "x");
    EXPECT_EQ(list->securityScopedURL(path), QUrl::fromLocalFile(path));
    EXPECT_EQ(ids(), QStringList{QStringLiteral("linked.qvrx")});
}

TEST_F(RecentListTest, ForeignOrDamagedListFilesStartEmpty) {
    // In turn: text that is no XML, good XML with another root element, and the right root with an
    // entry that has no attributes.
    for (const QByteArray &content : {QByteArray("not xml"), QByteArray("<other><file id=\"/x\"/></other>"),
                                      QByteArray("<file-cache><file/></file-cache>")}) {
        writeAll(list->fileName(), content);
        DocumentURLCache reread(listFolder);
        EXPECT_TRUE(reread.items().isEmpty()) << content.constData();
    }
}

} // namespace
