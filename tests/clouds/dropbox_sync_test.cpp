// The Dropbox synchroniser against the fake Dropbox: the decision table,
// conflict copies and renames at the service, offline use, retries, token
// refresh, the inactivity time-out, files gone at the service and paths the
// service must not be trusted with.
#include "dropbox_fixture.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include "platform/atomic_file.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "store/mind_map_store.h"

namespace quorvix::test {

namespace {

// This one path serves as the service's path, as the file id handed to sync(), as the key of the
// fileInfo() index and, through cachePath(), as the name of the local copy. It lies in a folder,
// so the tests that expect a renamed copy also see that the copy stays in /Work.
const QString SyncedPlan = QStringLiteral("/Work/Plan.qvrx");

// An upload's body is the file's bytes, so its parameters travel as JSON in this header. A header
// that is absent or cannot be parsed gives an empty object, whose values read as empty strings or
// false, and the caller's comparison then fails instead of crashing.
QJsonObject uploadArgument(const FakeHttpRequest &request) {
    return QJsonDocument::fromJson(request.header("Dropbox-API-Arg")).object();
}

// Gives back whole requests where requestCount() gives a number, for tests that look into the
// headers. What it finds reaches back to the last clearRequests(), so a test clears after its
// set-up if the set-up's traffic must not count.
QList<FakeHttpRequest> requestsTo(FakeDropboxServer &fake, const QString &suffix) {
    QList<FakeHttpRequest> found;
    for (const FakeHttpRequest &request : fake.http().requests()) {
        // The end of the path is compared, not a part of it: "/2/files/upload" would not match a
        // path such as "/2/files/upload_session/start".
        if (request.path.endsWith(suffix))
            found << request;
    }
    return found;
}

} // namespace

// Adds nothing to the fixture. GoogleTest wants one fixture class per suite, so the plain tests
// get a name of their own beside the parameterised suites.
class DropboxSync : public DropboxFixture {};

// One row of the table for a file that both sides know, with a change on at most one of them;
// changes on both sides are the rows of ConflictCase. The expected word is compared as text, and a
// word other than "download" or "update" is checked as "nothing".
struct DecisionCase {
    const char *name;
    CloudSyncMode mode;
    bool remoteChanged;
    bool localChanged;
    const char *expect; // "download", "update", "nothing"
};

// WithParamInterface is mixed in instead of deriving from TestWithParam, because DropboxFixture
// already brings in ::testing::Test and a second copy of that base would make the class ambiguous.
class DropboxSyncDecision : public DropboxFixture, public ::testing::WithParamInterface<DecisionCase> {};

// Each row starts in step: the same bytes on both sides and rev1 in the index. A second putFile()
// gives the service a revision the index does not know, and editLocal() changes the copy without
// touching the record. The synchroniser has to tell from those two differences which way to go.
TEST_P(DropboxSyncDecision, OneSideChanged) {
    const DecisionCase c = GetParam();
    signedInService();
    const QString rev1 = fake.putFile(SyncedPlan, "version 1");
    cacheFile(SyncedPlan, "version 1", rev1);
    if (c.remoteChanged)
        fake.putFile(SyncedPlan, "remote version 2");
    if (c.localChanged)
        editLocal(SyncedPlan, "local edit");
    // Signing in and preparing the files may have sent requests of their own; from here on the
    // counts belong to the one pass under test.
    fake.http().clearRequests();

    const SyncReport report = sync(SyncedPlan, c.mode);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(report.fileId, SyncedPlan);
    const QString expect = QString::fromLatin1(c.expect);
    // Uploads and downloads are both counted in every row, so a pass that moves the file the wrong
    // way fails even if the bytes happen to end up right.
    const QList<FakeHttpRequest> uploads = requestsTo(fake, QStringLiteral("/2/files/upload"));
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/download")),
              expect == QLatin1String("download") ? 1 : 0);
    EXPECT_EQ(uploads.size(), expect == QLatin1String("update") ? 1 : 0);
    if (expect == QLatin1String("download")) {
        EXPECT_EQ(readLocal(SyncedPlan), QByteArray("remote version 2"));
        // The record has to take the new revision along with the bytes. With rev1 left in it, the
        // next pass would see a remote change again.
        EXPECT_EQ(service->fileInfo()->get(SyncedPlan)->rev(), fake.file(SyncedPlan).rev);
    } else if (expect == QLatin1String("update")) {
        // For an update the mode is an object, {".tag": "update", "update": rev1}. It names the
        // revision the edit was based on, which lets the service notice that the file has moved on
        // since and keep the newer version.
        const QJsonObject mode = uploadArgument(uploads.first()).value(QStringLiteral("mode")).toObject();
        EXPECT_EQ(mode.value(QStringLiteral(".tag")).toString(), QStringLiteral("update"));
        EXPECT_EQ(mode.value(QStringLiteral("update")).toString(), rev1);
        EXPECT_EQ(fake.file(SyncedPlan).data, QByteArray("local edit"));
        // One path at the service means that the edit replaced the file and no second copy was
        // made beside it.
        EXPECT_EQ(fake.filePaths(), QStringList{SyncedPlan});
        // The upload is recorded: the copy counts as unchanged again.
        const DropboxFileInfoItemPtr item = service->fileInfo()->get(SyncedPlan);
        EXPECT_EQ(item->rev(), fake.file(SyncedPlan).rev);
        EXPECT_TRUE(
            isPracticallyEqualTimestamp(item->localModified(), dropboxFileTimestamp(cachePath(SyncedPlan))));
    } else {
        // The rows that expect nothing also leave the local bytes alone: "LocalPoll" keeps "local
        // edit" unsent, while "RemoteUpload" and "NeitherSync" still hold "version 1".
        EXPECT_EQ(readLocal(SyncedPlan), c.localChanged ? QByteArray("local edit") : QByteArray("version 1"));
    }
}

// For a file already at the service, the rows say that Poll and GetMostRecentVersion bring changes
// down, Upload takes them up and Sync does either. A change in the direction a mode does not serve
// is left for another pass. The names become part of the test names, so they must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DropboxSyncDecision,
    ::testing::Values(DecisionCase{"RemotePoll", CloudSyncMode::Poll, true, false, "download"},
                      DecisionCase{"RemoteSync", CloudSyncMode::Sync, true, false, "download"},
                      DecisionCase{"RemoteUpload", CloudSyncMode::Upload, true, false, "nothing"},
                      DecisionCase{"RemoteMostRecent", CloudSyncMode::GetMostRecentVersion, true, false,
                                   "download"},
                      DecisionCase{"LocalPoll", CloudSyncMode::Poll, false, true, "nothing"},
                      DecisionCase{"LocalSync", CloudSyncMode::Sync, false, true, "update"},
                      DecisionCase{"LocalUpload", CloudSyncMode::Upload, false, true, "update"},
                      DecisionCase{"NeitherSync", CloudSyncMode::Sync, false, false, "nothing"}),
    [](const auto &info) { return std::string(info.param.name); });

