// The OneDrive synchroniser against the fake Graph: the decision table,
// simple uploads and upload sessions, conflicts (both sides changed, or the
// drive changed between reading and replacing), the first upload of a file
// made here, files gone from the drive, throttling, and the sign-in's
// failures; and the service's choice of the files to synchronise.
#include "onedrive_fixture.h"

#include <QCryptographicHash>

#include <QJsonDocument>

#include "clouds/onedrive/onedrive_graph_client.h"
#include "clouds/onedrive/onedrive_ids.h"
#include "platform/string_table.h"

namespace quorvix::test {

namespace {

// The eight bytes at the front are overwritten and not inserted, so the result is exactly size
// bytes long for a size of 8 or more. The upload tests rely on that: bytes(4000001) has to be one
// byte longer than bytes(4000000). A size below 8 would give eight bytes.
QByteArray bytes(qint64 size, char fill = 'm') {
    QByteArray data(size, fill);
    data.replace(0, 8, "QVRXDATA");
    return data;
}

// Gives the digest as the text a file record holds, so the tests compare it with md5Checksum() as
// it stands, letter case included. The cut-download test works out its digest with Qt instead and
// therefore lowers the record's case first.
QString md5Of(const QByteArray &data) {
    return stringByHexEncoding(MD5(data));
}

} // namespace

class OneDriveSync : public OneDriveFixture {};

// ---- the decision ----

// A row of the decision table. Its name is this file's own: the other services' sync tests
// keep rows of another shape in the same namespace, and two types of one name break the link.
struct OneDriveCase {
    const char *name;
    CloudSyncMode mode;
    // Set up by changing the drive's content after the file was cached, so the record made by the
    // caching is behind the drive when the run starts.
    bool remoteChanged;
    // Set up by writing "local edit" over the cached copy, which leaves the record with the digest
    // of "version 1".
    bool localChanged;
    // The test compares this text with "download" and "upload" and treats whatever else it finds
    // as "nothing", so a new row must spell one of the three words exactly.
    const char *expect;           // "download", "upload", "nothing"
    bool otherMapUnsaved = false; // an editor of another map holds edits it cannot save
};

class OneDriveSyncDecision : public OneDriveFixture, public ::testing::WithParamInterface<OneDriveCase> {};

// Each row caches "version 1", makes its changes, runs one synchronisation and reads the decision
// from the traffic: a GET of /content is a download, a PUT of /content an upload, neither means
// nothing was moved. No row changes both sides; those cases belong to OneDriveSyncConflict.
TEST_P(OneDriveSyncDecision, ByCTagAndContentDigest) {
    const OneDriveCase c = GetParam();
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
    // The lambda makes the drive's change first and reads the eTag after it, so the value is that
    // of the version this run will find. Read before the change, it would name a version the drive
    // has already left.
    const QString eTagRead = [&] {
        if (c.remoteChanged)
            fake.changeContent(id, "remote version 2");
        return fake.item(id).eTag();
    }();
    if (c.localChanged)
        writeLocal(id, "local edit");
    // Declared outside the if so that the editor stays open through the run and the last check;
    // inside the block it would be gone before sync() starts.
    std::unique_ptr<TestEditor> otherEditor;
    if (c.otherMapUnsaved) {
        otherEditor =
            std::make_unique<TestEditor>(provider(), cacheDriveFile(QStringLiteral("Other.qvrx"), "other"));
        otherEditor->modified = true;
    }
    // The counts below must cover the run alone, so whatever signing in and caching sent is
    // dropped here. The same call stands before the run in the other tests that count requests.
    fake.http().clearRequests();

    const SyncReport report = sync(id, c.mode);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(report.fileId, id);
    const QString expect = QString::fromLatin1(c.expect);
    EXPECT_EQ(requestsTo(QStringLiteral("/content"), "GET").size(),
              expect == QLatin1String("download") ? 1 : 0);
    const QList<FakeHttpRequest> puts = requestsTo(QStringLiteral("/content"), "PUT");
    // An ASSERT and not an EXPECT, because the upload branch takes puts.first(), which is not
    // allowed on an empty list.
    ASSERT_EQ(puts.size(), expect == QLatin1String("upload") ? 1 : 0);
    const OneDriveFileInfoItemPtr record = fileInfo()->get(id);
    if (expect == QLatin1String("download")) {
        // A download has to move three things together: the copy's bytes, the recorded cTag and
        // the recorded digest. With an old cTag the next pass would fetch again; with an old
        // digest it would take the fresh copy for a local edit.
        EXPECT_EQ(readLocal(id), QByteArray("remote version 2"));
        EXPECT_EQ(record->cTag(), fake.item(id).cTag());
        EXPECT_EQ(record->md5Checksum(), md5Of("remote version 2"));
    } else if (expect == QLatin1String("upload")) {
        // The existing file is replaced only at the version read in this run.
        EXPECT_EQ(puts.first().header("If-Match"), eTagRead.toUtf8());
        EXPECT_EQ(fake.item(id).data, QByteArray("local edit"));
        EXPECT_EQ(record->cTag(), fake.item(id).cTag());
        EXPECT_EQ(record->md5Checksum(), md5Of("local edit"));
    } else {
        // With nothing to do, both sides keep what they had, even when they differ. RemoteUpload
        // ends with "version 1" here and "remote version 2" on the drive, LocalPoll with "local
        // edit" here and "version 1" on the drive.
        EXPECT_EQ(readLocal(id), c.localChanged ? QByteArray("local edit") : QByteArray("version 1"));
        EXPECT_EQ(fake.item(id).data,
                  c.remoteChanged ? QByteArray("remote version 2") : QByteArray("version 1"));
    }
    if (otherEditor)
        EXPECT_TRUE(otherEditor->modified) << "another map's edits hold nothing back";
}

// Read by mode: Poll takes the drive's change but does not send a local one, Upload sends but does
// not fetch, and Sync does both. The lambda turns each row's name into the test's name, so names
// must be unique and made of letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Table, OneDriveSyncDecision,
    ::testing::Values(
        OneDriveCase{"RemotePoll", CloudSyncMode::Poll, true, false, "download"},
        OneDriveCase{"RemoteSync", CloudSyncMode::Sync, true, false, "download"},
        OneDriveCase{"RemoteSyncOtherMapUnsaved", CloudSyncMode::Sync, true, false, "download", true},
        OneDriveCase{"RemoteUpload", CloudSyncMode::Upload, true, false, "nothing"},
        OneDriveCase{"RemoteMostRecent", CloudSyncMode::GetMostRecentVersion, true, false, "download"},
        OneDriveCase{"LocalPoll", CloudSyncMode::Poll, false, true, "nothing"},
        OneDriveCase{"LocalSync", CloudSyncMode::Sync, false, true, "upload"},
        OneDriveCase{"LocalUpload", CloudSyncMode::Upload, false, true, "upload"},
        OneDriveCase{"NeitherSync", CloudSyncMode::Sync, false, false, "nothing"}),
    [](const auto &info) { return std::string(info.param.name); });

