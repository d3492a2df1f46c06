// The Google Drive folder lister against the fake Drive: the two roots of
// "home", the interim listing from the folder cache followed by the fresh
// one, listings of several pages (and one that breaks off), the offline
// listing from the caches, trashed entries, busy answers, and the search
// query with its escaping.
#include "gdrive_fixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include "clouds/gdrive/gdrive_folder_lister.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_lister_task.h"

namespace quorvix::test {

namespace {

// An answer without items differs from one with an empty list: the first means there are no rows
// to show at all, as for a folder unknown to the offline cache.
struct GDriveListerAnswer {
    std::optional<FileListItems> items;
    QString folderId;
    ListerResult result;

    // Treats missing items as an empty list, so a test that cares about the difference has to look
    // at `items` itself.
    QStringList names() const {
        QStringList list;
        for (const FileListItemPtr &item : items.value_or(FileListItems()))
            list << item->fileName();
        return list;
    }
};

class GDriveListerRecorder : public CloudListerDelegate {
public:
    // Keeps the answers in the order they arrive, since the tests tell an interim answer from the
    // final one by its position as well as its result.
    void listerCompleted(const std::optional<FileListItems> &items, const QString &folderId,
                         ListerResult result) override {
        answers.append({items, folderId, result});
    }
    QList<GDriveListerAnswer> answers;
};

} // namespace

// Work exists on the fake Drive but, unlike in the command tests, is not entered in the folder
// cache. A first listing of it therefore gives one answer; an interim answer comes first when a
// test has stored a listing or listed the folder before.
class GDriveLister : public GDriveFixture {
protected:
    void SetUp() override {
        GDriveFixture::SetUp();
        signedInService();
        lister = std::make_unique<GDriveFolderLister>(&recorder, service.get());
        work = fake.addFolder(QStringLiteral("Work"), fake.rootId);
        fake.http().clearRequests();
    }
    // The lister holds a plain pointer to the service and another to the recorder, so it is
    // destroyed before the base class releases the service.
    void TearDown() override {
        lister.reset();
        GDriveFixture::TearDown();
    }
    // Waits until `count` answers came, then a little longer for any that should not come.
    bool waitAnswers(int count) {
        // Waits for at least `count` answers. Tests that must rule out a surplus answer compare
        // the exact number afterwards, and the short extra wait gives a late one time to arrive.
        const bool came = QTest::qWaitFor([&] { return recorder.answers.size() >= count; }, 30000);
        QTest::qWait(20);
        return came;
    }
    // Matches the exact path and the GET method, so requests for single files, for new ids or for
    // creating a file are not counted. Each page of a listing counts as one.
    int listRequests() const {
        int count = 0;
        for (const FakeHttpRequest &request : const_cast<FakeGDriveServer &>(fake).http().requests())
            count += request.path == QLatin1String("/drive/v3/files") && request.method == "GET" ? 1 : 0;
        return count;
    }
    // Looks at the newest request of any kind, so it is meant to be called right after a listing
    // or search. The value is decoded, which lets tests compare the query as Drive reads it,
    // without percent signs.
    QString lastQuery() {
        const QList<FakeHttpRequest> &requests = fake.http().requests();
        return requests.isEmpty() ? QString()
                                  : requests.last().query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    }
    // A map made here and not uploaded yet, in the folder.
    QString newLocalMap(const QString &name, const QString &folder) {
        // The id comes from a counter and is not known to the fake Drive. An online listing can
        // therefore show such a map only by adding it from the local records.
        const QString id = QStringLiteral("1LocalNew") + QString::number(++m_localCount);
        GDriveMetadata metadata(id, QStringLiteral("qvrx"));
        metadata.setName(name);
        metadata.setParentIdentifier(folder);
        EXPECT_TRUE(service->fileInfo()->update(metadata));
        writeLocal(id, "never uploaded");
        return id;
    }

