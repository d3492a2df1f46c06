// An upload counts as sent only when the service holds the bytes that went
// up: a service that answers success but kept nothing, kept the body cut
// short or describes another file leaves the change to be sent again and
// the other file's copy as it was, a save made while the upload ran goes
// up next, and the name the service gives an upload takes the place of no
// map made here.
#include "dropbox_fixture.h"
#include "onedrive_fixture.h"

#include <QJsonObject>

#include <functional>

#include "clouds/common/cloud_download_check.h"

namespace quorvix::test {

namespace {

// What the server does with an upload it answers with success.
enum class Landing { KeepsNothing, KeepsTheBodyCutShort, AnswersForAnotherFile };

struct LandingCase {
    const char *name;
    Landing landing;
};

const LandingCase LandingCases[] = {
    {"keeps nothing", Landing::KeepsNothing},
    {"keeps the body cut short", Landing::KeepsTheBodyCutShort},
    {"answers for another file", Landing::AnswersForAnotherFile},
};

// A new map's first upload, kept cut short under the map's name: the file
// there is this program's own until someone else writes over it.
struct DamagedNewMapCase {
    const char *name;
    QByteArray theirs; // written over the damaged file before the next pass; empty: nobody
};

const DamagedNewMapCase DamagedNewMapCases[] = {
    {"own damaged file", ""},
    {"written over by someone else", "their plan"},
};

const QString DropboxPlan = QStringLiteral("/Work/Plan.qvrx");
const QString DropboxOther = QStringLiteral("/Work/Other.qvrx");

QString dropboxContentHash(const QByteArray &data) {
    DropboxContentHasher hasher;
    hasher.add(data.constData(), data.size());
    return hasher.hexDigest();
}

// The file's metadata as Dropbox describes it.
QJsonObject dropboxMetadataOf(const FakeDropboxServer::File &file) {
    return {{QStringLiteral(".tag"), QStringLiteral("file")},
            {QStringLiteral("content_hash"), dropboxContentHash(file.data)},
            {QStringLiteral("name"), file.pathDisplay.section(QLatin1Char('/'), -1)},
            {QStringLiteral("path_display"), file.pathDisplay},
            {QStringLiteral("path_lower"), file.pathDisplay.toLower()},
            {QStringLiteral("id"), QStringLiteral("id:") + file.pathDisplay.toLower()},
            {QStringLiteral("rev"), file.rev},
            {QStringLiteral("size"), file.data.size()}};
}

// The item as the drive describes it.
QJsonObject driveItemOf(const FakeGraphServer::Item &item) {
    return {{QStringLiteral("id"), item.id},
            {QStringLiteral("name"), item.name},
            {QStringLiteral("size"), item.data.size()},
            {QStringLiteral("cTag"), item.cTag()},
            {QStringLiteral("eTag"), item.eTag()},
            {QStringLiteral("parentReference"), QJsonObject{{QStringLiteral("id"), item.parentId}}},
            {QStringLiteral("file"),
             QJsonObject{{QStringLiteral("hashes"),
                          QJsonObject{{QStringLiteral("quickXorHash"), item.quickXorHash},
                                      {QStringLiteral("sha1Hash"), item.sha1Hash},
                                      {QStringLiteral("sha256Hash"), item.sha256Hash}}}}}};
}

// One service's side of the table below: a copy recorded in step and then
// edited here beside another one in step, the server's answer to its upload,
// one synchronisation, and the bytes on the server and here.
struct LandingService {
    FakeHttpServer &http;
    std::function<void()> editASyncedCopy;
    std::function<FakeHttpResponse(const FakeHttpRequest &request, Landing landing)> answerUpload;
    std::function<bool(const FakeHttpRequest &request)> isUpload;
    std::function<SyncReport()> sync;
    std::function<QByteArray()> stored;
    std::function<QByteArray()> local;
    std::function<QByteArray()> otherLocal;
    // The other file's record still says its copy is in step.
    std::function<bool()> otherInStep;
};

// Each landing is reported as a failure, keeps the edit here, and the next
// synchronisation, answered by the server itself, sends it again.
void expectAnUnkeptChangeSentAgain(const LandingService &service) {
    for (const LandingCase &c : LandingCases) {
        SCOPED_TRACE(c.name);
        service.editASyncedCopy();
        service.http.setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            if (!service.isUpload(request))
                return std::nullopt;
            return service.answerUpload(request, c.landing);
        });
        EXPECT_FALSE(service.sync().error.isNull());
        EXPECT_EQ(service.local(), QByteArray("the local edit"));
        EXPECT_EQ(service.otherLocal(), QByteArray("the other map"));
        EXPECT_TRUE(service.otherInStep());

