// The quit-time clean-up of unused local pictures and the open-panel filter
// that keeps the store's own map files out of open panels.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

#include "model/cross_link.h"
#include "model/custom_image_store.h"
#include "model/mind_map_node.h"
#include "store/cleanup_local_images_process.h"
#include "store/quorvix_open_panel_filter.h"
#include "store_fixture.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Counts how often the process reports its end, so that runCleanup() can tell a single report from
// none or from a repeated one.
struct CompletionRecorder : TerminationProcessDelegate {
    void terminationProcessActionChanged(TerminationProcess *) override {}
    void terminationProcessCompleted(TerminationProcess *) override { ++completions; }
    int completions = 0;
};

class LocalImageCleanupTest : public StoreTest {
protected:
    // Stores a one-colour picture and answers its key. Callers give each picture of a test its own
    // colour, so no two of them have the same pixels.
    QString picture(QRgb colour) {
        QImage image(30, 30, QImage::Format_ARGB32);
        image.fill(colour);
        return CustomImageStore::localImageStore()->storeImage(image);
    }
    // A stored map whose theme shows the picture.
    MindMapInfoItemPtr mapShowing(const QString &key, MindMapStoreFolder *folder = nullptr) {
        // The map goes through commitMindMap(), so the store itself learns that it has pictures.
        // The checks are EXPECT because a fatal ASSERT cannot be used in a function that returns a
        // value.
        MindMapInfoItemPtr item = addMap(QStringLiteral("Pictures"), folder);
        MindMap map;
        map.newMindMap(item->guid(), true, QStringLiteral("Pictures"));
        map.centralThemes().first()->addCustomImage(key, QString());
        EXPECT_TRUE(item->commitMindMap(&map));
        EXPECT_TRUE(item->containsImages());
        return item;
    }
    bool exists(const QString &key) const {
        // Looks for the picture's file on disk, since its key alone does not tell whether the
        // clean-up has removed it.
        return QFileInfo::exists(CustomImageStore::localImageStore()->customImageFilePath(key));
    }
    // Runs the quit-time process to its end. The work finishes only while waitFor() waits, here
    // for up to 20 seconds, so callers may look at the picture files only after this returns. A
    // failed ASSERT leaves just this helper; the calling test still runs its own checks.
    void runCleanup() {
        CleanupLocalImagesProcess process(store.get());
        CompletionRecorder recorder;
        process.setDelegate(&recorder);
        process.run();
        EXPECT_FALSE(process.completed()); // the work goes on after run() returned
        ASSERT_TRUE(waitFor([&] { return process.completed(); }, 20000));
        EXPECT_EQ(recorder.completions, 1);
    }
};

TEST_F(LocalImageCleanupTest, UnusedPicturesGoAndPicturesOfBinnedMapsStay) {
    const QString used = picture(qRgb(200, 0, 0));
    const QString binned = picture(qRgb(0, 200, 0));
    const QString unused = picture(qRgb(0, 0, 200));
    mapShowing(used);
    mapShowing(binned, store->assureRecycleBin().get());
    // Without this check the last expectation would also hold for a picture that was never stored.
    ASSERT_TRUE(exists(unused));

    runCleanup();
    EXPECT_TRUE(exists(used));
    EXPECT_TRUE(exists(binned));
    EXPECT_FALSE(exists(unused));
}

TEST_F(LocalImageCleanupTest, NothingIsDeletedWhenAMapWithPicturesCannotBeScanned) {
    const QString used = picture(qRgb(200, 0, 0));
    const QString unused = picture(qRgb(0, 0, 200));
    const MindMapInfoItemPtr item = mapShowing(used);
    // The map was committed with its picture first, so the store knows it has pictures, but its
    // file can no longer be read. Which pictures it needs is then unknown, and even the one that
    // no map uses has to stay.
    writeAll(item->mindMapFilePath(), "<not a map");

    runCleanup();
    EXPECT_TRUE(exists(used));
    EXPECT_TRUE(exists(unused));
}

// The scan of the map files keeps every picture the map shows: on topics, on
// their lines and on cross links, as free pictures with their thumbnails, as
// icons, embedded pictures and contact pictures of links.
TEST_F(LocalImageCleanupTest, EveryKindOfPictureAMapShowsIsKept) {
    // Nine pictures, from (0, 100, 255) for i = 0 to (160, 100, 95) for i = 8. The first eight
    // each get one role in the map and the ninth is left out of it.
    QStringList keys;
    for (int i = 0; i < 9; ++i)
        keys << picture(qRgb(20 * i, 100, 255 - 20 * i));
    const QString icon = keys[0], embedded = keys[1], free = keys[2], freeThumbnail = keys[3],
                  contact = keys[4], line = keys[5], cross = keys[6], crossThumbnail = keys[7],
                  unused = keys[8];
    const MindMapInfoItemPtr item = addMap(QStringLiteral("Everything"));
    MindMap map(nullptr, MindMapInfoItem::storeImageStore());
    map.newMindMap(item->guid(), true, QStringLiteral("Everything"));
    MindMapNode *theme = map.centralThemes().first().get();
    // The '#' before the key belongs to the icon name, not to the key: the sets compared below
    // hold the bare key. The contact picture is given the same way.
    theme->setIconName(QLatin1Char('#') + icon);
    theme->setEmbeddedImageName(embedded);
    theme->addCustomImage(free, freeThumbnail);
    theme->linkToPhoneContact(QStringLiteral("+1 555 0100"), QLatin1Char('#') + contact);
    MindMapNode *child = map.addNode(theme, QPointF(200, 0));
    child->parentRelation()->addCustomImage(line, QString());
    MindMapNode *other = map.addNode(theme, QPointF(200, 80));
    CrossLink *link = map.addCrossLinkFromSource(child, other);
    // The link is used on the next line, so a refused cross link has to end the test here.
    ASSERT_TRUE(link);
    link->addCustomImage(cross, crossThumbnail);
    ASSERT_TRUE(item->commitMindMap(&map));

    // Read back from the saved file, so that a picture lost in writing or reading shows up as a
    // missing key.
    MindMap loaded(nullptr, MindMapInfoItem::storeImageStore());
    ASSERT_TRUE(loaded.readFromData(readAll(item->mindMapFilePath()), item->guid(), MindMapFormatXml));
    // QSet has no fixed order; sorted lists compare reliably and print readably when they differ.
    auto sorted = [](const QSet<QString> &set) {
        QStringList list(set.cbegin(), set.cend());
        list.sort();
        return list;
    };
    const QSet<QString> shown = loaded.collectReferencedImages();
    EXPECT_EQ(sorted(shown),
              sorted({icon, embedded, free, freeThumbnail, contact, line, cross, crossThumbnail}));
    QSet<QString> scanned;
    // The item's own scan of the file has to find the same keys as the fully loaded map. A kind of
    // picture known to the loaded map but not to the scan would be deleted while still in use.
    ASSERT_TRUE(item->collectReferencedImages(scanned));
    EXPECT_EQ(sorted(scanned), sorted(shown));

    runCleanup();
    for (const QString &key : shown)
        EXPECT_TRUE(exists(key)) << key.toStdString();
    EXPECT_FALSE(exists(unused));
}