    GDriveListerRecorder recorder;
    std::unique_ptr<GDriveFolderLister> lister;
    QString work;

private:
    int m_localCount = 0;
};

TEST_F(GDriveLister, HomeListsBothRootsInOrderAlsoOfflineWithoutARequest) {
    // The network is off from the start, so the two roots have to come from what the service
    // already knows.
    network.setOnline(false);
    lister->loadContentsOfFolderId(QStringLiteral("home"), fileListTypeBit(FileListItemType::MindMap), false);
    EXPECT_TRUE(recorder.answers.isEmpty()) << "answers come on the event loop";
    ASSERT_TRUE(waitAnswers(1));
    ASSERT_EQ(recorder.answers.size(), 1);
    const GDriveListerAnswer &answer = recorder.answers.first();
    // The result is Online although there is no network: the roots are fixed and need no request,
    // so the answer is as good as a fresh one.
    EXPECT_EQ(answer.result, ListerResult::Online);
    EXPECT_EQ(answer.folderId, QStringLiteral("home"));
    EXPECT_EQ(answer.names(), QStringList({QStringLiteral("My Drive"), QStringLiteral("Shared with Me")}));
    // "My Drive" carries the real id of the account's root, known since sign-in, while "Shared
    // with Me" has a fixed name in place of a folder id.
    EXPECT_EQ(answer.items->at(0)->path(), service->folderCache()->rootFolderId());
    EXPECT_EQ(answer.items->at(1)->path(), QStringLiteral("sharedWithMe"));
    EXPECT_EQ(listRequests(), 0);
}

TEST_F(GDriveLister, KnownFolderAnswersInterimFromCacheThenOnline) {
    // The last listing knows Old.qvrx; Drive now also holds New.qvrx, a
    // trashed map and a trashed subfolder that the cache still knows.
    const QString old = fake.putFile(QStringLiteral("Old.qvrx"), work, "old");
    const QString gone = fake.addFolder(QStringLiteral("Gone"), work);
    GDriveFolderCache *folders = service->folderCache();
    // assureFolder is needed because Work is not in the cache yet. The entries stand for an
    // earlier listing, in which Old.qvrx and the subfolder Gone were both still there.
    folders->updateFolder(folders->assureFolder(work),
                          {GDriveMetadata::fromDriveFile(QJsonObject{{"id", old},
                                                                     {"name", "Old.qvrx"},
                                                                     {"fileExtension", "qvrx"},
                                                                     {"mimeType", "application/octet-stream"},
                                                                     {"parents", QJsonArray{work}}}),
                           GDriveMetadata::fromDriveFile(QJsonObject{{"id", gone},
                                                                     {"name", "Gone"},
                                                                     {"mimeType", GDriveMetadata::FolderMimeType},
                                                                     {"parents", QJsonArray{work}}})},
                          true);
    // Makes sure that the earlier listing entered the subfolder, as its absence at the end would
    // otherwise prove nothing.
    ASSERT_TRUE(folders->get(gone));
    fake.putFile(QStringLiteral("New.qvrx"), work, "new");
    fake.trashFile(fake.putFile(QStringLiteral("Trashed.qvrx"), work, "bin"));
    fake.trashFile(gone);
    newLocalMap(QStringLiteral("Draft.qvrx"), work);

    lister->loadContentsOfFolderId(work, FileListAllTypesMask, false);
    ASSERT_TRUE(waitAnswers(2));
    ASSERT_EQ(recorder.answers.size(), 2);
    // The interim answer joins the stored listing with the local Draft.qvrx. Folders come first,
    // then maps by name, so Gone stands ahead of Draft and Old.
    EXPECT_EQ(recorder.answers[0].result, ListerResult::Interim);
    EXPECT_EQ(recorder.answers[0].names(),
              QStringList({QStringLiteral("Gone"), QStringLiteral("Draft.qvrx"), QStringLiteral("Old.qvrx")}));
    // The final answer takes Drive's state: New.qvrx appears, Gone and Trashed.qvrx are left out
    // as trashed, and Draft.qvrx is again added from the local records.
    EXPECT_EQ(recorder.answers[1].result, ListerResult::Online);
    EXPECT_EQ(recorder.answers[1].folderId, work);
    EXPECT_EQ(recorder.answers[1].names(),
              QStringList({QStringLiteral("Draft.qvrx"), QStringLiteral("New.qvrx"), QStringLiteral("Old.qvrx")}));
    // The query does not exclude trashed entries, so the lister has to sort them out itself. Drive
    // returns Old, New, Trashed and Gone, which makes the four entries expected in the stored
    // listing; Draft is not one of them.
    EXPECT_EQ(lastQuery(), QStringLiteral("'%1' in parents").arg(work));
    // The trashed entries reached the caches: the listing holds them, the
    // trashed subfolder left the folder cache.
    EXPECT_EQ(folders->get(work)->items()->size(), 4);
    EXPECT_FALSE(folders->get(gone));
}

TEST_F(GDriveLister, EmptyKnownListingGivesInterimWithOnlyNewLocalFiles) {
    // Stores a listing that is known to be empty. That is different from no listing: it still
    // earns an interim answer, here with the local draft as its one row.
    service->folderCache()->updateFolder(service->folderCache()->assureFolder(work), {}, true);
    const QString draft = newLocalMap(QStringLiteral("Draft.qvrx"), work);
    lister->loadContentsOfFolderId(work, FileListAllTypesMask, false);
    ASSERT_TRUE(waitAnswers(2));
    EXPECT_EQ(recorder.answers[0].result, ListerResult::Interim);
    EXPECT_EQ(recorder.answers[0].names(), QStringList({QStringLiteral("Draft.qvrx")}));
    // The path of a row is the file's id, not a readable path.
    EXPECT_EQ(recorder.answers[0].items->first()->path(), draft);
    EXPECT_EQ(recorder.answers[1].result, ListerResult::Online);
    EXPECT_EQ(recorder.answers[1].names(), QStringList({QStringLiteral("Draft.qvrx")}));
}

TEST_F(GDriveLister, MapFilterKeepsFoldersOutOnlineButOfflineListsEveryKnownSubfolder) {
    fake.addFolder(QStringLiteral("Sub"), work);
    const QString plan = fake.putFile(QStringLiteral("Plan.qvrx"), work, "plan");
    fake.putFile(QStringLiteral("Notes.pdf"), work, "%PDF");
    const quint32 mapsOnly = fileListTypeBit(FileListItemType::MindMap);
    // Online the filter holds for folders too, so neither Sub nor the PDF is shown. The listing
    // still puts Sub into the folder cache, where the offline part below finds it.
    lister->loadContentsOfFolderId(work, mapsOnly, false);
    ASSERT_TRUE(waitAnswers(1));
    EXPECT_EQ(recorder.answers.last().result, ListerResult::Online);
    EXPECT_EQ(recorder.answers.last().names(), QStringList({QStringLiteral("Plan.qvrx")}));

    // The offline listing works from local data: this adds the record and the cached copy of the
    // map, and the next line marks it as kept for offline use.
    cacheFile(plan);
    service->fileInfo()->setOfflineAvailable(plan, true);
    recorder.answers.clear();
    network.setOnline(false);
    lister->loadContentsOfFolderId(work, mapsOnly, false);
    ASSERT_TRUE(waitAnswers(1));
    // Sub is listed although the filter asks for maps alone, so the user can still walk into
    // folders offline. The size of 4 is that of the cached content "plan".
    const GDriveListerAnswer &offline = recorder.answers.last();
    EXPECT_EQ(offline.result, ListerResult::Offline);
    EXPECT_EQ(offline.names(), QStringList({QStringLiteral("Sub"), QStringLiteral("Plan.qvrx")}));
    EXPECT_TRUE(offline.items->at(1)->offlineAvailable());
    EXPECT_EQ(offline.items->at(1)->size(), quint64(4));

    // A folder the cache does not know: no rows at all.
    recorder.answers.clear();
    lister->loadContentsOfFolderId(QStringLiteral("1UnknownFolder"), mapsOnly, false);
    ASSERT_TRUE(waitAnswers(1));
    EXPECT_EQ(recorder.answers.last().result, ListerResult::Offline);
    // Checks for missing items, not an empty list; names() would give the same result for both.
    EXPECT_FALSE(recorder.answers.last().items.has_value());
}

TEST_F(GDriveLister, PagesAreFollowedToTheEndAndABrokenListingChangesNoCache) {
    // One folder and 2999 maps make 3000 entries, which at 1000 a page take exactly three
    // requests, with no fourth one for an empty page.
    fake.listPageSize = 1000;
    const QString keep = fake.addFolder(QStringLiteral("Keep"), work);
    for (int i = 0; i < 2999; ++i)
        fake.putFile(QStringLiteral("Map %1.qvrx").arg(i), work, "m");
    lister->loadContentsOfFolderId(work, FileListAllTypesMask, false);
    ASSERT_TRUE(waitAnswers(1));
    ASSERT_EQ(recorder.answers.last().result, ListerResult::Online);
    EXPECT_EQ(recorder.answers.last().items->size(), 3000);
    EXPECT_EQ(listRequests(), 3);
    GDriveFolderCache *folders = service->folderCache();
    ASSERT_TRUE(folders->get(keep));
    ASSERT_EQ(folders->get(work)->items()->size(), 3000);

    // Drive drops Keep and a map; the second page of the next listing fails.
    fake.removeFile(keep);
    fake.putFile(QStringLiteral("Extra.qvrx"), work, "x");
    fake.http().setScript([](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        // The fake's page tokens are offsets, so "1000" asks for the second page. The first page
        // is still answered normally, and the listing breaks off after it has read some entries.
        if (request.query.queryItemValue(QStringLiteral("pageToken")) == QLatin1String("1000"))
            return FakeGDriveServer::driveError(400, QStringLiteral("invalid"), QStringLiteral("Invalid Value"));
        return std::nullopt;
    });
    recorder.answers.clear();
    lister->loadContentsOfFolderId(work, FileListAllTypesMask, false);
    ASSERT_TRUE(waitAnswers(2));
    // By now Work has a stored listing, so the old 3000 rows are shown first, before the failure
    // is known.
    EXPECT_EQ(recorder.answers[0].result, ListerResult::Interim);
    EXPECT_EQ(recorder.answers[0].items->size(), 3000);
    EXPECT_EQ(recorder.answers[1].result, ListerResult::Error);
    // One entry was removed and one added, so Drive again holds 3000 and the size alone could not
    // show a change. Keep still being cached is what proves that the half-read listing was thrown
    // away.
    EXPECT_TRUE(folders->get(keep)) << "a broken listing removed a subfolder";
    EXPECT_EQ(folders->get(work)->items()->size(), 3000);
    EXPECT_EQ(feedback.shown.size(), 1);
}

// An answer of 200 that is no listing (a proxy's page, an empty or cut-off
// body, JSON without files), on the first page or a later one, fails the
// listing and leaves the caches as the last complete listing left them.
TEST_F(GDriveLister, AnAnswerThatIsNoListingFailsAndChangesNoCache) {
    // With one entry a page, Keep and Plan.qvrx take two requests, so a bad answer can be placed
    // on the first page or on a later one.
    fake.listPageSize = 1;
    const QString keep = fake.addFolder(QStringLiteral("Keep"), work);
    fake.putFile(QStringLiteral("Plan.qvrx"), work, "m");
    lister->loadContentsOfFolderId(work, FileListAllTypesMask, false);
    ASSERT_TRUE(waitAnswers(1));
    ASSERT_EQ(recorder.answers.last().result, ListerResult::Online);
    GDriveFolderCache *folders = service->folderCache();
    ASSERT_TRUE(folders->get(keep));
    for (const NotAListing &c : notAListingAnswers("files")) {
        SCOPED_TRACE(c.name);
        recorder.answers.clear();
        feedback.shown.clear();
        fake.http().setScript([&c](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
            // Replaces just the page the case is about. With `laterPage` set, the request without
            // a token goes through to the fake and the one with a token gets the bad body; without
            // it, the other way round.
            if (request.path != QLatin1String("/drive/v3/files") ||
                request.query.hasQueryItem(QStringLiteral("pageToken")) != c.laterPage)
                return std::nullopt;
            return FakeHttpResponse::text(200, c.body);
        });
        lister->loadContentsOfFolderId(work, FileListAllTypesMask, false);
        ASSERT_TRUE(waitAnswers(2));
        // Each round still starts from the complete listing stored before the loop, which also
        // shows that the round before did no damage to it.
        EXPECT_EQ(recorder.answers[0].result, ListerResult::Interim);
        EXPECT_EQ(recorder.answers[1].result, ListerResult::Error);
        EXPECT_TRUE(folders->get(keep)) << "a listing that was none removed a subfolder";
        // The two entries are Keep and Plan.qvrx.
        EXPECT_EQ(folders->get(work)->items()->size(), 2);
        ASSERT_EQ(feedback.shown.size(), 1);
        EXPECT_TRUE(feedback.shown.first().second.contains(
            localizedString(QStringLiteral("cloud_answer_not_a_listing"))));
    }
    // The script refers to the loop's variable, so it is taken out before it could be called after
    // the loop.
    fake.http().setScript({});
}

// Drive answers page tokens A, B, A, … for ever: the listing stops at the
// repeated token, shows what it read with the error, and leaves the caches
// as they were.
TEST_F(GDriveLister, PageTokensThatRepeatEndTheListingWithWhatItRead) {
    int page = 0;
    fake.http().setScript([&](const FakeHttpRequest &request) -> std::optional<FakeHttpResponse> {
        // Anything but a listing request is left to the fake, so `page` counts the pages of this
        // listing alone.
        if (request.path != QLatin1String("/drive/v3/files") || request.method != "GET")
            return std::nullopt;
        ++page;
        const QString name = QStringLiteral("Map %1.qvrx").arg(page);
        const QJsonObject file{{QStringLiteral("id"), QStringLiteral("1Looped%1").arg(page)},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("fileExtension"), QStringLiteral("qvrx")},
                               {QStringLiteral("mimeType"), QStringLiteral("application/octet-stream")},
                               {QStringLiteral("parents"), QJsonArray{work}},
                               {QStringLiteral("trashed"), false}};
        // Odd pages point to A and even ones to B: page 1 gives A, page 2 gives B, page 3 gives A
        // again. That token was already used, so a fourth page is never asked for, although
        // comparing with the token just before would not notice the loop.
        return FakeHttpResponse::json(
            200, {{QStringLiteral("files"), QJsonArray{file}},
                  {QStringLiteral("nextPageToken"), page % 2 ? QStringLiteral("A") : QStringLiteral("B")}});
    });
    lister->loadContentsOfFolderId(work, FileListAllTypesMask, false);
    ASSERT_TRUE(waitAnswers(1));
    fake.http().setScript({});
    EXPECT_EQ(page, 3);
    ASSERT_EQ(recorder.answers.size(), 1);
    // The rows of all three pages are delivered as an Online answer, and the reason for stopping
    // is shown next to it as a single message.
    EXPECT_EQ(recorder.answers[0].result, ListerResult::Online);
    EXPECT_EQ(recorder.answers[0].names(),
              (QStringList{QStringLiteral("Map 1.qvrx"), QStringLiteral("Map 2.qvrx"),
                           QStringLiteral("Map 3.qvrx")}));
    ASSERT_EQ(feedback.shown.size(), 1);
    EXPECT_EQ(feedback.shown.first().second, CloudListingBounds::didNotEndText());
    // The folder may be missing from the cache, have no stored listing or have an empty one. Each
    // of these means that the partial rows were not kept as if they were the whole folder.
    const GDriveFolderInfoItem *folder = service->folderCache()->get(work);
    EXPECT_TRUE(!folder || !folder->items() || folder->items()->isEmpty());
}

