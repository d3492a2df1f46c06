// The Dropbox lister against the fake Dropbox: online listings with the
// browsing cache's interim answer, paged listings, the reconciliation of open
// maps after a complete listing, offline listings, searches and the folder
// preloader.
#include "dropbox_fixture.h"

#include <QJsonArray>

#include "clouds/dropbox/dropbox_browsing_cache.h"
#include "clouds/dropbox/dropbox_lister.h"
#include "clouds/dropbox/dropbox_metadata_preloader.h"
#include "platform/string_table.h"

namespace quorvix::test {

namespace {

// Records what a lister answers.
class DropboxListerAnswers : public CloudListerDelegate {
public:
    // One call of the delegate. Without a value, items means that no list was given; an empty list
    // would mean a folder with nothing in it. The tests tell the two apart.
    struct Answer {
        std::optional<FileListItems> items;
        QString folder;
        ListerResult result;
    };
    // Appends in order of arrival, so an index into answers is the position of the call, across
    // all listers that share this delegate.
    void listerCompleted(const std::optional<FileListItems> &items, const QString &folderId,
                         ListerResult result) override {
        answers.append({items, folderId, result});
    }
    // Runs the event loop until at least this many answers are in, counted from the last clear and
    // not from this call. More answers than asked for also satisfy it, so a test that needs an
    // exact number checks the size afterwards.
    bool waitForCount(int count, int timeoutMs = 20000) {
        return QTest::qWaitFor([&] { return answers.size() >= count; }, timeoutMs);
    }
    // Gives an empty list both for an answer without items and for an empty folder; where that
    // matters, a test looks at items itself. The answer must have arrived before it is asked for.
    QStringList names(int index) const {
        QStringList names;
        if (answers.at(index).items)
            for (const FileListItemPtr &item : *answers.at(index).items)
                names << item->fileName();
        return names;
    }
    QList<Answer> answers;
};

// One file or folder as the service describes it. The id, revision and size are the same in each
// entry, so the tests that use it tell rows apart by name and path.
QJsonObject dropboxListerEntry(const QString &tag, const QString &name, const QString &path) {
    return {{QStringLiteral(".tag"), tag},
            {QStringLiteral("name"), name},
            {QStringLiteral("path_display"), path},
            {QStringLiteral("path_lower"), path.toLower()},
            {QStringLiteral("id"), QStringLiteral("id:x")},
            {QStringLiteral("rev"), QStringLiteral("0123456789")},
            {QStringLiteral("size"), 3},
            {QStringLiteral("server_modified"), QStringLiteral("2026-03-01T09:00:00Z")}};
}

// A listing complete in one page: it has a cursor, but has_more is false, so the lister must not
// go on to ask for more.
FakeHttpResponse dropboxListerPage(const QJsonArray &entries) {
    return FakeHttpResponse::json(200, {{QStringLiteral("entries"), entries},
                                        {QStringLiteral("cursor"), QStringLiteral("c")},
                                        {QStringLiteral("has_more"), false}});
}

constexpr quint32 DropboxListerAllTypes = FileListAllTypesMask;

} // namespace

// The delegate lives in the fixture and the listers in the test bodies, so a lister is gone before
// the object it answers to.
class DropboxListerTest : public DropboxFixture {
protected:
    // Searches backwards for the newest first-page request; the exact match passes over
    // continuations, which go to a longer path. The fallback text keeps "nothing was listed" apart
    // from the root, whose requested path is empty.
    QString lastListedPath() {
        for (qsizetype i = fake.http().requests().size() - 1; i >= 0; --i) {
            const FakeHttpRequest &request = fake.http().requests().at(i);
            if (request.path == QLatin1String("/2/files/list_folder"))
                return request.json().value(QStringLiteral("path")).toString();
        }
        return QStringLiteral("<none>");
    }
    DropboxListerAnswers answers;
};

TEST_F(DropboxListerTest, FolderSeenThisRunAnswersFromTheCacheFirstThenOnline) {
    signedInService();
    fake.putFile(QStringLiteral("/Work/Plan.qvrx"), "p");
    fake.putFile(QStringLiteral("/Work/Notes/n.txt"), "n");
    fake.putFile(QStringLiteral("/Top.qvrx"), "t");
    DropboxLister lister(service.get(), &answers);

    // The root is asked for with the empty path and kept under "/".
    lister.loadContentsOfFolderId(QStringLiteral("/"), DropboxListerAllTypes, false);
    EXPECT_TRUE(answers.answers.isEmpty()) << "answers come from the event loop";
    ASSERT_TRUE(answers.waitForCount(1));
    EXPECT_EQ(answers.answers[0].result, ListerResult::Online);
    // Folders come before files: by name alone "Top.qvrx" would precede "Work".
    EXPECT_EQ(answers.names(0), (QStringList{QStringLiteral("Work"), QStringLiteral("Top.qvrx")}));
    EXPECT_EQ(lastListedPath(), QString());
    EXPECT_NE(service->browsingCache()->get(QStringLiteral("/")), nullptr);

    // A folder named with a trailing "/": first online only, then cache and online.
    for (int round = 0; round < 2; ++round) {
        // The first round brings one answer, for a total of 2; the second brings an interim and an
        // online one, for a total of 4.
        lister.loadContentsOfFolderId(QStringLiteral("/work/"), FileListFoldersAndMapsMask, false);
        ASSERT_TRUE(answers.waitForCount(round == 0 ? 2 : 4));
    }
    // The trailing "/" is taken off for the service, while the answers checked below name the
    // folder just as the caller wrote it.
    EXPECT_EQ(lastListedPath(), QStringLiteral("/work"));
    ASSERT_EQ(answers.answers.size(), 4);
    EXPECT_EQ(answers.answers[1].result, ListerResult::Online);
    EXPECT_EQ(answers.answers[2].result, ListerResult::Interim);
    EXPECT_EQ(answers.answers[3].result, ListerResult::Online);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(answers.answers[i].folder, QStringLiteral("/work/"));
        EXPECT_EQ(answers.names(i), (QStringList{QStringLiteral("Notes"), QStringLiteral("Plan.qvrx")}));
    }
    // Row 1, after the folder "Notes". Its path has the service's letter case, not that of the
    // "/work/" asked for.
    const FileListItemPtr plan = answers.answers[3].items->at(1);
    EXPECT_EQ(plan->path(), QStringLiteral("/Work/Plan.qvrx"));
    EXPECT_EQ(plan->size(), 1u);
    EXPECT_TRUE(plan->modified().isValid());
    EXPECT_FALSE(lister.busy());
}