// Only the immediate parent folder counts, not the start of the path: "Images" lies directly in
// the store folder and is disabled, while "Images/abc.png" has "Images" as its parent and stays
// enabled.
TEST(QuorvixOpenPanelFilter, OnlyFilesDirectlyInTheStoreFolderAreDisabled) {
    const QuorvixOpenPanelFilter filter(QStringLiteral("/data/Quorvix/Mind Maps"));
    const struct {
        QString address;
        bool enabled;
    } cases[] = {
        {QStringLiteral("/data/Quorvix/Mind Maps/ABC.xml"), false},
        {QStringLiteral("/DATA/quorvix/mind maps/ABC.xml"), false}, // letter case ignored
        {QStringLiteral("/data/Quorvix/Mind Maps/Images"), false},
        {QStringLiteral("/data/Quorvix/Mind Maps/Images/abc.png"), true},
        {QStringLiteral("/home/user/Plan.qvrx"), true},
        {QStringLiteral("/data/Quorvix/Plan.qvrx"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filter.shouldEnablePath(c.address), c.enabled) << c.address.toStdString();
    // A web address stays enabled even with the folder's name in its path.
    EXPECT_TRUE(filter.shouldEnableURL(QUrl(QStringLiteral("https://example.org/Mind Maps/x"))));
    EXPECT_EQ(filter.rootDirectory(), QStringLiteral("/data/Quorvix/Mind Maps"));
}

} // namespace

// Map files another program wrote into the store folder just before quit (a
// sync client, a restored backup) count before any picture goes, even when the
// store has not heard of them yet.
TEST_F(LocalImageCleanupTest, PicturesOfMapFilesWrittenBehindTheStoresBackStay) {
    const QString ofNewFile = picture(qRgb(200, 0, 0));
    const QString ofReplacedFile = picture(qRgb(0, 200, 0));
    const QString unused = picture(qRgb(0, 0, 200));
    const QString kept = picture(qRgb(90, 0, 90));
    mapShowing(kept);
    // Builds a map file's bytes without a store item, so that writing them tells the store nothing
    // about the picture.
    const auto fileShowing = [](const QString &guid, const QString &key) {
        MindMap map;
        map.newMindMap(guid, true, QStringLiteral("Pictures"));
        map.centralThemes().first()->addCustomImage(key, QString());
        return map.dataOfType(MindMapFormatXml);
    };
    const QString guid = store->unusedGuid();
    ASSERT_TRUE(writeAll(storeFile(guid + QStringLiteral(".qvrx")), fileShowing(guid, ofNewFile)));
    // The second case is a map the store does know, but as one without pictures. Its file is then
    // replaced by one that shows a picture, so a clean-up relying on the remembered answer would
    // delete that picture.
    const MindMapInfoItemPtr known = addMap(QStringLiteral("Plain"));
    ASSERT_FALSE(known->containsImages());
    ASSERT_TRUE(writeAll(known->mindMapFilePath(), fileShowing(known->guid(), ofReplacedFile)));

    runCleanup();
    EXPECT_TRUE(exists(ofNewFile));
    EXPECT_TRUE(exists(ofReplacedFile));
    EXPECT_FALSE(exists(unused));
    // The clean-up has also taken the new file into the store as a map.
    EXPECT_NE(store->mindMapByGuid(guid), nullptr);

    // The same holds for the clean-up done at once.
    const QString unusedNow = picture(qRgb(90, 90, 0));
    // A second new file under a fresh id is needed, as the store has known the first one since the
    // clean-up above.
    const QString guid2 = store->unusedGuid();
    const QString ofAnotherFile = picture(qRgb(0, 90, 90));
    ASSERT_TRUE(writeAll(storeFile(guid2 + QStringLiteral(".qvrx")), fileShowing(guid2, ofAnotherFile)));
    // Nothing waits here: this call has to be finished with the deleting when it returns. The
    // pictures kept by the first clean-up must survive this one too.
    store->cleanupUnusedLocalImages();
    EXPECT_TRUE(exists(ofAnotherFile));
    EXPECT_TRUE(exists(ofNewFile));
    EXPECT_TRUE(exists(kept));
    EXPECT_FALSE(exists(unusedNow));
}