// The index is written a moment after an upload, with the rest of a run of
// files. A crash before that write leaves the old record: the next pass finds
// the uploaded bytes at the service and records them, with no second upload
// and no conflict copy. A real change on both sides is still a conflict.
TEST_F(DropboxSync, AnUploadNotYetRecordedIsRecognisedAfterACrash) {
    signedInService();
    const QString rev1 = fake.putFile(SyncedPlan, "version 1");
    cacheFile(SyncedPlan, "version 1", rev1);
    // The index is otherwise written with a delay. Flushing puts the record with rev1 on disk now,
    // so that the bytes read next are a true state from before the upload.
    service->fileInfo()->flush();
    QFile indexFile(service->fileInfo()->fileName());
    ASSERT_TRUE(indexFile.open(QIODevice::ReadOnly));
    const QByteArray before = indexFile.readAll();
    indexFile.close();
    editLocal(SyncedPlan, "local edit");
    ASSERT_TRUE(sync(SyncedPlan, CloudSyncMode::Sync).error.isNull());
    const QString uploadedRev = fake.file(SyncedPlan).rev;
    // The rest of the test tells the old record from the new one by revision, which needs the
    // upload to have produced a different one.
    ASSERT_NE(uploadedRev, rev1);

    // The crash: the index on disk is the one from before the upload.
    ASSERT_TRUE(writeFileAtomically(service->fileInfo()->fileName(), before));
    // Replacing the file changes nothing in the running service; load() brings the old record into
    // memory, as a restart would. The next line makes sure that it did.
    service->fileInfo()->load();
    ASSERT_EQ(service->fileInfo()->get(SyncedPlan)->rev(), rev1);
    fake.http().clearRequests();
    // By the record both sides have now changed: the service's revision is not rev1, and the local
    // copy is newer than its recorded date. That is what a conflict looks like, and only the equal
    // bytes on both sides show that there is none.
    const SyncReport report = sync(SyncedPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/upload")), 0);
    EXPECT_EQ(fake.filePaths(), QStringList{SyncedPlan});
    // The record catches up with both the revision and the file's date. If either stayed old, the
    // same false difference would come back in the next pass.
    EXPECT_EQ(service->fileInfo()->get(SyncedPlan)->rev(), uploadedRev);
    EXPECT_TRUE(isPracticallyEqualTimestamp(service->fileInfo()->get(SyncedPlan)->localModified(),
                                            dropboxFileTimestamp(cachePath(SyncedPlan))));

    // Other bytes on both sides: both versions are kept.
    fake.putFile(SyncedPlan, "remote version 3");
    editLocal(SyncedPlan, "local edit 2");
    ASSERT_TRUE(sync(SyncedPlan, CloudSyncMode::Sync).error.isNull());
    // The two paths are the original with the remote bytes and a copy beside it for "local edit
    // 2". This shows that recognising equal bytes has not weakened the handling of a real
    // conflict.
    EXPECT_EQ(fake.filePaths().size(), 2);
    EXPECT_EQ(fake.file(SyncedPlan).data, QByteArray("remote version 3"));
}

// A local change comes in two forms: saved into the cached copy (localChanged) or still unsaved in
// an open editor (editorModified). The second is read only when openInEditor is set, since there
// is no editor to carry it otherwise.
struct ConflictCase {
    const char *name;
    bool localChanged;
    bool openInEditor;
    bool editorModified;
};

class DropboxSyncConflict : public DropboxFixture, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(DropboxSyncConflict, LocalVersionGoesUpBesideTheRemoteOne) {
    const ConflictCase c = GetParam();
    signedInService();
    const QString rev1 = fake.putFile(SyncedPlan, "version 1");
    cacheFile(SyncedPlan, "version 1", rev1);
    // The service moves on while the index still says rev1, so in all rows the remote side has
    // changed before the local one is looked at.
    fake.putFile(SyncedPlan, "remote version 2");
    if (c.localChanged)
        editLocal(SyncedPlan, "local edit");
    // Declared outside the condition so that the editor stays open during the sync; its storage
    // must follow the file to its new name.
    std::unique_ptr<TestEditor> editor;
    if (c.openInEditor) {
        editor = std::make_unique<TestEditor>(service->dropboxProvider(), SyncedPlan);
        ASSERT_NE(editor->currentStorage(), nullptr);
        // In the row "UnsavedEditorChanges" this flag is the sole sign of a local change, as the
        // cached file still holds "version 1". Taking the file for unchanged would let the
        // download replace the map under the editor.
        editor->modified = c.editorModified;
    }
    // Read before the sync, which moves the copy away from this path. In the row with unsaved
    // changes these bytes are "version 1", so what goes up is the cached copy and not the editor's
    // unsaved state.
    const QByteArray localBytes = readLocal(SyncedPlan);

    const SyncReport report = sync(SyncedPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(report.fileId, SyncedPlan); // the path asked for, though the file moved

    // Added beside the remote file, never over it.
    const QList<FakeHttpRequest> uploads = requestsTo(fake, QStringLiteral("/2/files/upload"));
    ASSERT_EQ(uploads.size(), 1);
    // Here the mode is the plain string "add", where an update would send an object, for which
    // toString() is empty. Adding together with autorename lets the service pick a free name, so
    // "Plan.qvrx" comes back as "Plan (1).qvrx".
    EXPECT_EQ(uploadArgument(uploads.first()).value(QStringLiteral("mode")).toString(),
              QStringLiteral("add"));
    EXPECT_TRUE(uploadArgument(uploads.first()).value(QStringLiteral("autorename")).toBool());
    const QString copy = QStringLiteral("/Work/Plan (1).qvrx");
    EXPECT_EQ(fake.file(SyncedPlan).data, QByteArray("remote version 2"));
    EXPECT_EQ(fake.file(copy).data, localBytes);

    // The local copy, its record and the open storage follow the service's name.
    EXPECT_FALSE(QFileInfo::exists(cachePath(SyncedPlan)));
    EXPECT_EQ(readLocal(copy), localBytes);
    // The record moves with the file. One left under the old path would describe a local copy that
    // is no longer there.
    EXPECT_EQ(service->fileInfo()->get(SyncedPlan), nullptr);
    ASSERT_NE(service->fileInfo()->get(copy), nullptr);
    EXPECT_EQ(service->fileInfo()->get(copy)->rev(), fake.file(copy).rev);
    if (editor)
        EXPECT_EQ(editor->currentStorage()->id(), copy);

    const QString warning = service->provider()->synchronizationConflictCopyCreatedString();
    int warnings = 0;
    for (const auto &[title, message] : feedback.shown)
        warnings += message == warning ? 1 : 0;
    // The warning is for a user who has the map open: "BothChanged" expects none, and the two rows
    // with an editor expect exactly one, not one for each step of the conflict.
    EXPECT_EQ(warnings, c.openInEditor ? 1 : 0);
}

// The pass decides to download while the local copy is unchanged, and the save comes after that
// decision. The copy therefore has to be looked at again before the downloaded bytes replace it,
// or the save would be lost; found changed, it is treated as a conflict.
TEST_F(DropboxSync, ASaveHereWhileTheDownloadRunsGoesUpBesideTheRemoteVersion) {
    signedInService();
    const QString rev1 = fake.putFile(SyncedPlan, "version 1");
    cacheFile(SyncedPlan, "version 1", rev1);
    fake.putFile(SyncedPlan, "remote version 2");
    // The editor saves the copy once the download has been asked for.
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (request.path.endsWith(QStringLiteral("/2/files/download")))
            writeLocal(SyncedPlan, "saved during the download");
        // No answer from the script means that the fake answers as usual. The script serves here
        // only as a hook that runs at the moment the request arrives.
        return std::nullopt;
    });

    const SyncReport report = sync(SyncedPlan, CloudSyncMode::Sync);
    // Taken off once the pass is over, so that a later download would not write into the local
    // copy again.
    fake.http().setScript({});
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/download")), 1);
    EXPECT_EQ(fake.file(SyncedPlan).data, QByteArray("remote version 2"));
    const QString copy = QStringLiteral("/Work/Plan (1).qvrx");
    EXPECT_EQ(fake.file(copy).data, QByteArray("saved during the download"));
    // The saved bytes are both at the service and in the cache under the new name, as in an
    // ordinary conflict.
    EXPECT_EQ(readLocal(copy), QByteArray("saved during the download"));
}