// An upload's record reaches the index file a moment later, with the rest of
// a run of files. After a crash in between the record still names the old
// version while the drive and the copy hold the new bytes: recognised by the
// drive's digest and recorded, neither sent again nor kept as a conflict copy.
TEST_F(OneDriveSync, AnUploadNotYetRecordedIsRecognisedByItsDigest) {
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
    // Both sides get the same bytes while the record still speaks of "version 1". Judged against
    // the record alone, the drive and the copy have each changed, which would be a conflict; only
    // comparing the two with each other shows that they agree.
    fake.changeContent(id, "local edit");
    writeLocal(id, "local edit");
    const QString folderId = fake.item(id).parentId;
    // The whole list of names is kept, not just a look for one name, so a conflict copy would be
    // noticed whatever it was called.
    const QStringList namesBefore = fake.childNames(folderId);
    fake.http().clearRequests();

    const SyncReport report = sync(id, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_TRUE(requestsTo(QStringLiteral("/content"), "PUT").isEmpty());
    EXPECT_EQ(fake.childNames(folderId), namesBefore) << "no conflict copy";
    EXPECT_EQ(fileInfo()->get(id)->cTag(), fake.item(id).cTag());
    EXPECT_EQ(fileInfo()->get(id)->md5Checksum(), md5Of("local edit"));
}

TEST_F(OneDriveSync, TheDownloadAddressGetsNoToken) {
    signedInService();
    // The file is put on the drive and not cached, so the run starts without a copy of it here.
    // The copy and the record with its name, checked below, both come from this one
    // GetMostRecentVersion run.
    const QString id = fake.putFile(fake.rootId(), QStringLiteral("Shared.qvrx"), "drive bytes");
    const SyncReport report = sync(id, CloudSyncMode::GetMostRecentVersion);
    ASSERT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(readLocal(id), QByteArray("drive bytes"));
    EXPECT_EQ(fileInfo()->get(id)->name(), QStringLiteral("Shared.qvrx"));
    // The fake notes the Authorization header of each request to the address the content is
    // fetched from. One entry that is empty means the address was used once and without the token;
    // the size is asserted first because first() needs an entry.
    ASSERT_EQ(fake.unsignedAddressAuthorizations.size(), 1);
    EXPECT_TRUE(fake.unsignedAddressAuthorizations.first().isEmpty());
    // The Graph request itself was signed.
    EXPECT_TRUE(
        requestsTo(QStringLiteral("/content"), "GET").first().header("Authorization").startsWith("Bearer "));
}

// A download cut after half its body, whether its framing shows the cut or
// not, replaces nothing and is never sent back over the drive's good copy;
// the next pass takes it whole.
TEST_F(OneDriveSync, ACutDownloadReplacesNothingAndIsNeverUploaded) {
    signedInService();
    // The two rounds differ in how the cut looks to the client. When the answer states its length,
    // the missing half can be seen from the framing; when the body simply ends with the
    // connection, the framing looks complete and the shortfall must be found in another way.
    for (const bool untilClose : {false, true}) {
        SCOPED_TRACE(untilClose ? "body ending with the connection" : "short of its length");
        const QByteArray cached = numberedMap(20000, 'a');
        const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), cached);
        const QByteArray remote = numberedMap(20000, 'b');
        fake.changeContent(id, remote);
        // The filter picks the request to the download address and leaves the /content request
        // that leads there alone. One answer is cut, so the second pass in the same round gets the
        // whole body.
        fake.http().cutNextAnswer(
            [](const FakeHttpRequest &request) {
                return request.path.startsWith(QLatin1String("/download/"));
            },
            untilClose);
        fake.http().clearRequests();

        const SyncReport failed = sync(id, CloudSyncMode::Sync);
        // Success is a null error in these tests, so a failure is asked for as a non-empty one: an
        // empty but non-null string would leave the user without a message.
        EXPECT_FALSE(failed.error.isEmpty());
        EXPECT_EQ(readLocal(id), cached);
        // The record has to stay with the old digest, matching the old copy. Had it taken the new
        // version's digest, the untouched copy would look edited here and be sent over the drive's
        // good version.
        EXPECT_EQ(fileInfo()->get(id)->md5Checksum().toLower(),
                  QString::fromLatin1(QCryptographicHash::hash(cached, QCryptographicHash::Md5).toHex()));
        // The half-received body must not stay behind as a scratch file either.
        EXPECT_TRUE(holdsNoFile(paths->scratchDirectory()));

        const SyncReport second = sync(id, CloudSyncMode::Sync);
        EXPECT_TRUE(second.error.isNull()) << second.error.toStdString();
        EXPECT_EQ(readLocal(id), remote);
        EXPECT_EQ(fake.item(id).data, remote);
        // The requests were cleared before the failed pass and not since, so this covers both
        // passes: neither of them sent the copy up.
        EXPECT_TRUE(requestsTo(QStringLiteral("/content"), "PUT").isEmpty());
    }
}

TEST_F(OneDriveSync, ARenameOnTheDriveIsFollowedWithoutATransfer) {
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
    // The content stays as it was, so only the name can make this pass do anything. The new name
    // must reach both the record and the name the service shows.
    fake.rename(id, QStringLiteral("Plan 2026.qvrx"));
    fake.http().clearRequests();
    EXPECT_TRUE(sync(id, CloudSyncMode::Sync).error.isNull());
    EXPECT_EQ(fileInfo()->get(id)->name(), QStringLiteral("Plan 2026.qvrx"));
    EXPECT_EQ(service->fileIdToFileDisplayName(id), QStringLiteral("Plan 2026.qvrx"));
    EXPECT_EQ(fake.http().requests().size(), 1) << "the item was read, nothing was sent or fetched";
}

// ---- both sides changed ----

struct OneDriveConflictCase {
    const char *name;
    // Writes the local version into the cached copy before the run. In the EditorUnsaved row it is
    // false, because there the edit reaches the copy only when the editor is asked to save.
    bool localChanged;
    bool editorUnsaved;               // the map's editor holds edits it saves when asked
    bool changedBetweenReadAndUpload; // the upload is answered 412
    bool largeFile = false;           // the local version goes up through an upload session
};

