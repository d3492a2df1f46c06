// The Dropbox user operations against the fake Dropbox: the delete,
// add-folder and move tasks keeping cache, index, listings and editors in
// step, throttling, and the operations that download a file's newest version
// first.
#include "dropbox_fixture.h"

#include "clouds/dropbox/dropbox_browsing_cache.h"
#include "clouds/dropbox/dropbox_tasks.h"
#include "clouds/kit/cloud_file_synchronizer_base.h"
#include "platform/string_table.h"

namespace quorvix::test {

namespace {

// An open editor that records what it is told.
class DropboxTaskEditor : public TestEditor {
public:
    using TestEditor::TestEditor;
    // Each call becomes one "old -> new" entry, so comparing the whole list also shows that the
    // editor was told exactly once.
    void mindMapRenamed(MindMapProvider *, const QString &oldId, const QString &newId) override {
        renames << oldId + QStringLiteral(" -> ") + newId;
    }
    QStringList renames;
};

// Recorded for a copy whose file the fake does not hold, so the record looks uploaded while the
// service knows nothing of it.
const QString dropboxTaskRev = QStringLiteral("0123456789abc");

} // namespace

class DropboxTasks : public DropboxFixture {
protected:
    // Waits until no user task runs; the clock moves while no answer is on its way, so retries come.
    bool waitForIdle() {
        // The predicate has a side effect: a poll that finds no awaited answer moves the fake
        // clock on one step, which lets a pending retry come due. While an answer is awaited the
        // clock is left alone. After 20000 ms of real time the result is false, so callers wrap it
        // in ASSERT_TRUE.
        return QTest::qWaitFor(
            [&] {
                if (service->http()->awaitedAnswerCount() == 0)
                    clock.advance(1);
                return !service->isUserTaskBusy();
            },
            20000);
    }
    // The message of the last logged item with that title, or "<none>".
    QString logged(const QString &title) const {
        // The log keeps the newest item first.
        for (const auto &item : FeedbackCenter::feedbackCenter().items())
            if (item->title() == title)
                return item->message();
        // The marker sets "nothing was logged under this title" apart from an item with an empty
        // message.
        return QStringLiteral("<none>");
    }
    // A file at the fake and its cached copy at the fake's revision.
    void uploaded(const QString &path, const QByteArray &data) {
        // putFile runs first, being an argument, and its result becomes the revision in the
        // record. Copy, record and service therefore agree when a test begins.
        cacheFile(path, data, fake.putFile(path, data));
    }
    DropboxProvider *provider() const { return service->dropboxProvider(); }
};

// The three cases share one service and one request count, so their order matters: the first
// expects no delete request in total, the second exactly one.
TEST_F(DropboxTasks, DeleteOfNeverUploadedOrVanishedItemsIsDoneLocally) {
    signedInService();
    // Never uploaded, offline: only the local copy and record go; nothing is sent.
    const QString fresh = QStringLiteral("/W/New.qvrx");
    // The revision from makeNewFileRev is what marks this record as never uploaded.
    cacheFile(fresh, "n", DropboxFileInfoItem::makeNewFileRev());
    network.setOnline(false);
    service->deleteFromCloud(fresh, false, QStringLiteral("/W"));
    // Checked without waiting: a purely local delete has to be finished when the call returns.
    EXPECT_FALSE(service->isUserTaskBusy());
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/delete_v2")), 0);
    EXPECT_EQ(service->fileInfo()->get(fresh), nullptr);
    EXPECT_FALSE(QFileInfo::exists(cachePath(fresh)));
    EXPECT_EQ(logged(provider()->deleteFromCloudSuccessString()), fresh);
    network.setOnline(true);

    // Already gone from the service ("not found"): success, copy and record go.
    const QString vanished = QStringLiteral("/W/Old.qvrx");
    // The fake never gets this file, yet the record has an ordinary revision, so the delete has to
    // ask the service and learns there that the file is gone.
    cacheFile(vanished, "o", dropboxTaskRev);
    service->deleteFromCloud(vanished, false, QStringLiteral("/W"));
    ASSERT_TRUE(waitForIdle());
    // The count runs from the start of the test, so 1 means that the offline case sent nothing and
    // that "not found" was not retried.
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/delete_v2")), 1);
    EXPECT_EQ(service->fileInfo()->get(vanished), nullptr);
    EXPECT_FALSE(QFileInfo::exists(cachePath(vanished)));
    EXPECT_EQ(logged(provider()->deleteFromCloudSuccessString()), vanished);

    // A folder: deleted there, its cache folder and records here.
    uploaded(QStringLiteral("/F/Sub/a.qvrx"), "a");
    // An empty listing is still an entry. It belongs to a folder below the deleted one, so the
    // last check fails if only the listing of "/F" itself is dropped.
    service->browsingCache()->put(QStringLiteral("/F/Sub"), {});
    service->deleteFromCloud(QStringLiteral("/F"), true, QStringLiteral("/"));
    ASSERT_TRUE(waitForIdle());
    EXPECT_FALSE(fake.hasFolder(QStringLiteral("/F")));
    EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/F"))));
    EXPECT_EQ(service->fileInfo()->get(QStringLiteral("/F/Sub/a.qvrx")), nullptr);
    EXPECT_EQ(service->browsingCache()->get(QStringLiteral("/F/Sub")), nullptr);
}

// 429 with Retry-After: the delete waits and is sent again; when the service
// keeps refusing, the task ends asking to try again later. The local copy
// stays until the service confirmed.
TEST_F(DropboxTasks, ThrottledDeleteWaitsRetriesOrEndsWithTryAgainLater) {
    signedInService();
    struct Case {
        const char *name;
        // How many delete requests are refused before the fake may answer normally. The case with
        // 10 holds only if the task gives up before an eleventh request.
        int throttledAnswers;
        bool deleted;
    } cases[] = {{"one 429", 1, true}, {"429 every time", 10, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name is part of the path, so the second pass does not meet a file or record
        // left by the first.
        const QString path = QStringLiteral("/T/%1.qvrx").arg(QLatin1String(c.name));
        uploaded(path, "t");
        int throttled = c.throttledAnswers;
        int sentWithCopyPresent = 0;
        int sent = 0;
        // Returning nullopt hands the request to the fake's normal handling, so other routes work
        // as usual while deletes are counted and, for a time, refused.
        fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            if (!request.path.endsWith(QLatin1String("/delete_v2")))
                return std::nullopt;
            ++sent;
            // Looks at the cache at the moment of each request, since a copy removed too early
            // could not be noticed once the task has ended.
            if (QFileInfo::exists(cachePath(path)) && service->fileInfo()->get(path))
                ++sentWithCopyPresent;
            // The count is compared before it drops: starting from 1, the first request sees 1 and
            // is refused, the second sees 0 and goes through, so two are sent.
            if (throttled-- <= 0)
                return std::nullopt;
            return FakeHttpResponse::json(
                       429, {{QStringLiteral("error_summary"), QStringLiteral("too_many_requests/..")}})
                .setHeader("Retry-After", "5");
        });
        const QDateTime before = clock.now();
        service->deleteFromCloud(path, false, QStringLiteral("/T"));
        ASSERT_TRUE(waitForIdle());
        // The script refers to variables of this pass, so it has to be removed before they go out
        // of scope.
        fake.http().setScript({});
        // Measured on the fake clock, which waitForIdle moves on, so the five seconds are not
        // spent in real time.
        EXPECT_GE(before.secsTo(clock.now()), 5) << "the Retry-After was waited for";
        // Both cases need at least one retry. The number of attempts before the task gives up is
        // deliberately left open.
        EXPECT_GE(sent, 2);
        // Equal counts mean that copy and record were both present at every delete request, the
        // refused ones and the accepted one alike.
        EXPECT_EQ(sentWithCopyPresent, sent);
        EXPECT_EQ(fake.hasFile(path), !c.deleted);
        EXPECT_EQ(QFileInfo::exists(cachePath(path)), !c.deleted);
        EXPECT_EQ(service->fileInfo()->get(path) == nullptr, c.deleted);
        if (!c.deleted) {
            ASSERT_FALSE(feedback.shown.isEmpty());
            // Each entry pairs a title with a text. The text is compared by its beginning only, so
            // more may follow the advice.
            EXPECT_EQ(feedback.shown.last().first, provider()->deleteFromCloudErrorString());
            EXPECT_TRUE(feedback.shown.last().second.startsWith(
                localizedString(QStringLiteral("db_try_again_later"))));
        }
    }
}