// The first two rows differ only in the open editor and so single out what brings the warning; the
// third has an editor but nothing saved on disk.
INSTANTIATE_TEST_SUITE_P(Table, DropboxSyncConflict,
                         ::testing::Values(ConflictCase{"BothChanged", true, false, false},
                                           ConflictCase{"BothChangedOpen", true, true, false},
                                           ConflictCase{"UnsavedEditorChanges", false, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Here the service finds the conflict, not the synchroniser. The metadata says rev1, which matches
// the record, so the edit goes up as an update of rev1; the service already holds a newer version
// and stores the edit under a name of its own. The client must take over the name in the answer
// instead of the one it asked for.
TEST_F(DropboxSync, UpdateStoredUnderAnotherNameIsFollowedWithoutWarning) {
    signedInService();
    const QString rev1 = fake.putFile(SyncedPlan, "version 1");
    cacheFile(SyncedPlan, "version 1", rev1);
    editLocal(SyncedPlan, "local edit");
    // An open editor is what brings the warning in the conflict tests, so with one open here the
    // absence of a warning means something.
    auto editor = std::make_unique<TestEditor>(service->dropboxProvider(), SyncedPlan);
    // The metadata still shows revision 1; the file changes before the upload arrives.
    fake.http().enqueue(QStringLiteral("/2/files/get_metadata"),
                        FakeHttpResponse::json(200, {{QStringLiteral(".tag"), QStringLiteral("file")},
                                                     {QStringLiteral("name"), QStringLiteral("Plan.qvrx")},
                                                     {QStringLiteral("path_display"), SyncedPlan},
                                                     {QStringLiteral("rev"), rev1}}));
    // Put after the answer was queued: the pass is told of rev1 while the fake already holds the
    // next revision, which is the gap between asking and uploading.
    fake.putFile(SyncedPlan, "remote version 2");

    const SyncReport report = sync(SyncedPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    const QString renamed = QStringLiteral("/Work/Plan (conflicted copy).qvrx");
    EXPECT_EQ(fake.file(renamed).data, QByteArray("local edit"));
    EXPECT_EQ(readLocal(renamed), QByteArray("local edit"));
    EXPECT_NE(service->fileInfo()->get(renamed), nullptr);
    EXPECT_EQ(service->fileInfo()->get(SyncedPlan), nullptr);
    // If the storage kept the old id, the editor's next save would go to a path that now belongs
    // to the other version.
    EXPECT_EQ(editor->currentStorage()->id(), renamed);
    for (const auto &[title, message] : feedback.shown)
        EXPECT_NE(message, service->provider()->synchronizationConflictCopyCreatedString());
}

// An answer about the file without its revision, or about another file,
// tells nothing of a change at the service: the map edited here stays as it
// is, no conflicted copy is made, the failure is shown, and the next pass
// sends the edit.
TEST_F(DropboxSync, AnAnswerThatDoesNotDescribeTheFileChangesNothing) {
    signedInService();
    cacheFile(SyncedPlan, "version 1", fake.putFile(SyncedPlan, "version 1"));
    const QString other = QStringLiteral("/Work/Other.qvrx");
    const QString otherRev = fake.putFile(other, "another map");
    // The first answer lacks "rev"; the second is complete and well formed, but describes
    // /Work/Other.qvrx. Comparing its revision with the record would show a difference and pass
    // for a remote change, so the path has to be checked as well.
    const struct {
        const char *name;
        QJsonObject body;
    } cases[] = {
        {"no revision",
         {{QStringLiteral(".tag"), QStringLiteral("file")},
          {QStringLiteral("name"), QStringLiteral("Plan.qvrx")},
          {QStringLiteral("path_display"), SyncedPlan}}},
        {"another file",
         {{QStringLiteral(".tag"), QStringLiteral("file")},
          {QStringLiteral("name"), QStringLiteral("Other.qvrx")},
          {QStringLiteral("path_display"), other},
          {QStringLiteral("rev"), otherRev}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The text contains the case's name, so each round has its own bytes and cannot pass on
        // what the round before left at the service.
        const QByteArray edit = QByteArray("edited here: ") + c.name;
        editLocal(SyncedPlan, edit);
        fake.http().enqueue(QStringLiteral("/2/files/get_metadata"), FakeHttpResponse::json(200, c.body));
        // This forgets the requests recorded so far, not the answer just queued, which is still
        // waiting for the sync below.
        fake.http().clearRequests();

        // In these tests a null error string means success, and a failure carries a text. The
        // check for a text that is not empty makes sure that there is something to show the user.
        EXPECT_FALSE(sync(SyncedPlan, CloudSyncMode::Sync).error.isEmpty());
        EXPECT_EQ(readLocal(SyncedPlan), edit);
        EXPECT_NE(service->fileInfo()->get(SyncedPlan), nullptr);
        EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/upload")), 0);

        // The queued answer is used up, so this pass gets the fake's true metadata. It can send
        // the edit only because the failed pass left the copy and its record as they were.
        const SyncReport next = sync(SyncedPlan, CloudSyncMode::Sync);
        EXPECT_TRUE(next.error.isNull()) << next.error.toStdString();
        EXPECT_EQ(fake.file(SyncedPlan).data, edit);
        EXPECT_EQ(fake.file(other).data, QByteArray("another map"));
    }
}

// Three outcomes without a single request: a file with a cached copy succeeds offline, a file
// without one fails for want of a network, and a map never uploaded is used as it is even online.
TEST_F(DropboxSync, OfflineMostRecentVersionSendsNothing) {
    signedInService();
    cacheFile(SyncedPlan, "version 1", fake.putFile(SyncedPlan, "version 1"));
    network.setOnline(false);
    fake.http().clearRequests();

    EXPECT_TRUE(sync(SyncedPlan, CloudSyncMode::GetMostRecentVersion).error.isNull());
    // This path has neither a local copy nor a record, so there is nothing to fall back on and the
    // user has to learn why.
    EXPECT_EQ(sync(QStringLiteral("/Work/Other.qvrx"), CloudSyncMode::GetMostRecentVersion).error,
              localizedString(QStringLiteral("no_network_available")));
    EXPECT_TRUE(fake.http().requests().isEmpty());
    // A new file is used as it is, online too.
    network.setOnline(true);
    writeLocal(QStringLiteral("/New.qvrx"), "new");
    // A record with a revision from makeNewFileRev() marks a file the service has not yet seen.
    // The date is taken from the file itself, so the record and the copy agree from the start.
    service->fileInfo()->update(QStringLiteral("/New.qvrx"),
                                dropboxFileTimestamp(cachePath(QStringLiteral("/New.qvrx"))),
                                DropboxFileInfoItem::makeNewFileRev());
    EXPECT_TRUE(sync(QStringLiteral("/New.qvrx"), CloudSyncMode::GetMostRecentVersion).error.isNull());
    // The list was last cleared before the first sync, so its being empty speaks for all three
    // calls.
    EXPECT_TRUE(fake.http().requests().isEmpty());
}

// One answer of 500 is queued, so the first try fails and the second reaches the fake's real
// metadata. The pass then goes on to the download as if nothing had happened and reports no error.
TEST_F(DropboxSync, ServerErrorIsTriedAgain) {
    signedInService();
    const QString rev1 = fake.putFile(SyncedPlan, "version 1");
    cacheFile(SyncedPlan, "version 1", rev1);
    fake.putFile(SyncedPlan, "remote version 2");
    fake.http().enqueue(QStringLiteral("/2/files/get_metadata"), FakeHttpResponse::text(500, "oops"));
    fake.http().clearRequests();

    const SyncReport report = sync(SyncedPlan, CloudSyncMode::Poll, {}, 0.5);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    // Two requests: the one that got the 500 and its repetition.
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/get_metadata")), 2);
    EXPECT_EQ(readLocal(SyncedPlan), QByteArray("remote version 2"));
}

TEST_F(DropboxSync, EveryRunRecordsTheFilesLastUseAFailedOneToo) {
    signedInService();
    cacheFile(SyncedPlan, "version 1", fake.putFile(SyncedPlan, "version 1"));
    // Without this check a date set while caching the file could pass for the one the failed run
    // is expected to leave.
    ASSERT_TRUE(service->fileInfo()->get(SyncedPlan)->lastAccessed().isNull());
    fake.http().enqueue(QStringLiteral("/2/files/get_metadata"), FakeHttpResponse::text(400, "refused"));

    EXPECT_FALSE(sync(SyncedPlan, CloudSyncMode::Poll).error.isNull());
    EXPECT_FALSE(service->fileInfo()->get(SyncedPlan)->lastAccessed().isNull());
}

// The synchroniser is driven directly, because the test has to move the clock by hand while the
// pass is still waiting.
TEST_F(DropboxSync, ThrottledUploadWaitsRetryAfterOnTheClockAndDeletesNothing) {
    signedInService();
    const QString rev1 = fake.putFile(SyncedPlan, "version 1");
    cacheFile(SyncedPlan, "version 1", rev1);
    editLocal(SyncedPlan, "local edit");
    FakeHttpResponse throttled = FakeHttpResponse::text(429, "");
    throttled.setHeader("Retry-After", "2");
    fake.http().enqueue(QStringLiteral("/2/files/upload"), throttled);
    fake.http().clearRequests();

    RecordingSyncDelegate delegate;
    auto synchronizer = std::make_shared<DropboxFileSynchronizer>(service.get(), &delegate);
    synchronizer->synchronizeFileId(SyncedPlan, CloudSyncMode::Sync);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fake.http().requestCount(QStringLiteral("/2/files/upload")) == 1; }, 5000));
    // The answer is read and its wait set before the clock moves.
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.wasAskedToWait(2.0); }, 30000));
    // Real time passes, the clock does not: no second try.
    QTest::qWait(100);
    // The service asked for 2 seconds. After 1.9 the request must still wait; the 0.2 added below
    // makes 2.1, and the second try goes out. The real pauses between give a try that comes too
    // early the time to show itself.
    clock.advance(1.9);
    QTest::qWait(100);
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/upload")), 1);
    // Waiting is not an outcome: the delegate hears nothing until the upload has gone through or
    // the pass has failed for good.
    EXPECT_TRUE(delegate.reports.isEmpty());
    clock.advance(0.2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.reports.isEmpty(); }, 30000));
    EXPECT_TRUE(delegate.reports.first().error.isNull());
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/upload")), 2);
    EXPECT_EQ(fake.file(SyncedPlan).data, QByteArray("local edit"));
    // The synchroniser is shared and was given a bare pointer to a local object, so it is detached
    // before the delegate goes out of scope.
    synchronizer->setDelegate(nullptr);
}