class OneDriveSyncConflict : public OneDriveFixture,
                             public ::testing::WithParamInterface<OneDriveConflictCase> {};

// In each row both sides end up changed, and the run must lose neither version: the drive keeps
// its own under the old id, while the local one becomes a new file next to it with an id of its
// own. The open editor moves to that new file, and the old id's record and copy go, to be fetched
// afresh.
TEST_P(OneDriveSyncConflict, TheLocalVersionBecomesACopyAndTheDrivesStays) {
    const OneDriveConflictCase c = GetParam();
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
    // In the rows where the change comes in between, the drive must still be at the cached version
    // when the run reads it. Changed here already, the conflict would be found at the read and the
    // upload would not be tried.
    if (!c.changedBetweenReadAndUpload)
        fake.changeContent(id, "remote version 2");
    // One byte above the limit is the smallest version that goes up through a session, which moves
    // the refusal from the PUT of the content to the request that creates the session.
    if (c.localChanged)
        writeLocal(id, c.largeFile ? bytes(OneDriveFileSynchronizer::SimpleUploadLimit + 1) : "local edit");
    TestEditor planEditor(provider(), id);
    ASSERT_NE(planEditor.currentStorage(), nullptr);
    if (c.editorUnsaved) {
        planEditor.modified = true;
        // The save is played by writing the copy when the commit is asked for. Until then the file
        // on disk still holds "version 1", so the run sees this edit only if it has the editor
        // save before it compares digests.
        planEditor.onCommit = [this, id] { writeLocal(id, "unsaved edit"); };
    }
    if (c.changedBetweenReadAndUpload) {
        // The drive's version changes after it was read, before the upload arrives.
        fake.http().setScript([this, id, c](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            // The script sees a request before the fake answers it. It changes the file and
            // returns nothing, so the fake goes on to answer by itself and finds the If-Match
            // naming a version that has just passed. The match is on this file's id, so requests
            // about other items do not set it off.
            const QString upload = c.largeFile ? QStringLiteral("/createUploadSession") : QStringLiteral("/content");
            if (request.method == (c.largeFile ? "POST" : "PUT") &&
                request.path.contains(QStringLiteral("/items/") + id + upload))
                fake.changeContent(id, "remote version 2");
            return std::nullopt;
        });
    }
    // Taken before the run, because the copy under this id is gone after it. In the EditorUnsaved
    // row the file does not hold the edit yet, so the expected bytes are written out.
    const QByteArray localBytes = c.editorUnsaved ? QByteArray("unsaved edit") : readLocal(id);

    const SyncReport report = sync(id, CloudSyncMode::Sync);
    // A conflict that was resolved is no failure: the report carries no error, and the user hears
    // of it through the warning checked at the end.
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(fake.item(id).data, QByteArray("remote version 2")) << "the drive's version stays";
    EXPECT_FALSE(planEditor.modified) << "the editor saved its edits before the decision";

    // The copy goes up at once as a new file beside it, through the service's queue.
    const QString copyName = QStringLiteral("Plan Conflict Copy.qvrx");
    // sync() returns when the file's own run is over, and the copy's upload comes after that, so
    // the test has to wait for it, up to 30 seconds, and cannot look at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.findChild(fake.rootId(), copyName).isEmpty(); }, 30000));
    const QString copyId = fake.findChild(fake.rootId(), copyName);
    EXPECT_EQ(fake.item(copyId).data, localBytes);
    // The open map now shows the copy, which is recorded at the version it sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return planEditor.currentStorage()->id() == copyId; }, 30000));
    ASSERT_NE(fileInfo()->get(copyId), nullptr);
    EXPECT_EQ(fileInfo()->get(copyId)->name(), copyName);
    EXPECT_EQ(readLocal(copyId), localBytes);
    // The file's own record and copy are gone: the next sync fetches the drive's version.
    EXPECT_EQ(fileInfo()->get(id), nullptr);
    // The path is put together from the id because the record is gone by now; cachePath gives null
    // for such an id, as the test of the missing folder shows.
    EXPECT_FALSE(QFileInfo::exists(provider()->rootDirectory() + id.toLower() + QStringLiteral(".qvrx")));
    // The user is warned, the editor showing it.
    EXPECT_TRUE(std::any_of(feedback.shown.cbegin(), feedback.shown.cend(), [&](const auto &shown) {
        return shown.second == provider()->synchronizationConflictCopyCreatedString();
    }));
}

INSTANTIATE_TEST_SUITE_P(Table, OneDriveSyncConflict,
                         ::testing::Values(OneDriveConflictCase{"LocalChanged", true, false, false},
                                           OneDriveConflictCase{"EditorUnsaved", false, true, false},
                                           OneDriveConflictCase{"ChangedMeanwhile412", true, false, true},
                                           OneDriveConflictCase{"ChangedMeanwhileSession412", true, false, true,
                                                                true}),
                         [](const auto &info) { return std::string(info.param.name); });

// At the start only the drive has changed, so the run rightly decides to download. The copy
// changes after that decision, and the run has to notice it before it puts the fetched bytes in
// place; otherwise the save made meanwhile would be overwritten.
TEST_F(OneDriveSync, ASaveHereWhileTheDownloadRunsBecomesAConflictCopy) {
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
    fake.changeContent(id, "remote version 2");
    // The editor saves the copy once the download has been asked for.
    fake.http().setScript([this, id](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (request.method == "GET" &&
            request.path.contains(QStringLiteral("/items/") + id + QStringLiteral("/content")))
            writeLocal(id, "saved during the download");
        return std::nullopt;
    });

    const SyncReport report = sync(id, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    const QString copyName = QStringLiteral("Plan Conflict Copy.qvrx");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake.findChild(fake.rootId(), copyName).isEmpty(); }, 30000));
    // The script writes into the copy of the old id on each matching GET, so it is taken away
    // before the results are read.
    fake.http().setScript({});
    const QString copyId = fake.findChild(fake.rootId(), copyName);
    EXPECT_EQ(fake.item(copyId).data, QByteArray("saved during the download"));
    EXPECT_EQ(fake.item(id).data, QByteArray("remote version 2"));
    EXPECT_EQ(fileInfo()->get(id), nullptr);
}

// ---- simple uploads and upload sessions ----