// 5,000 entries in pages of 2,000: every row when each page comes; when the
// second page fails, one error answer, nothing kept, and an open map missing
// from the partial listing is not touched.
TEST_F(DropboxListerTest, PagedListingIsCompleteOrLeavesNothingBehind) {
    signedInService();
    // 5,000 files make pages of 2,000, 2,000 and 1,000: one first request and two continuations.
    fake.listPageSize = 2000;
    for (int i = 0; i < 5000; ++i)
        fake.putFile(QStringLiteral("/Big/m%1.qvrx").arg(i, 4, 10, QLatin1Char('0')), "x");
    // Both rounds use the same service and the same 5,000 files, so whatever the first round
    // leaves behind has to be cleared or made again here.
    for (const bool continuationFails : {true, false}) {
        SCOPED_TRACE(continuationFails ? "continuation fails" : "every page");
        answers.answers.clear();
        feedback.shown.clear();
        // With the folder still in the browsing cache an interim answer would come first, and
        // answer 0 would no longer be the outcome under test.
        service->browsingCache()->clear();
        // An open map uploaded earlier that the service no longer has.
        cacheFile(QStringLiteral("/Big/Gone.qvrx"), "g", QStringLiteral("0123456789abc"));
        // Reconciliation concerns open maps, so the map needs an editor for as long as the listing
        // runs.
        auto editor =
            std::make_unique<TestEditor>(service->dropboxProvider(), QStringLiteral("/Big/Gone.qvrx"));
        // One queued failure meets the first continuation, the second page: 2,000 rows have been
        // read by then and must not be passed on.
        if (continuationFails)
            fake.http().enqueue(
                QStringLiteral("/2/files/list_folder/continue"),
                FakeHttpResponse::json(409, {{QStringLiteral("error_summary"), QStringLiteral("reset/..")}}));
        DropboxLister lister(service.get(), &answers);
        lister.loadContentsOfFolderId(QStringLiteral("/Big"), DropboxListerAllTypes, false);
        ASSERT_TRUE(answers.waitForCount(1));
        // Leaves the event loop time to deliver a second answer, should one come; the exact count
        // below would then fail.
        QTest::qWait(20);
        ASSERT_EQ(answers.answers.size(), 1);
        if (continuationFails) {
            EXPECT_EQ(answers.answers[0].result, ListerResult::Error);
            EXPECT_FALSE(answers.answers[0].items.has_value());
            EXPECT_EQ(service->browsingCache()->get(QStringLiteral("/Big")), nullptr);
            // "Gone.qvrx" is missing from the rows read so far, but a partial listing proves
            // nothing: taking it as complete would delete the copy of an open map.
            EXPECT_NE(service->fileInfo()->get(QStringLiteral("/Big/Gone.qvrx")), nullptr);
            EXPECT_TRUE(QFileInfo::exists(cachePath(QStringLiteral("/Big/Gone.qvrx"))));
            ASSERT_FALSE(feedback.shown.isEmpty());
            EXPECT_EQ(feedback.shown.last().first,
                      localizedString(QStringLiteral("db_directory_listing_error_state_text")));
        } else {
            EXPECT_EQ(answers.answers[0].result, ListerResult::Online);
            ASSERT_TRUE(answers.answers[0].items.has_value());
            EXPECT_EQ(answers.answers[0].items->size(), 5000);
            // Kept under "/Big" and found as "/big/": the browsing cache ignores case and the
            // trailing "/".
            ASSERT_NE(service->browsingCache()->get(QStringLiteral("/big/")), nullptr);
            EXPECT_EQ(service->browsingCache()->get(QStringLiteral("/big/"))->size(), 5000);
            // After the complete listing the same absence does count, and the record is forgotten.
            EXPECT_EQ(service->fileInfo()->get(QStringLiteral("/Big/Gone.qvrx")), nullptr);
        }
    }
}