TEST_F(DropboxTasks, MoveOntoATakenNameFollowsThePathTheServiceChose) {
    signedInService();
    const QString source = QStringLiteral("/A/Plan.qvrx");
    uploaded(source, "plan");
    // Put at the fake only, without a copy or record here, so the clash can be found out only from
    // the service's answer.
    fake.putFile(QStringLiteral("/B/Plan.qvrx"), "taken");
    DropboxTaskEditor editor(provider(), source);
    service->moveFile(source, false, QStringLiteral("/A"), QStringLiteral("/B"));
    ASSERT_TRUE(waitForIdle());
    const QString target = QStringLiteral("/B/Plan (1).qvrx");
    ASSERT_TRUE(fake.hasFile(target));
    // The contents tell the two files apart: "taken" here would mean that the copy belongs to the
    // file that already had the name.
    EXPECT_EQ(readLocal(target), QByteArray("plan"));
    EXPECT_FALSE(QFileInfo::exists(cachePath(source)));
    EXPECT_EQ(service->fileInfo()->get(source), nullptr);
    ASSERT_NE(service->fileInfo()->get(target), nullptr);
    EXPECT_EQ(service->fileInfo()->get(target)->path(), target);
    // The record has to carry the revision the fake holds for the moved file, so that copy and
    // service still agree afterwards.
    EXPECT_EQ(service->fileInfo()->get(target)->rev(), fake.file(target).rev);
    // The open editor has to follow to the "(1)" path as well, not to the path that was asked for.
    EXPECT_EQ(editor.currentStorage()->id(), target);
    EXPECT_EQ(editor.renames, QStringList{source + QStringLiteral(" -> ") + target});
    // The log entry names both paths, old first, separated by a line break.
    EXPECT_EQ(logged(provider()->moveOnCloudSuccessString()), source + QLatin1Char('\n') + target);
}