struct SizeCase {
    const char *name;
    qint64 size;
    // True for a file the drive already has and whose local copy grew, false for one made here and
    // not yet uploaded. An existing file must be replaced at a known version; a new one has no
    // version to name.
    bool existing;
};

class OneDriveSyncUploadSize : public OneDriveFixture, public ::testing::WithParamInterface<SizeCase> {};

// The size alone chooses the way up: one PUT of the content up to and including the limit, an
// upload session above it. For a session the test checks that the chunks follow one another
// without a gap or overlap and end at the last byte.
TEST_P(OneDriveSyncUploadSize, OnePutUpToTheLimitChunksAbove) {
    const SizeCase c = GetParam();
    signedInService();
    const QByteArray data = bytes(c.size);
    QString id;
    if (c.existing) {
        id = cacheDriveFile(QStringLiteral("Big.qvrx"), "small");
        writeLocal(id, data);
    } else {
        id = newLocalFile(QStringLiteral("Big.qvrx"), data);
    }
    fake.http().clearRequests();
    const SyncReport report = sync(id, CloudSyncMode::Sync);
    ASSERT_TRUE(report.error.isNull()) << report.error.toStdString();
    // A new file gets its real id from the drive during the upload, so it has to be looked up by
    // name; the "/new/" id held until then says nothing to the fake.
    const QString uploaded = c.existing ? id : fake.findChild(fake.rootId(), QStringLiteral("Big.qvrx"));
    EXPECT_EQ(fake.item(uploaded).data, data);
    const QList<FakeHttpRequest> puts = requestsTo(QStringLiteral("/content"), "PUT");
    const QList<FakeHttpRequest> sessions = requestsTo(QStringLiteral("/createUploadSession"), "POST");
    const QList<FakeHttpRequest> chunks = requestsTo(QStringLiteral("/upload/session/s1"), "PUT");
    if (c.size <= OneDriveFileSynchronizer::SimpleUploadLimit) {
        EXPECT_EQ(puts.size(), 1);
        EXPECT_TRUE(sessions.isEmpty());
        return;
    }
    EXPECT_TRUE(puts.isEmpty());
    ASSERT_EQ(sessions.size(), 1);
    if (c.existing) {
        // The version check for a large file sits on the request that creates the session. Without
        // it, a change made on the drive meanwhile would be replaced unnoticed.
        EXPECT_FALSE(sessions.first().header("If-Match").isEmpty());
    }
    const qint64 chunk = OneDriveLargeFileUploadTask::ChunkSize;
    // Rounds up, so that a remainder gets a chunk of its own. With chunks of 10 bytes, a file of
    // 21 gives (21 + 9) / 10 = 3 chunks, with the ranges 0-9, 10-19 and 20-20.
    ASSERT_EQ(chunks.size(), (c.size + chunk - 1) / chunk);
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        const qint64 first = i * chunk;
        // Content-Range names the last byte inclusively, hence the 1 taken off; min() stops the
        // final chunk at the end of the file.
        const qint64 last = std::min(c.size, first + chunk) - 1;
        EXPECT_EQ(chunks.at(i).header("Content-Range"),
                  QStringLiteral("bytes %1-%2/%3").arg(first).arg(last).arg(c.size).toLatin1());
        EXPECT_TRUE(chunks.at(i).header("Authorization").isEmpty())
            << "the session address carries its own authorisation";
    }
    // Holds as long as the row's size is not a whole multiple of the chunk size. A new row must
    // keep to that, or its last chunk would be a full one and fail here.
    EXPECT_LT(chunks.last().body.size(), chunk);
    EXPECT_EQ(fileInfo()->get(uploaded)->md5Checksum(), md5Of(data));
}

// The sizes are written out, while the test picks its branch by SimpleUploadLimit. If that
// constant moves, these rows have to move with it to stay on either side of it.
INSTANTIATE_TEST_SUITE_P(Table, OneDriveSyncUploadSize,
                         ::testing::Values(SizeCase{"NewAtTheLimit", 4000000, false},
                                           SizeCase{"NewAboveTheLimit", 4000001, false},
                                           SizeCase{"ExistingAboveTheLimit", 4000001, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OneDriveSync, AThrottledChunkIsSentAgainAfterItsRetryAfter) {
    signedInService();
    // Four chunks, the last one 100 bytes short, so the refused second chunk has others before and
    // after it.
    const QByteArray data = bytes(4 * OneDriveLargeFileUploadTask::ChunkSize - 100);
    const QString id = newLocalFile(QStringLiteral("Big.qvrx"), data);
    // The second chunk is answered 503 with Retry-After 1 once; its time of sending is kept.
    QList<QDateTime> secondChunkTimes;
    int answered = 0;
    // The chunk is known by the offset it starts at: the first covers 0 to ChunkSize - 1, so a
    // range beginning with ChunkSize is the second. The time is noted on each arrival, but the 503
    // is given to the first one alone; the repeat goes through to the fake.
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (request.method != "PUT" || !request.path.startsWith(QStringLiteral("/upload/session/")) ||
            !request.header("Content-Range")
                 .startsWith(
                     QStringLiteral("bytes %1-").arg(OneDriveLargeFileUploadTask::ChunkSize).toLatin1()))
            return std::nullopt;
        secondChunkTimes << clock.now();
        if (answered++ > 0)
            return std::nullopt;
        FakeHttpResponse busy = FakeGraphServer::graphError(503, QStringLiteral("serviceNotAvailable"),
                                                            QStringLiteral("Try again later."));
        busy.setHeader("Retry-After", "1");
        return busy;
    });
    // The last argument lets the fixture's clock run during the synchronisation, so that the wait
    // asked for by Retry-After comes to an end.
    const SyncReport report = sync(id, CloudSyncMode::Sync, {}, 0.05);
    ASSERT_TRUE(report.error.isNull()) << report.error.toStdString();
    ASSERT_EQ(secondChunkTimes.size(), 2);
    // Both times come from the fixture's clock, the one the wait is measured by. Less than 1000 ms
    // between them would mean that the server's Retry-After of one second was not kept.
    EXPECT_GE(secondChunkTimes.at(0).msecsTo(secondChunkTimes.at(1)), 1000);
    EXPECT_EQ(fake.item(fake.findChild(fake.rootId(), QStringLiteral("Big.qvrx"))).data, data);
}