// An answer of 200 that is no listing (a proxy's page, an empty or cut-off
// body, JSON without entries) fails the listing: it is no empty folder, and
// the open map the service still has stays.
TEST_F(DropboxListerTest, AnAnswerThatIsNoListingFailsAndKeepsTheFolder) {
    signedInService();
    const QString kept = QStringLiteral("/Work/Kept.qvrx");
    fake.putFile(kept, "k");
    // Recorded with an ordinary revision, so it counts as uploaded. If a bad answer passed for an
    // empty folder, this is the map that reconciliation would forget.
    cacheFile(kept, "k", QStringLiteral("0123456789abc"));
    TestEditor editor(service->dropboxProvider(), kept);
    for (const NotAListing &c : notAListingAnswers("entries")) {
        SCOPED_TRACE(c.name);
        answers.answers.clear();
        feedback.shown.clear();
        service->browsingCache()->clear();
        // For a failure on a later page a proper first page comes first. It has no entries, so a
        // lister that gave up quietly after it would report an empty folder.
        if (c.laterPage)
            fake.http().enqueue(QStringLiteral("/2/files/list_folder"),
                                FakeHttpResponse::json(200, {{QStringLiteral("entries"), QJsonArray()},
                                                             {QStringLiteral("cursor"), QStringLiteral("c")},
                                                             {QStringLiteral("has_more"), true}}));
        // The body that is no listing arrives with status 200, so the status alone does not reveal
        // the failure.
        fake.http().enqueue(c.laterPage ? QStringLiteral("/2/files/list_folder/continue")
                                        : QStringLiteral("/2/files/list_folder"),
                            FakeHttpResponse::text(200, c.body));
        DropboxLister lister(service.get(), &answers);
        lister.loadContentsOfFolderId(QStringLiteral("/Work/"), DropboxListerAllTypes, false);
        ASSERT_TRUE(answers.waitForCount(1));
        EXPECT_EQ(answers.answers[0].result, ListerResult::Error);
        EXPECT_FALSE(answers.answers[0].items.has_value());
        EXPECT_EQ(service->browsingCache()->get(QStringLiteral("/Work/")), nullptr);
        EXPECT_NE(service->fileInfo()->get(kept), nullptr);
        EXPECT_TRUE(QFileInfo::exists(cachePath(kept)));
        ASSERT_FALSE(feedback.shown.isEmpty());
        // The second part of the feedback is the message, which names the cause; the test of paged
        // listings checks the first part, the title.
        EXPECT_EQ(feedback.shown.last().second,
                  localizedString(QStringLiteral("cloud_answer_not_a_listing")));
    }
}

