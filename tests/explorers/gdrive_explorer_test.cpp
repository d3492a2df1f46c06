// The Google Drive explorer over the service's folder and file-info caches:
// the folder stack for the open map, breadcrumbs and breadcrumb navigation,
// the rules of the two virtual folders, the picker's target line and the
// navigation record of a picked file.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "support/test_support.h"
#include "cloud/cloud_test_support.h"
#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_file_info_cache.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_metadata.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "explorers/gdrive/google_drive_explorer.h"
#include "picked_file_checks.h"
#include "platform/keychain.h"
#include "platform/memory_keychain_backend.h"
#include "store/app_paths.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/network_controller.h"
#include "support/test_shots.h"
#include "window/kit/ui_validator.h"

namespace quorvix::test {

namespace {

// The editor whose map the explorer follows.
class GDriveExplorerEditor : public EditorInterface {
public:
    // The editor is registered for exactly as long as the object lives, so the fixture only has to
    // hold it as a member for the explorer to find it.
    GDriveExplorerEditor() { EditorInterfaces::registerEditor(this); }
    ~GDriveExplorerEditor() override {
        // Unregistering comes first, so nobody can reach the editor through the registry while its
        // storage is being disposed.
        EditorInterfaces::unregisterEditor(this);
        if (storage)
            storage->dispose();
    }
    QString editorId() const override { return QStringLiteral("GDriveExplorerEditor"); }
    // Null when no map is open. The caller gets a plain pointer, and the storage member stays the
    // owner.
    MindMapStorage *currentStorage() const override { return storage.get(); }
    void openStorage(MindMapProvider *, const QString &, const QVariant &) override {}
    void asyncOpenMindMap(const QString &, const QString &, const QVariant &) override {}
    bool isEditorModified() const override { return false; }
    bool isAssistantEditor() const override { return false; }
    void commitModelessEditors() override {}
    bool commitEditor() override { return true; }
    void mindMapDeleted(MindMapProvider *, const QString &) override {}
    void mindMapRenamed(MindMapProvider *, const QString &, const QString &) override {}
    void removeProviderEntries(MindMapProvider *) override {}
    MindMapStoragePtr storage;
};

// The id of the real root folder, in contrast to "home" and "sharedWithMe", which are fixed names
// for virtual folders.
const QString GDriveExplorerRootId = QStringLiteral("0ARealRootId");

} // namespace

// Holds a Drive service on a test clock and test network, with its files in a temporary directory.
// A test first seeds the caches with folder() and openMap(), then calls makeExplorer(), because
// the explorer takes its starting stack from what is open and cached by then.
class GDriveExplorer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        paths = std::make_unique<AppPaths>(m_root.path());
        // Keeps credentials in memory, so a run leaves the keychain of the machine alone.
        Keychain::setSharedBackend(std::make_unique<MemoryKeychainBackend>());
        // The controller is shared by the whole process, so both switches are set here in case an
        // earlier test left them otherwise.
        NetworkController::instance().setUserOffline(false);
        NetworkController::instance().setNetworkAvailable(true);
        // The environment carries plain pointers to fixture members. They have to outlive the
        // service, which is why clock, network and paths are declared before it.
        GDriveEnvironment environment;
        environment.cloud.clock = &clock;
        environment.cloud.network = &network;
        environment.cloud.paths = paths.get();
        service = GDrive::makeShared(environment);
        GDriveFolderCache *folders = service->folderCache();
        folders->setRealGDriveRootFolderId(GDriveExplorerRootId);
        // One folder for each side of the tree: Projects lies under the real root, Team directly
        // under the virtual shared folder.
        folder(QStringLiteral("1Projects"), QStringLiteral("Projects"), GDriveExplorerRootId);
        folder(QStringLiteral("1Team"), QStringLiteral("Team"), QStringLiteral("sharedWithMe"));
    }
    void TearDown() override {
        // The explorer goes first because it was built on the service. Then both holds on the
        // service are dropped, the shared one and the fixture's own.
        explorer.reset();
        GDrive::releaseShared();
        service.reset();
        // Gives events still queued by the explorer and the service a turn before the keychain
        // backend is taken away.
        QTest::qWait(1);
        Keychain::setSharedBackend(nullptr);
    }
    void folder(const QString &id, const QString &name, const QString &parent) {
        // The entry is built from JSON in the form of a Drive file answer, so it goes through the
        // parsing of real metadata. Updating an id again replaces its name and parent.
        service->folderCache()->folderUpdated(GDriveMetadata::fromDriveFile(QJsonObject{
            {"id", id}, {"name", name}, {"mimeType", GDriveMetadata::FolderMimeType}, {"parents", QJsonArray{parent}}}));
    }
    // A cached map recorded in the folder (a null folder: shared with the user).
    void openMap(const QString &id, const QString &parent) {
        GDriveMetadata metadata(id, QStringLiteral("qvrx"));
        metadata.setName(QStringLiteral("Plan.qvrx"));
        // A null parent is how a map shared with the user is recorded, as Drive gives no parent
        // for it.
        metadata.setParentIdentifier(parent);
        metadata.setMd5Checksum(QStringLiteral("0123456789abcdef0123456789abcdef"));
        ASSERT_TRUE(service->fileInfo()->update(metadata));
        // The record alone is not a cached map: a local copy must also lie at the path the
        // provider works out for the id. It is closed before the storage is created, so its bytes
        // are on disk by then.
        QFile copy(service->gdriveProvider()->cacheFilePathForFileId(id));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write("map");
        copy.close();
        editor.storage = service->gdriveProvider()->createStorage(id);
        ASSERT_TRUE(editor.storage);
    }
    GoogleDriveExplorer *makeExplorer(int mode = ExplorerModeBrowsing) {
        // Marks the service as ready before the explorer is built, so the explorer starts on an
        // initialized service.
        service->setInitialized(true);
        // The fixture owns the explorer and the returned pointer is only borrowed: it dangles
        // after the next call or after TearDown(). On a repeated call the new explorer is built
        // before the old one is destroyed.
        explorer = std::make_unique<GoogleDriveExplorer>(mode, service);
        // A fixed size keeps the saved pictures comparable between runs.
        explorer->view()->resize(360, 600);
        explorer->setActive(true);
        return explorer.get();
    }

    // Declared first and so destroyed last: the directory is removed only after the members that
    // may still use files in it.
    QTemporaryDir m_root;
    std::unique_ptr<AppPaths> paths;
    ManualClock clock;
    TestNetwork network;
    std::shared_ptr<GDrive> service;
    GDriveExplorerEditor editor;
    std::unique_ptr<GoogleDriveExplorer> explorer;
};

