// A process killed right after it changed the store: the next start shows the
// change. The child is this test program itself, run with a filter that picks
// the child test and an environment variable naming the data root.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>

#include "store_fixture.h"

using namespace quorvix;
using quorvix::test::mapXml;
using quorvix::test::readAll;
using quorvix::test::waitFor;
using quorvix::test::writeAll;

namespace {

// The parent test sets this variable in the child's environment and the child reads it back, which
// is how both processes come to open the same data root.
const char *const childRootVariable = "QUORVIX_CRASH_TEST_ROOT";

// The image store is set up before the store is built, the same order as in StoreTest::SetUp.
// Child and parent both open through here, so the two differ only in time.
std::unique_ptr<MindMapStore> openStore(const AppPaths &paths) {
    CustomImageStore::initLocalImageStore(paths.localImagesDirectory());
    return std::make_unique<MindMapStore>(paths.documentsDirectory(), paths.cachesDirectory());
}

} // namespace

// Run in a process of its own by AKilledProcessKeepsItsChanges.
TEST(StoreCrash, DISABLED_ChangingChild) {
    const QString root = qEnvironmentVariable(childRootVariable);
    // Without the variable, as when disabled tests are run by hand, the test returns here and
    // never reaches the kill at its end.
    ASSERT_FALSE(root.isEmpty());
    const AppPaths paths(root);
    std::unique_ptr<MindMapStore> store = openStore(paths);

    auto add = [&](const QString &title) {
        auto item = store->createMindMapInfoItemAndAssignGuid(nullptr);
        item->commitQvrxXmlData(mapXml(item->guid(), title));
        return item;
    };
    const auto filed = add(QStringLiteral("Filed"));
    const auto binned = add(QStringLiteral("Binned"));
    const auto renamed = add(QStringLiteral("Renamed"));
    const auto folder = store->addNewFolder(nullptr, QStringLiteral("Work"));
    filed->setParent(folder.get());
    binned->setParent(store->assureRecycleBin().get());
    folder->setTitle(QStringLiteral("Office"));
    // The tree reaches the disk about a second after the change, by itself.
    waitFor([&] { return !store->hasPendingIndexWrite(); }, 5000);

    // Map changes reach the disk at once.
    renamed->setCustomTitle(QStringLiteral("Renamed for good"));
    const auto last = store->importMindMap(mapXml(QStringLiteral("X"), QStringLiteral("Imported last")));
    // Guids are made at run time, so the child has to hand them over. The file lands beside the
    // data root, in the parent's sandbox, and the parent reads the ids by position: filed, binned,
    // renamed, last.
    writeAll(root + QStringLiteral("/../ids.txt"),
             QStringList({filed->guid(), binned->guid(), renamed->guid(), last->guid()})
                 .join(QLatin1Char('\n'))
                 .toUtf8());
    // SIGKILL cannot be caught, so no destructor runs and the store gets no chance to save on the
    // way out.
    std::raise(SIGKILL);
}

TEST(StoreCrash, AKilledProcessKeepsItsChanges) {
    QTemporaryDir sandbox;
    const QString root = sandbox.filePath(QStringLiteral("Quorvix"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childRootVariable), root);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=StoreCrash.DISABLED_ChangingChild"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // A child that failed an assertion exits normally instead of by signal, and is caught here.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().constData();
    const QStringList ids =
        QString::fromUtf8(readAll(sandbox.filePath(QStringLiteral("ids.txt")))).split(QLatin1Char('\n'));
    // A missing or empty file splits into one empty string, so the size would be 1 and the lookups
    // by index below are not reached.
    ASSERT_EQ(ids.size(), 4) << child.readAllStandardOutput().constData();

    const AppPaths paths(root);
    std::unique_ptr<MindMapStore> store = openStore(paths);
    const auto filed = store->mindMapByGuid(ids[0]);
    const auto binned = store->mindMapByGuid(ids[1]);
    const auto renamed = store->mindMapByGuid(ids[2]);
    ASSERT_TRUE(filed && binned && renamed);
    EXPECT_EQ(filed->parent()->title(), QStringLiteral("Office"));
    EXPECT_TRUE(store->isRecyclerFolder(binned->parent()));
    EXPECT_EQ(renamed->title(), QStringLiteral("Renamed for good"));
    ASSERT_TRUE(store->mindMapByGuid(ids[3]));
    EXPECT_EQ(store->mindMapByGuid(ids[3])->title(), QStringLiteral("Imported last"));
    // The four maps count, the one in the recycle bin included; the folders do not.
    EXPECT_EQ(store->count(), 4);
}