// The listing bounds leave room for large folders: 100,000 entries in pages
// of 2,000 list whole, with the default limits.
TEST_F(DropboxListerTest, AFolderOfAHundredThousandEntriesListsWhole) {
    signedInService();
    constexpr int PerPage = 2000;
    constexpr int Pages = 100000 / PerPage;
    // Counts the pages served. The script below holds a reference to it, so the script has to be
    // taken away before this variable goes out of scope.
    int page = 0;
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        // The prefix covers both the first request and its continuations; other requests are left
        // to the fake.
        if (!request.path.startsWith(QLatin1String("/2/files/list_folder")))
            return std::nullopt;
        QJsonArray entries;
        for (int i = 0; i < PerPage; ++i) {
            // Numbered across pages: row 5 of the second page is 1 * 2000 + 5, "m002005.qvrx". No
            // name comes twice, so the total shows whether a row was lost.
            const QString name = QStringLiteral("m%1.qvrx").arg(page * PerPage + i, 6, 10, QLatin1Char('0'));
            entries.append(dropboxListerEntry(QStringLiteral("file"), name, QStringLiteral("/Huge/") + name));
        }
        // Counted before the answer is built: the fiftieth page has page at 50, so has_more is 50
        // < 50, false. The cursors run from "c1" to "c50" without a repeat, which matters because
        // a repeated cursor ends a listing early.
        ++page;
        return FakeHttpResponse::json(200, {{QStringLiteral("entries"), entries},
                                            {QStringLiteral("cursor"), QStringLiteral("c%1").arg(page)},
                                            {QStringLiteral("has_more"), page < Pages}});
    });
    DropboxLister lister(service.get(), &answers);
    lister.loadContentsOfFolderId(QStringLiteral("/Huge"), DropboxListerAllTypes, false);
    // Fifty pages of 2,000 entries: a busy machine may take a while.
    ASSERT_TRUE(answers.waitForCount(1, 300000)) << page << " pages";
    fake.http().setScript({});
    ASSERT_EQ(answers.answers.size(), 1);
    // Exactly 50 requests: no page was skipped or fetched twice, and none was asked for after the
    // last.
    EXPECT_EQ(page, Pages);
    EXPECT_EQ(answers.answers[0].result, ListerResult::Online);
    ASSERT_TRUE(answers.answers[0].items.has_value());
    EXPECT_EQ(answers.answers[0].items->size(), 100000);
    EXPECT_TRUE(feedback.shown.isEmpty());
}

// A service whose listing never ends: has_more stays true, with a cursor it
// sent before or a new one on every page. The listing stops at the repeated
// cursor or at the limits, shows what it read with the error, and leaves
// the browsing cache as it was.
TEST_F(DropboxListerTest, ListingThatNeverEndsStopsAndShowsWhatItRead) {
    for (const EndlessListingCase &c : EndlessListingCases) {
        SCOPED_TRACE(c.name);
        // Must be set before the service is made: environment() copies the limits into the
        // settings, and a later change would not reach them.
        listingLimits = c.limits;
        signedInService();
        answers.answers.clear();
        feedback.shown.clear();
        int page = 0;
        fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            if (!request.path.startsWith(QLatin1String("/2/files/list_folder")))
                return std::nullopt;
            ++page;
            // The case picks the cursor for each page number, counted from 1: one sent before, or
            // a new one.
            const QString cursor = c.continuation(page);
            QJsonArray entries;
            for (int i = 0; i < 2; ++i) {
                const QString name = QStringLiteral("m%1-%2.qvrx").arg(page).arg(i);
                entries.append(
                    dropboxListerEntry(QStringLiteral("file"), name, QStringLiteral("/Loop/") + name));
            }
            return FakeHttpResponse::json(200, {{QStringLiteral("entries"), entries},
                                                {QStringLiteral("cursor"), cursor},
                                                {QStringLiteral("has_more"), true}});
        });
        DropboxLister lister(service.get(), &answers);
        lister.loadContentsOfFolderId(QStringLiteral("/Loop"), DropboxListerAllTypes, false);
        ASSERT_TRUE(answers.waitForCount(1));
        // Gives a lister that had not really stopped time to ask for another page, which would
        // push page beyond the expected count.
        QTest::qWait(20);
        fake.http().setScript({});
        EXPECT_EQ(page, c.pages);
        ASSERT_EQ(answers.answers.size(), 1);
        // The answer is an ordinary online one although the listing is incomplete; the feedback is
        // what tells the user that it did not end.
        EXPECT_EQ(answers.answers[0].result, ListerResult::Online);
        // Two rows a page, with the page number in the name: what was read before the stop is
        // passed on in full.
        EXPECT_EQ(answers.names(0).size(), 2 * c.pages);
        ASSERT_FALSE(feedback.shown.isEmpty());
        EXPECT_EQ(feedback.shown.last().second, CloudListingBounds::didNotEndText());
        // A truncated listing in the browsing cache would be shown as the folder's content the
        // next time it is opened.
        EXPECT_EQ(service->browsingCache()->get(QStringLiteral("/Loop")), nullptr);
        // The next case needs a service with its own limits, so the shared instance and then the
        // fixture's pointer are let go, in the order that releaseService() uses.
        Dropbox::releaseShared();
        service.reset();
    }
}