TEST_F(GDriveExplorer, StackFollowsTheOpenMapsFolder) {
    // The expected stack runs from "home" down to the folder of the map. For a map in 1Team the
    // parents lead from 1Team to "sharedWithMe", with "home" put on top.
    struct Case {
        const char *name;
        const char *mapParent; // "" no map open, "-" shared with the user
        QStringList stack;
    };
    const Case cases[] = {
        {"map in My Drive/Projects", "1Projects", {QStringLiteral("home"), GDriveExplorerRootId, QStringLiteral("1Projects")}},
        {"map shared with the user", "-", {QStringLiteral("home"), QStringLiteral("sharedWithMe")}},
        {"map in a shared folder", "1Team", {QStringLiteral("home"), QStringLiteral("sharedWithMe"), QStringLiteral("1Team")}},
        {"no Drive map open", "", {QStringLiteral("home"), QStringLiteral("sharedWithMe")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The explorer of the previous case goes before the storage it follows is disposed. Each
        // case then builds a new one, since the stack is read at the start.
        explorer.reset();
        if (editor.storage)
            editor.storage->dispose();
        editor.storage.reset();
        const QString parent = QString::fromLatin1(c.mapParent);
        // Turns the "-" of the table into the null parent openMap() expects. The id 1Plan is used
        // in each case, so the record of the case before is overwritten, not joined by a second
        // one.
        if (!parent.isEmpty())
            openMap(QStringLiteral("1Plan"), parent == QLatin1String("-") ? QString() : parent);
        makeExplorer();
        EXPECT_EQ(explorer->pathStack(), c.stack);
    }
}

TEST_F(GDriveExplorer, VirtualFoldersRestrictCommandsAndPickers) {
    struct Case {
        QString top;
        int mode;
        FolderCapabilities capabilities;
        bool picks;
    };
    // In "home" nothing is allowed, and in the shared folder only renaming and copying to a cloud.
    // Neither can be picked as a target in the modes listed, while an ordinary folder has all
    // capabilities and can.
    const Case cases[] = {
        {QStringLiteral("home"), ExplorerModeBrowsing, 0, false},
        {QStringLiteral("home"), ExplorerModeCopyTarget, 0, false},
        {QStringLiteral("sharedWithMe"), ExplorerModeBrowsing, FolderCanRename | FolderCanCopyToCloud, false},
        {QStringLiteral("sharedWithMe"), ExplorerModeCopyTarget, FolderCanRename | FolderCanCopyToCloud, false},
        {QStringLiteral("sharedWithMe"), ExplorerModeMoveTarget, FolderCanRename | FolderCanCopyToCloud, false},
        {QStringLiteral("1Projects"), ExplorerModeMoveTarget, AllFolderCapabilities, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.top + QStringLiteral(" mode %1").arg(c.mode)).toStdString());
        makeExplorer(c.mode);
        // The stack is set directly, without the real root between "home" and 1Projects, as the
        // checks below depend on the folder at the top.
        explorer->setPathStack({QStringLiteral("home"), c.top});
        EXPECT_EQ(explorer->folderCapabilities(), c.capabilities);
        // In a virtual folder the picker answers an empty string, which means there is no target
        // to confirm.
        EXPECT_EQ(explorer->selectedBrowserItem(), c.picks ? c.top : QString());
    }
}

TEST_F(GDriveExplorer, HomeListsBothRootsReadOnly) {
    makeExplorer();
    explorer->navigateToBreadcrumbPath(QStringLiteral("home"));
    EXPECT_EQ(explorer->pathStack(), QStringList({QStringLiteral("home")}));
    // The listing arrives through the event loop, so the items are waited for; the checks after it
    // rely on both being there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return explorer->adapter()->items().size() == 2; }, 30000));
    EXPECT_EQ(explorer->adapter()->itemAt(0)->fileName(), QStringLiteral("My Drive"));
    EXPECT_EQ(explorer->adapter()->itemAt(1)->fileName(), QStringLiteral("Shared with Me"));
    EXPECT_TRUE(explorer->adapter()->readOnly());
    // These commands would change the content of the folder, and the two roots are not the user's
    // to add to, delete or move.
    for (const char *action : {"newDocument", "addFolder", "delete", "moveToFolder"}) {
        UIValidator item{QString::fromLatin1(action)};
        EXPECT_FALSE(explorer->validateUserInterfaceItem(item)) << action;
    }
    saveShot(explorer->view()->grab(), QStringLiteral("gdrive-explorer-home.png"));
    // The root of the bar stands for "home"; a click on a root lists it.
    explorer->navigateToBreadcrumbPath(GDriveExplorerRootId);
    // An idle lister does not yet mean an updated adapter, so the read-only flag gets a wait of
    // its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !explorer->listerBusy(); }, 30000));
    ASSERT_EVENTUALLY(!explorer->adapter()->readOnly());
    // The same command was refused in "home" above, so this shows that the answer follows the
    // current folder.
    UIValidator addFolder{QStringLiteral("addFolder")};
    EXPECT_TRUE(explorer->validateUserInterfaceItem(addFolder));
    saveShot(explorer->view()->grab(), QStringLiteral("gdrive-explorer-my-drive.png"));
}

TEST_F(GDriveExplorer, BreadcrumbsComeFromTheFolderCache) {
    folder(QStringLiteral("1Notes"), QStringLiteral("Notes"), QStringLiteral("1Projects"));
    makeExplorer();
    // The path is asked for by id and does not depend on where the explorer stands. It runs My
    // Drive, Projects, Notes: the real root comes first and "home" is left out.
    const BreadcrumbBarPathItems items = explorer->getBreadcrumbPathItems(QStringLiteral("1Notes"));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].caption, QStringLiteral("My Drive"));
    EXPECT_EQ(items[0].path, GDriveExplorerRootId);
    EXPECT_EQ(items[2].caption, QStringLiteral("Notes"));
    // A folder the cache does not know has no path, so the answer is empty instead of a partial
    // one.
    EXPECT_TRUE(explorer->getBreadcrumbPathItems(QStringLiteral("1Unknown")).isEmpty());

    // "root" is Drive's alias for the top folder; the stack has to hold the real id, because
    // cached parents are recorded under that.
    explorer->navigateToBreadcrumbPath(QStringLiteral("root"));
    EXPECT_EQ(explorer->pathStack(), QStringList({QStringLiteral("home"), GDriveExplorerRootId}));
    // Lets the navigation just started run for a moment before the next one replaces it.
    QTest::qWait(20);
    // With no path to build, navigation falls back to "home" instead of staying where it was.
    explorer->navigateToBreadcrumbPath(QStringLiteral("1Unknown"));
    EXPECT_EQ(explorer->pathStack(), QStringList({QStringLiteral("home")}));
}