TEST_F(DropboxTasks, RenameToAnotherLetterCaseKeepsTheCopyAndTellsEditors) {
    signedInService();
    const QString path = QStringLiteral("/A/plan.qvrx");
    uploaded(path, "plan");
    // Taken before the rename, to be compared with the cache path of the new spelling afterwards.
    const QString copy = cachePath(path);
    DropboxTaskEditor editor(provider(), path);
    // The same name does nothing.
    service->renameFile(path, false, QStringLiteral("plan.qvrx"), QStringLiteral("plan.qvrx"),
                        QStringLiteral("/A"));
    // No wait is needed, because an unchanged name must not start a task at all.
    EXPECT_FALSE(service->isUserTaskBusy());
    service->renameFile(path, false, QStringLiteral("plan.qvrx"), QStringLiteral("Plan.qvrx"),
                        QStringLiteral("/A"));
    ASSERT_TRUE(waitForIdle());
    const QString renamed = QStringLiteral("/A/Plan.qvrx");
    EXPECT_EQ(fake.file(renamed).pathDisplay, renamed);
    // Both spellings share one cache file. Code that removes the copy at the old path after a move
    // would here remove the only copy, which is why the contents are read next.
    EXPECT_EQ(cachePath(renamed), copy);
    EXPECT_EQ(readLocal(renamed), QByteArray("plan"));
    ASSERT_NE(service->fileInfo()->get(renamed), nullptr);
    // The path is compared too, because a lookup that ignores letter case would also find a record
    // still holding the old spelling.
    EXPECT_EQ(service->fileInfo()->get(renamed)->path(), renamed);
    // One record means that the old one was replaced, not joined by a second that differs only in
    // letter case.
    EXPECT_EQ(service->fileInfo()->count(), 1);
    EXPECT_EQ(editor.currentStorage()->id(), renamed);
    EXPECT_EQ(editor.renames, QStringList{path + QStringLiteral(" -> ") + renamed});
}