// A server that asks to be left alone for longer than a request waits is
// asked nothing more until then: the queue starts none of its other files
// nor the failed ones' earlier retries, and sends every file once the wait
// is over.
TEST_F(DropboxSync, TheQueueWaitsAsLongAsTheServerAsks) {
    signedInService();
    QStringList paths;
    // Five files with a change each, so the queue has work it could wrongly start during the wait.
    for (int i = 0; i < 5; ++i) {
        const QString path = QStringLiteral("/Work/Map %1.qvrx").arg(i);
        cacheFile(path, "version 1", fake.putFile(path, "version 1"));
        editLocal(path, "edited here");
        paths << path;
    }
    const QDateTime start = clock.now();
    const QDateTime over = start.addSecs(300);
    QList<QDateTime> refused;
    // Until the clock reaches start + 300 s every request gets a 429, whichever file it is for,
    // and the time of each refusal is kept. Those times show later whether somebody asked during
    // the wait.
    fake.http().setScript([&](const FakeHttpRequest &) -> std::optional<FakeHttpResponse> {
        if (clock.now() >= over)
            return std::nullopt;
        refused << clock.now();
        return FakeHttpResponse::text(429, "").setHeader("Retry-After", "300");
    });
    CloudSynchronizer *queue = service->synchronizer();
    queue->synchronizeFiles(paths);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The clock runs one second per look and stands still while an answer is under way.
            // Otherwise a request could run into its time-out on the test's clock though hardly
            // any real time had passed.
            if (service->http()->awaitedAnswerCount() == 0)
                clock.advance(1);
            // An idle queue alone would not do, since files that failed sit in waitingItems()
            // until their retry. The 30 seconds beyond the end leave room for retries that start a
            // little after the wait.
            return clock.now() > over.addSecs(30) && !queue->isBusy() && queue->queueCount() == 0 &&
                   queue->waitingItems().isEmpty();
        },
        60000));
    // The script refers to local variables of this test, so it must not outlive them.
    fake.http().setScript({});
    // Only the files already on their way when the first refusal came were asked for.
    EXPECT_LE(refused.size(), queue->concurrentFiles());
    // A refusal at or after the first retry delay could only come from a retry that ran on its own
    // schedule instead of the server's.
    for (const QDateTime &at : std::as_const(refused))
        EXPECT_LT(start.secsTo(at), CloudSynchronizer::RetryFirstDelaySeconds)
            << "asked again before the server's wait was over";
    for (const QString &path : std::as_const(paths))
        EXPECT_EQ(fake.file(path).data, QByteArray("edited here")) << path.toStdString();
    // One notice for each file that was refused; the files merely held back in the queue are not
    // reported as failures.
    EXPECT_EQ(feedback.shown.size(), refused.size());
}

TEST_F(DropboxSync, ThrottlingThatOutlastsEveryTryKeepsTheFileForLater) {
    signedInService();
    const QString rev1 = fake.putFile(SyncedPlan, "version 1");
    cacheFile(SyncedPlan, "version 1", rev1);
    // Throttled on every try, with a body that is no JSON and without Retry-After.
    fake.http().enqueue(QStringLiteral("/2/files/get_metadata"),
                        FakeHttpResponse::text(429, "<html>slow down</html>"), 10);

    const SyncReport report = sync(SyncedPlan, CloudSyncMode::Sync, {}, 1.0);
    EXPECT_EQ(report.error, localizedString(QStringLiteral("cloud_try_again_later")));
    // The first try and three retries. Ten answers were queued, more than the four needed, so no
    // try can slip through to a good answer and hide a missing limit.
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/get_metadata")), 1 + 3);
    EXPECT_EQ(readLocal(SyncedPlan), QByteArray("version 1"));
    // The copy and its record must survive. The not-found outcome removes both, so a throttled
    // request taken for a missing file would cost the user the cached map.
    EXPECT_NE(service->fileInfo()->get(SyncedPlan), nullptr);
    EXPECT_NE(report.error, service->provider()->fileNotFoundOnCloudError());
}

// The first metadata request is turned down for its expired token, the session refreshes, and the
// same request goes out again with the new token. The sync sees none of this and ends without an
// error.
TEST_F(DropboxSync, ExpiredTokenIsRefreshedAndTheRequestSentOnceMore) {
    signedInService();
    const QString rev1 = fake.putFile(SyncedPlan, "version 1");
    cacheFile(SyncedPlan, "version 1", rev1);
    fake.putFile(SyncedPlan, "remote version 2");
    const QString before = keptSecret();
    fake.expireAccessTokens();
    fake.http().clearRequests();

    const SyncReport report = sync(SyncedPlan, CloudSyncMode::Poll);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(fake.refreshes, 1);
    // Exactly two: the refused request and its one repetition. The download after it already uses
    // the new token and needs no refresh.
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/get_metadata")), 2);
    EXPECT_EQ(readLocal(SyncedPlan), QByteArray("remote version 2"));
    // The new token is kept in the keychain.
    EXPECT_TRUE(QTest::qWaitFor([&] { return keptSecret() != before; }, 30000));
    EXPECT_TRUE(keptSecret().contains(service->session()->tokens().accessToken));
    EXPECT_TRUE(service->isAuthorized());
}

// Two synchronisers run into the refusal at the same time. Each has to report its own file, but
// the user should be asked to sign in again just once, so the notice belongs to the account and
// not to the pass.
TEST_F(DropboxSync, RefusedRefreshReauthorisesOnceAndKeepsTheCache) {
    signedInService();
    const QString other = QStringLiteral("/Work/Other.qvrx");
    cacheFile(SyncedPlan, "version 1", fake.putFile(SyncedPlan, "version 1"));
    cacheFile(other, "other", fake.putFile(other, "other"));
    fake.expireAccessTokens();
    fake.revokeRefreshTokens();

    RecordingSyncDelegate delegate;
    auto first = std::make_shared<DropboxFileSynchronizer>(service.get(), &delegate);
    auto second = std::make_shared<DropboxFileSynchronizer>(service.get(), &delegate);
    first->synchronizeFileId(SyncedPlan, CloudSyncMode::Sync);
    second->synchronizeFileId(other, CloudSyncMode::Sync);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.reports.size() == 2; }, 30000));
    const QString disconnected = service->provider()->cloudDisconnectedStateString();
    EXPECT_EQ(delegate.reports.at(0).error, disconnected);
    EXPECT_EQ(delegate.reports.at(1).error, disconnected);
    EXPECT_FALSE(service->isAuthorized());
    int notices = 0;
    for (const auto &[title, message] : feedback.shown)
        notices += message == service->provider()->reauthenticationWithCloudRequiredString() ? 1 : 0;
    EXPECT_EQ(notices, 1);
    // The counter stays at zero because no refresh was granted; the refresh token had been revoked
    // before the first request.
    EXPECT_EQ(fake.refreshes, 0);
    // Reauthorisation keeps what is cached.
    EXPECT_EQ(readLocal(SyncedPlan), QByteArray("version 1"));
    EXPECT_NE(service->fileInfo()->get(other), nullptr);
    // The refused sign-in leaves the keychain too, though not necessarily by the time the reports
    // arrive, hence the wait. The cached maps stay, as they will serve the same account when it
    // signs in again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return keptSecret().isEmpty(); }, 30000));
    first->setDelegate(nullptr);
    second->setDelegate(nullptr);
}