TEST_F(GDriveExplorer, TargetLineNamesTheFolderUnderTheRootCaption) {
    folder(QStringLiteral("1Notes"), QStringLiteral("Notes"), QStringLiteral("1Projects"));
    makeExplorer(ExplorerModeMoveTarget);
    // The caption is put together from the provider's title, so the checks hold whatever that
    // title is.
    const QString caption = QStringLiteral("«%1»").arg(service->gdriveProvider()->title());
    EXPECT_EQ(explorer->normalizedPathName(QStringLiteral("1Notes")),
              caption + QStringLiteral("/My Drive/Projects/Notes"));
    EXPECT_EQ(explorer->normalizedPathName(QStringLiteral("1Team")), caption + QStringLiteral("/Shared with Me/Team"));
    // Unknown and null differ: an unknown id still gives the bare caption, while a null id gives a
    // null string.
    EXPECT_EQ(explorer->normalizedPathName(QStringLiteral("1Unknown")), caption);
    EXPECT_TRUE(explorer->normalizedPathName(QString()).isNull());
    // The title of the picked item is the line for the top of the stack, so it has the same form
    // as the paths above.
    explorer->setPathStack({QStringLiteral("home"), GDriveExplorerRootId, QStringLiteral("1Projects")});
    EXPECT_EQ(explorer->selectedBrowserItemTitle(), caption + QStringLiteral("/My Drive/Projects"));
}

TEST_F(GDriveExplorer, APickedFileNeverCachedGetsANavigationRecord) {
    // The two link modes expect true for 1Fresh. The row with 1FRESH expects false, since Drive
    // ids are case-sensitive and only an exact match may count, and browsing expects false even
    // with the right id.
    expectPickedFileRecords(
        {
            {"map link", ExplorerModeMapLink, QStringLiteral("1Fresh"), true},
            {"document link", ExplorerModeDocumentLink, QStringLiteral("1Fresh"), true},
            {"Drive ids differ in letter case", ExplorerModeMapLink, QStringLiteral("1FRESH"), false},
            {"browsing picks nothing", ExplorerModeBrowsing, QStringLiteral("1Fresh"), false},
        },
        [this](int mode) { return makeExplorer(mode); }, service->fileInfo(),
        {QStringLiteral("home"), GDriveExplorerRootId, QStringLiteral("1Projects")}, QStringLiteral("1Fresh"));
}

} // namespace quorvix::test
