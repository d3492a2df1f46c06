/*
 * Covers map storages and what surrounds them: the write lock that names a provider and a map, the
 * provider that lists its storages, the delegate a storage reports to, and the registry of open
 * editors. The fakes write each call they receive into a list of event strings, so the tests can
 * check which calls came and in what order. Providers and editors register in program-wide
 * registries and have to leave them again, because later tests expect to find them empty. Storages
 * are shared between the caller and the provider's list, which is why several tests deal with who
 * lets go first.
 */
#include <gtest/gtest.h>

#include "store/editor_interfaces.h"
#include "store/mind_map_list_info.h"
#include "store/mind_map_providers.h"
#include "store/storage_write_lock.h"
#include "store_test_doubles.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Registers an editor for the length of a test.
struct ScopedEditor {
    // Declare this after the editor it registers. Locals are destroyed in reverse order, so the
    // editor then leaves the registry while it still exists.
    explicit ScopedEditor(RecordingEditor *e) : editor(e) { EditorInterfaces::registerEditor(editor); }
    ~ScopedEditor() { EditorInterfaces::unregisterEditor(editor); }
    RecordingEditor *editor;
};

} // namespace

TEST(StorageWriteLock, HoldsBothIdsAndFindsItsProviderByExactId) {
    auto files = std::make_shared<FakeProvider>(ProviderType::Files);
    // The registry outlives the test, so the provider is taken out again further down.
    MindMapProviders::instance().registerProvider(files);

    auto lock =
        StorageWriteLock::writeLockWithProviderId(QStringLiteral("Files"), QStringLiteral("/a/b.qvrx"));
    EXPECT_EQ(lock->providerId(), QStringLiteral("Files"));
    EXPECT_EQ(lock->mindMapId(), QStringLiteral("/a/b.qvrx"));
    EXPECT_EQ(lock->provider(), files);

    // Setters copy: changing the caller's string later leaves the token alone.
    QString id = QStringLiteral("files");
    // The change to the local string turns it into "Files", the id that does find the provider. A
    // lock that followed the string would fail both checks below.
    lock->setProviderId(id);
    id[0] = QLatin1Char('F');
    EXPECT_EQ(lock->providerId(), QStringLiteral("files"));
    EXPECT_EQ(lock->provider(), nullptr) << "provider ids compare exactly";

    // No provider is registered under this id here, so the lookup gives null instead of another
    // provider.
    lock->setProviderId(QStringLiteral("Dropbox"));
    EXPECT_EQ(lock->provider(), nullptr);
    MindMapProviders::instance().unregisterProvider(files.get());
    // The same id found the provider at the start. Once it is unregistered the lock must give
    // null, although the local pointer still keeps the object alive.
    lock->setProviderId(QStringLiteral("Files"));
    EXPECT_EQ(lock->provider(), nullptr);
}

TEST(MindMapListInfo, KeepsTitleAndFolder) {
    // The title comes first and the folder second; both are strings, so a mix-up would compile.
    auto info = MindMapListInfo::infoWithTitle(QStringLiteral("Plan"), QStringLiteral("Maps"));
    EXPECT_EQ(info->title(), QStringLiteral("Plan"));
    EXPECT_EQ(info->folderInfo(), QStringLiteral("Maps"));
}

TEST(MindMapStorage, CreationRegistersWithProviderAndIdentityIsExact) {
    FakeProvider provider;
    FakeProvider sameType;
    // Creating a storage also puts it in the provider's list, and it starts closed.
    auto storage = provider.createStorage(QStringLiteral("/Maps/Plan.qvrx"));
    ASSERT_EQ(provider.storages().size(), 1);
    EXPECT_EQ(provider.storages().first(), storage);
    EXPECT_FALSE(storage->isOpen());
    EXPECT_EQ(storage->providerId(), QStringLiteral("Dropbox"));

    // Equality needs the same provider object and the same id, letter for letter. A second
    // provider of the same type does not count, nor does an id that differs only in case.
    EXPECT_TRUE(storage->isEqual(&provider, QStringLiteral("/Maps/Plan.qvrx")));
    EXPECT_FALSE(storage->isEqual(&provider, QStringLiteral("/maps/plan.qvrx")));
    EXPECT_FALSE(storage->isEqual(&provider, QString()));
    EXPECT_FALSE(storage->isEqual(&sameType, QStringLiteral("/Maps/Plan.qvrx")));
    EXPECT_FALSE(storage->isEqual(nullptr, QStringLiteral("/Maps/Plan.qvrx")));

    // A storage without an id equals nothing, not even a request with a null or empty id.
    // Otherwise two unsaved maps could pass for the same one.
    auto noId = provider.createStorage(QString());
    EXPECT_FALSE(noId->isEqual(&provider, QString()));
    EXPECT_FALSE(noId->isEqual(&provider, QStringLiteral("")));
}