// After a complete listing: an open uploaded map the service no longer lists
// is forgotten and the user told; with changes not uploaded it is kept as a
// new file (uploaded again) and the user told; a never-uploaded map is kept.
TEST_F(DropboxListerTest, CompleteListingReconcilesOpenMapsOfTheFolder) {
    signedInService();
    fake.putFile(QStringLiteral("/Work/Stays.qvrx"), "s");
    const QString gone = QStringLiteral("/Work/Gone.qvrx");
    const QString changed = QStringLiteral("/Work/Changed.qvrx");
    const QString fresh = QStringLiteral("/Work/Fresh.qvrx");
    const QString elsewhere = QStringLiteral("/Other/Gone.qvrx");
    // Four open maps the listing of "/Work" will not name, one for each outcome: uploaded and
    // unchanged, uploaded and edited since, never uploaded, and in another folder.
    cacheFile(gone, "g", QStringLiteral("0123456789abc"));
    cacheFile(changed, "c", QStringLiteral("0123456789abd"));
    // The edit gives the file a date five seconds ahead, so it no longer matches the record; that
    // difference is what marks the copy as changed.
    editLocal(changed, "c, edited here");
    cacheFile(fresh, "f", DropboxFileInfoItem::makeNewFileRev());
    cacheFile(elsewhere, "o", QStringLiteral("0123456789abe"));
    // All four need an editor. Without one for "elsewhere", its survival would not show that the
    // folder is what protects it.
    TestEditor goneEditor(service->dropboxProvider(), gone);
    TestEditor changedEditor(service->dropboxProvider(), changed);
    TestEditor freshEditor(service->dropboxProvider(), fresh);
    TestEditor elsewhereEditor(service->dropboxProvider(), elsewhere);

    DropboxLister lister(service.get(), &answers);
    lister.loadContentsOfFolderId(QStringLiteral("/Work/"), DropboxListerAllTypes, false);
    ASSERT_TRUE(answers.waitForCount(1));
    EXPECT_EQ(answers.answers[0].result, ListerResult::Online);

    EXPECT_EQ(service->fileInfo()->get(gone), nullptr);
    EXPECT_FALSE(QFileInfo::exists(cachePath(gone)));
    ASSERT_NE(service->fileInfo()->get(changed), nullptr);
    // The revision now marks a new file, so the map will be uploaded again; the bytes edited here
    // must come through untouched.
    EXPECT_TRUE(service->fileInfo()->get(changed)->isNew());
    EXPECT_EQ(readLocal(changed), QByteArray("c, edited here"));
    ASSERT_NE(service->fileInfo()->get(fresh), nullptr);
    EXPECT_TRUE(QFileInfo::exists(cachePath(fresh)));
    EXPECT_NE(service->fileInfo()->get(elsewhere), nullptr) << "another folder is not judged";
    // The never-uploaded map is listed with its local date.
    EXPECT_TRUE(answers.names(0).contains(QStringLiteral("Fresh.qvrx")));

    // Other feedback may be shown as well, so just the messages under this title are counted.
    const QString notFound = service->dropboxProvider()->fileNotFoundOnCloudError();
    QStringList told;
    for (const auto &[title, message] : std::as_const(feedback.shown))
        if (title == notFound)
            told << message;
    ASSERT_EQ(told.size(), 2);
    // For the map that was dropped the message is the bare path; for the one that was kept the
    // path is looked for inside a longer text.
    EXPECT_TRUE(told.contains(gone));
    EXPECT_TRUE(told.join(QLatin1Char('\n')).contains(changed));
    // The kept changes go up as a new file.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fake.hasFile(changed); }, 10000));
    EXPECT_EQ(fake.file(changed).data, QByteArray("c, edited here"));
}