        service.http.setScript({});
        const SyncReport again = service.sync();
        EXPECT_TRUE(again.error.isNull()) << again.error.toStdString();
        EXPECT_EQ(service.stored(), QByteArray("the local edit"));
        EXPECT_EQ(service.local(), QByteArray("the local edit"));
    }
}

} // namespace

class DropboxUploadLanding : public DropboxFixture {
protected:
    // A map made here and never sent.
    void makeHere(const QString &path, const QByteArray &data) {
        writeLocal(path, data);
        service->fileInfo()->update(path, dropboxFileTimestamp(cachePath(path)),
                                    DropboxFileInfoItem::makeNewFileRev());
    }
    // The service's files that hold these bytes.
    QStringList pathsHolding(const QByteArray &data) {
        QStringList holding;
        for (const QString &path : fake.filePaths()) {
            if (fake.file(path).data == data)
                holding << path;
        }
        return holding;
    }
};

TEST_F(DropboxUploadLanding, AChangeTheServiceDidNotKeepIsSentAgain) {
    signedInService();
    expectAnUnkeptChangeSentAgain(
        {fake.http(),
         [&] {
             cacheFile(DropboxPlan, "version 1", fake.putFile(DropboxPlan, "version 1"));
             cacheFile(DropboxOther, "the other map", fake.putFile(DropboxOther, "the other map"));
             editLocal(DropboxPlan, "the local edit");
         },
         [&](const FakeHttpRequest &request, Landing landing) {
             if (landing == Landing::KeepsTheBodyCutShort)
                 fake.putFile(DropboxPlan, request.body.left(request.body.size() / 2));
             const QString answered = landing == Landing::AnswersForAnotherFile ? DropboxOther : DropboxPlan;
             return FakeHttpResponse::json(200, dropboxMetadataOf(fake.file(answered)));
         },
         [](const FakeHttpRequest &request) { return request.path.endsWith(QStringLiteral("/files/upload")); },
         [&] { return sync(DropboxPlan, CloudSyncMode::Sync); }, [&] { return fake.file(DropboxPlan).data; },
         [&] { return readLocal(DropboxPlan); }, [&] { return readLocal(DropboxOther); },
         [&] { return !service->hasUnsentChanges(DropboxOther); }});
}

TEST_F(DropboxUploadLanding, ANewMapAnsweredForAnotherFileTakesNothingOfIt) {
    signedInService();
    cacheFile(DropboxOther, "the other map", fake.putFile(DropboxOther, "the other map"));
    const QString made = QStringLiteral("/Work/New.qvrx");
    makeHere(made, "the new map");
    fake.http().enqueue(QStringLiteral("/2/files/upload"),
                        FakeHttpResponse::json(200, dropboxMetadataOf(fake.file(DropboxOther))));

    EXPECT_FALSE(sync(made, CloudSyncMode::Sync).error.isNull());
    EXPECT_EQ(readLocal(DropboxOther), QByteArray("the other map"));
    EXPECT_EQ(readLocal(made), QByteArray("the new map"));
    EXPECT_TRUE(sync(made, CloudSyncMode::Sync).error.isNull());
    EXPECT_EQ(fake.file(made).data, QByteArray("the new map"));
}

// The next pass sends the map over its own damaged file under its name (no
// copy beside it); a file someone else wrote there meanwhile stays theirs and
// the map gets a name of its own.
TEST_F(DropboxUploadLanding, ANewMapTheServiceDidNotKeepWholeGoesUpAgainUnderItsOwnName) {
    signedInService();
    for (const DamagedNewMapCase &c : DamagedNewMapCases) {
        SCOPED_TRACE(c.name);
        const QString made =
            QStringLiteral("/Work/%1.qvrx").arg(QLatin1String(c.theirs.isEmpty() ? "New" : "Other"));
        const QByteArray mine = QByteArray("the new map, ") + c.name;
        makeHere(made, mine);
        bool cutting = true;
        fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            if (!cutting || !request.path.endsWith(QStringLiteral("/files/upload")))
                return std::nullopt;
            fake.putFile(made, request.body.left(request.body.size() / 2));
            return FakeHttpResponse::json(200, dropboxMetadataOf(fake.file(made)));
        });
        EXPECT_FALSE(sync(made, CloudSyncMode::Sync).error.isNull());
        ASSERT_TRUE(service->fileInfo()->get(made));
        EXPECT_TRUE(service->fileInfo()->get(made)->isNew());

        cutting = false;
        fake.http().setScript({});
        if (!c.theirs.isEmpty())
            fake.putFile(made, c.theirs);
        const SyncReport again = sync(made, CloudSyncMode::Sync);
        EXPECT_TRUE(again.error.isNull()) << again.error.toStdString();
        const QStringList holding = pathsHolding(mine);
        ASSERT_EQ(holding.size(), 1) << holding.join(QLatin1Char(' ')).toStdString();
        if (c.theirs.isEmpty()) {
            EXPECT_EQ(holding.first(), made);
            EXPECT_FALSE(service->hasUnsentChanges(made));
        } else {
            EXPECT_EQ(fake.file(made).data, c.theirs);
            EXPECT_NE(holding.first().compare(made, Qt::CaseInsensitive), 0);
        }
    }
}