TEST(MindMapStorage, OpenCloseReopenAndBaseAnswers) {
    FakeProvider provider;
    // The cast relies on the fake provider creating counting storages; it is not checked at run
    // time.
    auto storage = std::static_pointer_cast<CountingStorage>(provider.createStorage(QStringLiteral("x")));
    storage->reopen();
    EXPECT_EQ(storage->opens, 0) << "reopen of a closed storage does nothing";
    // Opening counts one open; reopening an open storage closes it and opens it again, which makes
    // two opens and one close.
    storage->open();
    storage->reopen();
    EXPECT_TRUE(storage->isOpen());
    EXPECT_EQ(storage->opens, 2);
    EXPECT_EQ(storage->closes, 1);

    QuorvixError error;
    // These are the answers of the storage base class when nothing overrides them: the commit
    // fails, and the url, export data, image store and guid are empty.
    EXPECT_FALSE(storage->commitMindMap(nullptr, nullptr, &error));
    EXPECT_TRUE(storage->mindMapFileUrl().isEmpty());
    EXPECT_TRUE(storage->getMindMapExportData().isNull());
    EXPECT_EQ(storage->imageStore(), nullptr);
    EXPECT_TRUE(storage->guid().isNull());
}

TEST(MindMapStorage, RecyclerFlagAndOutsideChangesReachTheDelegate) {
    RecordingDelegate delegate; // outlives the provider, which drops its storages
    FakeProvider provider;
    auto storage = provider.createStorage(QStringLiteral("x"));
    // The flag is stored even without a delegate. That is why setting it to true again, now with a
    // delegate, reports nothing and only the change to false appears as "recycler:0".
    storage->setInRecycler(true); // no delegate yet
    storage->setDelegate(&delegate);
    storage->setInRecycler(true); // unchanged
    storage->setInRecycler(false);
    storage->externallyChanged();
    EXPECT_FALSE(storage->inRecycler());
    EXPECT_EQ(delegate.events, QStringList({QStringLiteral("recycler:0"), QStringLiteral("changed")}));
}

TEST(MindMapStorage, ChangeIdTellsEditorsOnlyOfARealRename) {
    FakeProvider provider;
    RecordingEditor editor(QStringLiteral("EditorDocument_1"));
    ScopedEditor scoped(&editor);

    // The storage starts without an id, as a map that has not been saved yet would.
    auto storage = provider.createStorage(QString());
    storage->changeId(QStringLiteral("a")); // first id: nobody is told
    storage->changeId(QStringLiteral("a")); // same id: nothing
    EXPECT_TRUE(editor.events.isEmpty());
    // Only a change from one real id to another is a rename. The event holds the provider id, the
    // old id and the new id.
    storage->changeId(QStringLiteral("b"));
    EXPECT_EQ(storage->id(), QStringLiteral("b"));
    storage->changeId(QString()); // clearing: nobody is told
    EXPECT_TRUE(storage->id().isNull());
    EXPECT_EQ(editor.events, QStringList({QStringLiteral("renamed:Dropbox:a:b")}));
}

TEST(MindMapStorage, DisposeDropsDelegateClosesAndLeavesProviderOnce) {
    FakeProvider provider;
    RecordingDelegate delegate;
    std::weak_ptr<MindMapStorage> weak;
    {
        // The inner block ends the test's own reference, so the weak pointer can show afterwards
        // whether anything else still holds the storage.
        auto storage = std::static_pointer_cast<CountingStorage>(provider.createStorage(QStringLiteral("x")));
        weak = storage;
        storage->setDelegate(&delegate);
        storage->open();
        // Disposing goes in a fixed order: the delegate field is cleared, the delegate is told,
        // and then the storage closes. A delegate that looks at the storage during the call thus
        // finds it open but no longer attached to itself.
        storage->dispose();
        EXPECT_EQ(delegate.events, QStringList({QStringLiteral("drop")}));
        EXPECT_EQ(delegate.delegateWhenDropped, nullptr) << "the field is cleared before the call";
        EXPECT_TRUE(delegate.openWhenDropped) << "the delegate hears of it before the close";
        EXPECT_FALSE(storage->isOpen());
        EXPECT_EQ(storage->closes, 1);
        EXPECT_TRUE(provider.storages().isEmpty());
        EXPECT_EQ(storage->provider(), nullptr);
        // In Qt a null string equals an empty one, so the comparison alone would accept null. The
        // next check makes sure that callers get an empty string that is not null.
        EXPECT_EQ(storage->providerId(), QStringLiteral(""));
        EXPECT_FALSE(storage->providerId().isNull());
        EXPECT_FALSE(storage->isLocalMindMap());

        // A second call finds neither a delegate nor an open storage, so the counts stay at one.
        storage->dispose();
        EXPECT_EQ(delegate.events.size(), 1);
        EXPECT_EQ(storage->closes, 1);
    }
    // Disposing has already taken the storage out of the provider's list, so the local pointer was
    // the last owner.
    EXPECT_TRUE(weak.expired());
}