TEST_F(GDriveLister, NotConnectedFallsBackToTheOfflineListing) {
    // Enters Work below the root, so the offline listing has a row to show; without it the test
    // could not tell a fallback from an empty answer.
    service->folderCache()->folderUpdated(GDriveMetadata::fromDriveFile(
        QJsonObject{{"id", work}, {"name", "Work"}, {"mimeType", GDriveMetadata::FolderMimeType},
                    {"parents", QJsonArray{fake.rootId}}}));
    fake.http().setScript([](const FakeHttpRequest &) -> std::optional<FakeHttpResponse> {
        FakeHttpResponse dropped;
        // The network still counts as online here, but the connection is dropped for every
        // request. The lister has to notice from the failed request that it should fall back.
        dropped.drop = true;
        return dropped;
    });
    lister->loadContentsOfFolderId(fake.rootId, FileListAllTypesMask, false);
    ASSERT_TRUE(waitAnswers(1));
    EXPECT_EQ(recorder.answers.last().result, ListerResult::Offline);
    EXPECT_EQ(recorder.answers.last().names(), QStringList({QStringLiteral("Work")}));
    // A lost connection is not reported as an error; the Offline result is enough to tell the
    // user.
    EXPECT_TRUE(feedback.shown.isEmpty());
}

TEST_F(GDriveLister, SecondRequestWhileBusyAnswersBusyAndTheFirstCompletes) {
    fake.putFile(QStringLiteral("Plan.qvrx"), work, "plan");
    lister->loadContentsOfFolderId(work, FileListAllTypesMask, false);
    // The lister is busy as soon as the call returns, before any answer, so the next two calls are
    // certain to meet a running listing.
    ASSERT_TRUE(lister->busy());
    lister->loadContentsOfFolderId(fake.rootId, FileListAllTypesMask, false);
    lister->loadSearchResults(QStringLiteral("Plan"), false);
    ASSERT_TRUE(waitAnswers(3));
    ASSERT_EQ(recorder.answers.size(), 3);
    // The refusals need no network and so overtake the first listing. Each carries the data of the
    // refused call, here the root's id, and leaves the running one alone: its answer still names
    // Work.
    EXPECT_EQ(recorder.answers[0].result, ListerResult::Busy);
    EXPECT_EQ(recorder.answers[0].folderId, fake.rootId);
    EXPECT_EQ(recorder.answers[1].result, ListerResult::Busy);
    EXPECT_EQ(recorder.answers[2].result, ListerResult::Online);
    EXPECT_EQ(recorder.answers[2].folderId, work);
    EXPECT_EQ(recorder.answers[2].names(), QStringList({QStringLiteral("Plan.qvrx")}));
}