TEST_F(DropboxTasks, MovingAFolderKeepsFlagsAndRevisionsAndDropsItsListings) {
    signedInService();
    uploaded(QStringLiteral("/Src/a.qvrx"), "a");
    uploaded(QStringLiteral("/Src/Sub/b.qvrx"), "b");
    // Both revisions are read before the move, since the records at the old paths are gone
    // afterwards.
    const QString revA = service->fileInfo()->get(QStringLiteral("/Src/a.qvrx"))->rev();
    const QString revB = service->fileInfo()->get(QStringLiteral("/Src/Sub/b.qvrx"))->rev();
    service->fileInfo()->setOfflineAvailable(QStringLiteral("/Src/a.qvrx"), true);
    // Three listings with different fates: the moved folder and its old parent are out of date
    // after the move, while "/Other" is not touched by it.
    for (const QString &folder : {QStringLiteral("/Src"), QStringLiteral("/"), QStringLiteral("/Other")})
        service->browsingCache()->put(folder, {});
    // The editor shows a file two levels down, so it is told only if the move of the folder is
    // carried through to the files below it.
    DropboxTaskEditor editor(provider(), QStringLiteral("/Src/Sub/b.qvrx"));
    service->moveFile(QStringLiteral("/Src"), true, QStringLiteral("/"), QStringLiteral("/Dest"));
    ASSERT_TRUE(waitForIdle());
    // The folder keeps its own name below the target: "/Src" moved to "/Dest" becomes "/Dest/Src".
    EXPECT_TRUE(fake.hasFile(QStringLiteral("/Dest/Src/Sub/b.qvrx")));
    const DropboxFileInfoItemPtr a = service->fileInfo()->get(QStringLiteral("/Dest/Src/a.qvrx"));
    const DropboxFileInfoItemPtr b = service->fileInfo()->get(QStringLiteral("/Dest/Src/Sub/b.qvrx"));
    // Has to stop the test on a missing record, because the lines below dereference both.
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->offlineAvailable());
    EXPECT_EQ(a->rev(), revA);
    EXPECT_EQ(b->rev(), revB);
    EXPECT_EQ(service->fileInfo()->get(QStringLiteral("/Src/a.qvrx")), nullptr);
    EXPECT_EQ(readLocal(QStringLiteral("/Dest/Src/Sub/b.qvrx")), QByteArray("b"));
    EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/Src"))));
    EXPECT_EQ(editor.currentStorage()->id(), QStringLiteral("/Dest/Src/Sub/b.qvrx"));
    EXPECT_EQ(service->browsingCache()->get(QStringLiteral("/Src")), nullptr);
    EXPECT_EQ(service->browsingCache()->get(QStringLiteral("/")), nullptr);
    // Guards against simply emptying the whole listing cache, which would satisfy the two checks
    // above.
    EXPECT_NE(service->browsingCache()->get(QStringLiteral("/Other")), nullptr);
}

// A folder moved into itself or into a folder below it (in any letter case,
// as Dropbox compares paths) is refused before Dropbox is asked.
TEST_F(DropboxTasks, AFolderIsNeverMovedIntoItselfOrBelowIt) {
    signedInService();
    uploaded(QStringLiteral("/Src/Sub/b.qvrx"), "b");
    // The first target is the folder itself. The second lies below it but is spelled "/src", so a
    // comparison of exact letters would let it through.
    for (const QString &target : {QStringLiteral("/Src"), QStringLiteral("/src/Sub")}) {
        // Cleared in each pass so that the size check below counts the messages of this refusal
        // alone.
        feedback.shown.clear();
        service->moveFile(QStringLiteral("/Src"), true, QStringLiteral("/"), target);
        ASSERT_TRUE(waitForIdle());
        ASSERT_EQ(feedback.shown.size(), 1);
        EXPECT_EQ(feedback.shown.first().first, provider()->moveOnCloudError());
        EXPECT_TRUE(feedback.shown.first().second.endsWith(cloudFolderIntoItselfRefusal()));
        // The count covers both passes, so zero shows that neither move was sent.
        EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/move_v2")), 0);
        EXPECT_TRUE(fake.hasFile(QStringLiteral("/Src/Sub/b.qvrx")));
    }
}

TEST_F(DropboxTasks, AddFolderOnATakenNameReportsTheNameTheServiceGave) {
    signedInService();
    // Only the fake knows this folder, so the new name "(1)" can reach the log only through the
    // service's answer.
    fake.addFolder(QStringLiteral("/Projects"));
    service->addFolder(QStringLiteral("Projects"), QStringLiteral("/"));
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(fake.hasFolder(QStringLiteral("/Projects (1)")));
    EXPECT_EQ(logged(provider()->createFolderOnCloudSuccessString()), QStringLiteral("/Projects (1)"));
    // A name with a "/" is not a folder name.
    service->addFolder(QStringLiteral("a/b"), QStringLiteral("/"));
    // The refusal comes within the call, so there is no task to wait for.
    EXPECT_FALSE(service->isUserTaskBusy());
}

