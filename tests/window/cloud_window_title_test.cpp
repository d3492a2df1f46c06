// The editor window's title tells while the shown cloud map has saved
// changes that its server does not hold yet.
#include "window_fixture.h"

#include <QScopeGuard>

#include "cloud/cloud_test_support.h"
#include "platform/string_table.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

class CloudWindowTitleTest : public CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        clearWindowDefaults();
    }
    void TearDown() override {
        window.reset();
        storage.reset();
        CloudFixture::TearDown();
    }
    // The main window showing the service's map, as the document shows one it opened.
    void openWindowOn(FakeCloudService *service, const QString &fileId) {
        storage = service->provider()->createStorage(fileId);
        document.storage = storage.get();
        window = std::make_unique<MainEditorWindowController>(&document);
        window->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window->window()));
        window->setDocumentTitle(QStringLiteral("Plan"));
    }
    QString title() const { return window->window()->windowTitle(); }

    FakeWindowDocument document;
    MindMapStoragePtr storage;
    std::unique_ptr<MainEditorWindowController> window;
};

} // namespace

TEST_F(CloudWindowTitleTest, TheTitleShowsUnsentChangesUntilTheirUploadLands) {
    const QString plan = QStringLiteral("/plan.qvrx"), other = QStringLiteral("/other.qvrx");
    const QString mark = localizedString(QStringLiteral("cloud_changes_not_uploaded"));
    remote.files.insert(plan, {"v1", 1});
    auto service = readyService();
    service->cache.insert(plan, {"v1", "v1", 1});
    // Marked before the window opens (saved in an earlier run): shown at once.
    service->mapSavedLocally(other);
    service->editLocally(plan, "v2");
    service->mapSavedLocally(plan);
    // The platform adds the application's name to a title that does not end
    // with it: a marked title ends with the name, so that it shows once.
    const QString name = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quorvix"));
    const auto restoreName = qScopeGuard([&] { QGuiApplication::setApplicationDisplayName(name); });
    const QString plain = QStringLiteral("Quorvix");
    const QString marked = mark + QStringLiteral(" — Quorvix");
    openWindowOn(service.get(), plan);
    EXPECT_EQ(title(), marked);

    // Another map's upload leaves it; this map's ends it.
    service->changesReachedServer(other, service->unsentChangesStamp(other));
    EXPECT_EQ(title(), marked);
    remote.failNext(plan, 1);
    service->synchronizer()->synchronizeFiles({plan});
    ASSERT_TRUE(waitIdle(service.get()));
    EXPECT_EQ(title(), marked) << "a failed upload keeps the mark";
    service->synchronizer()->synchronizeFiles({plan});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title().contains(mark); }, 3000));
    EXPECT_EQ(remote.files.value(plan).data, "v2");
    EXPECT_EQ(title(), plain);

    // A save marks it again at once.
    service->editLocally(plan, "v3");
    service->mapSavedLocally(plan);
    EXPECT_EQ(title(), marked);
}