TEST_F(GDriveLister, CancelledListerAnswersNothingMoreAndCanListAgain) {
    // A stored listing means that an interim answer is due soon after the call. Cancelling at once
    // has to hold back that answer as well as the one from Drive.
    service->folderCache()->updateFolder(service->folderCache()->assureFolder(work), {}, true);
    lister->loadContentsOfFolderId(work, FileListAllTypesMask, false);
    lister->cancel();
    EXPECT_FALSE(lister->busy());
    QTest::qWait(100);
    EXPECT_TRUE(recorder.answers.isEmpty());
    // Listing "home" needs no request, so its single answer shows that the lister can be used
    // again and that nothing from the cancelled listing slips in.
    lister->loadContentsOfFolderId(QStringLiteral("home"), FileListAllTypesMask, false);
    ASSERT_TRUE(waitAnswers(1));
    EXPECT_EQ(recorder.answers.size(), 1);
}

TEST_F(GDriveLister, UninitialisedAnswersBusyAndSignedOutAnswersError) {
    // A service that is signed in but not ready yet answers Busy without a message, as trying
    // again later may work.
    service->setInitialized(false);
    lister->loadContentsOfFolderId(work, FileListAllTypesMask, false);
    ASSERT_TRUE(waitAnswers(1));
    EXPECT_EQ(recorder.answers.last().result, ListerResult::Busy);
    EXPECT_TRUE(feedback.shown.isEmpty());

    // Being signed out will not pass by waiting, so it is an Error and shows a message. The
    // answers are not cleared in between, which is why the next wait asks for two.
    service->authHelper()->deauthenticate();
    lister->loadContentsOfFolderId(work, FileListAllTypesMask, false);
    ASSERT_TRUE(waitAnswers(2));
    EXPECT_EQ(recorder.answers.last().result, ListerResult::Error);
    EXPECT_EQ(feedback.shown.size(), 1);
    // Covers both calls: neither state lets a request go out.
    EXPECT_EQ(listRequests(), 0);
}