TEST_F(DropboxListerTest, MissingFolderIsForgottenAndOfflineListsTheCache) {
    signedInService();
    // Cached here but unknown to the fake, so the service answers that there is no such folder.
    cacheFile(QStringLiteral("/Gone/x.qvrx"), "x", QStringLiteral("0123456789abc"));
    DropboxLister lister(service.get(), &answers);
    lister.loadContentsOfFolderId(QStringLiteral("/Gone/"), DropboxListerAllTypes, false);
    ASSERT_TRUE(answers.waitForCount(1));
    EXPECT_EQ(answers.answers[0].result, ListerResult::NotFound);
    EXPECT_EQ(answers.answers[0].folder, QStringLiteral("/Gone/"));
    EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/Gone"))));
    EXPECT_EQ(service->fileInfo()->get(QStringLiteral("/Gone/x.qvrx")), nullptr);
    // Forgetting a folder must stop at that folder; the root of the cache stays.
    EXPECT_TRUE(QFileInfo::exists(cachePath(QStringLiteral("/"))));

    // Offline: files with a record (named as the service reported), folders in lower case.
    cacheFile(QStringLiteral("/Work/Plan.qvrx"), "p", QStringLiteral("0123456789abc"));
    service->fileInfo()->setOfflineAvailable(QStringLiteral("/Work/Plan.qvrx"), true);
    // A file without a record: it lies in the folder but has to be missing from the offline list.
    writeLocal(QStringLiteral("/Work/stray.qvrx"), "s");
    cacheFile(QStringLiteral("/Work/Sub Folder/In.qvrx"), "i", QStringLiteral("0123456789abd"));
    network.setOnline(false);
    lister.loadContentsOfFolderId(QStringLiteral("/Work/"), DropboxListerAllTypes, false);
    ASSERT_TRUE(answers.waitForCount(2));
    EXPECT_EQ(answers.answers[1].result, ListerResult::Offline);
    // The folder's name is taken from the disk, where the cache has it in lower case; the file's
    // name comes from its record and keeps its capitals.
    EXPECT_EQ(answers.names(1), (QStringList{QStringLiteral("sub folder"), QStringLiteral("Plan.qvrx")}));
    EXPECT_EQ(answers.answers[1].items->at(1)->path(), QStringLiteral("/Work/Plan.qvrx"));
    EXPECT_TRUE(answers.answers[1].items->at(1)->offlineAvailable());
    // A folder the cache does not have: no list at all.
    lister.loadContentsOfFolderId(QStringLiteral("/Nowhere/"), DropboxListerAllTypes, false);
    ASSERT_TRUE(answers.waitForCount(3));
    // Still an offline answer, but without a list: the cache knows nothing about the folder, which
    // is not the same as knowing it to be empty.
    EXPECT_EQ(answers.answers[2].result, ListerResult::Offline);
    EXPECT_FALSE(answers.answers[2].items.has_value());
}

// Names that begin with a dot make hidden copies and folders in the cache:
// offline they are listed as any other; a save's scratch file is not.
TEST_F(DropboxListerTest, OfflineListsNamesThatBeginWithADot) {
    signedInService();
    cacheFile(QStringLiteral("/Work/.Plan.qvrx"), "p", QStringLiteral("0123456789abc"));
    cacheFile(QStringLiteral("/Work/.Archive/Old.qvrx"), "o", QStringLiteral("0123456789abd"));
    // Begins with a dot like the map beside it but has no record. The record, not the dot, decides
    // what is listed.
    writeLocal(QStringLiteral("/Work/.plan.qvrx.AbC123"), "a save under way");
    network.setOnline(false);
    DropboxLister lister(service.get(), &answers);
    lister.loadContentsOfFolderId(QStringLiteral("/Work/"), DropboxListerAllTypes, false);
    ASSERT_TRUE(answers.waitForCount(1));
    EXPECT_EQ(answers.answers[0].result, ListerResult::Offline);
    EXPECT_EQ(answers.names(0), (QStringList{QStringLiteral(".archive"), QStringLiteral(".Plan.qvrx")}));
}