// A token endpoint answering 200 with something else than tokens (a proxy's
// page, an empty or cut-off body, JSON without a token) refused nothing: the
// sync fails with the reason, the account stays signed in with its kept
// sign-in, and the next sync refreshes and goes through.
TEST_F(DropboxSync, ARefreshAnswerThatHoldsNoTokenKeepsTheSignIn) {
    signedInService();
    cacheFile(SyncedPlan, "version 1", fake.putFile(SyncedPlan, "version 1"));
    // All four bodies come with status 200, so the status cannot tell them from a good answer. The
    // last one is valid JSON and lacks nothing but the access token, so parsing alone is not
    // enough either.
    const struct {
        const char *name;
        QByteArray body;
    } cases[] = {
        {"HTML page", "<html><body>Service unavailable</body></html>"},
        {"empty body", ""},
        {"cut-off JSON", R"({"access_token": "abc", "token_ty)"},
        {"no token", R"({"token_type": "bearer", "expires_in": 14400})"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.shown.clear();
        // Read anew in each round, because the sync that closes a round refreshes successfully and
        // keeps other tokens.
        const QString kept = keptSecret();
        ASSERT_FALSE(kept.isEmpty());
        fake.expireAccessTokens();
        // Queued once: the failing sync takes it, and the next one reaches the fake's real token
        // endpoint with the refresh token that was kept.
        fake.http().enqueue(QStringLiteral("/oauth2/token"), FakeHttpResponse::text(200, c.body));
        const SyncReport failed = sync(SyncedPlan, CloudSyncMode::Sync);
        EXPECT_EQ(failed.error, localizedString(QStringLiteral("cloud_token_answer_unreadable")));
        EXPECT_TRUE(service->isAuthorized());
        EXPECT_EQ(keptSecret(), kept);
        // Being asked to sign in again is for a refusal by the service. An unreadable answer must
        // not lead there, since the kept sign-in still works.
        for (const auto &[title, message] : std::as_const(feedback.shown))
            EXPECT_NE(message, service->provider()->reauthenticationWithCloudRequiredString());

        const SyncReport next = sync(SyncedPlan, CloudSyncMode::Sync);
        EXPECT_TRUE(next.error.isNull()) << next.error.toStdString();
        EXPECT_TRUE(service->isAuthorized());
    }
}

TEST_F(DropboxSync, SilentTransferTimesOutAndProgressKeepsItAlive) {
    signedInService();
    CloudHttpLimits limits;
    limits.minimumBytesPerSecond = 1; // the 1,000 bytes every 200 s keep up with it
    service->http()->setLimits(limits);
    fake.putFile(SyncedPlan, QByteArray(4000, 'x'));
    // Dropbox's content hash of a file of one block.
    const QString wholeFileHash = QString::fromLatin1(
        QCryptographicHash::hash(QCryptographicHash::hash(QByteArray(4000, 'x'), QCryptographicHash::Sha256),
                                 QCryptographicHash::Sha256)
            .toHex());
    // The same download runs twice, once with bytes coming in and once without. The file is
    // neither cached nor recorded at the start of a round, so a poll has to fetch it.
    for (const bool progress : {true, false}) {
        SCOPED_TRACE(progress ? "progress every 200 s" : "silent");
        FakeHttpResponse streamed = FakeHttpResponse::text(200, QByteArray(1000, 'x'));
        // The first 1000 bytes go out and the answer stays open; the rest is written by hand
        // below. With Content-Length at 4000 the client knows that more is to come.
        streamed.stream = true;
        streamed.setHeader("Content-Length", "4000");
        // A download's body is the file, so its metadata comes in this header. Size and hash are
        // those of the full 4000 bytes, which only the completed transfer can match.
        streamed.setHeader("Dropbox-API-Result",
                           QJsonDocument(QJsonObject{{QStringLiteral(".tag"), QStringLiteral("file")},
                                                     {QStringLiteral("path_display"), SyncedPlan},
                                                     {QStringLiteral("rev"), fake.file(SyncedPlan).rev},
                                                     {QStringLiteral("size"), 4000},
                                                     {QStringLiteral("content_hash"), wholeFileHash}})
                               .toJson(QJsonDocument::Compact));
        fake.http().enqueue(QStringLiteral("/2/files/download"), streamed);
        // The stream of the round before may still be there; comparing with it makes sure that the
        // test writes into this round's answer.
        const auto streamsBefore = fake.http().lastStream();

        RecordingSyncDelegate delegate;
        auto synchronizer = std::make_shared<DropboxFileSynchronizer>(service.get(), &delegate);
        synchronizer->synchronizeFileId(SyncedPlan, CloudSyncMode::Poll);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return fake.http().lastStream() != streamsBefore && synchronizer->progressReports() > 0; },
            5000));
        auto stream = fake.http().lastStream();
        if (progress) {
            for (int i = 0; i < 2; ++i) {
                // Twice 200 seconds make 400, more than the 300 the silent round is allowed, so
                // this round survives only if each piece that arrives starts the wait anew.
                clock.advance(200);
                const int seen = synchronizer->progressReports();
                stream->write(QByteArray(1000, 'x'));
                // The piece must have been counted before the clock moves on; otherwise the next
                // 200 seconds would be added to the silence before it.
                ASSERT_TRUE(QTest::qWaitFor([&] { return synchronizer->progressReports() > seen; }, 30000));
                QTest::qWait(60); // several looks at the deadline
                EXPECT_TRUE(delegate.reports.isEmpty());
            }
            // The last quarter: 1000 bytes at the start, two pieces in the loop and this one make
            // the promised 4000.
            stream->write(QByteArray(1000, 'x'));
            stream->finish();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.reports.isEmpty(); }, 30000));
            EXPECT_TRUE(delegate.reports.first().error.isNull())
                << delegate.reports.first().error.toStdString();
            EXPECT_EQ(readLocal(SyncedPlan).size(), 4000);
        } else {
            // 299 seconds of silence are still tolerated; the 2 added next make 301 and end the
            // transfer. The limit is thus tested from both sides.
            clock.advance(299);
            QTest::qWait(60);
            EXPECT_TRUE(delegate.reports.isEmpty());
            clock.advance(2);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.reports.isEmpty(); }, 30000));
            EXPECT_EQ(delegate.reports.first().error,
                      QStringLiteral("Dropbox TIME-OUT: ") +
                          localizedString(QStringLiteral("db_download_progress")));
            // A time-out has to stop the request and clear the partial file, not merely report. A
            // transfer left running could still deliver into the cache after the failure was
            // shown.
            EXPECT_TRUE(synchronizer->isCancelled());
            EXPECT_TRUE(synchronizer->tempFile().isEmpty());
        }
        synchronizer->setDelegate(nullptr);
        // Copy and record both go, which brings the next round back to a file that has to be
        // downloaded.
        QFile::remove(cachePath(SyncedPlan));
        service->fileInfo()->remove(SyncedPlan);
    }
}