TEST_F(OneDriveSync, AnUploadSessionGoesOnFromTheRangesTheServerStillExpects) {
    signedInService();
    const QByteArray data = bytes(4 * OneDriveLargeFileUploadTask::ChunkSize - 7, 'z');
    const QString id = newLocalFile(QStringLiteral("Big.qvrx"), data);
    // The connection drops twice while the third chunk is sent.
    int drops = 0;
    // The third chunk starts at 2 * ChunkSize. The counter stands last in the condition, so it
    // moves only when such a chunk arrives: the first two sendings are dropped, with drops at 0
    // and 1, and the next one passes.
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (request.method == "PUT" && request.path.startsWith(QStringLiteral("/upload/session/")) &&
            request.header("Content-Range")
                .startsWith(
                    QStringLiteral("bytes %1-").arg(2 * OneDriveLargeFileUploadTask::ChunkSize).toLatin1()) &&
            drops++ < 2) {
            FakeHttpResponse dropped;
            dropped.drop = true;
            return dropped;
        }
        return std::nullopt;
    });
    const SyncReport report = sync(id, CloudSyncMode::Sync, {}, 0.05);
    ASSERT_TRUE(report.error.isNull()) << report.error.toStdString();
    // After a dropped connection the sender cannot know how much arrived. A GET on the session's
    // address asks for the ranges still expected, and going on from there is what lets the bytes
    // on the drive come out whole.
    EXPECT_GE(requestsTo(QStringLiteral("/upload/session/s1"), "GET").size(), 1) << "the session was asked";
    EXPECT_EQ(fake.item(fake.findChild(fake.rootId(), QStringLiteral("Big.qvrx"))).data, data);
}

// ---- the first upload of a file made here ----

TEST_F(OneDriveSync, TheFirstUploadGivesTheFileItsRealId) {
    signedInService();
    // Another file already has the name, so the upload must neither replace it nor fail, and the
    // result has to appear under a different name.
    fake.putFile(fake.rootId(), QStringLiteral("Plan.qvrx"), "someone else's plan");
    const QByteArray data = mapContainer(QStringLiteral("Plan"));
    const QString newId = newLocalFile(QStringLiteral("Plan.qvrx"), data);
    // Kept now because the "/new/" record disappears with the upload, and with it the way to ask
    // for this path.
    const QString newPath = cachePath(newId);
    auto editor = std::make_unique<TestEditor>(provider(), newId);
    ASSERT_NE(editor->currentStorage(), nullptr);

    const SyncReport report = sync(newId, CloudSyncMode::Sync);
    ASSERT_TRUE(report.error.isNull()) << report.error.toStdString();
    // The report still names the id the caller asked for, though the file has another by now; a
    // caller matching reports to its requests depends on that.
    EXPECT_EQ(report.fileId, newId);
    // Put by name with conflict behaviour rename: the drive picked a free name.
    const QList<FakeHttpRequest> puts = requestsTo(QStringLiteral("/content"), "PUT");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts.first().query.queryItemValue(QStringLiteral("@microsoft.graph.conflictBehavior")),
              QStringLiteral("rename"));
    const QString realId = fake.findChild(fake.rootId(), QStringLiteral("Plan 1.qvrx"));
    ASSERT_FALSE(realId.isEmpty());
    EXPECT_EQ(fake.item(realId).data, data);

    EXPECT_EQ(fileInfo()->get(newId), nullptr) << "the \"/new/\" entry is gone";
    const OneDriveFileInfoItemPtr record = fileInfo()->get(realId);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name(), QStringLiteral("Plan 1.qvrx"));
    EXPECT_EQ(record->md5Checksum(), md5Of(data));
    EXPECT_FALSE(record->lastAccessed().isNull()) << "the run's last use is recorded under the real id";
    EXPECT_FALSE(QFileInfo::exists(newPath));
    EXPECT_EQ(readLocal(realId), data);
    EXPECT_EQ(editor->currentStorage()->id(), realId) << "the open map follows";
    EXPECT_EQ(dynamic_cast<OneDriveStorage *>(editor->currentStorage())->fileName(), cachePath(realId));
    // While this service lives, it can still lead from the old id to the new name, so whoever
    // holds the "/new/" id gets a proper name to show.
    EXPECT_EQ(service->fileIdToFileDisplayName(newId), QStringLiteral("Plan 1.qvrx"));
    {
        // The renamed copy's record is on disk at once, not after the index's
        // write-behind delay: a crash now leaves no copy without its record.
        const OneDriveFileInfoCache onDisk(fileInfo()->fileName());
        EXPECT_EQ(onDisk.get(newId), nullptr);
        ASSERT_NE(onDisk.get(realId), nullptr);
        EXPECT_EQ(onDisk.get(realId)->md5Checksum(), md5Of(data));
    }
    // The editor was made with the provider of the service that is about to be replaced, so it is
    // closed before makeService() builds the next one.
    editor.reset();
    // After a restart the "/new/" id itself is all that is known of it.
    makeService();
    EXPECT_EQ(service->fileIdToFileDisplayName(newId), newId);
}

// The record must carry the digest of the bytes that were sent, not of whatever the copy holds
// when the answer arrives. With "first" recorded and "saved meanwhile" on disk, the file counts as
// changed here and the next pass sends it; a digest taken from the disk would hide the later save.
TEST_F(OneDriveSync, AVersionSavedDuringTheUploadGoesUpNextTime) {
    signedInService();
    const QString newId = newLocalFile(QStringLiteral("Plan.qvrx"), "first");
    // The editor saves while the upload is on its way.
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (request.method == "PUT")
            writeLocal(newId, "saved meanwhile");
        return std::nullopt;
    });
    ASSERT_TRUE(sync(newId, CloudSyncMode::Sync).error.isNull());
    // The script writes under the "/new/" id, which has no record any more after the first upload,
    // so it must be gone before the second pass sends its own PUT.
    fake.http().setScript({});
    const QString realId = fake.findChild(fake.rootId(), QStringLiteral("Plan.qvrx"));
    EXPECT_EQ(fake.item(realId).data, QByteArray("first"));
    EXPECT_TRUE(service->isLocallyChanged(*fileInfo()->get(realId)));
    ASSERT_TRUE(sync(realId, CloudSyncMode::Sync).error.isNull());
    EXPECT_EQ(fake.item(realId).data, QByteArray("saved meanwhile"));
}

// A drive out of space (507, quotaLimitReached) is said in a sentence, not
// as a status, at the first answer: a full drive does not empty itself
// between tries, so neither a simple upload nor a session's chunk is sent
// again. The map stays new here and goes up once there is room.
struct OutOfSpaceCase {
    const char *name;
    bool largeFile; // the map goes up through an upload session
};

