// The quit-time clean-up of unused local pictures and the open-panel filter
// that keeps the store's own map files out of open panels.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>

#include "model/custom_image_store.h"
#include "model/mind_map_node.h"
#include "store/cleanup_local_images_process.h"
#include "store/quorvix_open_panel_filter.h"
#include "store_fixture.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

struct CompletionRecorder : TerminationProcessDelegate {
    void terminationProcessActionChanged(TerminationProcess *) override {}
    void terminationProcessCompleted(TerminationProcess *) override { ++completions; }
    int completions = 0;
};

class LocalImageCleanupTest : public StoreTest {
protected:
    QString picture(QRgb colour) {
        QImage image(30, 30, QImage::Format_ARGB32);
        image.fill(colour);
        return CustomImageStore::localImageStore()->storeImage(image);
    }
    // A stored map whose theme shows the picture.
    MindMapInfoItemPtr mapShowing(const QString &key, MindMapStoreFolder *folder = nullptr) {
        MindMapInfoItemPtr item = addMap(QStringLiteral("Pictures"), folder);
        MindMap map;
        map.newMindMap(item->guid(), true, QStringLiteral("Pictures"));
        map.centralThemes().first()->addCustomImage(key, QString());
        EXPECT_TRUE(item->commitMindMap(&map));
        EXPECT_TRUE(item->containsImages());
        return item;
    }
    bool exists(const QString &key) const {
        return QFileInfo::exists(CustomImageStore::localImageStore()->customImageFilePath(key));
    }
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
    writeAll(item->mindMapFilePath(), "<not a map");

    runCleanup();
    EXPECT_TRUE(exists(used));
    EXPECT_TRUE(exists(unused));
}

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
    EXPECT_TRUE(filter.shouldEnableURL(QUrl(QStringLiteral("https://example.org/Mind Maps/x"))));
    EXPECT_EQ(filter.rootDirectory(), QStringLiteral("/data/Quorvix/Mind Maps"));
}

} // namespace