TEST(MindMapStorage, DisposeWhenTheProviderListHoldsTheLastReference) {
    RecordingDelegate delegate;
    FakeProvider provider;
    // The returned shared pointer is gone at the end of this statement, which leaves the
    // provider's list as the only owner. The raw pointer is valid just as long as the list holds
    // the storage, hence the size check next.
    MindMapStorage *raw = provider.createStorage(QStringLiteral("x")).get();
    ASSERT_EQ(provider.storages().size(), 1);
    raw->setDelegate(&delegate);
    raw->open();
    // From here on the raw pointer must not be used; the checks look only at the provider and the
    // delegate.
    raw->dispose(); // must not free the storage while it is still running
    EXPECT_TRUE(provider.storages().isEmpty());
    EXPECT_EQ(delegate.events, QStringList({QStringLiteral("drop")}));
}

TEST(MindMapStorage, ReleasingAProviderDisposesEveryStorage) {
    RecordingDelegate first, second;
    // These pointers and the delegates are declared outside the block, so they survive the
    // provider and the storages can be examined after it is gone.
    MindMapStoragePtr a, b;
    {
        FakeProvider provider;
        a = provider.createStorage(QStringLiteral("a"));
        b = provider.createStorage(QStringLiteral("b"));
        a->setDelegate(&first);
        b->setDelegate(&second);
        a->open();
    }
    // The storage that was never opened tells its delegate too, and both have lost their provider.
    EXPECT_EQ(first.events, QStringList({QStringLiteral("drop")}));
    EXPECT_EQ(second.events, QStringList({QStringLiteral("drop")}));
    EXPECT_FALSE(a->isOpen());
    EXPECT_EQ(a->provider(), nullptr);
    EXPECT_EQ(b->providerId(), QStringLiteral(""));
}

TEST(MindMapStorage, ExpandsAndRelativisesLinksAgainstTheMapsOwnPath) {
    FakeProvider cloud;
    auto storage = cloud.createStorage(QStringLiteral("/Maps/Plan.qvrx"));
    struct Case {
        const char *link;
        const char *expanded;
    };
    // "." is the map itself, "./" starts in the map's folder and "../" one folder above it. A link
    // without a leading slash counts from the root, so "Docs/x.pdf" becomes "/Docs/x.pdf" and not
    // "/Maps/Docs/x.pdf". Absolute and empty links stay as they are.
    const Case expand[] = {
        {".", "/Maps/Plan.qvrx"},      {"./images/a.png", "/Maps/images/a.png"}, {"../b.qvrx", "/b.qvrx"},
        {"Docs/x.pdf", "/Docs/x.pdf"}, {"/Other/y.pdf", "/Other/y.pdf"},         {"", ""},
    };
    for (const Case &c : expand) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(storage->expandCloudLink(QString::fromUtf8(c.link)), QString::fromUtf8(c.expanded));
    }

    EXPECT_EQ(storage->makeCloudLinkRelative(QStringLiteral("/Maps/Plan.qvrx")), QStringLiteral("."));
    // Paths are compared without regard to case unless the provider says otherwise, so this is
    // still the map itself.
    EXPECT_EQ(storage->makeCloudLinkRelative(QStringLiteral("/maps/plan.QVRX")), QStringLiteral("."));
    EXPECT_EQ(storage->makeCloudLinkRelative(QStringLiteral("/Maps/images/a.png")),
              QStringLiteral("./images/a.png"));
    EXPECT_EQ(storage->makeCloudLinkRelative(QStringLiteral("/b.qvrx")), QStringLiteral("../b.qvrx"));
    // Round trip through both directions.
    EXPECT_EQ(storage->expandCloudLink(storage->makeCloudLinkRelative(QStringLiteral("/Docs/x.pdf"))),
              QStringLiteral("/Docs/x.pdf"));

    // Now "/maps" and "/Maps" are different folders, so the link has to climb to the root and go
    // down again.
    cloud.caseSensitivePathLinks = true;
    EXPECT_EQ(storage->makeCloudLinkRelative(QStringLiteral("/maps/plan.QVRX")),
              QStringLiteral("../maps/plan.QVRX"));

    // The ids of a local provider are not paths, so there is no folder to resolve against and
    // links pass through both ways unchanged.
    FakeProvider local(ProviderType::Local);
    auto localStorage = local.createStorage(QStringLiteral("0123456789ABCDEF01234567"));
    for (const char *link : {".", "./a", "Docs/x.pdf", "/Maps/Plan.qvrx"}) {
        EXPECT_EQ(localStorage->expandCloudLink(QString::fromUtf8(link)), QString::fromUtf8(link));
        EXPECT_EQ(localStorage->makeCloudLinkRelative(QString::fromUtf8(link)), QString::fromUtf8(link));
    }
}