class OneDriveSyncOutOfSpace : public OneDriveFixture, public ::testing::WithParamInterface<OutOfSpaceCase> {};

TEST_P(OneDriveSyncOutOfSpace, IsSaidPlainlyAtOnceAndTheMapGoesUpLater) {
    const OutOfSpaceCase c = GetParam();
    signedInService();
    const QByteArray data = c.largeFile ? bytes(OneDriveFileSynchronizer::SimpleUploadLimit + 1) : "first";
    const QString newId = newLocalFile(QStringLiteral("Plan.qvrx"), data);
    bool full = true;
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        // Only PUTs are refused. The POST that creates a session still succeeds, so in the large
        // case it is the first chunk that meets the full drive.
        if (!full || request.method != "PUT")
            return std::nullopt;
        return FakeHttpResponse::json(
            507, {{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), QStringLiteral("quotaLimitReached")},
                                                        {QStringLiteral("message"),
                                                         QStringLiteral("Insufficient Space Available")}}}});
    });
    fake.http().clearRequests();
    // The clock runs, so that a retry waited for would be sent and counted.
    EXPECT_EQ(sync(newId, CloudSyncMode::Sync, {}, 1.0).error, cloudStorageFullText(service->oneDriveProvider()));
    const QString upload = c.largeFile ? QStringLiteral("/upload/session/s1") : QStringLiteral("/content");
    // This would also catch a session that goes on to its second chunk after the refusal: the
    // count is of all PUTs to the session's address.
    EXPECT_EQ(requestsTo(upload, "PUT").size(), 1) << "sent once, not tried again";
    ASSERT_TRUE(fileInfo()->get(newId));
    // The record has to stay marked as new, without a real id, since nothing reached the drive.
    // That mark makes the next pass upload it as a new file again.
    EXPECT_TRUE(fileInfo()->get(newId)->isNew());
    EXPECT_TRUE(fake.findChild(fake.rootId(), QStringLiteral("Plan.qvrx")).isEmpty());

    full = false;
    ASSERT_TRUE(sync(newId, CloudSyncMode::Sync).error.isNull());
    const QString realId = fake.findChild(fake.rootId(), QStringLiteral("Plan.qvrx"));
    ASSERT_FALSE(realId.isEmpty());
    // The second pass has to send the map from its beginning, so the whole of the data is
    // compared, not just the file's presence.
    EXPECT_EQ(fake.item(realId).data, data);
}

INSTANTIATE_TEST_SUITE_P(Table, OneDriveSyncOutOfSpace,
                         ::testing::Values(OutOfSpaceCase{"SimpleUpload", false},
                                           OutOfSpaceCase{"SessionChunk", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// An upload session the drive no longer knows (404 once it expired, as after a
// long pause of the computer) says nothing of the file: the map stays changed
// here, on the drive as it was, and goes up by a new session next time, where
// the file was taken for one gone from the drive and left it for the local store.
TEST_F(OneDriveSync, AnExpiredUploadSessionLeavesTheMapChangedForTheNextPass) {
    signedInService();
    openLocalStore();
    const QString id = cacheDriveFile(QStringLiteral("Big.qvrx"), "version 1");
    const QByteArray data = bytes(OneDriveFileSynchronizer::SimpleUploadLimit + 1);
    writeLocal(id, data);
    // The number of maps in the local store is compared before and after, since a file wrongly
    // taken for gone would show up there as one more.
    const int mapsBefore = int(store->mindMaps().size());
    bool expired = true;
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        // The path alone is tested, not the method, so a chunk and a question about the session's
        // state both get the 404. Creating a session uses another address and still works.
        if (!expired || !request.path.startsWith(QLatin1String("/upload/session/")))
            return std::nullopt;
        return FakeHttpResponse::json(
            404, {{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), QStringLiteral("itemNotFound")},
                                                        {QStringLiteral("message"),
                                                         QStringLiteral("The upload session was not found")}}}});
    });
    const SyncReport report = sync(id, CloudSyncMode::Sync);
    EXPECT_FALSE(report.error.isNull());
    // A 404 on the item itself and one on the session's address must not end in the same error:
    // the first lets go of the record and the copy, the second has to leave both in place.
    EXPECT_NE(report.error, provider()->fileNotFoundOnCloudError());
    ASSERT_NE(fileInfo()->get(id), nullptr) << "the file is still the drive's";
    EXPECT_TRUE(service->isLocallyChanged(*fileInfo()->get(id)));
    EXPECT_EQ(readLocal(id), data);
    EXPECT_EQ(int(store->mindMaps().size()), mapsBefore) << "nothing went to the local store";
    EXPECT_EQ(fake.item(id).data, QByteArray("version 1"));

    expired = false;
    ASSERT_TRUE(sync(id, CloudSyncMode::Sync).error.isNull());
    EXPECT_EQ(fake.item(id).data, data);
}

// ---- files gone from the drive ----

TEST_F(OneDriveSync, ANewFileWhoseFolderIsGoneMovesToTheLocalStore) {
    signedInService();
    openLocalStore();
    const QString folder = fake.addFolder(fake.rootId(), QStringLiteral("Gone"));
    const QString newId =
        newLocalFile(QStringLiteral("Only here.qvrx"), mapContainer(QStringLiteral("Only here")), folder);
    // The folder goes after the file was made in it, so the record points to a parent the drive no
    // longer has. The file itself was never there, which leaves this copy as the only one.
    fake.deleteItem(folder);
    const int mapsBefore = int(store->mindMaps().size());

    const SyncReport report = sync(newId, CloudSyncMode::Sync);
    EXPECT_EQ(report.error, provider()->fileNotFoundOnCloudError());
    EXPECT_EQ(fileInfo()->get(newId), nullptr);
    EXPECT_TRUE(cachePath(newId).isNull());
    // Never lost: it is a map of the local store now, and the user is told.
    EXPECT_EQ(int(store->mindMaps().size()), mapsBefore + 1);
    EXPECT_FALSE(feedback.shown.isEmpty());
}

class OneDriveSyncGone : public OneDriveSync, public ::testing::WithParamInterface<GoneCase> {};

