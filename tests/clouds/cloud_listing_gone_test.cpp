// A folder the service no longer has, found so by a listing or by a move of
// it, takes no map with changes made here with it: those go to the local
// store first, as a gone file's do.
#include "dropbox_fixture.h"

#include "clouds/dropbox/dropbox_lister.h"

namespace quorvix::test {

namespace {

class ListingEnds : public CloudListerDelegate {
public:
    void listerCompleted(const std::optional<FileListItems> &, const QString &, ListerResult result) override {
        results << result;
    }
    QList<ListerResult> results;
};

} // namespace

class DropboxListingGone : public DropboxFixture {
protected:
    // Two maps of "/Gone" fetched before: "Untouched" as it came, "Edited here" changed since.
    void cacheUntouchedAndEditedMaps() {
    cacheFile(QStringLiteral("/Gone/Synced.qvrx"), mapContainer(QStringLiteral("Untouched")),
              QStringLiteral("0123456789abc"));
    cacheFile(QStringLiteral("/Gone/Edited.qvrx"), mapContainer(QStringLiteral("As synced")),
              QStringLiteral("0123456789abd"));
    editLocal(QStringLiteral("/Gone/Edited.qvrx"), mapContainer(QStringLiteral("Edited here")));
    }
};

TEST_F(DropboxListingGone, AFolderGoneFromTheServiceKeepsTheMapsChangedHere) {
    LocalStoreProbe store(*paths);
    signedInService();
    cacheUntouchedAndEditedMaps();
    const QString made = QStringLiteral("/Gone/Sub/Made.qvrx");
    writeLocal(made, mapContainer(QStringLiteral("Made here")));
    service->fileInfo()->update(made, dropboxFileTimestamp(cachePath(made)), DropboxFileInfoItem::makeNewFileRev());

    ListingEnds ends;
    DropboxLister lister(service.get(), &ends);
    lister.loadContentsOfFolderId(QStringLiteral("/Gone/"), FileListAllTypesMask, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ends.results.isEmpty(); }, 20000));
    EXPECT_EQ(ends.results.first(), ListerResult::NotFound);

    EXPECT_TRUE(store.holds(QStringLiteral("Edited here")));
    EXPECT_TRUE(store.holds(QStringLiteral("Made here")));
    EXPECT_FALSE(store.holds(QStringLiteral("Untouched")));
    EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/Gone"))));
    EXPECT_EQ(service->fileInfo()->get(made), nullptr);
}

TEST_F(DropboxListingGone, MovingAFolderGoneFromTheServiceKeepsTheMapsChangedHere) {
    LocalStoreProbe store(*paths);
    signedInService();
    cacheUntouchedAndEditedMaps();

    service->moveFile(QStringLiteral("/Gone"), true, QStringLiteral("/"), QStringLiteral("/Elsewhere"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service->isUserTaskBusy(); }, 20000));

    EXPECT_TRUE(store.holds(QStringLiteral("Edited here")));
    EXPECT_FALSE(store.holds(QStringLiteral("Untouched")));
    EXPECT_FALSE(QFileInfo::exists(cachePath(QStringLiteral("/Gone"))));
    EXPECT_EQ(service->fileInfo()->get(QStringLiteral("/Gone/Edited.qvrx")), nullptr);
}

} // namespace quorvix::test