TEST(MindMapStorage, RelativeLinkAgainstAGivenFolder) {
    FakeProvider cloud;
    FakeProvider local(ProviderType::Local);
    const QString path = QStringLiteral("/Maps/Sub/a.qvrx");
    EXPECT_EQ(MindMapStorage::makeCloudLinkRelative(path, QStringLiteral("/Maps"), &cloud),
              QStringLiteral("./Sub/a.qvrx"));
    // The folder matches "/Maps" apart from its case, so one step up from "other" reaches the
    // common parent. The result keeps the spelling of the path.
    EXPECT_EQ(MindMapStorage::makeCloudLinkRelative(path, QStringLiteral("/maps/other"), &cloud),
              QStringLiteral("../Sub/a.qvrx"));
    EXPECT_EQ(MindMapStorage::makeCloudLinkRelative(path, QStringLiteral("/Maps"), &local), path);
    // Without a folder there is nothing to be relative to, so the path comes back whole.
    EXPECT_EQ(MindMapStorage::makeCloudLinkRelative(path, QString(), &cloud), path);
}

TEST(EditorInterfaces, LooksUpAndBroadcastsToRegisteredEditors) {
    EXPECT_EQ(EditorInterfaces::mainEditorInterface(), nullptr);
    EXPECT_EQ(EditorInterfaces::getEditorInterfaceOnId(QStringLiteral("EditorDocument_1")), nullptr);
    EditorInterfaces::commitAllEditors(); // nobody to call

    // The second argument marks this editor as an assistant. It serves as main editor only while
    // no ordinary one is registered; the one added next takes precedence although it came later.
    RecordingEditor assistant(QStringLiteral("EditorDocument_2"), true);
    ScopedEditor a(&assistant);
    EXPECT_EQ(EditorInterfaces::mainEditorInterface(), &assistant);
    RecordingEditor main(QStringLiteral("EditorDocument_1"));
    ScopedEditor m(&main);
    EXPECT_EQ(EditorInterfaces::mainEditorInterface(), &main);
    EXPECT_EQ(EditorInterfaces::getEditorInterfaceOnId(QStringLiteral("EditorDocument_1")), &main);
    EXPECT_EQ(EditorInterfaces::getEditorInterfaceOnId(QStringLiteral("editordocument_1")), nullptr);
    EXPECT_EQ(EditorInterfaces::getEditorInterfaceOnId(QString()), nullptr);

    // A failed save does not stop the others.
    assistant.failCommit = true;
    EditorInterfaces::commitAllEditors();
    EXPECT_EQ(main.events, QStringList({QStringLiteral("commit")}));
    EXPECT_EQ(assistant.events, QStringList({QStringLiteral("commit")}));

    // Both providers have the same type and both maps the same id, so only the provider object
    // tells them apart.
    FakeProvider provider, twin;
    auto shown = provider.createStorage(QStringLiteral("map"));
    auto twinShown = twin.createStorage(QStringLiteral("map"));
    main.storage = shown.get();
    assistant.storage = twinShown.get();
    main.events.clear();
    assistant.events.clear();
    // Closing means that the editor is asked to open no storage with an empty id, which is
    // recorded as "open:null:".
    EditorInterfaces::closeInAllEditors(&provider, QStringLiteral("map"));
    EXPECT_EQ(main.events, QStringList({QStringLiteral("open:null:")}));
    EXPECT_TRUE(assistant.events.isEmpty()) << "same id of another provider object is left alone";
}