// A download cut after half its body, whether its framing shows the cut or
// not, replaces nothing and is never sent back; the next pass takes it whole.
TEST_F(DropboxSync, CutDownloadReplacesNothingAndIsNeverUploaded) {
    signedInService();
    // With a stated length the missing bytes show in the HTTP framing. When the body simply ends
    // with the connection, a cut looks like a regular end, and the download has to be judged by
    // something other than its framing.
    for (const bool untilClose : {false, true}) {
        SCOPED_TRACE(untilClose ? "body ending with the connection" : "short of its length");
        const QByteArray cached = numberedMap(20000, 'a');
        cacheFile(SyncedPlan, cached, fake.putFile(SyncedPlan, cached));
        const QByteArray remote = numberedMap(20000, 'b');
        const QString rev = fake.putFile(SyncedPlan, remote);
        fake.http().cutNextAnswer(QStringLiteral("/2/files/download"), untilClose);
        fake.http().clearRequests();

        const SyncReport failed = sync(SyncedPlan, CloudSyncMode::Sync);
        EXPECT_FALSE(failed.error.isEmpty());
        EXPECT_EQ(readLocal(SyncedPlan), cached);
        // If the record took the new revision although the bytes did not arrive, the next pass
        // would find nothing to fetch and the old copy would pass for the current one.
        EXPECT_NE(service->fileInfo()->get(SyncedPlan)->rev(), rev);
        // The partial download must not stay behind in the scratch directory.
        EXPECT_TRUE(holdsNoFile(paths->scratchDirectory()));

        const SyncReport second = sync(SyncedPlan, CloudSyncMode::Sync);
        EXPECT_TRUE(second.error.isNull()) << second.error.toStdString();
        EXPECT_EQ(readLocal(SyncedPlan), remote);
        EXPECT_EQ(fake.file(SyncedPlan).data, remote);
        EXPECT_EQ(fake.file(SyncedPlan).rev, rev);
        // The count covers both passes. Half a file put into the cache would look like an edit
        // made here, and sending it up would destroy the whole version at the service.
        EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/upload")), 0);
    }
}

TEST_F(DropboxSync, FileGoneAtTheServiceIsForgottenLocally) {
    signedInService();
    // Cached with a revision the fake never gave out and without putting the file there: to the
    // client it looks like a map synced earlier and since deleted.
    cacheFile(SyncedPlan, "version 1", QStringLiteral("0123456789abc"));
    // The thumbnail's name is derived from the path, so it can be found and removed without a
    // record of its own.
    const QString thumbnail =
        service->thumbnailFilePath(DropboxFileInfoCache::thumbnailHashForPath(SyncedPlan));
    QFile png(thumbnail);
    ASSERT_TRUE(png.open(QIODevice::WriteOnly));
    png.write("png");
    png.close();

    const SyncReport report = sync(SyncedPlan, CloudSyncMode::Sync);
    EXPECT_EQ(report.error, service->provider()->fileNotFoundOnCloudError());
    EXPECT_FALSE(QFileInfo::exists(cachePath(SyncedPlan)));
    EXPECT_EQ(service->fileInfo()->get(SyncedPlan), nullptr);
    // A thumbnail left behind would be shown again for another map created later under the same
    // path.
    EXPECT_FALSE(QFileInfo::exists(thumbnail));
}

// A map synced once, then given the case's edit here.
class DropboxLocalEdit : public DropboxFixture, public ::testing::WithParamInterface<GoneCase> {
protected:
    // Needs the service, so signedInService() comes first. The caller holds on to the result until
    // its checks are done: an unsaved edit lives in the editor, and closing that would end the
    // very state under test.
    std::unique_ptr<TestEditor> syncedPlanWithEdit() {
        // The file is not put at the fake, so for a sync it is gone there. Its text "As synced"
        // can be searched for in the local store later and tells the old version from the edited
        // one.
        cacheFile(SyncedPlan, mapContainer(QStringLiteral("As synced")), QStringLiteral("0123456789abc"));
        return makeLocalEdit(GetParam().edit, service->dropboxProvider(), SyncedPlan,
                             [&](const QByteArray &data) { editLocal(SyncedPlan, data); });
    }
};

using DropboxSyncGone = DropboxLocalEdit;

// The sync ends the same way for all cases: the not-found error, no copy, no record. What differs
// is whether the map had changes made here, which then have to be in the local store before the
// copy is removed.
TEST_P(DropboxSyncGone, OnlyChangesMadeHereAreKeptInTheLocalStore) {
    const GoneCase c = GetParam();
    LocalStoreProbe store(*paths);
    signedInService();
    // Synced once, then deleted at the service.
    const auto editor = syncedPlanWithEdit();

    const SyncReport report = sync(SyncedPlan, CloudSyncMode::Sync);
    EXPECT_EQ(report.error, service->provider()->fileNotFoundOnCloudError());
    EXPECT_FALSE(QFileInfo::exists(cachePath(SyncedPlan)));
    EXPECT_EQ(service->fileInfo()->get(SyncedPlan), nullptr);
    expectOnlyTheEditKept(store, c);
    // The user is told exactly when a map was moved to the local store; a deleted map without
    // changes disappears without a notice.
    EXPECT_EQ(feedback.shown.isEmpty(), !c.kept());
}

INSTANTIATE_TEST_SUITE_P(Cases, DropboxSyncGone, ::testing::ValuesIn(DeletedGoneCases), goneCaseName);

// Signing out removes the cached copies: a map never uploaded, and one with
// changes made here (saved, or unsaved in an editor), go to the local store
// first; an unchanged copy goes with the account.
using DropboxSignOut = DropboxLocalEdit;

TEST_P(DropboxSignOut, MapsWithChangesWaitingGoToTheLocalStoreFirst) {
    const GoneCase c = GetParam();
    LocalStoreProbe store(*paths);
    signedInService();
    const QString fresh = QStringLiteral("/Work/Never Sent.qvrx");
    cacheNewMap(fresh, mapContainer(QStringLiteral("Never uploaded")));
    const auto editor = syncedPlanWithEdit();
    // The paths are worked out while the account is still signed in and serve for the check after
    // the sign-out.
    const QStringList copies = {cachePath(SyncedPlan), cachePath(fresh)};

    service->performDeauthorize();
    // Checked without waiting: performDeauthorize() has stored the maps and removed the copies by
    // the time it returns.
    EXPECT_FALSE(service->isAuthorized());
    for (const QString &copy : copies)
        EXPECT_FALSE(QFileInfo::exists(copy)) << copy.toStdString();
    // The map never uploaded is stored in every case; the synced one joins it only with an edit of
    // its own, which makes two.
    EXPECT_EQ(store.mapCount(), c.kept() ? 2 : 1);
    EXPECT_TRUE(store.holds(QStringLiteral("Never uploaded")));
    EXPECT_EQ(store.holds(QStringLiteral("Edited here")), c.kept());
    // Not even when the map is kept does the store hold the old text: the edited version is what
    // goes there.
    EXPECT_FALSE(store.holds(QStringLiteral("As synced")));
}

// DropboxSyncGone and DropboxSignOut are two names for one class, but GoogleTest takes the suite
// from the name given to the macro. Each therefore needs its own instantiation with the same
// cases.
INSTANTIATE_TEST_SUITE_P(Cases, DropboxSignOut, ::testing::ValuesIn(DeletedGoneCases), goneCaseName);

// Without a local store to take it, a map never uploaded keeps the cached
// copies where they are, and the user is told.
TEST_F(DropboxSync, SigningOutWithoutALocalStoreLeavesTheCopiesAndSaysSo) {
    // The other sign-out tests set up a LocalStoreProbe. This makes sure that none is in place
    // here, since a store would take the map and the case would not arise.
    ASSERT_EQ(MindMapStore::sharedStore(), nullptr);
    signedInService();
    const QString fresh = QStringLiteral("/Work/Never Sent.qvrx");
    cacheNewMap(fresh, mapContainer(QStringLiteral("Never uploaded")));
    const QString copy = cachePath(fresh);

    service->performDeauthorize();
    EXPECT_FALSE(service->isAuthorized());
    EXPECT_TRUE(QFileInfo::exists(copy));
    ASSERT_FALSE(feedback.shown.isEmpty());
    EXPECT_TRUE(feedback.shown.last().second.contains(service->provider()->title()));
    // The notice names the folder, because after the sign-out that is the one way left to reach
    // the map.
    EXPECT_TRUE(feedback.shown.last().second.contains(QDir::toNativeSeparators(service->providerCacheRootDirectory())));
}

