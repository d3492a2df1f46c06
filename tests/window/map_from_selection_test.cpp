// New maps from the selected branch: a copy opened in the window, or a linked map that takes the branch's
// children.
#include <QMessageBox>

#include "formats/document/qvrx_mind_map_writer.h"
#include "model/diagram_link.h"
#include "model/mind_map_format.h"
#include "platform/pasteboard.h"
#include "store/mind_map_storage.h"
#include "store/object_format.h"

#include "window_fixture.h"

namespace quorvix::test {

namespace {

// Runs the window's commands that build a new map from the selection against a provider which
// keeps each committed map as bytes in a hash, so a test can read back what was written. The
// fixture opens a window on a map stored with that provider and gives the theme's first branch two
// leaves. A test selects a topic, runs a command, then compares the new map, the source map, the
// undo steps and the pasteboard with values taken beforehand. Storage and provider work as a pair:
// a commit reads the provider's failure switch and writes into its hash.
class BranchMapProvider;

// A map kept in the provider's memory; its commit fails while the provider says so.
class BranchMapStorage : public MindMapStorage {
public:
    BranchMapStorage(MindMapProvider *provider, const QString &id, BranchMapProvider *owner)
        : MindMapStorage(provider, id), m_owner(owner) {}
    QString guid() const override { return QStringLiteral("guid-") + id(); }
    bool commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error) override;

private:
    BranchMapProvider *m_owner;
};

class BranchMapProvider : public TestProvider {
public:
    BranchMapProvider() : TestProvider(ProviderType::Dropbox, QStringLiteral("Branches")) {}
    // Disposed of in this destructor's body, while the hash and the switches that a storage
    // reaches through its owner pointer still exist.
    ~BranchMapProvider() override { disposeAllStorages(); }
    ProviderCapabilities capabilities() const override {
        // Worked out on each call, so a test can flip the switch while the window is open.
        return links ? ProviderCapabilities(ProviderCapability::MapLinks) : ProviderCapabilities();
    }
    MindMapStoragePtr createStorage(const QString &id) override {
        // The provider goes in twice: once for the base class, once under its own type so that a
        // commit reaches its members without a cast.
        return MindMapStorage::make<BranchMapStorage>(this, id, this);
    }
    QString createNewMindMapWithReference(MindMapStorage *, const QString &, const QString &title) override {
        // The title is appended before the id is built, so ids count from one: the first new map
        // is "map-1".
        titles << title;
        return QStringLiteral("map-%1").arg(titles.size());
    }
    QString buildPathBasedLink(const QString &id) const override { return QStringLiteral("/Maps/") + id; }

    bool links = true;
    bool failCommits = false;
    QStringList titles;
    QHash<QString, QByteArray> written;
};

// Defined after the provider because it needs the complete type. A failed commit returns before
// the insert and so leaves no bytes behind; a second commit under the same id replaces the first.
bool BranchMapStorage::commitMindMap(MindMap *mindMap, MapSlides *, QuorvixError *error) {
    if (m_owner->failCommits) {
        // The caller may pass no error to fill in.
        if (error)
            *error = QuorvixErrorWithDetails(7, QStringLiteral("The disk is full."));
        return false;
    }
    m_owner->written.insert(id(), QvrxMindMapWriter::writeMindMap(mindMap));
    return true;
}

class MapFromSelection : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        current = provider.createStorage(QStringLiteral("current"));
        mainDocument.storage = current.get();
        window = openMain();
        map = mainDocument.map.get();
        theme = map->centralThemes().first().get();
        branch = theme->children().first().get();
        // Two leaves fix the numbers used later: a linked map of 3 topics, and a source map that
        // shrinks by 2.
        for (int i = 0; i < 2; ++i)
            map->addNode(branch, QPointF(400, 40.0 * i))
                ->setText(QStringLiteral("Leaf %1").arg(i), TextFormatPlain);
        map->validateElementStates();
        Pasteboard::generalPasteboard().setContents(
            {{PasteboardTypeString, QByteArrayLiteral("the user's own")}});
        // Taken after the fixture's own write. Comparing the count as well as the text also
        // catches a command that overwrites the pasteboard and then puts the same text back.
        clipboardWrites = Pasteboard::generalPasteboard().changeCount();
    }
    void select(MindMapNode *node) {
        map->setSelectedElement(node);
        window->windowDidUpdate();
    }
    // The map the provider holds under the id, read back.
    int topicCountOf(const QString &id) {
        FakeWindowDocument reader;
        reader.map->readFromData(provider.written.value(id), QString(), MindMapFormatXml);
        return int(reader.map->nodes().size());
    }
    void expectClipboardUntouched() const {
        EXPECT_EQ(Pasteboard::generalPasteboard().string(), QStringLiteral("the user's own"));
        EXPECT_EQ(Pasteboard::generalPasteboard().changeCount(), clipboardWrites);
    }
    int undoCount() const { return int(mainDocument.undoSteps.undoCount()); }

    // Must stay declared before the storage pointer: members are destroyed in reverse order, so
    // the pointer lets go before the provider is destroyed.
    BranchMapProvider provider;
    MindMapStoragePtr current;
    MainEditorWindowController *window = nullptr;
    MindMap *map = nullptr;
    MindMapNode *theme = nullptr;
    MindMapNode *branch = nullptr;
    quint64 clipboardWrites = 0;
};

} // namespace