// A Dropbox out of space refuses a move or a new folder with a route error;
// the user reads the same plain sentence a sync gets, not the route error.
TEST_F(DropboxTasks, AnAccountOutOfSpaceEndsAMoveOrNewFolderWithThePlainSentence) {
    signedInService();
    const QString source = QStringLiteral("/A/Plan.qvrx");
    uploaded(source, "plan");
    // The quota error opens one summary, while the space error follows "to/" or "path/" in the
    // others, so it has to be recognised behind a prefix as well.
    struct Case {
        const char *route;
        const char *summary;
        bool move;
    } const cases[] = {{"/2/files/move_v2", "insufficient_quota/..", true},
                       {"/2/files/move_v2", "to/insufficient_space/..", true},
                       {"/2/files/create_folder_v2", "path/insufficient_space/..", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.summary);
        // The answer is queued for one route and replaces what the fake would do there. Since the
        // moves are refused, the source is still in place for the next case.
        fake.http().enqueue(
            QString::fromLatin1(c.route),
            FakeHttpResponse::json(409, {{QStringLiteral("error_summary"), QString::fromLatin1(c.summary)}}));
        feedback.shown.clear();
        if (c.move)
            service->moveFile(source, false, QStringLiteral("/A"), QStringLiteral("/B"));
        else
            service->addFolder(QStringLiteral("Projects"), QStringLiteral("/"));
        ASSERT_TRUE(waitForIdle());
        ASSERT_FALSE(feedback.shown.isEmpty());
        const QString told = feedback.shown.last().second;
        // Only the end of the text is compared: a line break and then the plain sentence. What
        // stands before it may differ between a move and a new folder.
        EXPECT_TRUE(told.endsWith(QLatin1Char('\n') + cloudStorageFullText(provider())))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QLatin1String("insufficient"))) << told.toStdString();
    }
    // The map stays where it was, here and at the service.
    EXPECT_TRUE(fake.hasFile(source));
    EXPECT_EQ(readLocal(source), QByteArray("plan"));
    EXPECT_NE(service->fileInfo()->get(source), nullptr);
    EXPECT_FALSE(fake.hasFolder(QStringLiteral("/Projects")));
}

// While one user task or the downloader runs, other requests are ignored.
TEST_F(DropboxTasks, SecondRequestWhileBusyIsIgnored) {
    signedInService();
    uploaded(QStringLiteral("/Busy/a.qvrx"), "a");
    FakeHttpResponse hanging;
    // An answer that never comes keeps the task running for as long as the test needs it. The same
    // response serves the download further down.
    hanging.hang = true;
    fake.http().enqueue(QStringLiteral("/2/files/delete_v2"), hanging);
    service->deleteFromCloud(QStringLiteral("/Busy/a.qvrx"), false, QStringLiteral("/Busy"));
    // Waits until the delete has really been sent. waitForIdle would not do here, because the
    // service does not become idle.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fake.http().requestCount(QStringLiteral("/2/files/delete_v2")) == 1; }));
    service->addFolder(QStringLiteral("New"), QStringLiteral("/"));
    service->moveFile(QStringLiteral("/Busy/a.qvrx"), false, QStringLiteral("/Busy"), QStringLiteral("/"));
    // Gives the event loop time to send a request that was started by mistake, without which the
    // zero counts below would prove little.
    QTest::qWait(20);
    EXPECT_EQ(service->userTasks().size(), 1);
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/create_folder_v2")), 0);
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/move_v2")), 0);
    // Ends the hanging delete and frees the service for the second half. The copy must survive,
    // because the service never confirmed the delete.
    service->cancelUserTasks();
    EXPECT_TRUE(QFileInfo::exists(cachePath(QStringLiteral("/Busy/a.qvrx"))));

    // A download-first request while the downloader waits for its answer.
    fake.putFile(QStringLiteral("/Busy/remote.qvrx"), "r");
    fake.http().enqueue(QStringLiteral("/2/files/download"), hanging);
    // There is no local copy of this file, so opening it has to download it first, and the hanging
    // answer keeps the downloader busy.
    service->openMindMap(QStringLiteral("/Busy/remote.qvrx"), QVariant(), QStringLiteral("EditorDocument_1"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return fake.http().requestCount(QStringLiteral("/2/files/download")) == 1; }));
    service->duplicateFile(QStringLiteral("/Busy/a.qvrx"), QStringLiteral("EditorDocument_1"));
    service->setOffLineAvailable(QStringLiteral("/Busy/a.qvrx"), true);
    service->deleteFromCloud(QStringLiteral("/Busy/a.qvrx"), false, QStringLiteral("/Busy"));
    QTest::qWait(20);
    // Still the one download of the opened file: neither the duplicate nor the offline request,
    // which both fetch the newest version first, added another.
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/download")), 1);
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/get_metadata")), 0);
    EXPECT_EQ(service->userTasks().size(), 1);
    // No answer will ever end this download, so it is cancelled before the test is over.
    service->cancelUserTasks();
}

