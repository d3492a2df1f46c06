// The Google Drive path resolver against the fake Drive: paths the caches
// know resolve without a request, a step the caches miss asks Drive once,
// offline such a step fails at once; and the service's path links (a PDF
// page link through the preview, a path that does not resolve).
#include "gdrive_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>

#include "clouds/gdrive/gdrive_path_resolver_task.h"
#include "platform/string_table.h"

namespace quorvix::test {

namespace {

// Keeps the arguments of the last report and counts the reports, so a test can tell a resolver
// that never answers from one that answers twice.
class GDriveResolverRecorder : public GDrivePathResolverDelegate {
public:
    void pathResolver(GDrivePathResolverTask *, const QString &filePath, const QString &gdriveId, int tag,
                      const QVariant &info, const QString &editorId) override {
        ++calls;
        path = filePath;
        id = gdriveId;
        lastTag = tag;
        lastInfo = info;
        lastEditorId = editorId;
    }
    int calls = 0;
    QString path;
    QString id;
    int lastTag = -1;
    QVariant lastInfo;
    QString lastEditorId;
};

// Goes through the JSON form of a Drive file, with the folder MIME type and exactly one parent.
// The parent id is what places a name in the tree: Notes carries the id of Projects, and Projects
// that of the root.
GDriveMetadata gdriveResolverFolderEntry(const QString &id, const QString &name, const QString &parent) {
    return GDriveMetadata::fromDriveFile(QJsonObject{{"id", id},
                                                     {"name", name},
                                                     {"mimeType", GDriveMetadata::FolderMimeType},
                                                     {"parents", QJsonArray{parent}}});
}

} // namespace

// Every test starts from the same tree on the fake Drive: Projects under the root, holding
// Report.pdf and the folder Notes with Plan.qvrx. Team, with Shared.qvrx in it, is added with an
// empty parent, so it lies outside the root and is reached through /sharedWithMe. The QString
// fields hold the ids the fake gave out, not names; a resolved path is compared with them.
class GDrivePathResolver : public GDriveFixture {
protected:
    void SetUp() override {
        GDriveFixture::SetUp();
        signedInService();
        projects = fake.addFolder(QStringLiteral("Projects"), fake.rootId);
        notes = fake.addFolder(QStringLiteral("Notes"), projects);
        plan = fake.putFile(QStringLiteral("Plan.qvrx"), notes, "plan");
        report = fake.putFile(QStringLiteral("Report.pdf"), projects, "%PDF-1.4");
        team = fake.addFolder(QStringLiteral("Team"), QString());
        shared = fake.putFile(QStringLiteral("Shared.qvrx"), team, "shared");
        // Drops whatever the sign-in asked of the fake, so that a test counting requests starts
        // from zero.
        fake.http().clearRequests();
    }
    // The folder cache knows Projects and Notes (names only, no listings).
    void knowFolders() {
        GDriveFolderCache *folders = service->folderCache();
        folders->folderUpdated(gdriveResolverFolderEntry(projects, QStringLiteral("Projects"), fake.rootId));
        folders->folderUpdated(gdriveResolverFolderEntry(notes, QStringLiteral("Notes"), projects));
    }
    // Counts only requests whose path is exactly the files collection. A request for one file by
    // its id, or for generateIds, has a longer path and is left out.
    int listRequests() const {
        int count = 0;
        for (const FakeHttpRequest &request : const_cast<FakeGDriveServer &>(fake).http().requests())
            count += request.path == QLatin1String("/drive/v3/files") ? 1 : 0;
        return count;
    }
    // Runs a resolver to its report.
    QString resolve(const QString &path) {
        // A test may resolve several paths in a row. With the previous recorder still in place,
        // the wait below would end at once on the old report.
        recorder = GDriveResolverRecorder();
        // The tag, the info and the editor id are arbitrary values the resolver has to hand back
        // untouched. The path too must come back as it was written, even where its letter case
        // differs from the name on Drive.
        auto task = std::make_shared<GDrivePathResolverTask>(service.get(), &recorder, path, 7,
                                                             QVariant(QStringLiteral("info")), QStringLiteral("E1"));
        task->execute();
        EXPECT_TRUE(QTest::qWaitFor([&] { return recorder.calls > 0; }, 30000)) << path.toStdString();
        // The wait above ends with the first report. Running the event loop a little longer gives
        // a second one the chance to arrive before the count is compared with 1.
        QTest::qWait(10);
        EXPECT_EQ(recorder.calls, 1);
        EXPECT_EQ(recorder.path, path);
        EXPECT_EQ(recorder.lastTag, 7);
        EXPECT_EQ(recorder.lastInfo.toString(), QStringLiteral("info"));
        EXPECT_EQ(recorder.lastEditorId, QStringLiteral("E1"));
        // Empty when the path did not resolve, which is how the callers below check for failure.
        return recorder.id;
    }