TEST_F(GDriveLister, SearchQueryEscapesQuotesAndBackslashes) {
    struct Case {
        const char *text;
        const char *sent; // the value between the quotes of "name contains"
    };
    // The first text would close the quoted value and add a condition of its own if its quotes
    // were sent bare. In the third, the quote gets a backslash and the typed backslash is doubled;
    // the backslash put before the quote must not be doubled in turn. The last shows that
    // brackets, ampersands and double quotes stay as typed.
    const Case cases[] = {
        {"a' or name contains 'b", "a\\' or name contains \\'b"},
        {"\\", "\\\\"},
        {"it's \\n", "it\\'s \\\\n"},
        {"Plan (2) & \"x\"", "Plan (2) & \"x\""},
    };
    // The name holds the first case's text literally, so the final search can find it only if the
    // escaped query still means what was typed.
    fake.putFile(QStringLiteral("a' or name contains 'b.qvrx"), work, "m");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        fake.http().clearRequests();
        recorder.answers.clear();
        lister->loadSearchResults(QString::fromUtf8(c.text), false);
        ASSERT_TRUE(waitAnswers(1));
        EXPECT_EQ(lastQuery(), QStringLiteral("mimeType = 'application/octet-stream' and name contains '%1'")
                                   .arg(QString::fromUtf8(c.sent)));
        // The fake refuses a query with anything after the value.
        EXPECT_EQ(recorder.answers.last().result, ListerResult::SearchResults);
    }
    // After the form of the query, this checks its effect: the escaped text matches the one file
    // whose name contains it.
    recorder.answers.clear();
    lister->loadSearchResults(QStringLiteral("a' or name contains 'b"), false);
    ASSERT_TRUE(waitAnswers(1));
    EXPECT_EQ(recorder.answers.last().names(), QStringList({QStringLiteral("a' or name contains 'b.qvrx")}));
}