// The argument of an upload or a download travels in the Dropbox-API-Arg
// header, which the service takes in printable ASCII only (the fake refuses
// anything else as it does): names beyond ASCII go up and come down whole.
TEST_F(DropboxSync, NamesBeyondAsciiTravelEscapedInTheArgumentHeader) {
    signedInService();
    const QString path = QStringLiteral("/Work/Pl\u00e4n \u2603 \U0001F600.qvrx");
    writeLocal(path, "new map");
    service->fileInfo()->update(path, dropboxFileTimestamp(cachePath(path)),
                                DropboxFileInfoItem::makeNewFileRev());
    const SyncReport up = sync(path, CloudSyncMode::Sync);
    EXPECT_TRUE(up.error.isNull()) << up.error.toStdString();
    EXPECT_TRUE(fake.filePaths().contains(path));
    const QByteArray header =
        requestsTo(fake, QStringLiteral("/2/files/upload")).last().header("Dropbox-API-Arg");
    EXPECT_TRUE(header.contains("\\u00e4")) << header.constData();
    // A character beyond U+FFFF is written as two escapes, a surrogate pair. For U+1F600,
    // subtracting 0x10000 leaves 0xF600; its upper ten bits are 0x3D and its lower ten 0x200,
    // which gives d83d and de00.
    EXPECT_TRUE(header.contains("\\ud83d\\ude00")) << header.constData();

    // The change makes the next pass a download, so the same name also travels in that request's
    // header and has to come back to the same local file.
    fake.putFile(path, "changed at the service");
    const SyncReport down = sync(path, CloudSyncMode::Sync);
    EXPECT_TRUE(down.error.isNull()) << down.error.toStdString();
    EXPECT_EQ(readLocal(path), QByteArray("changed at the service"));

    // DEL is no printable character either.
    const QByteArray del = DropboxClient::apiArgHeader({{QStringLiteral("path"), QStringLiteral("/a\x7f")}});
    // JSON demands escapes only below U+0020, so a JSON writer may leave 0x7F as it is. The header
    // needs this further step.
    EXPECT_EQ(del, QByteArray("{\"path\":\"/a\\u007f\"}"));
}

TEST_F(DropboxSync, HostilePathFromTheServiceIsSkipped) {
    signedInService();
    // The first path climbs out of the root at once, the second goes down one folder and then up
    // two, and the third has an empty component. Looking only at how a path begins would let the
    // second one through.
    for (const QString hostile :
         {QStringLiteral("/../x"), QStringLiteral("/a/../../x"), QStringLiteral("/a//x")}) {
        SCOPED_TRACE(hostile.toStdString());
        const QString path = QStringLiteral("/New Map.qvrx");
        writeLocal(path, "new map");
        service->fileInfo()->update(path, dropboxFileTimestamp(cachePath(path)),
                                    DropboxFileInfoItem::makeNewFileRev());
        // After an upload the client follows the name the service reports and moves its local copy
        // there, as the conflict tests show. The path in this answer would thus decide where a
        // file is written.
        fake.http().enqueue(
            QStringLiteral("/2/files/upload"),
            FakeHttpResponse::json(200, {{QStringLiteral(".tag"), QStringLiteral("file")},
                                         {QStringLiteral("name"), QStringLiteral("x")},
                                         {QStringLiteral("path_display"), hostile},
                                         {QStringLiteral("rev"), QStringLiteral("0123456789abc")}}));
        // The folder above the data root is shared with other programs: only
        // a file that was not there before counts as written by us.
        const QString outside = QDir(m_root.path()).filePath(QStringLiteral("../x"));
        const bool outsideExisted = QFileInfo::exists(outside);
        // A poll is enough to trigger the upload, since it also sends up a map the service has not
        // seen.
        const SyncReport report = sync(path, CloudSyncMode::Poll);
        EXPECT_EQ(report.error, localizedString(QStringLiteral("db_unsafe_path_refused")));
        // The new map stays under its own name with its bytes unchanged, so the refusal costs the
        // user nothing.
        EXPECT_EQ(readLocal(path), QByteArray("new map"));
        EXPECT_FALSE(QFileInfo::exists(m_root.filePath(QStringLiteral("x"))));
        if (!outsideExisted)
            EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_EQ(service->fileInfo()->get(hostile), nullptr);
    }
}

// Dropbox takes one upload request up to its limit and refuses a larger body
// (the fake as well): a file over it is not sent, the user is told why, and
// the map stays here with its change unsent; one at the limit goes up.
TEST_F(DropboxSync, AFileOverTheUploadLimitIsRefusedBeforeSending) {
    // A limit of 64 bytes keeps the test files tiny. Client and fake get the same value, so both
    // sides agree on which sizes pass.
    constexpr qint64 Limit = 64;
    uploadLimitBytes = Limit;
    fake.uploadLimitBytes = Limit;
    signedInService();
    // The text after the first placeholder, up to a second if there is one. It identifies the
    // message without having to format the whole sentence as the client does.
    const QString tooLarge =
        localizedString(QStringLiteral("dropbox_upload_too_large_fmt")).section(QStringLiteral("%@"), 1, 1);
    const QString rev1 = fake.putFile(SyncedPlan, "version 1");
    cacheFile(SyncedPlan, "version 1", rev1);
    const QString made = QStringLiteral("/Work/New.qvrx");
    writeLocal(made, QByteArray(Limit + 1, 'n'));
    service->fileInfo()->update(made, dropboxFileTimestamp(cachePath(made)),
                                DropboxFileInfoItem::makeNewFileRev());
    const struct {
        const char *name;
        QString path;
    } cases[] = {{"an update", SyncedPlan}, {"a new map", made}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fake.http().clearRequests();
        // Only the existing map needs an edit to have something to send; the new one was written
        // too large from the start.
        if (c.path == SyncedPlan)
            editLocal(SyncedPlan, QByteArray(Limit + 1, 'e'));
        const SyncReport report = sync(c.path, CloudSyncMode::Sync);
        // The last part of the path, such as "Plan.qvrx": the message has to say which map did not
        // go up.
        EXPECT_TRUE(report.error.contains(c.path.section(QLatin1Char('/'), -1)))
            << report.error.toStdString();
        EXPECT_TRUE(report.error.contains(tooLarge)) << report.error.toStdString();
        EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/upload")), 0);
        EXPECT_EQ(readLocal(c.path).size(), Limit + 1);
    }
    // Both records stay as they were, the old revision for one and the mark of a new file for the
    // other, so the changes still count as unsent.
    EXPECT_EQ(service->fileInfo()->get(SyncedPlan)->rev(), rev1);
    EXPECT_TRUE(service->fileInfo()->get(made)->isNew());
    EXPECT_EQ(fake.file(SyncedPlan).rev, rev1);
    EXPECT_FALSE(fake.hasFile(made));

    // At the limit it goes up.
    editLocal(SyncedPlan, QByteArray(Limit, 'e'));
    // 64 bytes go up where 65 were refused: the limit itself is still allowed, and an earlier
    // refusal does not stand in the way of the next pass.
    const SyncReport report = sync(SyncedPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(fake.file(SyncedPlan).data, QByteArray(Limit, 'e'));
}

TEST_F(DropboxSync, SecondRequestWhileBusyIsAnsweredAtOnce) {
    signedInService();
    cacheFile(SyncedPlan, "version 1", fake.putFile(SyncedPlan, "version 1"));
    FakeHttpResponse hanging;
    // The answer never comes, so the first pass stays busy for as long as the test needs it.
    hanging.hang = true;
    fake.http().enqueue(QStringLiteral("/2/files/get_metadata"), hanging);
    RecordingSyncDelegate delegate;
    auto synchronizer = std::make_shared<DropboxFileSynchronizer>(service.get(), &delegate);
    synchronizer->synchronizeFileId(SyncedPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(synchronizer->busy());
    synchronizer->synchronizeFileId(QStringLiteral("/Other.qvrx"), CloudSyncMode::Sync);
    // No wait before this check: the refusal reaches the delegate within the call. It names the
    // file of the second request, so the caller does not take it for the end of the first.
    ASSERT_EQ(delegate.reports.size(), 1);
    EXPECT_EQ(delegate.reports.first().fileId, QStringLiteral("/Other.qvrx"));
    EXPECT_EQ(delegate.reports.first().error, service->provider()->synchronizationProgressString());
    EXPECT_TRUE(synchronizer->busy());
    // The refused request must not overwrite the path of the pass that is still running.
    EXPECT_EQ(synchronizer->dbPath(), SyncedPlan);
    synchronizer->cancel();
    EXPECT_FALSE(synchronizer->busy());
}

TEST_F(DropboxSync, LocalCopyWithoutRecordIsRemovedAfterItsMapIsKept) {
    LocalStoreProbe store(*paths);
    signedInService();
    // This writes the file without an entry in the index. With no revision and no date to compare,
    // a sync cannot tell where the copy came from or whether it was edited, so its map is put into
    // the local store before the copy is removed.
    writeLocal(SyncedPlan, mapContainer(QStringLiteral("Never recorded")));
    const SyncReport report = sync(SyncedPlan, CloudSyncMode::Sync);
    EXPECT_EQ(report.error, localizedString(QStringLiteral("db_local_file_info_not_found")));
    EXPECT_FALSE(QFileInfo::exists(cachePath(SyncedPlan)));
    EXPECT_TRUE(store.holds(QStringLiteral("Never recorded")));
    // A copy that is not a map is a stray.
    writeLocal(QStringLiteral("/stray.bin"), "stray");
    sync(QStringLiteral("/stray.bin"), CloudSyncMode::Sync);
    EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/stray.bin"))));
}

TEST_F(DropboxSync, QueuedPassesRunThroughTheService) {
    // The framework's queue drives the synchroniser: a periodic pass uploads a
    // new map and a changed one, and fetches nothing that did not change.
    signedInService();
    const QString changed = QStringLiteral("/Changed.qvrx");
    cacheFile(changed, "old", fake.putFile(changed, "old"));
    editLocal(changed, "changed here");
    // An unchanged file among the others gives the count of downloads at the end its meaning.
    cacheFile(SyncedPlan, "same", fake.putFile(SyncedPlan, "same"));
    // Creating the map gives back its path, or a null string on failure. Nothing has to be sent
    // here by hand; the pass below finds the new file through its record.
    EXPECT_FALSE(
        service->dropboxProvider()
            ->createNewMindMapInFolder(QStringLiteral("/Work"), QStringLiteral("Ideas"), QByteArray("map"))
            .isNull());
    service->synchronize();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !service->synchronizer()->isBusy() && service->synchronizer()->queueCount() == 0; },
        10000));
    EXPECT_EQ(fake.file(QStringLiteral("/Work/Ideas.qvrx")).data, QByteArray("map"));
    EXPECT_EQ(fake.file(changed).data, QByteArray("changed here"));
    EXPECT_FALSE(service->fileInfo()->get(QStringLiteral("/Work/Ideas.qvrx"))->isNew());
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/download")), 0);
}