// The damaged file is remembered as the map's own in its record: after a
// restart the map still goes up over it under its own name (no copy
// beside it), and the edit made here is neither lost nor replaced by the
// damaged bytes.
TEST_F(DropboxUploadLanding, AfterARestartANewMapTheServiceDidNotKeepWholeStillGoesUpWhole) {
    signedInService();
    const QString made = QStringLiteral("/Work/New.qvrx");
    const QByteArray mine("the new map, before a restart");
    makeHere(made, mine);
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (!request.path.endsWith(QStringLiteral("/files/upload")))
            return std::nullopt;
        fake.putFile(made, request.body.left(request.body.size() / 2));
        return FakeHttpResponse::json(200, dropboxMetadataOf(fake.file(made)));
    });
    EXPECT_FALSE(sync(made, CloudSyncMode::Sync).error.isNull());
    fake.http().setScript({});
    releaseService();
    signedInService();

    EXPECT_EQ(sync(made, CloudSyncMode::GetMostRecentVersion).error, QString());
    EXPECT_EQ(readLocal(made), mine) << "opening it gives the edit, not the damaged file";
    const SyncReport again = sync(made, CloudSyncMode::Sync);
    EXPECT_TRUE(again.error.isNull()) << again.error.toStdString();
    const QStringList holding = pathsHolding(mine);
    ASSERT_EQ(holding.size(), 1) << holding.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(holding.first(), made);
    EXPECT_EQ(fake.filePaths().size(), 1) << fake.filePaths().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readLocal(holding.first()), mine);
    EXPECT_FALSE(service->hasUnsentChanges(holding.first()));
    EXPECT_TRUE(service->fileInfo()->get(made)->unkeptVersion().isEmpty());
}