TEST_F(GDriveLister, SearchKeepsOnlyUntrashedQvrxHitsAndOfflineReusesThem) {
    // Of the three files one may remain: "Plan Upper.QVRX" is dropped because the ending is
    // compared with its letter case, and "Plan Old.qvrx" because it is trashed. The search text
    // itself is in lower case and still finds "Plan".
    fake.putFile(QStringLiteral("Plan.qvrx"), work, "m");
    fake.putFile(QStringLiteral("Plan Upper.QVRX"), work, "m");
    fake.trashFile(fake.putFile(QStringLiteral("Plan Old.qvrx"), work, "m"));
    lister->loadSearchResults(QStringLiteral("plan"), false);
    ASSERT_TRUE(waitAnswers(1));
    EXPECT_EQ(recorder.answers.last().result, ListerResult::SearchResults);
    EXPECT_EQ(recorder.answers.last().names(), QStringList({QStringLiteral("Plan.qvrx")}));
    EXPECT_EQ(recorder.answers.last().items->first()->type(), FileListItemType::MindMap);

    network.setOnline(false);
    recorder.answers.clear();
    fake.http().clearRequests();
    // The same text as before is searched offline, so the earlier hits can be used again. The
    // requests were cleared just above, and the count of zero proves that the rows did not come
    // from Drive.
    lister->loadSearchResults(QStringLiteral("plan"), false);
    ASSERT_TRUE(waitAnswers(1));
    EXPECT_EQ(recorder.answers.last().names(), QStringList({QStringLiteral("Plan.qvrx")}));
    EXPECT_EQ(listRequests(), 0);
}

TEST_F(GDriveLister, SearchErrorAnswersSearchErrorWithNotification) {
    fake.http().setScript([](const FakeHttpRequest &) -> std::optional<FakeHttpResponse> {
        return FakeGDriveServer::driveError(400, QStringLiteral("invalid"), QStringLiteral("Invalid Value"));
    });
    lister->loadSearchResults(QStringLiteral("x"), false);
    ASSERT_TRUE(waitAnswers(1));
    // Searches have an error result of their own, apart from the Error of a folder listing.
    EXPECT_EQ(recorder.answers.last().result, ListerResult::SearchError);
    // A failed search delivers an empty list, not missing items, so reading the items here is
    // valid.
    EXPECT_TRUE(recorder.answers.last().items->isEmpty());
    ASSERT_EQ(feedback.shown.size(), 1);
    // The text shown is made of Drive's own message and the HTTP status in brackets.
    EXPECT_EQ(feedback.shown.first().second, QStringLiteral("Invalid Value (400)"));
}

} // namespace quorvix::test