// Once the drive's file is gone, its record and copy go here too, whatever the case. What differs
// is whether the local store receives a map: the content as last synchronised is not worth
// keeping, an edit made here is.
TEST_P(OneDriveSyncGone, OnlyChangesMadeHereAreKeptInTheLocalStore) {
    const GoneCase c = GetParam();
    LocalStoreProbe store(*paths);
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), mapContainer(QStringLiteral("As synced")));
    // Asked for before the run, because the record that leads to the path is gone afterwards.
    const QString path = cachePath(id);
    // The editor is held in a variable so that it stays open through the run. The lambda gives the
    // helper a way to put edited bytes into this file's cached copy.
    const auto editor =
        makeLocalEdit(c.edit, provider(), id, [&](const QByteArray &data) { writeLocal(id, data); });
    fake.deleteItem(id);

    const SyncReport report = sync(id, CloudSyncMode::Sync);
    EXPECT_EQ(report.error, provider()->fileNotFoundOnCloudError());
    EXPECT_EQ(fileInfo()->get(id), nullptr);
    EXPECT_FALSE(QFileInfo::exists(path));
    expectOnlyTheEditKept(store, c);
}

INSTANTIATE_TEST_SUITE_P(Cases, OneDriveSyncGone, ::testing::ValuesIn(DeletedGoneCases), goneCaseName);

TEST_F(OneDriveSync, AnItemMarkedDeletedIsRemovedHere) {
    signedInService();
    // Makes the fake describe a deleted item with a mark on it, where it would otherwise say that
    // there is none. Both answers have to lead to the same end.
    fake.answerDeletedItems = true;
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
    const QString path = cachePath(id);
    fake.deleteItem(id);
    // The synchroniser is made here and not by sync(), because the test asks it afterwards whether
    // the failure is permanent, which the report does not tell.
    auto synchronizer = std::make_shared<OneDriveFileSynchronizer>(service.get(), nullptr);
    const SyncReport report = runSynchronizer(*synchronizer, id, CloudSyncMode::Sync);
    EXPECT_EQ(report.error, provider()->fileNotFoundOnCloudError());
    EXPECT_TRUE(synchronizer->failureIsPermanent());
    EXPECT_EQ(fileInfo()->get(id), nullptr);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// An answer about the file that names no cTag, or describes another item
// (one deleted, even), tells nothing of this one: the map edited here stays
// with its record, nothing is made a conflict copy, the failure is shown,
// and the next pass sends the edit.
TEST_F(OneDriveSync, AnAnswerThatDoesNotDescribeTheFileChangesNothing) {
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
    const QString other = fake.putFile(fake.rootId(), QStringLiteral("Other.qvrx"), "another map");
    const QJsonObject parent{{QStringLiteral("id"), fake.rootId()}};
    const struct {
        const char *name;
        QJsonObject body;
    } cases[] = {
        {"no cTag",
         {{QStringLiteral("id"), id},
          {QStringLiteral("name"), QStringLiteral("Plan.qvrx")},
          {QStringLiteral("file"), QJsonObject()},
          {QStringLiteral("parentReference"), parent}}},
        {"another item, deleted",
         {{QStringLiteral("id"), other},
          {QStringLiteral("name"), QStringLiteral("Other.qvrx")},
          {QStringLiteral("cTag"), QStringLiteral("other-ctag")},
          {QStringLiteral("file"), QJsonObject()},
          {QStringLiteral("deleted"), QJsonObject{{QStringLiteral("state"), QStringLiteral("deleted")}}},
          {QStringLiteral("parentReference"), parent}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The text differs in each round. The first round ends with its edit on the drive, so the
        // same bytes again would not count as a change in the second and its last check would
        // prove nothing.
        const QByteArray edit = QByteArray("edited here: ") + c.name;
        writeLocal(id, edit);
        // Queues one answer for the next request about this item. The pass after it is answered by
        // the fake itself and can therefore succeed.
        fake.http().enqueue(QStringLiteral("/items/") + id, FakeHttpResponse::json(200, c.body));
        EXPECT_FALSE(sync(id, CloudSyncMode::Sync).error.isEmpty());
        EXPECT_EQ(readLocal(id), edit);
        ASSERT_NE(fileInfo()->get(id), nullptr);
        EXPECT_TRUE(fake.findChild(fake.rootId(), QStringLiteral("Plan Conflict Copy.qvrx")).isEmpty());

        const SyncReport next = sync(id, CloudSyncMode::Sync);
        EXPECT_TRUE(next.error.isNull()) << next.error.toStdString();
        EXPECT_EQ(fake.item(id).data, edit);
    }
}

// ---- refusals and failures of the drive ----

TEST_F(OneDriveSync, ThrottlingIsWaitedOutAndNeverTakenForAMissingFile) {
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
    FakeHttpResponse throttled = FakeGraphServer::graphError(429, QStringLiteral("activityLimitReached"),
                                                             QStringLiteral("Slow down."));
    throttled.setHeader("Retry-After", "2");
    fake.http().enqueue(QStringLiteral("/items/") + id, throttled);
    const QString throttledError = sync(id, CloudSyncMode::Sync, {}, 0.25).error;
    EXPECT_TRUE(throttledError.isNull()) << throttledError.toStdString();
    // The refused reading and its repeat, and no third one.
    EXPECT_EQ(requestsTo(QStringLiteral("/items/") + id, "GET").size(), 2);

    // A service that stays unavailable: an error, and the file stays.
    FakeHttpResponse down =
        FakeGraphServer::graphError(503, QStringLiteral("serviceNotAvailable"), QStringLiteral("Down."));
    down.setHeader("Retry-After", "1");
    // Queued ten times so that the run uses up its tries before the fake would answer normally
    // again.
    fake.http().enqueue(QStringLiteral("/items/") + id, down, 10);
    const SyncReport report = sync(id, CloudSyncMode::Sync, {}, 0.25);
    EXPECT_EQ(report.error, QStringLiteral("Error, status = 503"));
    EXPECT_NE(fileInfo()->get(id), nullptr);
    EXPECT_EQ(readLocal(id), QByteArray("version 1"));
}

TEST_F(OneDriveSync, A401WarnsAndKeepsTheAccount) {
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        // Only the reading of this item is refused, while the refresh of the token works. The new
        // token therefore meets the same 401, which shows that the client stops after one refresh
        // and does not go round in circles.
        if (request.path.endsWith(QStringLiteral("/items/") + id))
            return FakeGraphServer::graphError(
                401, QStringLiteral("InvalidAuthenticationToken"),
                QStringLiteral("Access token has expired or is not yet valid."));
        return std::nullopt;
    });
    const SyncReport report = sync(id, CloudSyncMode::Sync);
    EXPECT_EQ(report.error, localizedString(QStringLiteral("authentication_error")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feedback.shown.isEmpty(); }, 30000));
    EXPECT_EQ(feedback.shown.last().second, provider()->reauthenticationWithCloudRequiredString());
    // The refresh token was still accepted, so the sign-in stays and the user is merely warned. A
    // refused refresh, as in the next test, is what ends it.
    EXPECT_TRUE(service->isAuthorized());
    EXPECT_EQ(fake.refreshes, 1) << "one refresh and one more try";
    EXPECT_NE(fileInfo()->get(id), nullptr);
}