TEST_F(MapFromSelection, TheOnlyCentralThemeCopiesTheWholeMapAndCannotBeLinked) {
    select(theme);
    EXPECT_TRUE(window->canCreateMapFromSelection(QStringLiteral("mindMapFromSelection")));
    EXPECT_FALSE(window->canCreateMapFromSelection(QStringLiteral("linkedMindMapFromSelection")));
    // Counted before the command, so the one number checks both that the copy is complete and that
    // the source lost nothing.
    const int topics = int(map->nodes().size());
    window->mindMapFromSelection();
    EXPECT_EQ(provider.titles, QStringList{"Theme"});
    EXPECT_EQ(topicCountOf(QStringLiteral("map-1")), topics);
    EXPECT_EQ(mainDocument.opened, QStringList{provider.id() + QStringLiteral(":map-1")});
    EXPECT_EQ(int(map->nodes().size()), topics);
    expectClipboardUntouched();
}

TEST_F(MapFromSelection, EnablingFollowsSelectionReadOnlyAndProvider) {
    select(branch);
    EXPECT_TRUE(window->canCreateMapFromSelection(QStringLiteral("linkedMindMapFromSelection")));
    // A second branch joins the selection, and even the plain copy is no longer offered.
    map->selectElement(theme->children().at(1).get(), true);
    EXPECT_FALSE(window->canCreateMapFromSelection(QStringLiteral("mindMapFromSelection")));
    select(branch);
    // Read-only blocks only the linked map, which takes children out of this one; the copy leaves
    // its source as it was.
    map->setReadOnly(true);
    EXPECT_TRUE(window->canCreateMapFromSelection(QStringLiteral("mindMapFromSelection")));
    EXPECT_FALSE(window->canCreateMapFromSelection(QStringLiteral("linkedMindMapFromSelection")));
    map->setReadOnly(false);
    // The map is writable again and the branch still selected, so the missing capability alone
    // explains the refusal.
    provider.links = false;
    EXPECT_FALSE(window->canCreateMapFromSelection(QStringLiteral("linkedMindMapFromSelection")));
    map->setSelectedElement(nullptr);
    EXPECT_FALSE(window->canCreateMapFromSelection(QStringLiteral("mindMapFromSelection")));
}

TEST_F(MapFromSelection, LinkedMapTakesTheChildrenInOneUndoStep) {
    select(branch);
    const int steps = undoCount();
    const int topics = int(map->nodes().size());
    window->linkedMindMapFromSelection();
    EXPECT_TRUE(mainDocument.opened.isEmpty());
    // The branch itself and its two leaves. The source map drops by only 2, since the branch stays
    // behind to carry the link.
    EXPECT_EQ(topicCountOf(QStringLiteral("map-1")), 3);
    EXPECT_TRUE(branch->children().isEmpty());
    ASSERT_NE(branch->diagramLink(), nullptr);
    EXPECT_EQ(int(map->nodes().size()), topics - 2);
    EXPECT_EQ(undoCount(), steps + 1);
    expectClipboardUntouched();

    mainDocument.undoSteps.undo();
    // Looked up afresh from the theme, so the check does not rely on undo bringing back the same
    // node objects.
    MindMapNode *restored = map->centralThemes().first()->children().first().get();
    EXPECT_EQ(restored->children().size(), 2);
    EXPECT_EQ(int(map->nodes().size()), topics);
}

TEST_F(MapFromSelection, AFailedCommitKeepsTheBranchAndSaysWhy) {
    select(branch);
    provider.failCommits = true;
    // Taken after the selection, so an equal count later shows that the failed command left no
    // undo step.
    const int steps = undoCount();
    window->linkedMindMapFromSelection();
    EXPECT_EQ(branch->children().size(), 2);
    EXPECT_EQ(branch->diagramLink(), nullptr);
    EXPECT_EQ(undoCount(), steps);
    auto *alert = window->window()->findChild<QMessageBox *>(QStringLiteral("errorAlert"));
    ASSERT_NE(alert, nullptr);
    // Either field may carry the reason, so the test does not depend on how the alert splits its
    // text.
    EXPECT_TRUE(alert->informativeText().contains(QStringLiteral("disk is full")) ||
                alert->text().contains(QStringLiteral("disk is full")));
    alert->close();
    // The plain copy fails the same way, opening nothing.
    window->mindMapFromSelection();
    EXPECT_TRUE(mainDocument.opened.isEmpty());
    expectClipboardUntouched();
}

} // namespace quorvix::test