TEST_F(DropboxListerTest, BusyAnswersSevenUnsafeEntriesAreLeftOutAndCancelEndsAnswers) {
    signedInService();
    DropboxLister lister(service.get(), &answers);
    // An answer that never comes keeps the lister busy for as long as the test needs.
    FakeHttpResponse hanging;
    hanging.hang = true;
    fake.http().enqueue(QStringLiteral("/2/files/list_folder"), hanging);
    lister.loadContentsOfFolderId(QStringLiteral("/A/"), DropboxListerAllTypes, false);
    // Waits until the request has reached the fake, so that the next two calls meet a listing
    // under way.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fake.http().requestCount(QStringLiteral("/2/files/list_folder")) == 1; }));
    // A busy lister refuses a second listing and a search alike. It does not queue them, and the
    // answer names the refused folder rather than the one being listed.
    lister.loadContentsOfFolderId(QStringLiteral("/B/"), DropboxListerAllTypes, false);
    lister.loadSearchResults(QStringLiteral("x"), false);
    ASSERT_TRUE(answers.waitForCount(2));
    EXPECT_EQ(answers.answers[0].result, ListerResult::Busy);
    EXPECT_EQ(answers.answers[0].folder, QStringLiteral("/B/"));
    EXPECT_EQ(answers.answers[1].result, ListerResult::Busy);
    // Ends the listing that hangs. The lister is free at once, without waiting for the connection,
    // and no answer for "/A/" is delivered.
    lister.cancel();
    EXPECT_FALSE(lister.busy());

    // Names and paths that could lead outside the cache are never listed.
    DropboxLister second(service.get(), &answers);
    fake.addFolder(QStringLiteral("/A"));
    // Three entries to leave out for three reasons: a name that is "..", a path that climbs out
    // through "..", and a harmless path in a folder other than the one listed. The fourth shows
    // that the rest of the page is still used.
    fake.http().enqueue(
        QStringLiteral("/2/files/list_folder"),
        dropboxListerPage(
            {dropboxListerEntry(QStringLiteral("file"), QStringLiteral(".."), QStringLiteral("/A/..")),
             dropboxListerEntry(QStringLiteral("file"), QStringLiteral("x.qvrx"),
                                QStringLiteral("/A/../../x.qvrx")),
             dropboxListerEntry(QStringLiteral("file"), QStringLiteral("y.qvrx"),
                                QStringLiteral("/Elsewhere/y.qvrx")),
             dropboxListerEntry(QStringLiteral("file"), QStringLiteral("Good.qvrx"),
                                QStringLiteral("/A/Good.qvrx"))}));
    second.loadContentsOfFolderId(QStringLiteral("/A/"), DropboxListerAllTypes, false);
    ASSERT_TRUE(answers.waitForCount(3));
    EXPECT_EQ(answers.answers[2].result, ListerResult::Online);
    EXPECT_EQ(answers.names(2), QStringList{QStringLiteral("Good.qvrx")});
    // The entries left out must not reach the browsing cache either, or the interim answer would
    // bring them back.
    EXPECT_EQ(service->browsingCache()->get(QStringLiteral("/A"))->size(), 1);

    // A cancelled lister answers nothing, not even what it had already posted.
    second.loadContentsOfFolderId(QStringLiteral("/A/"), DropboxListerAllTypes, false);
    // "/A" is in the browsing cache by now, so an interim answer may already be waiting in the
    // event loop. Cancelling before the loop runs has to stop that one too: the count stays at 3.
    second.cancel();
    QTest::qWait(50);
    EXPECT_EQ(answers.answers.size(), 3);
}

TEST_F(DropboxListerTest, SearchAsksForMapNamesOnlineAndUsesTheSearchCacheOffline) {
    signedInService();
    QJsonArray matches;
    // The service's matches are filtered again here. The PDF goes, and so does "Plan Old.QVRX",
    // whose extension differs only in case.
    for (const QString &name :
         {QStringLiteral("Plan.qvrx"), QStringLiteral("Plan.pdf"), QStringLiteral("Plan Old.QVRX")})
        matches.append(QJsonObject{
            {QStringLiteral("metadata"),
             QJsonObject{{QStringLiteral(".tag"), QStringLiteral("metadata")},
                         {QStringLiteral("metadata"),
                          dropboxListerEntry(QStringLiteral("file"), name, QStringLiteral("/S/") + name)}}}});
    fake.http().enqueue(QStringLiteral("/2/files/search_v2"),
                        FakeHttpResponse::json(200, {{QStringLiteral("matches"), matches},
                                                     {QStringLiteral("has_more"), false}}));
    DropboxLister lister(service.get(), &answers);
    lister.loadSearchResults(QStringLiteral("plan"), false);
    ASSERT_TRUE(answers.waitForCount(1));
    EXPECT_EQ(answers.answers[0].result, ListerResult::SearchResults);
    EXPECT_EQ(answers.names(0), QStringList{QStringLiteral("Plan.qvrx")});
    EXPECT_EQ(answers.answers[0].items->at(0)->path(), QStringLiteral("/S/Plan.qvrx"));
    // The service is also asked to limit the search to map files, so that fewer useless matches
    // have to be sent.
    const QJsonObject asked = fake.http().requests().last().json();
    EXPECT_EQ(
        asked.value(QStringLiteral("options")).toObject().value(QStringLiteral("file_extensions")).toArray(),
        QJsonArray{QStringLiteral("qvrx")});

    // Offline only cached maps are searched, by title.
    cacheFile(QStringLiteral("/Trips/Trip Plan.qvrx"), "t", QStringLiteral("0123456789abc"));
    // In the folder "/Trips" but without "trip" in its title: the search must not match the path.
    cacheFile(QStringLiteral("/Trips/Budget.qvrx"), "b", QStringLiteral("0123456789abd"));
    network.setOnline(false);
    lister.loadSearchResults(QStringLiteral("trip"), false);
    ASSERT_TRUE(answers.waitForCount(2));
    // The same result as online, so a caller cannot tell from it that only cached maps were
    // searched.
    EXPECT_EQ(answers.answers[1].result, ListerResult::SearchResults);
    EXPECT_EQ(answers.names(1), QStringList{QStringLiteral("Trip Plan.qvrx")});

    // A failing search says so.
    network.setOnline(true);
    fake.http().enqueue(QStringLiteral("/2/files/search_v2"), FakeHttpResponse::text(400, "bad query"));
    lister.loadSearchResults(QStringLiteral("x"), false);
    ASSERT_TRUE(answers.waitForCount(3));
    // A failed search has its own result, apart from the Error of a failed listing.
    EXPECT_EQ(answers.answers[2].result, ListerResult::SearchError);
}