TEST_F(OneDriveSync, ARefusedRefreshSignsOutButKeepsEveryLocalMap) {
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
    writeLocal(id, "changed here");
    const QString newId = newLocalFile(QStringLiteral("Never uploaded.qvrx"), "only here");
    // Both file names are taken while the service is signed in, so the test can open the files on
    // its own after the sign-out.
    const QString infoFile = fileInfo()->fileName();
    const QString folderFile = service->folderCache()->fileName();
    fileInfo()->flush();
    // The expired access token forces a refresh, and the revoked refresh token makes that refresh
    // fail. With the first alone the client would quietly get a new token and stay signed in.
    fake.expireAccessTokens();
    fake.revokeRefreshTokens();

    const SyncReport report = sync(id, CloudSyncMode::Sync);
    EXPECT_FALSE(report.error.isNull());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->isAuthorized(); }, 30000));
    EXPECT_EQ(service->cloudServiceState(), CloudServiceState::Disconnected);
    EXPECT_TRUE(keptSecret().isEmpty());
    // Nothing of the account's files went.
    EXPECT_EQ(readLocal(id), QByteArray("changed here"));
    EXPECT_EQ(readLocal(newId), QByteArray("only here"));
    EXPECT_NE(fileInfo()->get(newId), nullptr);
    fileInfo()->flush();
    // Fresh cache objects read the files themselves, so these two checks cover what is on disk and
    // not what the running service still has in memory. Losing the "/new/" entry there would leave
    // a map that was never uploaded without its record.
    EXPECT_TRUE(OneDriveFileInfoCache(infoFile).get(newId) != nullptr);
    EXPECT_TRUE(OneDriveFolderCache(folderFile).hasRealOneDriveRootFolderId());
    EXPECT_TRUE(std::any_of(feedback.shown.cbegin(), feedback.shown.cend(), [&](const auto &shown) {
        return shown.second == provider()->reauthenticationWithCloudRequiredString();
    }));
}

TEST_F(OneDriveSync, ItemsTheDriveMustNotNameAFileWithAreSkipped) {
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        // Cached copies are named after the item's id, so an id with "../" in it would lead out of
        // the directory meant for them. The whole item is refused: no record under that id, and
        // the copy of the file asked for stays untouched.
        if (request.path.endsWith(QStringLiteral("/items/") + id))
            return FakeHttpResponse::json(200, {{QStringLiteral("id"), QStringLiteral("../../escape")},
                                                {QStringLiteral("name"), QStringLiteral("Plan.qvrx")},
                                                {QStringLiteral("cTag"), QStringLiteral("x")}});
        return std::nullopt;
    });
    const SyncReport report = sync(id, CloudSyncMode::Sync);
    EXPECT_EQ(report.error, localizedString(QStringLiteral("onedrive_item_refused")));
    EXPECT_EQ(fileInfo()->get(QStringLiteral("../../escape")), nullptr);
    EXPECT_EQ(readLocal(id), QByteArray("version 1"));
}

TEST_F(OneDriveSync, QuickAnswersWithoutTheDrive) {
    signedInService();
    const QString id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
    fake.http().clearRequests();
    // Offline, the cached copy serves a user operation.
    network.setOnline(false);
    // A user opening a map can do with the copy at hand, so this mode succeeds offline. A Sync has
    // to report the missing network, as it would otherwise claim that the two sides agree.
    EXPECT_TRUE(sync(id, CloudSyncMode::GetMostRecentVersion).error.isNull());
    EXPECT_EQ(sync(id, CloudSyncMode::Sync).error, localizedString(QStringLiteral("no_network_available")));
    EXPECT_TRUE(fake.http().requests().isEmpty());
    network.setOnline(true);

    // A second start while busy is answered at once; the first goes on.
    RecordingSyncDelegate delegate;
    auto synchronizer = std::make_shared<OneDriveFileSynchronizer>(service.get(), &delegate);
    synchronizer->synchronizeFileId(id, CloudSyncMode::Sync, QVariant());
    // The second call is made before the event loop runs, so the first is still waiting for its
    // answer. The refusal is delivered within the call itself, which is why its report comes first
    // in the list although it was asked for second.
    synchronizer->synchronizeFileId(QStringLiteral("0A!other"), CloudSyncMode::Sync, QVariant());
    ASSERT_EQ(delegate.reports.size(), 1);
    EXPECT_EQ(delegate.reports.first().fileId, QStringLiteral("0A!other"));
    EXPECT_EQ(delegate.reports.first().error, provider()->synchronizationProgressString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.reports.size() == 2; }, 30000));
    EXPECT_TRUE(delegate.reports.last().error.isNull());
    // The delegate is a local variable of this test, so the synchroniser lets go of it before it
    // goes out of scope.
    synchronizer->setDelegate(nullptr);
}

// ---- the service's choice of files ----

TEST_F(OneDriveSync, PeriodicAndQuitTimeChoicesGoByContentDigest) {
    signedInService();
    const QString unchanged = cacheDriveFile(QStringLiteral("Unchanged.qvrx"), "same");
    const QString changed = cacheDriveFile(QStringLiteral("Changed.qvrx"), "before");
    writeLocal(changed, "after");
    const QString offline = cacheDriveFile(QStringLiteral("Offline.qvrx"), "kept");
    fileInfo()->setOfflineAvailable(offline, true);
    const QString open = cacheDriveFile(QStringLiteral("Open.qvrx"), "shown");
    const QString newId = newLocalFile(QStringLiteral("New.qvrx"), "made here");
    TestEditor editor(provider(), open);

    QStringList periodic = service->collectFileIdsForSynchronization();
    // Both lists are sorted because the order in which the service names the files is not part of
    // what is tested.
    periodic.sort();
    QStringList expected{changed, offline, open, newId};
    expected.sort();
    EXPECT_EQ(periodic, expected);
    QStringList quit = service->collectFileIdsForTerminationSync();
    quit.sort();
    QStringList expectedQuit{changed, newId};
    expectedQuit.sort();
    EXPECT_EQ(quit, expectedQuit);
    EXPECT_FALSE(periodic.contains(unchanged));
}

} // namespace quorvix::test