TEST_F(DropboxUploadLanding, ASaveWhileTheUploadRunsGoesUpNext) {
    signedInService();
    cacheFile(DropboxPlan, "version 1", fake.putFile(DropboxPlan, "version 1"));
    editLocal(DropboxPlan, "first edit");
    bool saved = false;
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        if (request.path.endsWith(QStringLiteral("/files/upload")) && !std::exchange(saved, true)) {
            writeLocal(DropboxPlan, "second edit");
            QFile copy(cachePath(DropboxPlan));
            EXPECT_TRUE(copy.open(QIODevice::ReadWrite));
            copy.setFileTime(QDateTime::currentDateTimeUtc().addSecs(30), QFileDevice::FileModificationTime);
        }
        return std::nullopt;
    });
    const SyncReport first = sync(DropboxPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(first.error.isNull()) << first.error.toStdString();
    EXPECT_EQ(fake.file(DropboxPlan).data, QByteArray("first edit"));

    const SyncReport second = sync(DropboxPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(second.error.isNull()) << second.error.toStdString();
    EXPECT_EQ(fake.file(DropboxPlan).data, QByteArray("second edit"));
    EXPECT_EQ(readLocal(DropboxPlan), QByteArray("second edit"));
}

TEST_F(DropboxUploadLanding, TheNameTheServiceGivesACopyOverwritesNoMapMadeHere) {
    signedInService();
    cacheFile(DropboxPlan, "version 1", fake.putFile(DropboxPlan, "version 1"));
    fake.putFile(DropboxPlan, "their version");
    editLocal(DropboxPlan, "my version");
    // Made here while offline, under the name the service gives a copy of
    // Plan next: it knows nothing of it.
    const QString madeHere = QStringLiteral("/Work/Plan (1).qvrx");
    makeHere(madeHere, "a map made here");

    const SyncReport report = sync(DropboxPlan, CloudSyncMode::Sync);
    EXPECT_TRUE(report.error.isNull()) << report.error.toStdString();
    EXPECT_EQ(fake.file(DropboxPlan).data, QByteArray("their version"));
    EXPECT_EQ(fake.file(madeHere).data, QByteArray("my version"));
    EXPECT_EQ(readLocal(madeHere), QByteArray("my version"));

    // The map made here is kept under a free name and goes up as it is.
    const auto idle = [&] {
        return !service->synchronizer()->isBusy() && service->synchronizer()->queueCount() == 0;
    };
    ASSERT_TRUE(QTest::qWaitFor(idle, 10000));
    QStringList holding;
    for (const QString &path : fake.filePaths()) {
        if (fake.file(path).data == QByteArray("a map made here"))
            holding << path;
    }
    ASSERT_EQ(holding.size(), 1) << holding.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(readLocal(holding.first()), QByteArray("a map made here"));
    EXPECT_FALSE(service->hasUnsentChanges(holding.first()));
}

class OneDriveUploadLanding : public OneDriveFixture {};

TEST_F(OneDriveUploadLanding, AChangeTheDriveDidNotKeepIsSentAgain) {
    signedInService();
    QString id, other;
    expectAnUnkeptChangeSentAgain(
        {fake.http(),
         [&] {
             id = cacheDriveFile(QStringLiteral("Plan.qvrx"), "version 1");
             other = cacheDriveFile(QStringLiteral("Other.qvrx"), "the other map");
             writeLocal(id, "the local edit");
         },
         [&](const FakeHttpRequest &request, Landing landing) {
             if (landing == Landing::KeepsTheBodyCutShort)
                 fake.changeContent(id, request.body.left(request.body.size() / 2));
             return FakeHttpResponse::json(
                 200, driveItemOf(fake.item(landing == Landing::AnswersForAnotherFile ? other : id)));
         },
         [](const FakeHttpRequest &request) {
             return request.method == "PUT" && request.path.endsWith(QStringLiteral("/content"));
         },
         [&] { return sync(id, CloudSyncMode::Sync); }, [&] { return fake.item(id).data; },
         [&] { return readLocal(id); }, [&] { return readLocal(other); },
         [&] { return !service->hasUnsentChanges(other); }});
}

TEST_F(OneDriveUploadLanding, ANewMapAnsweredForAnotherItemTakesNothingOfIt) {
    signedInService();
    const QString other = cacheDriveFile(QStringLiteral("Other.qvrx"), "the other map");
    const QString made = newLocalFile(QStringLiteral("New.qvrx"), "the new map");
    fake.http().enqueue(QStringLiteral("/content"), FakeHttpResponse::json(200, driveItemOf(fake.item(other))));

    EXPECT_FALSE(sync(made, CloudSyncMode::Sync).error.isNull());
    EXPECT_EQ(readLocal(other), QByteArray("the other map"));
    EXPECT_EQ(readLocal(made), QByteArray("the new map"));
    EXPECT_TRUE(sync(made, CloudSyncMode::Sync).error.isNull());
    EXPECT_EQ(fake.item(fake.findChild(fake.rootId(), QStringLiteral("New.qvrx"))).data, QByteArray("the new map"));
}

// The next pass, in the session or after a restart (the item is remembered
// in the map's record), sends the map over the item its first upload made (no
// item beside it); an item someone else changed meanwhile stays theirs and the
// map becomes an item of its own.
TEST_F(OneDriveUploadLanding, ANewMapTheDriveDidNotKeepWholeGoesUpAgainUnderItsOwnName) {
    signedInService();
    for (const bool restart : {false, true})
        for (const DamagedNewMapCase &c : DamagedNewMapCases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(restart ? "after a restart" : "in the session");
            const QString name = QLatin1String(restart ? "Restarted " : "") +
                                 QLatin1String(c.theirs.isEmpty() ? "New.qvrx" : "Other.qvrx");
            const QString made = newLocalFile(name, "the new map");
            QString damaged;
            fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
                if (!damaged.isEmpty() || request.method != "PUT" ||
                    !request.path.endsWith(QStringLiteral("/content")))
                    return std::nullopt;
                damaged = fake.putFile(fake.rootId(), name, request.body.left(request.body.size() / 2));
                return FakeHttpResponse::json(201, driveItemOf(fake.item(damaged)));
            });
            EXPECT_FALSE(sync(made, CloudSyncMode::Sync).error.isNull());
            ASSERT_FALSE(damaged.isEmpty());
            EXPECT_EQ(readLocal(made), QByteArray("the new map"));

            fake.http().setScript({});
            if (restart) {
                OneDrive::releaseShared();
                service.reset();
                signedInService();
            }
            if (!c.theirs.isEmpty())
                fake.changeContent(damaged, c.theirs);
            const SyncReport again = sync(made, CloudSyncMode::Sync);
            EXPECT_TRUE(again.error.isNull()) << again.error.toStdString();
            const QString beside = QFileInfo(name).completeBaseName() + QStringLiteral(" 1.qvrx");
            if (c.theirs.isEmpty()) {
                EXPECT_EQ(fake.item(damaged).data, QByteArray("the new map"));
                EXPECT_TRUE(fake.findChild(fake.rootId(), beside).isEmpty());
                EXPECT_EQ(readLocal(damaged), QByteArray("the new map"));
            } else {
                EXPECT_EQ(fake.item(damaged).data, c.theirs);
                const QString own = fake.findChild(fake.rootId(), beside);
                ASSERT_FALSE(own.isEmpty());
                EXPECT_EQ(fake.item(own).data, QByteArray("the new map"));
            }
        }
}

} // namespace quorvix::test