// The preloader lists "/", the folders of recent Dropbox maps, "/Quorvix" and
// then subfolders of those (never of "/"), four folders at most.
TEST_F(DropboxListerTest, PreloaderOrderWithAndWithoutRecentMaps) {
    // Signed in without preloading, so that the first folder requests are those of the rounds
    // below.
    signedInService();
    for (const QString &path : {QStringLiteral("/Quorvix/A/a.qvrx"), QStringLiteral("/Quorvix/B/b.qvrx"),
                                QStringLiteral("/Quorvix/C/c.qvrx"), QStringLiteral("/Zeta/z.qvrx"),
                                QStringLiteral("/Work/Plan.qvrx"), QStringLiteral("/Trips/2025/t.qvrx")})
        fake.putFile(path, "x");
    // Recent maps carry the id of the provider they belong to; the entry under "LocalStore" must
    // not lead to a request for "/Other".
    const QString dropboxId = service->dropboxProvider()->id();
    // The requested paths in order, the root as an empty path. Without recent maps, "/Quorvix/C"
    // would be the fifth folder and falls away, and "/Zeta" is left out as a subfolder of the
    // root. With them, "/Work" and "/work" count as one folder, and "/Quorvix" takes the fourth
    // place, which leaves no room for its subfolders.
    struct Case {
        const char *name;
        QList<std::pair<QString, QString>> recent;
        QStringList expected;
    } cases[] = {
        {"no recent maps",
         {},
         {QString(), QStringLiteral("/Quorvix"), QStringLiteral("/Quorvix/A"), QStringLiteral("/Quorvix/B")}},
        {"recent maps, newest first",
         {{dropboxId, QStringLiteral("/Work/Plan.qvrx")},
          {QStringLiteral("LocalStore"), QStringLiteral("/Other/o.qvrx")},
          {dropboxId, QStringLiteral("/work/Second.qvrx")},
          {dropboxId, QStringLiteral("/Trips/2025/t.qvrx")}},
         {QString(), QStringLiteral("/Work"), QStringLiteral("/Trips/2025"), QStringLiteral("/Quorvix")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both rounds start without cached folders and with an empty request log, so the order
        // read below belongs to one round.
        service->browsingCache()->clear();
        fake.http().clearRequests();
        // The source refers to the current case and is set on the class, not on this service,
        // which is why it is taken away again after the loop.
        Dropbox::setRecentMapsSource([&c] { return c.recent; });
        service->setPreloadPending(true);
        // Starts the preloader and uses up the pending flag at once, so that a second check would
        // not start another.
        service->checkPreloadPending();
        EXPECT_FALSE(service->preloadPending());
        // The service has no preloader any more once it is done; the log is complete only then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service->preloader(); }, 10000));
        QStringList listed;
        for (const FakeHttpRequest &request : fake.http().requests())
            if (request.path == QLatin1String("/2/files/list_folder"))
                listed << request.json().value(QStringLiteral("path")).toString();
        EXPECT_EQ(listed, c.expected);
        // The root is entry 0, so this looks at the folder after it: a preloaded listing must land
        // in the browsing cache, where the next visit finds it.
        EXPECT_NE(service->browsingCache()->get(c.expected.at(1)), nullptr);
    }
    Dropbox::setRecentMapsSource({});
}

} // namespace quorvix::test