// Links split at ".pdf#" (else ".pdf?"), ignoring case; the document opens
// in the preview with its parameters once its newest version is here.
TEST_F(DropboxTasks, CloudLinksSplitAtThePdfAnchor) {
    signedInService();
    QStringList opened;
    Dropbox::setPdfLinkHandler([&](const QString &link) {
        opened << link;
        return true;
    });
    // The last link contains both marks. Splitting at ".pdf?" would give "/Docs/both.pdf" and
    // "x.pdf#page=4", but ".pdf#" goes first, so the path is "/Docs/both.pdf?x.pdf" and the
    // parameters are "page=4".
    struct Case {
        QString link;
        QString path;
        QString params;
    } cases[] = {
        {QStringLiteral("/Docs/Manual.PDF#page=3"), QStringLiteral("/Docs/Manual.PDF"),
         QStringLiteral("page=3")},
        {QStringLiteral("/Docs/q.pdf?page=2"), QStringLiteral("/Docs/q.pdf"), QStringLiteral("page=2")},
        {QStringLiteral("/Docs/both.pdf?x.pdf#page=4"), QStringLiteral("/Docs/both.pdf?x.pdf"),
         QStringLiteral("page=4")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        // Stored at the fake only, so the preview can open the document only after a download.
        fake.putFile(c.path, "%PDF");
        opened.clear();
        service->openCloudLink(c.link);
        ASSERT_TRUE(waitForIdle());
        // The handler gets the path of the cached copy, and the parameters always follow a "#":
        // "/Docs/q.pdf?page=2" ends up as its cache path plus "#page=2".
        EXPECT_EQ(opened, QStringList{cachePath(c.path) + QLatin1Char('#') + c.params});
    }
    // The handler refers to the local list, so it is taken off before that list goes away.
    Dropbox::setPdfLinkHandler({});
}

TEST_F(DropboxTasks, DuplicateOfflineAndCopyWorkOnTheNewestVersion) {
    signedInService();
    const QString path = QStringLiteral("/D/Plan.qvrx");
    uploaded(path, "old");
    // The service now has a newer revision than the record, so a duplicate made straight from the
    // cache would contain "old".
    fake.putFile(path, "newest");
    // " Copy" made unique among the names known here.
    writeLocal(QStringLiteral("/D/Plan Copy.qvrx"), "there");
    service->duplicateFile(path, QStringLiteral("EditorDocument_1"));
    ASSERT_TRUE(waitForIdle());
    const QString copy = QStringLiteral("/D/Plan Copy (1).qvrx");
    EXPECT_EQ(readLocal(copy), QByteArray("newest"));
    ASSERT_NE(service->fileInfo()->get(copy), nullptr);
    // The upload of the duplicate may still be running when the user task has ended, hence a wait
    // of its own.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fake.hasFile(copy); }, 10000));

    // Offline on marks the file after the download; off keeps the copy.
    fake.putFile(path, "newer still");
    service->setOffLineAvailable(path, true);
    ASSERT_TRUE(waitForIdle());
    EXPECT_TRUE(service->fileInfo()->isOfflineAvailable(path));
    EXPECT_EQ(readLocal(path), QByteArray("newer still"));
    // Switching off needs no download, so the result is checked right after the call.
    service->setOffLineAvailable(path, false);
    EXPECT_FALSE(service->fileInfo()->isOfflineAvailable(path));
    EXPECT_TRUE(QFileInfo::exists(cachePath(path)));

    // A copy to Dropbox itself does nothing.
    const int uploads = fake.http().requestCount(QStringLiteral("/2/files/upload"));
    service->copyToCloud(path, provider(), QStringLiteral("/Elsewhere"));
    ASSERT_TRUE(waitForIdle());
    QTest::qWait(20);
    EXPECT_EQ(fake.http().requestCount(QStringLiteral("/2/files/upload")), uploads);
    EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/Elsewhere"))));
}

} // namespace quorvix::test