// A map saved into its cached copy counts as not on the service until a sync
// carries it up; a poll, which only fetches, leaves the mark.
TEST_F(DropboxSync, ASavedMapHasUnsentChangesUntilASyncSendsThem) {
    signedInService();
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Plan"));
    const QByteArray document = map.dataOfType(MindMapFormatXml);
    // The copy was fetched a while ago, so the save below has another date
    // however soon it follows on a fast machine.
    writeLocal(SyncedPlan, document);
    {
        QFile copy(cachePath(SyncedPlan));
        ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
        // Sixty seconds back, and set before the record below takes the file's date. Changed
        // afterwards, it would make the copy look edited from the start.
        copy.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime);
    }
    service->fileInfo()->update(SyncedPlan, dropboxFileTimestamp(cachePath(SyncedPlan)),
                                fake.putFile(SyncedPlan, document));
    TestEditor editor(service->dropboxProvider(), SyncedPlan);
    MindMapStorage *storage = editor.currentStorage();
    storage->open();
    QStringList told;
    // The observer writes into a local list, so it is removed again before the test ends.
    const auto token = NotificationCenter::defaultCenter().addObserver(
        CloudUnsentChangesNotification, service->provider().get(),
        [&](const Notification &note) { told << note.userInfo.value(QStringLiteral("fileId")).toString(); });
    EXPECT_FALSE(service->hasUnsentChanges(SyncedPlan));

    map.mainCentralTheme()->setText(QStringLiteral("Plan B"), TextFormatPlain);
    ASSERT_TRUE(storage->commitMindMap(&map, nullptr));
    EXPECT_TRUE(service->hasUnsentChanges(SyncedPlan.toUpper())) << "ids compare as the service compares them";
    EXPECT_EQ(told, QStringList{SyncedPlan});

    const auto idle = [&] { return !service->synchronizer()->isBusy() && service->synchronizer()->queueCount() == 0; };
    // A poll brings changes down but does not send this edit up, so the mark has to stay: the
    // service still lacks the change.
    service->synchronizer()->schedulePoll(SyncedPlan);
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));
    EXPECT_TRUE(service->hasUnsentChanges(SyncedPlan));

    service->synchronizer()->synchronizeFiles({SyncedPlan});
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));
    EXPECT_EQ(fake.file(SyncedPlan).data, readLocal(SyncedPlan));
    EXPECT_FALSE(service->hasUnsentChanges(SyncedPlan));
    // Two notes for the same file: one when the save set the mark and one when the sync cleared
    // it. The poll between them added none.
    EXPECT_EQ(told, (QStringList{SyncedPlan, SyncedPlan}));
    NotificationCenter::defaultCenter().removeObserver(token);
    storage->close();
}

// A Dropbox out of space is said in a sentence, not as its route error; the
// map stays new here and goes up once there is room.
TEST_F(DropboxSync, AnAccountOutOfSpaceIsSaidPlainlyAndTheMapGoesUpLater) {
    signedInService();
    const QString path = QStringLiteral("/Work/New Plan.qvrx");
    writeLocal(path, "new map");
    service->fileInfo()->update(path, dropboxFileTimestamp(cachePath(path)),
                                DropboxFileInfoItem::makeNewFileRev());
    fake.http().enqueue(QStringLiteral("/2/files/upload"),
                        FakeHttpResponse::json(409, {{QStringLiteral("error_summary"),
                                                      QStringLiteral("path/insufficient_space/..")}}));
    EXPECT_EQ(sync(path, CloudSyncMode::Upload).error, cloudStorageFullText(service->dropboxProvider()));
    EXPECT_FALSE(fake.filePaths().contains(path));
    // The refusal must not cost the record its mark of a new file; that mark is what makes the
    // second upload below happen.
    EXPECT_TRUE(service->fileInfo()->get(path)->isNew());

    EXPECT_TRUE(sync(path, CloudSyncMode::Upload).error.isNull());
    EXPECT_EQ(fake.file(path).data, QByteArray("new map"));
}

// A new map goes up in a poll: its mark goes once the service holds it, not
// while its upload fails; a poll that finds both sides the same ends a mark too.
TEST_F(DropboxSync, APollThatSendsANewMapUpEndsItsMark) {
    signedInService();
    const QString path = QStringLiteral("/Work/New Plan.qvrx");
    writeLocal(path, "new map");
    service->fileInfo()->update(path, dropboxFileTimestamp(cachePath(path)),
                                DropboxFileInfoItem::makeNewFileRev());
    service->mapSavedLocally(path);
    CloudSynchronizer *queue = service->synchronizer();
    // A failed file leaves the queue and goes to waitingItems(), so this condition is met after a
    // failure too. The test therefore looks at the waiting items separately.
    const auto ran = [&] { return !queue->isBusy() && queue->queueCount() == 0; };

    fake.http().enqueue(QStringLiteral("/2/files/upload"),
                        FakeHttpResponse::json(409, {{QStringLiteral("error_summary"),
                                                      QStringLiteral("path/insufficient_space/..")}}));
    queue->schedulePoll(path);
    ASSERT_TRUE(QTest::qWaitFor(ran, 10000));
    ASSERT_EQ(queue->waitingItems().size(), 1) << "the upload failed";
    EXPECT_FALSE(fake.filePaths().contains(path));
    EXPECT_TRUE(service->hasUnsentChanges(path));

    // The queued refusal is used up, so this poll reaches the fake itself. Its success also takes
    // the file off the list of those waiting for a retry.
    queue->schedulePoll(path);
    ASSERT_TRUE(QTest::qWaitFor(ran, 10000));
    EXPECT_TRUE(queue->waitingItems().isEmpty());
    EXPECT_EQ(fake.file(path).data, QByteArray("new map"));
    EXPECT_FALSE(service->hasUnsentChanges(path));

    // Marked again without a change the service lacks: the comparison ends it.
    service->mapSavedLocally(path);
    queue->schedulePoll(path);
    ASSERT_TRUE(QTest::qWaitFor(ran, 10000));
    EXPECT_FALSE(service->hasUnsentChanges(path));
    // One upload was refused and one accepted. The third poll found both sides equal and cleared
    // the mark without sending the file again.
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/upload")), 2);
}

} // namespace quorvix::test
