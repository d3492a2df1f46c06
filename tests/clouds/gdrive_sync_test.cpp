// The Google Drive synchroniser against the fake Drive: the decision by
// three digests, conflict copies, renames on Drive, the first upload under a
// pooled id (and a 409 for it), digests checked after an upload, tokens that
// expire or are revoked, throttling, files gone on Drive, and the files the
// periodic and the quit-time synchronisation take.
#include "gdrive_fixture.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include "platform/string_table.h"

namespace quorvix::test {

namespace {

// A file's metadata and its bytes are asked for at the same path, /drive/v3/files/ followed by the
// id. Only alt=media in the query marks the request for the bytes, so downloads() and
// metadataRequests() both rely on this test to keep the two apart.
bool gdriveSyncIsMediaRequest(const FakeHttpRequest &request) {
    return request.query.queryItemValue(QStringLiteral("alt")) == QLatin1String("media");
}

} // namespace

// The counting helpers read the fake's request log, which grows until clearRequests() empties it.
// A test therefore clears the log just before the step it wants to count, and compares the counts
// before anything else asks Drive for something.
class GDriveSync : public GDriveFixture {
protected:
    // "Plan.qvrx" in the folder "Work" under My Drive, cached as downloaded.
    QString cachedPlan(const QByteArray &data = "version 1") {
        // The folder's id stays in the member so that a test can compare it with the parents of
        // files made later. Tests that do not call cachedPlan() set it themselves when they need
        // it.
        work = fake.addFolder(QStringLiteral("Work"), fake.rootId);
        const QString id = fake.putFile(QStringLiteral("Plan.qvrx"), work, data);
        cacheFile(id);
        // Requests made while preparing the file must not show up in the counts, so the log starts
        // empty for whatever the test does next.
        fake.http().clearRequests();
        return id;
    }
    int downloads() const {
        int count = 0;
        // The helper is const, which makes the fake const here as well. The cast is there to reach
        // http(), and the log behind it is only read.
        for (const FakeHttpRequest &request : const_cast<FakeGDriveServer &>(fake).http().requests())
            count += gdriveSyncIsMediaRequest(request) ? 1 : 0;
        return count;
    }
    // The whole path is compared, so neither a request about another file nor one under /upload/
    // is counted, and a media request for the same id is left out. What remains is the number of
    // times the file's description was asked for.
    int metadataRequests(const QString &id) const {
        int count = 0;
        for (const FakeHttpRequest &request : const_cast<FakeGDriveServer &>(fake).http().requests())
            count +=
                request.path == QStringLiteral("/drive/v3/files/") + id && !gdriveSyncIsMediaRequest(request) ? 1 : 0;
        return count;
    }
    // New files and updates are counted together: the PATCH to /upload/drive/v3/files/ plus an id
    // counts just like the POST without one. An upload that Drive refuses counts too, since the
    // log holds requests and not results.
    int uploads() const { return requestsTo(QStringLiteral("/upload/drive/v3/files")); }
    // Gives back false if the synchroniser has not come to rest within ten seconds of real time,
    // so callers assert on it. It is needed after sync() whenever that run can leave more work in
    // the queue, such as the upload of a conflict copy.
    bool waitIdle() {
        return QTest::qWaitFor(
            [&] {
                // The clock belongs to the test, so waits inside the service pass only when it is
                // moved. It stands still while an answer is awaited, so that no simulated time
                // runs out on a request that is simply on its way.
                if (service->http()->awaitedAnswerCount() == 0)
                    clock.advance(1);
                // Both conditions are needed: the queue may be empty while its last file is still
                // being transferred, and a file may be queued while no run is active.
                return !service->synchronizer()->isBusy() && service->synchronizer()->queueCount() == 0;
            },
            10000);
    }
    QString work;
};

// One row of the table for OneSideChanged. The name becomes the end of the test's name in
// GoogleTest, so it must be unique within the table and consist of letters, digits and
// underscores. The same holds for the other case structs here.
struct GDriveSyncDecisionCase {
    const char *name;
    CloudSyncMode mode;
    bool remoteChanged;
    bool localChanged;
    const char *expect; // "download", "upload", "nothing"
};

class GDriveSyncDecision : public GDriveSync, public ::testing::WithParamInterface<GDriveSyncDecisionCase> {};

// The file starts in step, with the recorded, the local and Drive's digest all those of "version
// 1". Changing one side makes exactly one of them differ from the record, and the mode then
// decides whether that difference may be acted on.
TEST_P(GDriveSyncDecision, OneSideChanged) {
    const GDriveSyncDecisionCase c = GetParam();
    signedInService();
    const QString id = cachedPlan();
    // Given an existing id as its last argument, putFile() puts new bytes into that file, as if
    // another device had saved it. The local copy and the recorded digest know nothing of it until
    // a synchronisation.
    if (c.remoteChanged)
        fake.putFile(QString(), QString(), "remote version 2", id);
    if (c.localChanged)
        writeLocal(id, "local edit");
    fake.http().clearRequests();

    // The report belongs to this one run. A null error means that the run ended well, which
    // includes the runs that found nothing to do.
    const SyncReport report = sync(id, c.mode);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(report.fileId, id);
    const QString expect = QString::fromLatin1(c.expect);
    // Even a run that transfers nothing asks once for the file's description, because Drive's
    // present digest is one of the three that the decision compares.
    EXPECT_EQ(metadataRequests(id), 1);
    EXPECT_EQ(downloads(), expect == QLatin1String("download") ? 1 : 0);
    EXPECT_EQ(uploads(), expect == QLatin1String("upload") ? 1 : 0);
    if (expect == QLatin1String("download"))
        EXPECT_EQ(readLocal(id), QByteArray("remote version 2"));
    else
        EXPECT_EQ(readLocal(id), c.localChanged ? QByteArray("local edit") : QByteArray("version 1"));
    if (expect == QLatin1String("upload"))
        EXPECT_EQ(fake.file(id).data, QByteArray("local edit"));
    // What was transferred is recorded as Drive's digest; nothing else moves the record.
    const QString expectedDigest =
        expect == QLatin1String("nothing")
            ? QString::fromLatin1(QCryptographicHash::hash("version 1", QCryptographicHash::Md5).toHex())
            : fake.file(id).md5();
    // In the RemoteUpload row Drive holds "remote version 2" while the record must stay at the
    // digest of "version 1". Moving the record without a download would make the old local copy
    // look like an edit made here, and a later Sync would send it over the newer version.
    EXPECT_EQ(recordedDigest(id), expectedDigest);
}

// Read by mode, Poll and GetMostRecentVersion only fetch, Upload only sends, and Sync does either.
// A change on the side that a mode does not handle is left for a later pass and is not an error.
INSTANTIATE_TEST_SUITE_P(
    Table, GDriveSyncDecision,
    ::testing::Values(
        GDriveSyncDecisionCase{"RemotePoll", CloudSyncMode::Poll, true, false, "download"},
        GDriveSyncDecisionCase{"RemoteSync", CloudSyncMode::Sync, true, false, "download"},
        GDriveSyncDecisionCase{"RemoteUpload", CloudSyncMode::Upload, true, false, "nothing"},
        GDriveSyncDecisionCase{"RemoteMostRecent", CloudSyncMode::GetMostRecentVersion, true, false, "download"},
        GDriveSyncDecisionCase{"LocalPoll", CloudSyncMode::Poll, false, true, "nothing"},
        GDriveSyncDecisionCase{"LocalSync", CloudSyncMode::Sync, false, true, "upload"},
        GDriveSyncDecisionCase{"LocalUpload", CloudSyncMode::Upload, false, true, "upload"},
        GDriveSyncDecisionCase{"LocalMostRecent", CloudSyncMode::GetMostRecentVersion, false, true, "nothing"},
        GDriveSyncDecisionCase{"NeitherSync", CloudSyncMode::Sync, false, false, "nothing"}),
    [](const auto &info) { return std::string(info.param.name); });

// The record still holds the digest of "version 1" while both sides now hold "same edit", so by
// the record alone this would be a conflict. Comparing the local digest with Drive's shows that
// there is nothing to move, and only the record has to catch up.
TEST_F(GDriveSync, BothChangedToTheSameContentOnlyRecordTheDigest) {
    signedInService();
    const QString id = cachedPlan();
    fake.putFile(QString(), QString(), "same edit", id);
    writeLocal(id, "same edit");
    // Drive's digest is lower-case, ours upper-case: they compare equal.
    service->fileInfo()->get(id)->setMd5Checksum(recordedDigest(id).toUpper());
    fake.http().clearRequests();
    EXPECT_TRUE(sync(id, CloudSyncMode::Sync).error.isNull());
    EXPECT_EQ(downloads(), 0);
    EXPECT_EQ(uploads(), 0);
    EXPECT_EQ(recordedDigest(id), fake.file(id).md5());
    // Now in step: the next pass transfers nothing either.
    fake.http().clearRequests();
    EXPECT_TRUE(sync(id, CloudSyncMode::Sync).error.isNull());
    EXPECT_EQ(downloads() + uploads(), 0);
}

// The flags say where the local change sits and when Drive's change appears. A conflict needs both
// sides to differ from the record, so each row of the table has either a changed copy on disk or
// an editor with unsaved changes.
struct GDriveSyncConflictCase {
    const char *name;
    bool localChanged;
    bool openInEditor;
    // Unsaved changes count as a local change although the cached file still has the bytes that
    // were downloaded. A decision by digests alone would take such a file as unchanged and replace
    // it beneath the editor.
    bool editorModified;
    bool shared; // the file lies in none of the user's folders
    // Drive's version changes after it was read, as the upload arrives.
    bool changedBeforeUpload = false;
};

class GDriveSyncConflict : public GDriveSync, public ::testing::WithParamInterface<GDriveSyncConflictCase> {};

TEST_P(GDriveSyncConflict, LocalVersionBecomesACopyBesideTheFile) {
    const GDriveSyncConflictCase c = GetParam();
    signedInService();
    fillPool(10);
    QString id;
    if (c.shared) {
        // An empty parent puts the file in no folder that the user owns, as with a file someone
        // else shared. There is then no place beside it for a copy, which is why the copy is
        // expected in the root folder.
        id = fake.putFile(QStringLiteral("Plan.qvrx"), QString(), "version 1");
        cacheFile(id);
    } else {
        id = cachedPlan();
    }
    if (c.changedBeforeUpload) {
        // The script sees each request before the fake answers it, and returning nullopt leaves
        // the answer to the fake. The description has thus been read with "version 1" still in
        // place, and the PATCH arrives when Drive already holds "remote version 2", so the
        // conflict shows up only at the upload.
        fake.http().setScript([this, id](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            if (request.method == "PATCH" && request.path.endsWith(QStringLiteral("/upload/drive/v3/files/") + id))
                fake.putFile(QString(), QString(), "remote version 2", id);
            return std::nullopt;
        });
    } else {
        fake.putFile(QString(), QString(), "remote version 2", id);
    }
    if (c.localChanged)
        writeLocal(id, "local edit");
    std::unique_ptr<TestEditor> editor;
    if (c.openInEditor) {
        // The editor has to hold the file before the run begins, since an open storage is what
        // gets moved to the copy's id and what leads to the warning checked below.
        editor = std::make_unique<TestEditor>(service->gdriveProvider(), id);
        ASSERT_NE(editor->currentStorage(), nullptr);
        editor->modified = c.editorModified;
    }
    // Read before the run, because the cached file of this id is given up in the conflict. In the
    // UnsavedEditorChanges row these bytes are still "version 1", so that is what the copy on
    // Drive holds while the editor has been moved to it.
    const QByteArray localBytes = readLocal(id);

    const SyncReport report = sync(id, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    // The report is about the original file. The copy is a file of its own with its own upload, so
    // the checks on Drive have to wait until the queue is empty as well.
    ASSERT_TRUE(waitIdle());

    // The copy went up beside the file (in My Drive for a shared one); the file keeps Drive's version.
    const QList<FakeGDriveServer::File> copies = fake.filesNamed(QStringLiteral("Plan Conflict Copy.qvrx"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies.first().data, localBytes);
    EXPECT_EQ(copies.first().parents, QStringList{c.shared ? fake.rootId : work});
    EXPECT_EQ(fake.file(id).data, QByteArray("remote version 2"));
    // Locally the file is forgotten until it is asked for; the copy is recorded and in step.
    EXPECT_EQ(service->fileInfo()->get(id), nullptr);
    // The copy has an id of its own, and its record, its cached bytes and the open editor must all
    // agree on it. If the editor stayed on the old id, its next save would go to the file that now
    // holds Drive's version.
    const QString copyId = copies.first().id;
    EXPECT_EQ(recordedDigest(copyId), copies.first().md5());
    EXPECT_EQ(readLocal(copyId), localBytes);
    if (editor)
        EXPECT_EQ(editor->currentStorage()->id(), copyId);

    // Other messages may have been shown on the way, so only those that begin with the conflict
    // text are collected. With no editor open the copy is made without a warning.
    QStringList warnings;
    for (const auto &[title, message] : feedback.shown) {
        if (message.startsWith(service->provider()->synchronizationConflictCopyCreatedString()))
            warnings << message;
    }
    ASSERT_EQ(warnings.size(), c.openInEditor ? 1 : 0);
    // The warning names My Drive only for the shared file, where the user would not find the copy
    // next to the original.
    if (c.openInEditor)
        EXPECT_EQ(warnings.first().contains(QStringLiteral("My Drive")), c.shared);

    // The next request for the file fetches Drive's version.
    EXPECT_TRUE(sync(id, CloudSyncMode::GetMostRecentVersion).error.isNull());
    // Fetching the file again under its old id shows that forgetting it was local only: the id is
    // still good on Drive, and no trace of the conflict keeps the download back.
    EXPECT_EQ(readLocal(id), QByteArray("remote version 2"));
}

INSTANTIATE_TEST_SUITE_P(Table, GDriveSyncConflict,
                         ::testing::Values(GDriveSyncConflictCase{"BothChanged", true, false, false, false},
                                           GDriveSyncConflictCase{"BothChangedOpen", true, true, false, false},
                                           GDriveSyncConflictCase{"SharedFileOpen", true, true, false, true},
                                           GDriveSyncConflictCase{"UnsavedEditorChanges", false, true, true, false},
                                           GDriveSyncConflictCase{"ChangedBetweenReadAndUpload", true, true, false,
                                                                  false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// An update refused because Drive's version is no longer the one read
// (412) changed nothing there: the file is read again. Only its name
// changed: the edit goes up. The refused update was a second try of one
// whose bytes did arrive: they are recorded. No conflict copy either way.
TEST_F(GDriveSync, ARefusedUpdateIsDecidedAgainOnWhatDriveHoldsNow) {
    // The expected counts include the refused PATCH. After a rename the first try is refused and
    // the second lands, which makes 2. When the bytes are already there, the file read again has
    // the local digest, so the refused try stays the only one, which makes 1.
    const struct {
        const char *name;
        bool bytesArrived; // else only the name changed meanwhile
        int uploads;
    } cases[] = {{"renamed meanwhile", false, 2}, {"first try arrived", true, 1}};
    signedInService();
    fillPool(5);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = cachedPlan();
        writeLocal(id, "local edit");
        int patches = 0;
        // The script holds references to patches and to the case, which live for one round of the
        // loop. It is taken out right after the run so that no later request calls it once they
        // are gone.
        fake.http().setScript([&, id](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            // The counter comes last in the condition, so it moves only for a PATCH to this file.
            // Changing the file on the first one alone matters: a second change would have the
            // repeated update refused again.
            if (request.method == "PATCH" && request.path.endsWith(QStringLiteral("/upload/drive/v3/files/") + id) &&
                ++patches == 1) {
                // The body of this PATCH is the map itself, so storing it has the same effect as
                // an earlier try whose bytes arrived but whose answer was lost.
                if (c.bytesArrived)
                    fake.putFile(QString(), QString(), request.body, id);
                else
                    fake.renameFile(id, QStringLiteral("Plan 2026.qvrx"));
            }
            return std::nullopt;
        });
        fake.http().clearRequests();
        const SyncReport report = sync(id, CloudSyncMode::Sync);
        fake.http().setScript({});
        EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
        // Drive ends with the same bytes in both cases, so only the number of uploads tells
        // whether the run sent the map again or recognised it as already there.
        EXPECT_EQ(uploads(), c.uploads);
        EXPECT_EQ(fake.file(id).data, QByteArray("local edit"));
        EXPECT_EQ(recordedDigest(id), fake.file(id).md5());
        EXPECT_TRUE(fake.filesNamed(QStringLiteral("Plan Conflict Copy.qvrx")).isEmpty());
    }
}

TEST_F(GDriveSync, ASecondConflictCopyGetsANumberedName) {
    signedInService();
    fillPool(10);
    const QString id = cachedPlan();
    // Round 1 leaves "Plan Conflict Copy.qvrx" on Drive and forgets the file locally. It has to be
    // fetched again before round 2 can edit it, and after round 2 nothing more is edited, so the
    // fetch is done once.
    for (int round = 1; round <= 2; ++round) {
        fake.putFile(QString(), QString(), QByteArray("remote ") + QByteArray::number(round), id);
        writeLocal(id, QByteArray("local ") + QByteArray::number(round));
        ASSERT_TRUE(sync(id, CloudSyncMode::Sync).error.isNull());
        ASSERT_TRUE(waitIdle());
        if (round == 1)
            ASSERT_TRUE(sync(id, CloudSyncMode::GetMostRecentVersion).error.isNull());
    }
    EXPECT_EQ(fake.filesNamed(QStringLiteral("Plan Conflict Copy.qvrx")).size(), 1);
    ASSERT_EQ(fake.filesNamed(QStringLiteral("Plan Conflict Copy (1).qvrx")).size(), 1);
    // The bytes show that the numbered copy is the one from round 2, and that the name of the
    // first copy was not given to new content.
    EXPECT_EQ(fake.filesNamed(QStringLiteral("Plan Conflict Copy (1).qvrx")).first().data,
              QByteArray("local 2"));
}

// A download cut after half its body, whether its framing shows the cut or
// not, replaces nothing and is never sent back over Drive's good copy; the
// next pass takes it whole.
TEST_F(GDriveSync, CutDownloadReplacesNothingAndIsNeverUploaded) {
    signedInService();
    // In the first round the answer promises more bytes than arrive, which HTTP itself reveals. In
    // the second the body simply ends with the connection, so the short body looks complete and
    // only a check against what Drive says about the file can tell.
    for (const bool untilClose : {false, true}) {
        SCOPED_TRACE(untilClose ? "body ending with the connection" : "short of its length");
        const QByteArray cached = numberedMap(20000, 'a');
        const QString id = fake.putFile(QStringLiteral("Plan.qvrx"), QString(), cached);
        cacheFile(id);
        const QByteArray remote = numberedMap(20000, 'b');
        fake.putFile(QString(), QString(), remote, id);
        // The cut must hit the answer with the bytes. The description is asked for first, and
        // cutting that one would fail the run before a download had begun.
        fake.http().cutNextAnswer(
            [](const FakeHttpRequest &request) {
                return request.query.queryItemValue(QStringLiteral("alt")) == QLatin1String("media");
            },
            untilClose);
        fake.http().clearRequests();

        const SyncReport failed = sync(id, CloudSyncMode::Sync);
        EXPECT_FALSE(failed.error.isEmpty());
        EXPECT_EQ(readLocal(id), cached);
        // The record must stay with the cached bytes. Had it moved to Drive's digest, the next
        // pass would see the untouched old copy as a local edit and upload it over the newer
        // version.
        EXPECT_EQ(recordedDigest(id),
                  QString::fromLatin1(QCryptographicHash::hash(cached, QCryptographicHash::Md5).toHex()));
        // A partly written download must not remain in the scratch directory after the failed run.
        EXPECT_TRUE(holdsNoFile(paths->scratchDirectory()));

        const SyncReport second = sync(id, CloudSyncMode::Sync);
        EXPECT_TRUE(second.error.isNull()) << second.error.toStdString();
        EXPECT_EQ(readLocal(id), remote);
        EXPECT_EQ(fake.file(id).data, remote);
        // The log has not been cleared since before the failed run, so this covers both passes:
        // neither the short body nor the old copy was sent.
        EXPECT_EQ(requestsTo(QStringLiteral("/upload/")), 0);
    }
}

TEST_F(GDriveSync, ASaveHereWhileTheDownloadRunsIsKeptAsAConflictCopy) {
    signedInService();
    fillPool(10);
    const QString id = cachedPlan();
    fake.putFile(QString(), QString(), "remote version 2", id);
    // The editor saves the copy once the download has been asked for.
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        // When this request arrives, the run has already decided to download on the ground of an
        // unchanged local copy. Writing now makes that decision out of date, so the copy must be
        // looked at once more before the download may replace it.
        if (gdriveSyncIsMediaRequest(request))
            writeLocal(id, "saved during the download");
        return std::nullopt;
    });

    const SyncReport report = sync(id, CloudSyncMode::Sync);
    fake.http().setScript({});
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    ASSERT_TRUE(waitIdle());
    // The version is fetched once, since the conflict is discovered with the download already
    // under way.
    EXPECT_EQ(downloads(), 1);
    // The save went up as a copy of its own; Drive's version stays Drive's.
    const QList<FakeGDriveServer::File> copies = fake.filesNamed(QStringLiteral("Plan Conflict Copy.qvrx"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies.first().data, QByteArray("saved during the download"));
    EXPECT_EQ(readLocal(copies.first().id), QByteArray("saved during the download"));
    EXPECT_EQ(fake.file(id).data, QByteArray("remote version 2"));
    EXPECT_TRUE(holdsNoFile(paths->scratchDirectory()));
}

// An answer about the file that names no digest, or describes another file,
// tells nothing of a change on Drive: the map edited here stays as it is,
// nothing is made a conflict copy, the failure is shown, and the next pass
// sends the edit.
TEST_F(GDriveSync, AnAnswerThatDoesNotDescribeTheFileChangesNothing) {
    signedInService();
    fillPool(10);
    const QString id = cachedPlan();
    const QString other = fake.putFile(QStringLiteral("Other.qvrx"), work, "another map");
    // This is a complete and valid description, only of another file. Its digest differs from the
    // one recorded for the edited map, so without comparing ids it would read as a change on Drive
    // and lead to a conflict copy.
    const QJsonObject otherFile{
        {QStringLiteral("id"), other},
        {QStringLiteral("name"), QStringLiteral("Other.qvrx")},
        {QStringLiteral("md5Checksum"),
         QString::fromLatin1(QCryptographicHash::hash("another map", QCryptographicHash::Md5).toHex())},
        {QStringLiteral("parents"), QJsonArray{work}}};
    const struct {
        const char *name;
        QJsonObject body;
    } cases[] = {
        {"no digest",
         {{QStringLiteral("id"), id},
          {QStringLiteral("name"), QStringLiteral("Plan.qvrx")},
          {QStringLiteral("parents"), QJsonArray{work}}}},
        {"another file", otherFile},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The text contains the case's name so that the second round is a new edit. The same bytes
        // again would match what the first round uploaded and leave nothing to send.
        writeLocal(id, QByteArray("edited here: ") + c.name);
        // The prepared answer is used for one request only. The next run is answered from the
        // fake's own files again, which is why it succeeds with no change to the setup.
        fake.http().enqueue(QStringLiteral("/drive/v3/files/") + id, FakeHttpResponse::json(200, c.body));
        const SyncReport failed = sync(id, CloudSyncMode::Sync);
        EXPECT_FALSE(failed.error.isEmpty());
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(readLocal(id), QByteArray("edited here: ") + c.name);
        EXPECT_TRUE(fake.filesNamed(QStringLiteral("Plan Conflict Copy.qvrx")).isEmpty());

        const SyncReport next = sync(id, CloudSyncMode::Sync);
        EXPECT_TRUE(next.error.isNull()) << next.error.toStdString();
        EXPECT_EQ(fake.file(id).data, QByteArray("edited here: ") + c.name);
        // Taking the answer's id for the one to update would have put the edit into the other map.
        EXPECT_EQ(fake.file(other).data, QByteArray("another map"));
    }
}

// A rename leaves the digest alone, so the three digests agree and nothing is transferred. The new
// name comes with the description that Poll asks for anyway, and it must reach both the index and
// the storage that the editor already has open.
TEST_F(GDriveSync, ARenameOnDriveIsRecordedWithoutTransfer) {
    signedInService();
    const QString id = cachedPlan();
    TestEditor editor(service->gdriveProvider(), id);
    ASSERT_EQ(editor.currentStorage()->title(), QStringLiteral("Plan"));
    fake.renameFile(id, QStringLiteral("Strategy.qvrx"));
    EXPECT_TRUE(sync(id, CloudSyncMode::Poll).error.isNull());
    EXPECT_EQ(downloads() + uploads(), 0);
    EXPECT_EQ(service->fileInfo()->get(id)->name(), QStringLiteral("Strategy.qvrx"));
    EXPECT_EQ(editor.currentStorage()->title(), QStringLiteral("Strategy"));
    EXPECT_EQ(readLocal(id), QByteArray("version 1"));
}

TEST_F(GDriveSync, AMapMadeOfflineKeepsItsIdThroughItsFirstUpload) {
    signedInService();
    // Ids are handed out by Drive, so they must be collected while online for a map to be created
    // offline. The map takes the first one from the pool, which gives the id checked below.
    fillPool(5);
    work = fake.addFolder(QStringLiteral("Work"), fake.rootId);
    network.setOnline(false);
    fake.http().clearRequests();
    const QString id = service->gdriveProvider()->createNewMindMapInFolder(work, QStringLiteral("Plan"),
                                                                           QByteArray("new map"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(id, QStringLiteral("1PooledId0000"));
    ASSERT_FALSE(feedback.shown.isEmpty());
    EXPECT_EQ(feedback.shown.last().second, localizedString(QStringLiteral("message_file_will_be_uploaded")));
    TestEditor editor(service->gdriveProvider(), id);
    ASSERT_NE(editor.currentStorage(), nullptr);
    // Offline the cached copy is the most recent version.
    EXPECT_TRUE(sync(id, CloudSyncMode::GetMostRecentVersion).error.isNull());
    // An offline request for the newest version must succeed from the cache without trying the
    // network. The log was cleared before the map was made, so this covers its creation as well.
    EXPECT_TRUE(fake.http().requests().isEmpty());

    network.setOnline(true);
    service->synchronize();
    // The file appears on Drive before the service has dealt with the answer. Waiting for it first
    // shows that the pass has begun, and waitIdle() then lets it finish before the record is
    // checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.hasFile(id); }, 10000));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(fake.file(id).name, QStringLiteral("Plan.qvrx"));
    EXPECT_EQ(fake.file(id).parents, QStringList{work});
    EXPECT_EQ(fake.file(id).data, QByteArray("new map"));
    EXPECT_EQ(editor.currentStorage()->id(), id);
    EXPECT_EQ(recordedDigest(id), fake.file(id).md5());
    {
        // On disk at once, not after the index's write-behind delay: a crash
        // now must not send the map a second time.
        const GDriveFileInfoCache onDisk(service->fileInfo()->fileName());
        ASSERT_NE(onDisk.get(id), nullptr);
        EXPECT_EQ(onDisk.get(id)->md5Checksum(), fake.file(id).md5());
    }
    // The multipart create carried the id, one parent, and enforceSingleParent.
    for (const FakeHttpRequest &request : fake.http().requests()) {
        if (request.path == QLatin1String("/upload/drive/v3/files"))
            EXPECT_EQ(request.query.queryItemValue(QStringLiteral("enforceSingleParent")),
                      QStringLiteral("true"));
    }
}

TEST_F(GDriveSync, ACreateRefusedWith409MovesTheFileToAFreshId) {
    signedInService();
    fillPool(3);
    network.setOnline(false);
    const QString id = service->gdriveProvider()->createNewMindMapInFolder(QString(), QStringLiteral("Plan"),
                                                                           QByteArray("new"));
    network.setOnline(true);
    // From here on the fake refuses a create under this id, although the local index still holds
    // the new map under it. The bytes therefore have to move to another id from the pool, which is
    // why more than one was fetched.
    fake.takenIds.insert(id);
    TestEditor editor(service->gdriveProvider(), id);
    // Kept to compare the address later. An equal pointer means that the editor still has the same
    // storage object and that only the id inside it changed.
    auto *storage = editor.currentStorage();

    const SyncReport report = sync(id, CloudSyncMode::Upload);
    // The report has Drive's message with the status on its first line and the file's name on its
    // second, so that the user can tell which map is meant.
    const QStringList lines = report.error.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << report.error.toStdString();
    EXPECT_EQ(lines.at(0), QStringLiteral("A file already exists with the provided ID. (409)"));
    EXPECT_EQ(lines.at(1), QStringLiteral("Plan.qvrx"));
    EXPECT_EQ(service->fileInfo()->get(id), nullptr);
    // The open editor follows without reloading: the same storage, a new id and file.
    const QString moved = editor.currentStorage()->id();
    EXPECT_EQ(editor.currentStorage(), storage);
    EXPECT_NE(moved, id);
    EXPECT_EQ(readLocal(moved), QByteArray("new"));
    // No further synchronisation is asked for here: moving the map to the new id must itself lead
    // to its upload.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.hasFile(moved); }, 10000));
    EXPECT_EQ(fake.file(moved).data, QByteArray("new"));
}

// Drive holds other bytes than were sent: the upload does not count as sent
// (the user is told, the copy keeps its changes and its mark), and what Drive
// holds, this upload's own version, is recorded as Drive's: the next pass
// sends the map again over it, with no conflict copy beside a damaged file
// and, for a new map, no second file.
TEST_F(GDriveSync, AnUploadIsRecordedOnlyWithTheDigestOfTheBytesSent) {
    signedInService();
    fillPool(5);
    const QString id = cachedPlan();
    writeLocal(id, "local edit");
    network.setOnline(false);
    const QString newId = service->gdriveProvider()->createNewMindMapInFolder(QString(), QStringLiteral("Fresh"),
                                                                              QByteArray("new map"));
    network.setOnline(true);
    // The first file already exists on Drive and is sent as an update, the second has never been
    // uploaded and is sent as a create. Both ways of uploading have to check the digest that comes
    // back.
    for (const QString &file : {id, newId}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray local = readLocal(file);
        // The damage applies to a single upload, so it is set again for each file, and the
        // repeated upload further down arrives whole.
        fake.corruptNextUpload = true;
        EXPECT_EQ(sync(file, CloudSyncMode::Sync).error,
                  localizedString(QStringLiteral("gdrive_upload_digest_mismatch")));
        EXPECT_EQ(readLocal(file), local);
        ASSERT_TRUE(fake.hasFile(file));
        EXPECT_NE(fake.file(file).data, local);
        // With the damaged version's digest on record, Drive counts as unchanged and only the
        // local copy differs. That is a plain local edit, which goes up. With the old digest kept,
        // both sides would differ from the record, and the next pass would make a conflict copy.
        EXPECT_EQ(recordedDigest(file).toLower(), fake.file(file).md5());

        EXPECT_TRUE(sync(file, CloudSyncMode::Sync).error.isNull());
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(fake.file(file).data, local);
        EXPECT_EQ(recordedDigest(file).toLower(), fake.file(file).md5());
        EXPECT_EQ(readLocal(file), local);
    }
    EXPECT_TRUE(fake.filesNamed(QStringLiteral("Plan Conflict Copy.qvrx")).isEmpty());
    EXPECT_EQ(fake.filesNamed(QStringLiteral("Fresh.qvrx")).size(), 1);
}

// Drive out of space: the user reads why in a sentence, not Drive's own
// text, and the change stays here until an upload lands.
TEST_F(GDriveSync, AnAccountOutOfSpaceIsSaidPlainlyAndTheMapGoesUpLater) {
    signedInService();
    const QString id = cachedPlan();
    const QString before = recordedDigest(id);
    writeLocal(id, "local edit");
    fake.http().enqueue(QStringLiteral("/upload/drive/v3/files/") + id,
                        FakeGDriveServer::driveError(403, QStringLiteral("storageQuotaExceeded"),
                                                     QStringLiteral("The user's Drive storage quota has been exceeded.")));
    EXPECT_EQ(sync(id, CloudSyncMode::Sync).error, cloudStorageFullText(service->gdriveProvider()));
    // The record must not move on a failed upload. Because it still names "version 1", the local
    // edit differs from it and the next run sends it with no further mark.
    EXPECT_EQ(recordedDigest(id), before);
    EXPECT_EQ(fake.file(id).data, QByteArray("version 1"));

    EXPECT_TRUE(sync(id, CloudSyncMode::Sync).error.isNull());
    EXPECT_EQ(fake.file(id).data, QByteArray("local edit"));
}

TEST_F(GDriveSync, ANewFileWhoseFolderIsGoneGoesToMyDrive) {
    signedInService();
    fillPool(3);
    network.setOnline(false);
    // The fake has no folder with this id, as when the folder was deleted on Drive while the user
    // was offline. The map is accepted locally because the parent cannot be checked without a
    // connection.
    const QString id = service->gdriveProvider()->createNewMindMapInFolder(
        QStringLiteral("1FolderDeletedMeanwhile"), QStringLiteral("Plan"), QByteArray("kept"));
    network.setOnline(true);
    EXPECT_TRUE(sync(id, CloudSyncMode::Upload).error.isNull());
    EXPECT_EQ(fake.file(id).parents, QStringList{fake.rootId});
    // The local record has to follow to the root folder too, or the map would stay listed under a
    // folder that does not exist.
    EXPECT_EQ(service->fileInfo()->get(id)->parentId(), fake.rootId);
    EXPECT_EQ(readLocal(id), QByteArray("kept"));
}

class GDriveSyncGone : public GDriveSync, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(GDriveSyncGone, OnlyChangesMadeHereAreKeptInTheLocalStore) {
    const GoneCase c = GetParam();
    LocalStoreProbe store(*paths);
    signedInService();
    const QString id = cachedPlan(mapContainer(QStringLiteral("As synced")));
    // The path is asked for while the index still has a record of the file. After the run that
    // record is gone, and the test needs the path to see that the cached copy went with it.
    const QString path = cachePath(id);
    // The editor must stay alive until the run is over, since in the InEditor case the only
    // changed version of the map is the one it holds.
    const auto editor = makeLocalEdit(c.edit, service->gdriveProvider(), id,
                                      [&](const QByteArray &data) { writeLocal(id, data); });
    if (c.trashed)
        fake.trashFile(id);
    else
        fake.removeFile(id);

    const SyncReport report = sync(id, CloudSyncMode::Sync);
    // Drive still answers for a trashed file and merely marks it as trashed, while a deleted one
    // is not found. Both have to end in the same error and the same clean-up.
    EXPECT_EQ(report.error, service->provider()->fileNotFoundOnCloudError());
    EXPECT_EQ(service->fileInfo()->get(id), nullptr);
    EXPECT_FALSE(QFileInfo::exists(path));
    expectOnlyTheEditKept(store, c);
}

INSTANTIATE_TEST_SUITE_P(Cases, GDriveSyncGone,
                         ::testing::Values(GoneCase{"DeletedUnchanged", LocalEdit::None},
                                           GoneCase{"DeletedEditedAndSaved", LocalEdit::Saved},
                                           GoneCase{"DeletedUnsavedInAnEditor", LocalEdit::InEditor},
                                           GoneCase{"TrashedUnchanged", LocalEdit::None, true},
                                           GoneCase{"TrashedEditedAndSaved", LocalEdit::Saved, true}),
                         goneCaseName);

// The last two fields are separate because a failed run does not have to mean a lost sign-in. In
// the RefreshRefusedOtherwise row the run fails, yet the account stays authorised and no browser
// opens.
struct GDriveSyncTokenCase {
    const char *name;
    // Says how the token endpoint answers the refresh. The empty text leaves the fake to grant a
    // new access token as usual.
    const char *tokenAnswer; // "", "revoked", "invalid_grant"
    bool succeeds;
    bool reauthorised;
};

class GDriveSyncTokens : public GDriveSync, public ::testing::WithParamInterface<GDriveSyncTokenCase> {};

TEST_P(GDriveSyncTokens, AnExpiredAccessToken) {
    const GDriveSyncTokenCase c = GetParam();
    signedInService();
    const QString id = cachedPlan();
    writeLocal(id, "local edit");
    // Only the access tokens end here, and the refresh token still works. The run thus finds out
    // from a refused Drive request, and must get a new token and repeat the request without
    // troubling the user.
    fake.expireAccessTokens();
    if (QByteArray(c.tokenAnswer) == "revoked")
        fake.revokeRefreshTokens();
    else if (QByteArray(c.tokenAnswer) == "invalid_grant")
        fake.http().enqueue(QStringLiteral("/token"),
                            FakeHttpResponse::json(
                                400, {{QStringLiteral("error"), QStringLiteral("invalid_grant")},
                                      {QStringLiteral("error_description"), QStringLiteral("Bad Request")}}));
    // The count is compared with its value at this point, so a browser opened while signing in for
    // the setup does not matter.
    const int opened = browser.opened;
    // The empty address keeps the new sign-in from completing. Otherwise the service could be
    // authorised again before the test has looked at the signed-out state.
    browser.rewrite = [](const QUrl &) { return QUrl(); }; // the user does not answer yet

    const SyncReport report = sync(id, CloudSyncMode::Sync);
    EXPECT_EQ(report.error.isNull(), c.succeeds) << report.error.toStdString();
    if (c.succeeds) {
        EXPECT_EQ(fake.refreshes, 1);
        EXPECT_EQ(fake.file(id).data, QByteArray("local edit"));
    }
    if (QByteArray(c.tokenAnswer) == "invalid_grant")
        EXPECT_EQ(report.error, QStringLiteral("Bad Request"));
    EXPECT_EQ(service->isAuthorized(), !c.reauthorised);
    // A refused sign-in opens the browser's sign-in at once.
    if (c.reauthorised)
        EXPECT_TRUE(QTest::qWaitFor([&] { return browser.opened == opened + 1; }, 30000));
    else
        EXPECT_EQ(browser.opened, opened);
    // Reauthorising keeps the caches: the same account signs in again.
    EXPECT_NE(service->fileInfo()->get(id), nullptr);
    EXPECT_EQ(readLocal(id), QByteArray("local edit"));
    // The sign-in begun above is still waiting for a browser that will not answer, so it is ended
    // before the test is over.
    if (c.reauthorised)
        service->authHelper()->signIn()->cancel();
}

INSTANTIATE_TEST_SUITE_P(Table, GDriveSyncTokens,
                         ::testing::Values(GDriveSyncTokenCase{"Refreshed", "", true, false},
                                           GDriveSyncTokenCase{"RefreshRevoked", "revoked", false, true},
                                           GDriveSyncTokenCase{"RefreshRefusedOtherwise", "invalid_grant", false,
                                                     false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(GDriveSync, ThrottlingIsWaitedOutAndNeverCountsAsGoneOrSignedOut) {
    signedInService();
    const QString id = cachedPlan();
    fake.putFile(QString(), QString(), "remote version 2", id);
    const QString path = QStringLiteral("/drive/v3/files/") + id;
    FakeHttpResponse tooMany = FakeGDriveServer::driveError(429, QStringLiteral("rateLimitExceeded"),
                                                            QStringLiteral("Rate Limit Exceeded"));
    tooMany.setHeader("Retry-After", "3");
    // The queued answers are used in order: 429 with a wait of 3 seconds, 503 with 2, then a 403
    // for the user's rate. The fourth request gets the real description. That gives the 4 requests
    // and the wait of at least 3 + 2 = 5 seconds checked below.
    fake.http().enqueue(path, tooMany);
    FakeHttpResponse unavailable = FakeGDriveServer::driveError(
        503, QStringLiteral("backendError"), QStringLiteral("The service is currently unavailable."));
    unavailable.setHeader("Retry-After", "2");
    fake.http().enqueue(path, unavailable);
    fake.http().enqueue(path, FakeGDriveServer::driveError(403, QStringLiteral("userRateLimitExceeded"),
                                                           QStringLiteral("User Rate Limit Exceeded")));
    // This empties only the log of requests received. The answers queued above stay in place, as
    // the count of 4 shows.
    fake.http().clearRequests();
    // Time is taken from the test's own clock, so the waits show up here without the test really
    // lasting that long.
    const QDateTime start = clock.now();
    const SyncReport report = sync(id, CloudSyncMode::Poll);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(metadataRequests(id), 4);
    EXPECT_GE(start.secsTo(clock.now()), 5); // both Retry-After were waited for
    EXPECT_EQ(readLocal(id), QByteArray("remote version 2"));
    EXPECT_TRUE(service->isAuthorized());

    // A 403 for another reason is an error at once, and the file stays.
    fake.http().enqueue(path,
                        FakeGDriveServer::driveError(
                            403, QStringLiteral("insufficientFilePermissions"),
                            QStringLiteral("The user does not have sufficient permissions for this file.")));
    fake.http().clearRequests();
    // The status is 403 as in the rate limit before, so the reason in the body has to decide. This
    // one would not go away by waiting, hence a single request and an immediate error.
    EXPECT_EQ(sync(id, CloudSyncMode::Poll).error,
              QStringLiteral("The user does not have sufficient permissions for this file. (403)"));
    EXPECT_EQ(metadataRequests(id), 1);
    EXPECT_NE(service->fileInfo()->get(id), nullptr);
}

TEST_F(GDriveSync, OnlyARunThatEndsWellRecordsTheFilesLastUse) {
    signedInService();
    const QString id = cachedPlan();
    fake.http().enqueue(QStringLiteral("/drive/v3/files/") + id,
                        FakeGDriveServer::driveError(403, QStringLiteral("insufficientFilePermissions"),
                                                     QStringLiteral("No access.")));
    EXPECT_FALSE(sync(id, CloudSyncMode::Poll).error.isNull());
    // The failed run did find the file in the index, but must not mark it as used. The queued
    // error is spent after one request, so the same call then succeeds and sets the time.
    EXPECT_TRUE(service->fileInfo()->get(id)->lastAccessed().isNull());

    EXPECT_TRUE(sync(id, CloudSyncMode::Poll).error.isNull());
    EXPECT_FALSE(service->fileInfo()->get(id)->lastAccessed().isNull());
}

TEST_F(GDriveSync, ARequestWhileBusyIsAnsweredAtOnce) {
    signedInService();
    const QString id = cachedPlan();
    // With no answer to the first request, the run stays in its first state for as long as the
    // test needs it to be busy.
    fake.http().setScript([](const FakeHttpRequest &) {
        FakeHttpResponse response;
        response.hang = true;
        return std::optional<FakeHttpResponse>(response);
    });
    // The test makes its own synchroniser in order to call it directly while it is busy. The
    // delegate is declared first, so it outlives the synchroniser that reports to it.
    RecordingSyncDelegate delegate;
    GDriveFileSynchronizer synchronizer(service.get(), &delegate);
    synchronizer.synchronizeFileId(id, CloudSyncMode::Sync, QVariant());
    ASSERT_TRUE(synchronizer.busy());
    EXPECT_EQ(synchronizer.state(), GDriveSyncState::CheckingFile);
    synchronizer.synchronizeFileId(QStringLiteral("other"), CloudSyncMode::Sync, QVariant(42));
    ASSERT_EQ(delegate.reports.size(), 1);
    EXPECT_EQ(delegate.reports.first().fileId, QStringLiteral("other"));
    // The caller's value comes back with the refusal, so a caller with several requests can tell
    // which one was turned down. The run in progress is not disturbed by it.
    EXPECT_EQ(delegate.reports.first().userInfo, QVariant(42));
    EXPECT_EQ(delegate.reports.first().error, service->provider()->synchronizationProgressString());
    EXPECT_TRUE(synchronizer.busy());
    // A cancelled run reports nothing.
    synchronizer.cancel();
    // Runs the event loop for a moment, so that a report still on its way from the cancelled run
    // would arrive and be counted.
    QTest::qWait(20);
    EXPECT_EQ(delegate.reports.size(), 1);
    fake.http().setScript({});
}

TEST_F(GDriveSync, ThePeriodicAndTheQuitPassesTakeTheirFiles) {
    signedInService();
    fillPool(5);
    work = fake.addFolder(QStringLiteral("Work"), fake.rootId);
    // Each file's content is its own name, which gives every one of them a different digest.
    const auto cached = [&](const QString &name) {
        const QString id = fake.putFile(name, work, name.toUtf8());
        cacheFile(id);
        return id;
    };
    const QString open = cached(QStringLiteral("Open.qvrx"));
    const QString offline = cached(QStringLiteral("Offline.qvrx"));
    const QString edited = cached(QStringLiteral("Edited.qvrx"));
    const QString unchanged = cached(QStringLiteral("Unchanged.qvrx"));
    const QString evicted = cached(QStringLiteral("Evicted.qvrx"));
    service->fileInfo()->setOfflineAvailable(offline, true);
    writeLocal(edited, "edited and closed");
    // The record stays in the index but the bytes are gone. Since the file was in step with Drive,
    // there is nothing to send, and neither pass takes it.
    QFile::remove(cachePath(evicted));
    // Going offline keeps the new map from being uploaded, so its record is still that of a file
    // unknown to Drive when the lists are made.
    network.setOnline(false);
    const QString fresh =
        service->gdriveProvider()->createNewMindMapInFolder(work, QStringLiteral("Fresh"), QByteArray("new"));
    QFile::remove(cachePath(fresh)); // a never-uploaded record counts without its copy too
    TestEditor editor(service->gdriveProvider(), open);

    // The periodic pass also takes files whose newer version the user would want here, meaning the
    // open one and the one kept for offline use. The pass at quitting takes only those with
    // something to send, so that leaving the program is not held up by downloads.
    QStringList periodic = service->collectFileIdsForSynchronization();
    QStringList quit = service->collectFileIdsForTerminationSync();
    // The order within the lists is not part of what is checked, so both sides are sorted before
    // they are compared.
    periodic.sort();
    quit.sort();
    QStringList expectPeriodic{open, offline, edited, fresh};
    QStringList expectQuit{edited, fresh};
    expectPeriodic.sort();
    expectQuit.sort();
    EXPECT_EQ(periodic, expectPeriodic);
    EXPECT_EQ(quit, expectQuit);
    (void)unchanged;
}

TEST_F(GDriveSync, FilesListFollowsEveryPage) {
    signedInService();
    const QString folder = fake.addFolder(QStringLiteral("Many"), fake.rootId);
    for (int i = 0; i < 7; ++i)
        fake.putFile(QStringLiteral("Map %1.qvrx").arg(i), folder, "m");
    fake.trashFile(fake.putFile(QStringLiteral("Trashed.qvrx"), folder, "t"));
    // Seven files in pages of three come as 3 + 3 + 1, hence the three requests expected below.
    // Stopping after the first page would yield only three files.
    fake.listPageSize = 3;
    fake.http().clearRequests();
    // The optional separates an answer that has not come yet from one that lists nothing, which an
    // empty list alone could not do.
    std::optional<QList<QJsonObject>> listed;
    service->driveClient()->listFiles(QStringLiteral("'%1' in parents and trashed = false").arg(folder),
                                      QStringLiteral("id,name"),
                                      [&](const QList<QJsonObject> &files, const GDriveError &error) {
                                          EXPECT_TRUE(error.isNull());
                                          listed = files;
                                      });
    ASSERT_TRUE(QTest::qWaitFor([&] { return listed.has_value(); }, 30000));
    EXPECT_EQ(listed->size(), 7);
    int pages = 0;
    for (const FakeHttpRequest &request : fake.http().requests())
        pages += request.path == QLatin1String("/drive/v3/files") ? 1 : 0;
    EXPECT_EQ(pages, 3);
    QSet<QString> names;
    for (const QJsonObject &file : *listed)
        names.insert(file.value(QStringLiteral("name")).toString());
    // Together with the list's size of 7 this shows that no file was returned twice and none was
    // lost between two pages.
    EXPECT_EQ(names.size(), 7);
    EXPECT_FALSE(names.contains(QStringLiteral("Trashed.qvrx")));
}

} // namespace quorvix::test