    QString projects, notes, plan, report, team, shared;
    GDriveResolverRecorder recorder;
};

TEST_F(GDrivePathResolver, FolderStackHoldsTheTopMostFolderLast) {
    // With the top folder last, taking steps from the end of the list walks the path downwards:
    // Projects first, then Notes. The root alone and an empty path both give no steps.
    EXPECT_EQ(GDrivePathResolverTask::buildFolderStack(QStringLiteral("/Projects/Notes")),
              QStringList({QStringLiteral("Notes"), QStringLiteral("Projects")}));
    EXPECT_TRUE(GDrivePathResolverTask::buildFolderStack(QStringLiteral("/")).isEmpty());
    EXPECT_TRUE(GDrivePathResolverTask::buildFolderStack(QString()).isEmpty());
}

TEST_F(GDrivePathResolver, ResolvesByTheCachesAndAsksDriveOncePerUnknownStep) {
    struct Case {
        const char *name;
        std::function<void()> setup;
        QString path;
        QString expected; // empty: fails
        int requests;
    };
    // Records the file with its parent's id while the folder cache does not know Projects. Drive
    // is then asked for the folder only, and the file is found under the returned id: one request,
    // not two.
    const auto recordReport = [this] {
        GDriveMetadata metadata(report, QStringLiteral("pdf"));
        metadata.setName(QStringLiteral("Report.pdf"));
        metadata.setParentIdentifier(projects);
        metadata.setMd5Checksum(fake.file(report).md5());
        service->fileInfo()->update(metadata);
    };
    // The request counts follow from the steps the caches miss. With nothing cached, Projects,
    // Notes and Plan.qvrx cost one each, so 3. A missing folder ends the search at the first step,
    // so /Nope/Plan.qvrx costs 1 and the file is not asked for. For Shared with Me only Team and
    // Shared.qvrx count, so 2; the leading sharedWithMe step costs nothing.
    const Case cases[] = {
        {"folders and file cached",
         [&] {
             knowFolders();
             cacheFile(plan);
         },
         QStringLiteral("/Projects/Notes/Plan.qvrx"), plan, 0},
        {"names in other letter case",
         [&] {
             knowFolders();
             cacheFile(plan);
         },
         QStringLiteral("/projects/NOTES/plan.QVRX"), plan, 0},
        {"file known only from the folder's listing",
         [&] {
             knowFolders();
             service->folderCache()->updateFolder(
                 service->folderCache()->get(notes),
                 {GDriveMetadata::fromDriveFile(QJsonObject{{"id", plan}, {"name", "Plan.qvrx"}, {"fileExtension", "qvrx"},
                                                            {"parents", QJsonArray{notes}}})},
                 true);
         },
         QStringLiteral("/Projects/Notes/Plan.qvrx"), plan, 0},
        {"one folder unknown", recordReport, QStringLiteral("/Projects/Report.pdf"), report, 1},
        {"nothing cached", [] {}, QStringLiteral("/Projects/Notes/Plan.qvrx"), plan, 3},
        {"folder missing on Drive too", [] {}, QStringLiteral("/Nope/Plan.qvrx"), QString(), 1},
        {"file missing on Drive too", [&] { knowFolders(); }, QStringLiteral("/Projects/Notes/Nope.qvrx"),
         QString(), 1},
        {"Shared with Me", [] {}, QStringLiteral("/sharedWithMe/team/Shared.qvrx"), shared, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both caches are emptied before each case, because ids learned in an earlier one would
        // lower the count of a later one. The root id is set again after the clearing and before
        // the setup, so each case starts from a known root.
        service->folderCache()->clear();
        service->folderCache()->setRealGDriveRootFolderId(fake.rootId);
        service->fileInfo()->clear();
        c.setup();
        fake.http().clearRequests();
        EXPECT_EQ(resolve(c.path), c.expected);
        EXPECT_EQ(listRequests(), c.requests);
    }
}

// The same offline state gives both outcomes: the first path is answered by the caches, while the
// second stops at Other, which they do not know under Projects. No listing may be requested for
// either.
TEST_F(GDrivePathResolver, OfflineAStepThatNeedsDriveFailsAtOnce) {
    knowFolders();
    cacheFile(plan);
    network.setOnline(false);
    EXPECT_EQ(resolve(QStringLiteral("/Projects/Notes/Plan.qvrx")), plan);
    EXPECT_EQ(resolve(QStringLiteral("/Projects/Other/Plan.qvrx")), QString());
    EXPECT_EQ(listRequests(), 0);
}

TEST_F(GDrivePathResolver, OfflineAFileSharedWithTheUserResolvesFromItsRecord) {
    // Shared on its own, in none of the user's folders: recorded without a
    // parent, listed in Shared with Me. The index is read back from its file,
    // as after a restart, so no listing of this run helps.
    const QString direct = fake.putFile(QStringLiteral("Direct.qvrx"), QString(), "direct");
    cacheFile(direct);
    // The record has to be written out before load() reads the file back.
    service->fileInfo()->flush();
    service->fileInfo()->load();
    // Makes sure the record survived the round trip; otherwise the failures expected further down
    // would prove nothing.
    ASSERT_TRUE(service->fileInfo()->get(direct));
    network.setOnline(false);
    EXPECT_EQ(resolve(QStringLiteral("/sharedWithMe/direct.QVRX")), direct);
    EXPECT_EQ(resolve(QStringLiteral("/sharedWithMe/Other.qvrx")), QString());
    // A file in My Drive with that name is not taken for it, nor it for one there.
    EXPECT_EQ(resolve(QStringLiteral("/Direct.qvrx")), QString());
    EXPECT_EQ(listRequests(), 0);
}

TEST_F(GDrivePathResolver, ServiceOpensAPdfPageLinkThroughThePreview) {
    QStringList opened;
    GDrive::setPdfLinkHandler([&](const QString &link) {
        opened << link;
        return true;
    });
    // The path differs from the Drive name in letter case and carries a page fragment. The
    // fragment must not take part in the name lookup, yet has to reach the handler, attached to
    // the path of the cached copy.
    service->openCloudLink(QStringLiteral("/Projects/Report.PDF#page=3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 30000));
    GDrive::setPdfLinkHandler(nullptr);
    EXPECT_EQ(opened, QStringList({cachePath(report) + QStringLiteral("#page=3")}));
    EXPECT_EQ(readLocal(report), QByteArray("%PDF-1.4"));
    // Errors are looked for only once the user task has ended, so that one shown late is noticed
    // as well.
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->checkUserTaskIdle(); }, 30000));
    EXPECT_TRUE(feedback.shown.isEmpty());
}

TEST_F(GDrivePathResolver, UnresolvedPathShowsTheResolutionErrorWithThePath) {
    service->openMindMap(QStringLiteral("/Nope/Plan.qvrx"), QVariant(), QStringLiteral("E1"));
    // Checked before the event loop runs again: the service must count as busy from the call
    // itself, not from the first answer.
    EXPECT_FALSE(service->checkUserTaskIdle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feedback.shown.isEmpty(); }, 30000));
    EXPECT_EQ(feedback.shown.first(),
              std::make_pair(localizedString(QStringLiteral("cloud_path_resolution_error")),
                             QStringLiteral("/Nope/Plan.qvrx")));
    // There is no wait here, so the task must already be over by the time the message is seen.
    EXPECT_TRUE(service->checkUserTaskIdle());
}

} // namespace quorvix::test
