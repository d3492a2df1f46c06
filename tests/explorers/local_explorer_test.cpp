// The local store explorer: the base's rules, following the editor, opening
// on selection, search, the picker's answers and the file commands.
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>

#include <cerrno>
#include <cstring>
#include <functional>

#include "explorer_fixture.h"
#include "explorers/base/explorer_shell_services.h"
#include "explorers/browser/explorer_browser_controller.h"
#include "explorers/base/explorer_texts.h"
#include "model/feedback_center.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "support/test_support.h"
#include "window/shell/window_notifications.h"

namespace quorvix::test {
namespace {

// Drives the local map store's explorer through selections, searches, picker answers and file
// commands, after a few tests of the base explorer and its text helpers. LocalExplorerTest adds a
// small tree of two folders and three maps to what ExplorerTest sets up; a test then selects rows
// or runs a command and reads the outcome from the adapter, the store, the notices and the opens
// the editor recorded. Several tests walk a table whose rows share one explorer and store, so a
// later row can depend on what an earlier one left. Editors, shell services, providers and
// explorer factories go into process-wide registries and have to be taken out again before the
// test's locals go.
TEST(ExplorerBase, ActivationAlternatesAndTheBaseValidatesNothing) {
    struct Counting : MindMapExplorerBase {
        using MindMapExplorerBase::MindMapExplorerBase;
        void onActivated() override { ++on; }
        void onDeactivated() override { ++off; }
        int on = 0, off = 0;
    } explorer(ExplorerModeBrowsing);
    // Each state is set twice but its hook may run once: setActive acts on a change of state, so a
    // repeated call must not activate or deactivate again.
    explorer.setActive(true);
    explorer.setActive(true);
    explorer.setActive(false);
    explorer.setActive(false);
    EXPECT_EQ(explorer.on, 1);
    EXPECT_EQ(explorer.off, 1);
    // Of the modes 0 to 5, 4 and 5 pick a target folder, the same two that answer with a folder in
    // the picker tests below.
    for (int mode = 0; mode <= 5; ++mode)
        EXPECT_EQ(isFolderTargetExplorerMode(mode), mode == 4 || mode == 5) << mode;
    UIValidator item(QStringLiteral("newDocument"));
    // Responding to an action and enabling it are separate questions: the plain base knows
    // newDocument yet leaves it disabled, so a subclass has to enable its own commands.
    EXPECT_TRUE(explorer.respondsToAction(QStringLiteral("newDocument")));
    EXPECT_FALSE(explorer.validateUserInterfaceItem(item));
    // Not yet shown: the main editor.
    ShowingEditor main(QStringLiteral("main"));
    // With no view loaded, the explorer still finds an editor, the registered main one. The
    // registry is given the address of a local, so the editor is unregistered before the scope
    // ends.
    EditorInterfaces::registerEditor(&main);
    EXPECT_FALSE(explorer.isViewLoaded());
    EXPECT_EQ(explorer.editorInterface(), &main);
    EditorInterfaces::unregisterEditor(&main);
}

TEST(ExplorerBase, TheSearchFieldIsHandedOverAndItsTextAndModeSearchTheExplorerHoldingIt) {
    struct SearchCounting : MindMapExplorerBase {
        using MindMapExplorerBase::MindMapExplorerBase;
        void searchFilterChanged() override { searches << searchFilter(); }
        // Keeps the flag of each call, so the test sees both how often the hook ran and whether a
        // different field came in.
        void searchBarChanged(bool replaced) override { changes << replaced; }
        QStringList searches;
        QList<bool> changes;
    } first(ExplorerModeBrowsing), second(ExplorerModeBrowsing);
    MindMapSearchField field;
    field.setSendsWholeSearchString(true);

    first.setSearchBar(&field);
    // The cast picks the QLineEdit overload, which has to recognise the field already held: the
    // hook runs a second time, now with false because nothing was replaced.
    first.setSearchBar(static_cast<QLineEdit *>(&field));
    EXPECT_EQ(first.changes, QList<bool>({true, false}));
    EXPECT_EQ(field.target(), &first);
    field.setText(QStringLiteral("plan"));
    // The field sends its whole string, so setting the text and pressing Return add up to one
    // search for "plan", not one per change.
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(first.searches, QStringList({QStringLiteral("plan")}));
    field.setFullTextSearch(true);
    EXPECT_EQ(first.searches.size(), 2) << "a new mode searches the results shown again";

    // The sidebar hands the field to another explorer; the first one letting go leaves it there.
    second.setSearchBar(&field);
    // The cast chooses between the two pointer overloads, which a bare nullptr would leave
    // ambiguous. The first explorer forgets the field, but may clear the field's target only while
    // that target is itself; here it is already the second explorer.
    first.setSearchBar(static_cast<MindMapSearchField *>(nullptr));
    EXPECT_EQ(field.target(), &second);
    EXPECT_EQ(first.searchBar(), nullptr);

    // Cancelling empties the field without the field sending its empty text as well.
    second.setSearchFilter(QStringLiteral("plan"));
    // Drops the search that setting the filter caused, so the list afterwards holds what
    // cancelling alone sent. One entry is expected; a second would be the emptied field reporting
    // its own change. A null and an empty QString compare equal, so the check does not tell them
    // apart.
    second.searches.clear();
    second.cancelSearchFilter();
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_EQ(second.searches, QStringList({QString()}));
    EXPECT_EQ(field.target(), &second);
    second.setSearchFilter(QString());
    second.searchModeChanged(&field);
    EXPECT_EQ(second.searches.size(), 1) << "a null filter and a mode change without results search nothing";
}

// Line breaks, carriage returns and tabs each become one space, so a title cannot break a row or a
// menu item. Menu titles also double the ampersand, because Qt reads a single one as the mark of a
// shortcut letter: "R&D" has to be passed as "R&&D" to be shown as typed.
TEST(ExplorerTexts, TitlesAreShownAsPlainSingleLines) {
    EXPECT_EQ(displayTitle(QStringLiteral("a\nb\tc\rd")), QStringLiteral("a b c d"));
    EXPECT_EQ(menuTitle(QStringLiteral("R&D\nplan")), QStringLiteral("R&&D plan"));
    // Numbered placeholders take the argument of their number, while plain ones, whether %@ or %s,
    // take the arguments in order.
    EXPECT_EQ(formatExplorerText(QStringLiteral("%1$@ holds %2$@ maps"), {"X", "3"}),
              QStringLiteral("X holds 3 maps"));
    EXPECT_EQ(formatExplorerText(QStringLiteral("%@ and %s"), {"a", "b"}), QStringLiteral("a and b"));
}

// The tree the tests count on is F[G[Alpha plan] Beta] Gamma, with Gamma directly in the root.
// Titles and nesting both matter: searches match on the titles, sorted results follow them, and
// expected paths such as /F/G come from the folders.
class LocalExplorerTest : public ExplorerTest {
protected:
    // The base fixture is set up first because the items are added to what it prepares. A parent
    // is made before its children, since each child is given its folder's pointer.
    void SetUp() override {
        ExplorerTest::SetUp();
        F = addFolder(QStringLiteral("F"));
        G = addFolder(QStringLiteral("G"), F.get());
        m1 = addMap(QStringLiteral("Alpha plan"), G.get());
        m2 = addMap(QStringLiteral("Beta"), F.get());
        m3 = addMap(QStringLiteral("Gamma"));
    }
    MindMapStoreFolderPtr F, G;
    // Holding these keeps the items alive for the whole test, so a map's parent or guid can still
    // be read after the store has dropped it.
    MindMapInfoItemPtr m1, m2, m3;
};

TEST_F(LocalExplorerTest, FollowsOnlyThisWindowsEditor) {
    LocalMindMapExplorer *explorer = makeExplorer();
    editor.show(local(), m1->guid());
    int otherWindow = 0;
    // The address of a local int serves as the sender. It belongs to no window, so the explorer
    // has to leave its selection empty although its own editor does show a map.
    NotificationCenter::defaultCenter().postNotification(AfterChangingMindMapNotification, &otherWindow);
    EXPECT_TRUE(explorer->adapter()->selectedItems().isEmpty()) << "another window's editor is ignored";
    // Called directly with no sender, the change counts as this window's. Selecting Alpha plan
    // then also has to open both folders above it, F and G, or the selected row would stay hidden.
    explorer->currentMindMapChangedNotify(nullptr, false);
    EXPECT_EQ(explorer->adapter()->selectedItems(), (QList<MindMapStoreItemPtr>{m1}));
    EXPECT_TRUE(explorer->outlineView()->isExpanded(explorer->adapter()->indexForItem(F.get())));
    EXPECT_TRUE(explorer->outlineView()->isExpanded(explorer->adapter()->indexForItem(G.get())));
}

TEST_F(LocalExplorerTest, ACloudMapKeepsAFolderSelectionAndDropsAMapSelection) {
    LocalMindMapExplorer *explorer = makeExplorer();
    FakeProvider cloud(ProviderType::Dropbox);
    // The folder stays selected through the change to a cloud map, as it makes no claim about what
    // is open. The map selected further down is dropped, because its row would suggest that Beta
    // is the map being shown.
    explorer->adapter()->selectItemAlone(G.get());
    editor.show(&cloud, QStringLiteral("/cloud.qvrx"));
    explorer->currentMindMapChangedNotify(nullptr, false);
    EXPECT_EQ(explorer->adapter()->selectedItems(), (QList<MindMapStoreItemPtr>{G}));
    explorer->adapter()->selectItemAlone(m2.get());
    explorer->currentMindMapChangedNotify(nullptr, false);
    EXPECT_TRUE(explorer->adapter()->selectedItems().isEmpty());
    // The fixture's editor outlives the local provider, so it is made to let go of that pointer
    // before the test returns.
    editor.show(nullptr, QString());
}

TEST_F(LocalExplorerTest, FollowingTheEditorEndsASearch) {
    LocalMindMapExplorer *explorer = makeExplorer();
    // Beta is not among the results for "Alpha", so the explorer can select the editor's map only
    // by leaving the search and going back to the tree.
    explorer->setSearchFilter(QStringLiteral("Alpha"));
    ASSERT_TRUE(explorer->adapter()->isSearching());
    editor.show(local(), m2->guid());
    explorer->currentMindMapChangedNotify(nullptr, false);
    EXPECT_FALSE(explorer->adapter()->isSearching());
    EXPECT_EQ(explorer->adapter()->selectedItems(), (QList<MindMapStoreItemPtr>{m2}));
}

TEST_F(LocalExplorerTest, OpeningOnSelection) {
    LocalMindMapExplorer *explorer = makeExplorer();
    // Selecting as the user does is what opens a map. The editor notes each open as "open:", the
    // provider and the map's guid, and the checks below count these entries.
    userSelect(explorer, {m2.get()});
    EXPECT_EQ(editor.opens(), (QStringList{QStringLiteral("open:Local:") + m2->guid()}));
    // A second row added keeps the shown map.
    userSelect(explorer, {m2.get(), m3.get()});
    EXPECT_EQ(editor.opens().size(), 1);
    // An empty selection empties the editor while a local map is shown...
    userSelect(explorer, {});
    EXPECT_EQ(editor.opens().last(), QStringLiteral("open:null:"));
    // ...and does nothing while a cloud map is shown.
    FakeProvider cloud(ProviderType::Dropbox);
    // Showing a map this way adds no entry to the opens. The count therefore stays at 2, the open
    // of Beta and the emptying, through the folder selection and the empty selection that follow.
    editor.show(&cloud, QStringLiteral("/c.qvrx"));
    userSelect(explorer, {F.get()});
    userSelect(explorer, {});
    EXPECT_EQ(editor.opens().size(), 2);
    // A folder opens nothing.
    EXPECT_EQ(editor.storage->provider(), &cloud);
    editor.show(nullptr, QString());
}

TEST_F(LocalExplorerTest, SelectingASearchResultOpensItAndShowsItInItsFolder) {
    LocalMindMapExplorer *explorer = makeExplorer();
    // The bin does not exist until it is asked for, and recycleBin() is null before that, so this
    // has to come before the line that puts a map into it.
    store->assureRecycleBin();
    MindMapInfoItemPtr binned = addMap(QStringLiteral("Alpha old"), store->recycleBin().get());
    // The lower-case filter has to find both "Alpha old" and "Alpha plan", so case is ignored. By
    // name the binned map comes first, which is why row 0 is "Alpha old" and row 1 carries the
    // path /F/G.
    explorer->setSearchFilter(QStringLiteral("alpha"));
    LocalExplorerAdapter *adapter = explorer->adapter();
    ASSERT_EQ(adapter->rowCount(), 2) << "the recycle bin is searched too";
    EXPECT_EQ(adapter->data(adapter->index(0, 0)).toString(), QStringLiteral("Alpha old"));
    EXPECT_EQ(adapter->data(adapter->index(1, 0), LocalExplorerAdapter::DetailsRole).toString(),
              QStringLiteral("/F/G"));
    EXPECT_EQ(explorer->outlineView()->selectionMode(), QAbstractItemView::SingleSelection);
    // One selection has four effects: the map is opened, the search ends, the map is selected
    // again in the tree with its folder expanded, and the outline goes back from single to
    // extended selection.
    userSelect(explorer, {m1.get()});
    EXPECT_TRUE(editor.opens().last().endsWith(m1->guid()));
    EXPECT_FALSE(adapter->isSearching());
    EXPECT_EQ(adapter->selectedItems(), (QList<MindMapStoreItemPtr>{m1}));
    EXPECT_TRUE(explorer->outlineView()->isExpanded(adapter->indexForItem(G.get())));
    EXPECT_EQ(explorer->outlineView()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(LocalExplorerTest, SearchRunsAgainOnStoreChangesAndModeChanges) {
    LocalMindMapExplorer *explorer = makeExplorer();
    MindMapSearchField field;
    explorer->setSearchBar(&field);
    field.setText(QString());
    EXPECT_EQ(explorer->searchCount(), 0) << "an empty field runs no search";
    field.setText(QStringLiteral("Beta"));
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(explorer->searchCount(), 1);
    // How many times one store change repeats the search is left open, so the test asks for more
    // than one and takes the count reached as the base for the exact checks that follow.
    addMap(QStringLiteral("Beta two"));
    const int afterChange = explorer->searchCount();
    EXPECT_GT(afterChange, 1) << "a store change runs the search again";
    EXPECT_EQ(explorer->adapter()->rowCount(), 2);
    field.setFullTextSearch(true);
    EXPECT_EQ(explorer->searchCount(), afterChange + 1);
    // Full text has just been switched on, which makes this the item already checked. Choosing it
    // again is no change of mode and must not cost another search.
    field.setSearchCategoryFrom(field.scopeMenu()->actions().at(1));
    EXPECT_EQ(explorer->searchCount(), afterChange + 1) << "the checked item changes nothing";
    // The field is a local while the fixture keeps the explorer, so the two are parted before the
    // field is destroyed.
    explorer->setSearchBar(static_cast<MindMapSearchField *>(nullptr));
    EXPECT_EQ(field.target(), nullptr);
}

TEST_F(LocalExplorerTest, SearchResultsListMapsByNameAndSelectTheOpenMap) {
    LocalMindMapExplorer *explorer = makeExplorer();
    LocalExplorerAdapter *adapter = explorer->adapter();
    // The lower-case title shows that sorting ignores case: "alpha beta" has to come before "Alpha
    // plan", whereas an order by character code would put it after every title with a capital.
    const MindMapInfoItemPtr m4 = addMap(QStringLiteral("alpha beta"), F.get());
    // Reads the titles through itemForIndex in row order, so a row that had lost its item would
    // crash here and not pass unnoticed.
    const auto rows = [adapter] {
        QStringList shown;
        for (int row = 0; row < adapter->rowCount(); ++row)
            shown << adapter->itemForIndex(adapter->index(row, 0))->title();
        return shown;
    };
    editor.show(local(), m1->guid());
    MindMapSearchField field;
    explorer->setSearchBar(&field);
    // Titles are searched in the cache's name order; full texts are sorted here.
    for (const bool fullText : {false, true}) {
        SCOPED_TRACE(fullText ? "full text" : "titles");
        field.setFullTextSearch(fullText);
        // All four titles contain an "a", so each mode has to list every map, and the sole
        // difference left between the modes is how the order comes about.
        explorer->setSearchFilter(QStringLiteral("a"));
        EXPECT_EQ(rows(), (QStringList{"alpha beta", "Alpha plan", "Beta", "Gamma"}));
        EXPECT_EQ(adapter->selectedItems(), (QList<MindMapStoreItemPtr>{m1})) << "the open map's row";
    }
    field.setFullTextSearch(false);
    // Rows of earlier results answer nothing; the selection follows its map.
    const QModelIndex earlier = adapter->index(0, 0);
    explorer->setSearchFilter(QStringLiteral("alpha"));
    EXPECT_EQ(rows(), (QStringList{"alpha beta", "Alpha plan"}));
    EXPECT_EQ(adapter->itemForIndex(earlier), nullptr);
    EXPECT_FALSE(adapter->flags(earlier) & Qt::ItemIsSelectable);
    EXPECT_EQ(adapter->selectedItems(), (QList<MindMapStoreItemPtr>{m1}));
    // The view's current index is separate from its selection and is where keyboard movement
    // starts, so it has to move to the map's new row as well.
    EXPECT_EQ(explorer->outlineView()->currentIndex(), adapter->indexForItem(m1.get()));
    explorer->setSearchFilter(QStringLiteral("Gamma"));
    EXPECT_EQ(rows(), (QStringList{"Gamma"}));
    EXPECT_TRUE(adapter->selectedItems().isEmpty()) << "the open map is not among them";
    explorer->setSearchBar(static_cast<MindMapSearchField *>(nullptr));
}

TEST_F(LocalExplorerTest, PickerAnswersByModeAndSelection) {
    struct Case {
        int mode;
        const char *selected; // "", "map", "folder"
        const char *answer;   // "", "map", "folder", "mapFolder", "root"
    };
    // Mode 3 answers with a selected map and nothing else. Modes 4 and 5 need a folder in every
    // case: the selected one, the one holding the selected map, or the root when nothing is
    // selected. Modes 0 and 1 do not pick, so even a selected map gives an empty answer.
    const Case cases[] = {{3, "", ""},     {3, "map", "map"},       {3, "folder", ""},
                          {4, "", "root"}, {4, "map", "mapFolder"}, {4, "folder", "folder"},
                          {5, "", "root"}, {5, "map", "mapFolder"}, {5, "folder", "folder"},
                          {0, "map", ""},  {1, "map", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("mode %1, %2").arg(c.mode).arg(QString::fromLatin1(c.selected)).toStdString());
        LocalMindMapExplorer *explorer = makeExplorer(c.mode);
        // Starts each case from no selection, whatever the new explorer selected for itself, so
        // the cases without a selection test what they say.
        explorer->adapter()->clearSelectionQuietly();
        if (QByteArray(c.selected) == "map")
            explorer->adapter()->selectItemAlone(m1.get());
        else if (QByteArray(c.selected) == "folder")
            explorer->adapter()->selectItemAlone(F.get());
        // The selected map lies in G while the selected folder is F. The two folder answers
        // therefore differ, and mistaking one for the other shows up.
        const QHash<QByteArray, QString> answers = {{"", QString()},
                                                    {"map", m1->guid()},
                                                    {"folder", F->guid()},
                                                    {"mapFolder", G->guid()},
                                                    {"root", store->rootFolder()->guid()}};
        EXPECT_EQ(explorer->selectedBrowserItem(), answers.value(c.answer));
    }
}

TEST_F(LocalExplorerTest, DoubleClickEndsPickingByMode) {
    struct Delegate : MindMapBrowserDelegate {
        void endBrowserWithSelection(const QString &selection) override { ended << selection; }
        QStringList ended;
    };
    // A double click ends picking when the row is of the kind the mode asks for: a map in mode 3,
    // a folder in modes 4 and 5. In mode 0 there is nothing to end.
    const struct {
        int mode;
        bool folder;
        bool ends;
    } cases[] = {{3, true, false}, {3, false, true},  {5, true, true},
                 {4, true, true},  {5, false, false}, {0, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        Delegate delegate;
        LocalMindMapExplorer *explorer = makeExplorer(c.mode);
        explorer->setBrowserDelegate(&delegate);
        // The cast gives both branches a common type; a folder pointer and a map pointer do not
        // convert to each other, so without it the expression would not compile.
        explorer->adapter()->selectItemAlone(c.folder ? static_cast<MindMapStoreItem *>(G.get()) : m1.get());
        explorer->outlineDoubleClicked();
        EXPECT_EQ(delegate.ended.size(), c.ends ? 1 : 0);
        // The delegate lives for one pass of the loop, while the explorer stays with the fixture,
        // so its pointer is taken back here.
        explorer->setBrowserDelegate(nullptr);
    }
}

TEST_F(LocalExplorerTest, ValidationByRowCount) {
    LocalMindMapExplorer *explorer = makeExplorer();
    auto enabled = [explorer](const char *action) {
        UIValidator item(QString::fromLatin1(action));
        return explorer->validateUserInterfaceItem(item);
    };
    // The rules behind the rows: a new map or folder needs at most one selected row, deleting and
    // moving need at least one, renaming exactly one, and duplicating exactly one map. Copying to
    // a cloud takes one or more maps but refuses as soon as a folder is among them.
    const struct {
        QList<const MindMapStoreItem *> rows;
        const char *name;
        bool newDoc, del, rename, duplicate, copy;
    } cases[] = {
        {{}, "none", true, false, false, false, false},
        {{m2.get()}, "one map", true, true, true, true, true},
        {{F.get()}, "one folder", true, true, true, false, false},
        {{m2.get(), m3.get()}, "two maps", false, true, false, false, true},
        {{m2.get(), G.get()}, "map and folder", false, true, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        explorer->adapter()->clearSelectionQuietly();
        for (const MindMapStoreItem *row : c.rows) {
            // Marks the selection as made by the program while it is in scope, so that building up
            // the rows is not taken for the user selecting a map to open.
            LocalExplorerAdapter::ProgrammaticSelection quiet(explorer->adapter());
            explorer->adapter()->expandParentsOf(row);
            // Select without clearing adds the row to those of earlier passes. selectItemAlone
            // would replace them, and the cases with two rows could not be built.
            explorer->outlineView()->selectionModel()->select(explorer->adapter()->indexForItem(row),
                                                              QItemSelectionModel::Select |
                                                                  QItemSelectionModel::Rows);
        }
        EXPECT_EQ(enabled("newDocument"), c.newDoc);
        EXPECT_EQ(enabled("addFolder"), c.newDoc);
        EXPECT_EQ(enabled("deleteItem"), c.del);
        EXPECT_EQ(enabled("moveToFolder"), c.del);
        EXPECT_EQ(enabled("rename"), c.rename);
        EXPECT_EQ(enabled("duplicate"), c.duplicate);
        EXPECT_EQ(enabled("openInAssistantEditor"), c.duplicate);
        EXPECT_EQ(enabled("canCopyToCloud"), c.copy);
        EXPECT_TRUE(enabled("toggleShowThumbnails"));
    }
    // Three states are told apart: no bin yet, a bin with nothing in it, and a bin holding a map.
    // The command is enabled in the last one alone.
    EXPECT_FALSE(enabled("emptyRecycleBin"));
    store->assureRecycleBin();
    EXPECT_FALSE(enabled("emptyRecycleBin"));
    addMap(QStringLiteral("old"), store->recycleBin().get());
    EXPECT_TRUE(enabled("emptyRecycleBin"));
    // A picker's commands are all off.
    LocalMindMapExplorer *picker = makeExplorer(ExplorerModeMoveTarget);
    UIValidator item(QStringLiteral("newDocument"));
    EXPECT_FALSE(picker->validateUserInterfaceItem(item));
    EXPECT_EQ(picker->menuForEvent(nullptr), nullptr);
}

TEST_F(LocalExplorerTest, NewFolderGoesIntoTheSelectedFolderOrTheRoot) {
    LocalMindMapExplorer *explorer = makeExplorer();
    // A selected map stands for the folder holding it, so Beta leads to F. The last row has Alpha
    // plan selected among search results: although it lies in G, the new folder goes to the root.
    const struct {
        const MindMapStoreItem *selected;
        bool searching;
        MindMapStoreFolder *expected;
    } cases[] = {{G.get(), false, G.get()},
                 {m2.get(), false, F.get()},
                 {nullptr, false, store->rootFolder().get()},
                 {m1.get(), true, store->rootFolder().get()}};
    for (const auto &c : cases) {
        explorer->adapter()->clearSelectionQuietly();
        if (c.searching)
            explorer->setSearchFilter(QStringLiteral("Alpha"));
        if (c.selected)
            explorer->adapter()->selectItemAlone(c.selected);
        EXPECT_EQ(explorer->getSelectedFolder(), c.expected);
        // Read anew for each case, because earlier passes have already added folders: the root
        // receives one in the third case and another in the fourth.
        const int before = c.expected->childCount();
        explorer->addFolder();
        EXPECT_EQ(c.expected->childCount(), before + 1);
        // The new folder has to be seen to be named, so adding it ends a running search before its
        // row is selected.
        EXPECT_FALSE(explorer->adapter()->isSearching());
        const MindMapStoreItemPtr made = explorer->adapter()->selectedItems().value(0);
        ASSERT_TRUE(made && made->isFolder());
        EXPECT_EQ(made->parent(), c.expected);
        EXPECT_TRUE(explorer->outlineView()->isEditing()) << "its title starts in editing";
        // Closes the title editor, so the next case does not begin with an editor still open on
        // the previous folder.
        explorer->adapter()->cancelEditing();
    }
}

// The shell's answers to the template and PDF questions.
struct AnsweringShell : ExplorerShellServices {
    // Accepts with whatever path the test has stored and a fixed title. As long as templateFile is
    // unset, newDocument goes on to make a blank map.
    bool pickMindMapTemplate(QString *file, QString *title) override {
        *file = templateFile;
        *title = QStringLiteral("Plan");
        return true;
    }
    QString choosePdfFile(const QString &, QWidget *) override { return pdf; }
    QString templateFile, pdf;
};

TEST_F(LocalExplorerTest, ANewMapCopyOrPdfImportThatFailsIsShownAndLeavesNothingBehind) {
    LocalMindMapExplorer *explorer = makeExplorer();
    const auto shell = std::make_shared<AnsweringShell>();
    ExplorerShellServices::install(shell);
    // The shell is installed for the whole process. The guard takes it out even when a failed
    // ASSERT returns early, so later tests do not get these answers.
    const auto uninstall = qScopeGuard([] { ExplorerShellServices::install(nullptr); });
    const QString notAPdf = sandbox.filePath(QStringLiteral("notes.pdf"));
    ASSERT_TRUE(writeAll(notAPdf, "not a PDF at all"));
    const QString newMapFailed = explorerText("new_mindmap_failed_error");
    const struct {
        const char *name;
        std::function<void()> step;
        QString said;
    } cases[] = {
        {"a blank map that cannot be written",
         [&] { withFilesOfAtMost(16, [&] { explorer->newDocument(); }); }, newMapFailed},
        {"a template that cannot be read",
         [&] {
             // The path stays set for the rest of the test, so the blank-map case has to run
             // before this one. The later cases do not ask for a template.
             shell->templateFile = sandbox.filePath(QStringLiteral("gone.qvrx"));
             explorer->newDocument();
         },
         newMapFailed},
        {"a copy of a map whose file is gone",
         [&] {
             // The file is removed behind the store's back, which leaves the map listed but
             // without content to copy.
             ASSERT_TRUE(QFile::remove(m3->mindMapFilePath()));
             // This selection opens nothing, so the comparison of opens at the end of the loop
             // sees just what duplicating did.
             explorer->adapter()->selectItemAlone(m3.get());
             explorer->duplicate();
         },
         localizedString(QStringLiteral("store_error_map_missing"))},
        {"a file that is no PDF",
         [&] {
             shell->pdf = notAPdf;
             explorer->importPdf();
         },
         QStringLiteral("notes.pdf")},
        {"a PDF that cannot be read",
         [&] {
             shell->pdf = sandbox.filePath(QStringLiteral("missing.pdf"));
             explorer->importPdf();
         },
         QStringLiteral("missing.pdf")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditorNotificationRecorder shown;
        const int maps = store->count();
        // Taken before the step runs, so files written by the fixture or by earlier cases do not
        // count as left behind.
        const QStringList files = QDir(paths->documentsDirectory()).entryList(QDir::Files);
        const QStringList opens = editor.opens();
        c.step();
        ASSERT_EQ(shown.shown.size(), 1) << "the failure is said";
        EXPECT_TRUE(shown.shown.first().contains(c.said)) << shown.shown.first().toStdString();
        EXPECT_EQ(store->count(), maps);
        QStringList after = QDir(paths->documentsDirectory()).entryList(QDir::Files);
        // Keeps the names that are new since the step began. The file the third case removes is
        // missing from this list and so does no harm; what would fail is a half-written map or
        // copy.
        after.removeIf([&](const QString &name) { return files.contains(name); });
        EXPECT_TRUE(after.isEmpty()) << "left behind: " << after.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(editor.opens(), opens) << "nothing is opened";
    }
}

// A copy of a map open in an editor is of the saved map: edits that cannot be saved (the editor
// shows why) make no copy and ask for no copy-to target, instead of going ahead with the older file.
TEST_F(LocalExplorerTest, CopiesOfAnOpenMapGoAheadOnlyWithItsEditsSaved) {
    LocalMindMapExplorer *explorer = makeExplorer();
    // The copy-to picker: counted when asked for, none shown.
    int pickers = 0;
    // The factory counts the request and returns no explorer, so asking for a copy-to target can
    // be seen without a picker appearing. It captures a local counter by reference, which is why
    // the guard below has to unregister it before that counter goes.
    ExplorerBrowserController::registerExplorerFactory(ProviderType::Nextcloud, [&](int) {
        ++pickers;
        return nullptr;
    });
    const auto unregister =
        qScopeGuard([] { ExplorerBrowserController::unregisterExplorerFactory(ProviderType::Nextcloud); });
    const auto cloud = std::make_shared<FakeProvider>(ProviderType::Nextcloud);
    // Each command comes with its own measure of having gone ahead: Duplicate adds a map to the
    // store, Copy to asks for a picker.
    const struct {
        const char *name;
        std::function<void()> run;
        std::function<int()> made;
    } commands[] = {
        {"Duplicate", [&] { explorer->duplicate(); }, [&] { return store->count(); }},
        {"Copy to", [&] { explorer->copyToProvider(cloud); }, [&] { return pickers; }},
    };
    for (const auto &command : commands) {
        SCOPED_TRACE(command.name);
        // Set again for each command, so that both start with Gamma open and selected whatever the
        // one before left behind.
        editor.show(local(), m3->guid());
        explorer->adapter()->selectItemAlone(m3.get());
        const int before = command.made();
        // The same command runs twice with nothing changed but the editor's ability to save. The
        // second run has to add exactly one, which proves that the first stopped because of the
        // failed save and not because the setup could not work.
        editor.failCommit = true;
        command.run();
        EXPECT_EQ(command.made(), before) << "an older version went ahead";
        editor.failCommit = false;
        command.run();
        EXPECT_EQ(command.made(), before + 1);
    }
}

TEST_F(LocalExplorerTest, DeleteMovesIntoTheBinAndAsksInsideIt) {
    LocalMindMapExplorer *explorer = makeExplorer();
    FeedbackCenter::feedbackCenter().clearFeedbackItems();
    EditorNotificationRecorder shown;
    ShowingEditor assistant(QStringLiteral("assistant"), true);
    // A second editor besides the fixture's, to show that deleting closes the map wherever it is
    // open and not just in the explorer's own window.
    EditorInterfaces::registerEditor(&assistant);
    userSelect(explorer, {m2.get()});
    assistant.show(local(), m2->guid());
    explorer->deleteItem();
    EXPECT_EQ(m2->parent(), store->recycleBin().get());
    EXPECT_EQ(assistant.storage, nullptr) << "closed in every editor";
    ASSERT_FALSE(shown.shown.isEmpty());
    EXPECT_TRUE(shown.shown.last().startsWith(explorerText("delete_mindmap_dialog_title")));

    // Inside the bin: asked first; Cancel leaves it; the first button deletes it for good.
    const QString guid = m2->guid();
    const QString file = m2->mindMapFilePath();
    explorer->adapter()->selectItemAlone(m2.get());
    assistant.show(local(), guid); // opened from a search
    {
        // Answers alerts for as long as it lives, so the braces limit the refusal to this one
        // deletion and the next block can answer the other way.
        AlertAnswerer no(false);
        explorer->deleteItem();
        EXPECT_EQ(no.asked, 1);
        EXPECT_TRUE(no.plain);
    }
    EXPECT_NE(store->mindMapByGuid(guid), nullptr);
    {
        AlertAnswerer yes(true);
        explorer->deleteItem();
        EXPECT_EQ(yes.asked, 1);
    }
    // Deleting for good has to remove both the store's entry and the file on disk.
    EXPECT_EQ(store->mindMapByGuid(guid), nullptr);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(assistant.storage, nullptr) << "no editor is left on a map whose files are gone";
    EditorInterfaces::unregisterEditor(&assistant);
}

// A folder moved into the bin takes its maps, those of its subfolders too, out
// of every editor first, as a single map is; maps elsewhere stay open.
TEST_F(LocalExplorerTest, DeletingAFolderClosesTheMapsInsideItEverywhere) {
    LocalMindMapExplorer *explorer = makeExplorer();
    EditorNotificationRecorder shown;
    ShowingEditor inFolder(QStringLiteral("in folder"), true);
    ShowingEditor inSubfolder(QStringLiteral("in subfolder"), true);
    EditorInterfaces::registerEditor(&inFolder);
    EditorInterfaces::registerEditor(&inSubfolder);
    const auto unregister = qScopeGuard([&] {
        EditorInterfaces::unregisterEditor(&inFolder);
        EditorInterfaces::unregisterEditor(&inSubfolder);
    });
    // The three editors cover the three places: Beta directly in the deleted folder, Alpha plan
    // one level further down, and Gamma outside it.
    inFolder.show(local(), m2->guid());
    inSubfolder.show(local(), m1->guid());
    editor.show(local(), m3->guid());
    // Selecting a folder opens nothing, so the fixture's editor is still on Gamma when the delete
    // runs.
    userSelect(explorer, {F.get()});
    explorer->deleteItem();
    ASSERT_EQ(F->parent(), store->recycleBin().get());
    EXPECT_EQ(inFolder.storage, nullptr);
    EXPECT_EQ(inSubfolder.storage, nullptr);
    ASSERT_NE(editor.storage, nullptr) << "a map outside the folder stays open";
    EXPECT_EQ(editor.storage->id(), m3->guid());
}

TEST_F(LocalExplorerTest, DeletingSeveralSkipsBinItems) {
    LocalMindMapExplorer *explorer = makeExplorer();
    EditorNotificationRecorder shown;
    MindMapStoreFolderPtr bin = store->assureRecycleBin();
    MindMapInfoItemPtr old = addMap(QStringLiteral("old"), bin.get());
    MindMapInfoItemPtr older = addMap(QStringLiteral("older"), bin.get());
    // Inside the bin a single map is deleted for good after a question, but a selection of several
    // must not do that: both maps stay in the store and a notice is shown.
    userSelect(explorer, {old.get(), older.get()});
    explorer->deleteItem();
    EXPECT_EQ(store->mindMapByGuid(old->guid()), old) << "nothing is deleted for good this way";
    ASSERT_FALSE(shown.shown.isEmpty());
    EXPECT_TRUE(shown.shown.last().startsWith(explorerText("action_delete")));
    // A mixed selection goes ahead with what it can: Gamma moves into the bin and the item already
    // there is passed over.
    userSelect(explorer, {m3.get(), old.get()});
    explorer->deleteItem();
    EXPECT_EQ(m3->parent(), bin.get());
}

// The folder tree as the explorer shows it, folders with their contents in brackets.
QString treeShape(const MindMapStoreFolder *folder) {
    QStringList parts;
    for (const MindMapStoreItemPtr &child : folder->children())
        parts << (child->isFolder()
                      ? child->title() + QLatin1Char('[') +
                            treeShape(static_cast<const MindMapStoreFolder *>(child.get())) + QLatin1Char(']')
                      : child->title());
    return parts.join(QLatin1Char(' '));
}

// A delete, a put-back out of the bin or a move that the folder index cannot keep (a full disk)
// is refused and said with the item's title and the system's reason: nothing shows in the bin, or
// out of it, that the next start would show where it was. With room the index keeps it at once.
TEST_F(LocalExplorerTest, AMoveTheFolderIndexCannotKeepIsRefusedAndSaid) {
    LocalMindMapExplorer *explorer = makeExplorer();
    // Brings the index file in line with the tree first. Otherwise a write still pending from the
    // setup would spoil both the byte comparison and the check that nothing is waiting to be
    // written.
    store->saveIndexToFile();
    const QString index = store->folderIndexFileName();
    // The reason the system gives when a write would pass the allowed file size. It is taken from
    // strerror and not spelled out, because the wording depends on the system and its language.
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    // Each step is refused once, said with the title and the reason, and leaves the tree and its file.
    auto refused = [&](const char *name, const std::function<void()> &step, const QString &title) {
        SCOPED_TRACE(name);
        EditorNotificationRecorder shown;
        const QString before = treeShape(store->rootFolder().get());
        const QByteArray written = readAll(index);
        // An index does not fit into so small a file, so the write fails as on a full disk. The
        // cap holds just while the step runs, and the checks after it can read and write as usual.
        withFilesOfAtMost(16, step);
        ASSERT_EQ(shown.shown.size(), 1) << shown.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown.shown.first().contains(QStringLiteral("“%1”").arg(title)))
            << shown.shown.first().toStdString();
        EXPECT_TRUE(shown.shown.first().contains(tooLarge)) << shown.shown.first().toStdString();
        EXPECT_EQ(treeShape(store->rootFolder().get()), before);
        EXPECT_EQ(readAll(index), written);
        EXPECT_FALSE(store->hasPendingIndexWrite()) << "the tree is the one on disk";
    };
    refused("a map deleted", [&] { userSelect(explorer, {m3.get()}); explorer->deleteItem(); }, "Gamma");
    refused("a folder deleted", [&] { userSelect(explorer, {F.get()}); explorer->deleteItem(); }, "F");
    // Two maps are selected, yet the helper accepts a single notice: the command reports once,
    // naming Gamma, and neither map moves.
    refused("several deleted", [&] { userSelect(explorer, {m3.get(), m2.get()}); explorer->deleteItem(); },
            "Gamma");
    EXPECT_EQ(store->recycleBin(), nullptr) << "a bin made for a refused delete goes with it";
    refused("a map moved to a folder", [&] { explorer->moveItems({m3}, G.get()); }, "Gamma");

    // The map has to be in the bin on disk as well before the refused drop, so the index is saved
    // again; the helper compares the file with this state.
    const MindMapInfoItemPtr binned = addMap(QStringLiteral("Binned"), store->assureRecycleBin().get());
    store->saveIndexToFile();
    // writeItems hands over a new object, which the unique_ptr owns until the test ends.
    std::unique_ptr<QMimeData> drag(explorer->adapter()->writeItems({binned}));
    // No target folder and no row means a drop onto the root itself. On refusal acceptDrop also
    // returns false, so the caller does not take the drag for done.
    refused("a map put back out of the bin by a drop",
            [&] { EXPECT_FALSE(explorer->adapter()->acceptDrop(drag.get(), nullptr, -1)); }, "Binned");

    // With room, a delete is on disk before anything else happens.
    userSelect(explorer, {m3.get()});
    explorer->deleteItem();
    ASSERT_EQ(m3->parent(), store->recycleBin().get());
    const QString guid = m3->guid();
    // The explorers work on the running store, so they are let go before it is replaced by one
    // read from disk.
    explorers.clear();
    restart(false);
    ASSERT_NE(store->mindMapByGuid(guid), nullptr);
    // Looked up by guid, because the restarted store has items of its own and m3 still belongs to
    // the store before the restart.
    EXPECT_EQ(store->mindMapByGuid(guid)->parent(), store->recycleBin().get());
}

// A map whose file cannot be removed (a folder stands where the file was) is not deleted for good:
// deleting it or its folder from the bin, or emptying the bin, keeps it in the bin with the folders
// holding it, in the list and in the folder index, and one notice names it with the system's reason;
// the rest goes. Where the index dropped it, the next start listed it again outside the bin.
TEST_F(LocalExplorerTest, AMapWhoseFileCannotBeRemovedStaysInTheBinAndIsSaid) {
    LocalMindMapExplorer *explorer = makeExplorer();
    userSelect(explorer, {F.get(), m3.get()});
    explorer->deleteItem();
    const MindMapStoreFolderPtr bin = store->recycleBin();
    ASSERT_NE(bin, nullptr);
    // Everything now lies in the bin, with F keeping its contents and its order. The expected
    // shapes in the steps below are what remains of this one.
    ASSERT_EQ(treeShape(bin.get()), QStringLiteral("F[G[Alpha plan] Beta] Gamma"));
    const QString guid = m1->guid();
    const QString file = m1->mindMapFilePath();
    const QByteArray data = readAll(file);
    ASSERT_TRUE(QFile::remove(file));
    // A directory at the same path makes removing the map's file fail, with EISDIR as the reason
    // the notice is expected to give. The file's content was read beforehand so that it can be put
    // back later.
    ASSERT_TRUE(QDir().mkdir(file));
    const QString isFolder = QString::fromLocal8Bit(std::strerror(EISDIR));
    // Runs one way of deleting for good, answers its single question with yes, and checks that
    // exactly one notice names the stuck map with the reason, that the bin holds what left says,
    // and that both store and outline still know the map.
    auto stuck = [&](const char *name, const std::function<void()> &step, const char *left) {
        SCOPED_TRACE(name);
        EditorNotificationRecorder shown;
        {
            // Limited to the step, so answering has ended before the results are checked.
            AlertAnswerer yes(true);
            step();
            EXPECT_EQ(yes.asked, 1);
        }
        ASSERT_EQ(shown.shown.size(), 1) << shown.shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(shown.shown.first().contains(QStringLiteral("“Alpha plan”")))
            << shown.shown.first().toStdString();
        EXPECT_TRUE(shown.shown.first().contains(isFolder)) << shown.shown.first().toStdString();
        EXPECT_EQ(treeShape(bin.get()), QString::fromUtf8(left));
        EXPECT_EQ(store->mindMapByGuid(guid), m1);
        EXPECT_TRUE(explorer->adapter()->indexForItem(m1.get()).isValid()) << "listed";
    };
    stuck("the map deleted", [&] { userSelect(explorer, {m1.get()}); explorer->deleteItem(); },
          "F[G[Alpha plan] Beta] Gamma");
    // The steps build on each other and must stay in this order. Here Beta goes, F and G stay
    // because they hold the stuck map, and Gamma is untouched as it is not in F.
    stuck("its folder deleted", [&] { userSelect(explorer, {F.get()}); explorer->deleteItem(); },
          "F[G[Alpha plan]] Gamma");
    // Gamma, the last item that can be removed, goes now. What stays is the stuck map and the two
    // folders above it.
    stuck("the bin emptied", [&] { explorer->emptyRecycleBin(); }, "F[G[Alpha plan]]");

    // The index has it in the bin: the next start, with the file readable again, shows it there.
    ASSERT_TRUE(QDir().rmdir(file));
    ASSERT_TRUE(writeFile(file, data));
    explorers.clear();
    restart(true);
    ASSERT_NE(store->mindMapByGuid(guid), nullptr);
    EXPECT_EQ(treeShape(store->recycleBin().get()), QStringLiteral("F[G[Alpha plan]]"));
}

TEST_F(LocalExplorerTest, EmptyingABinOfEmptyFoldersAsksNothing) {
    LocalMindMapExplorer *explorer = makeExplorer();
    MindMapStoreFolderPtr bin = store->assureRecycleBin();
    addFolder(QStringLiteral("empty one"), bin.get());
    addFolder(QStringLiteral("empty two"), bin.get());
    // Expects no question; should one come up all the same, it is counted and declined.
    AlertAnswerer watch(false);
    explorer->emptyRecycleBin();
    // Lets work queued by the command run before the count is read, so a question asked later
    // through the event loop would still be noticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(watch.asked, 0);
    ASSERT_NE(store->recycleBin(), nullptr) << "the bin itself stays";
    EXPECT_EQ(store->recycleBin()->childCount(), 0);
}

TEST_F(LocalExplorerTest, MovingNestedFoldersIntoTheirOwnSubfolderFailsThreeTimes) {
    LocalMindMapExplorer *explorer = makeExplorer();
    EditorNotificationRecorder shown;
    FeedbackCenter::feedbackCenter().clearFeedbackItems();
    MindMapStoreFolderPtr a = addFolder(QStringLiteral("A"));
    MindMapStoreFolderPtr b = addFolder(QStringLiteral("B"), a.get());
    MindMapStoreFolderPtr c = addFolder(QStringLiteral("C"), b.get());
    MindMapStoreFolderPtr d = addFolder(QStringLiteral("D"), c.get());
    // A holds B, B holds C and C holds D, so each of the three folders would end up inside itself.
    // Each is judged by itself and refused, which makes three feedback items, and the tree keeps
    // its shape.
    explorer->moveItems({a, b, c}, d.get());
    EXPECT_EQ(b->parent(), a.get());
    EXPECT_EQ(c->parent(), b.get());
    EXPECT_EQ(FeedbackCenter::feedbackCenter().count(), 3);
    ASSERT_FALSE(shown.shown.isEmpty());
    // The section skips the title line. The notice names the first two folders, A and B, and puts
    // an ellipsis in place of C.
    EXPECT_EQ(shown.shown.last().section(QLatin1Char('\n'), 1),
              explorerText("explorer_unable_to_move_folder") + QStringLiteral(":\nA\nB\n") +
                  explorerText("update_checker_new_features_ellipsis"));
}

// A PDF whose bookmarks make no map, or that cannot be read, adds nothing and says why.
TEST_F(LocalExplorerTest, APdfThatMakesNoMapSaysWhy) {
    struct PdfShell : ExplorerShellServices {
        QString choosePdfFile(const QString &, QWidget *) override { return path; }
        QString path;
    };
    auto shell = std::make_shared<PdfShell>();
    ExplorerShellServices::install(shell);
    const QString damaged = sandbox.filePath(QStringLiteral("Damaged.pdf"));
    // The file starts like a PDF but has no document behind its header, so it can be read and then
    // fails to open as one. The other case fails a step earlier, at reading.
    ASSERT_TRUE(writeFile(damaged, "%PDF-1.4\nnot a document"));
    // Each file with the reason it is refused for: a file that cannot be read with the system's.
    const QString gone = sandbox.filePath(QStringLiteral("Gone.pdf"));
    // The missing file is opened here once just to learn the system's own wording, which the
    // notice has to contain. It differs between systems, so it is not written out.
    QFile goneFile(gone);
    ASSERT_FALSE(goneFile.open(QIODevice::ReadOnly));
    const QList<std::pair<QString, QString>> cases = {
        {damaged, QStringLiteral("The PDF document could not be opened.")},
        {gone, goneFile.errorString()},
    };
    LocalMindMapExplorer *explorer = makeExplorer();
    const qsizetype maps = store->mindMaps().size();
    for (const auto &[path, reason] : cases) {
        SCOPED_TRACE(path.toStdString());
        EditorNotificationRecorder shown;
        // The installed shell is shared with the test, so changing its path decides which file the
        // next import is given.
        shell->path = path;
        explorer->importPdf();
        EXPECT_EQ(store->mindMaps().size(), maps);
        EXPECT_TRUE(editor.opens().isEmpty());
        ASSERT_EQ(shown.shown.size(), 1);
        EXPECT_TRUE(shown.shown.first().contains(QFileInfo(path).fileName()));
        EXPECT_TRUE(shown.shown.first().contains(reason)) << shown.shown.first().toStdString();
    }
    ExplorerShellServices::install(nullptr);
}

TEST_F(LocalExplorerTest, CopyToMenuListsProvidersThatReceiveCopies) {
    LocalMindMapExplorer *explorer = makeExplorer();
    QMenu menu;
    // With no provider to copy to, the menu still gets one item, disabled, that says why it has
    // nothing to offer.
    explorer->updateCloudMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_FALSE(menu.actions().first()->isEnabled());
    EXPECT_EQ(menu.actions().first()->text(), explorerText("no_additional_clouds_enabled_message"));

    // Differs from the plain fake provider just in its capability, and that is what decides
    // whether a provider is listed.
    struct Receiving : FakeProvider {
        using FakeProvider::FakeProvider;
        ProviderCapabilities capabilities() const override { return ProviderCapability::ReceivesCopies; }
    };
    auto files = std::make_shared<FakeProvider>(ProviderType::Files, QStringLiteral("Files"));
    auto cloud = std::make_shared<Receiving>(ProviderType::Dropbox, QStringLiteral("R&D Cloud"));
    MindMapProviders::instance().registerProvider(files);
    explorer->updateCloudMenu(&menu);
    EXPECT_FALSE(menu.actions().first()->isEnabled()) << "the Files provider receives no copies";
    MindMapProviders::instance().registerProvider(cloud);
    // The same menu is filled again and must not grow: one action remains, now the cloud in place
    // of the message.
    explorer->updateCloudMenu(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_TRUE(menu.actions().first()->isEnabled());
    EXPECT_TRUE(menu.actions().first()->text().contains(QStringLiteral("R&&D"))) << "& is escaped";
    // The provider registry is shared by the whole process, so both are taken out again before
    // their last references here go.
    MindMapProviders::instance().unregisterProvider(cloud.get());
    MindMapProviders::instance().unregisterProvider(files.get());
}

TEST_F(LocalExplorerTest, ContextMenuIsRebuiltWithOneSortingCheckMark) {
    LocalMindMapExplorer *explorer = makeExplorer();
    QMenu *menu = explorer->menuForEvent(nullptr);
    ASSERT_NE(menu, nullptr);
    store->setSortingMode(StoreSortingMode::ByDate);
    explorer->updateContextMenu();
    // Looked up after the update and by its object name, since the rebuild may have replaced the
    // submenu that was there before.
    QMenu *sorting = menu->findChild<QMenu *>(QStringLiteral("localExplorerSortingMenu"));
    ASSERT_NE(sorting, nullptr);
    // Collecting every checked title and not just testing the expected one also catches a check
    // mark left on the former order.
    QStringList checked;
    for (QAction *item : sorting->actions())
        if (item->isChecked())
            checked << item->text();
    EXPECT_EQ(checked, QStringList{explorerText("map_list_sort_on_date")});
}

// Each sorting command sets its order, and validation ticks its item alone.
TEST_F(LocalExplorerTest, SortingCommandsSetAndTickTheirOrder) {
    LocalMindMapExplorer *explorer = makeExplorer();
    const std::pair<const char *, StoreSortingMode> commands[] = {
        {"setSortingByName", StoreSortingMode::ByName},
        {"setSortingByDate", StoreSortingMode::ByDate},
        {"setSortingManually", StoreSortingMode::Manual}};
    for (const auto &[action, mode] : commands) {
        SCOPED_TRACE(action);
        explorer->performAction(QString::fromLatin1(action), 0, nullptr);
        EXPECT_EQ(store->sortingMode(), mode);
        // After each command all three items are validated. Each has to stay enabled, and the
        // state is true for the order just set and false for the other two, so an old tick cannot
        // linger.
        for (const auto &[other, otherMode] : commands) {
            UIValidator item(QString::fromLatin1(other));
            EXPECT_TRUE(explorer->validateUserInterfaceItem(item));
            EXPECT_EQ(item.state(), otherMode == mode) << other;
        }
    }
}

// Search results are laid out as rows of one height, which follows the
// thumbnails choice; back in the tree, folders and maps have their own again.
TEST_F(LocalExplorerTest, SearchResultRowsShareOneHeightThatFollowsThumbnails) {
    LocalMindMapExplorer *explorer = makeExplorer();
    explorer->setShowThumbnails(false);
    QTreeView *outline = explorer->outlineView();
    // A fixed size gives the outline the same room on every run, so the row heights can be
    // compared as exact numbers.
    outline->resize(260, 600);
    LocalExplorerAdapter *adapter = explorer->adapter();
    // Pairs each top-level title with the height the view really laid out, so a wrong order and a
    // wrong height both show in one comparison.
    const auto rows = [adapter, outline] {
        QStringList shown;
        for (int row = 0; row < adapter->rowCount(); ++row) {
            const QModelIndex index = adapter->index(row, 0);
            shown << QStringLiteral("%1 %2").arg(index.data().toString()).arg(outline->visualRect(index).height());
        }
        return shown;
    };
    // The letter occurs in all three titles, so the results hold every map and the shared height
    // is checked on each: 31 without thumbnails, 73 with them.
    explorer->setSearchFilter(QStringLiteral("A"));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Alpha plan 31"), QStringLiteral("Beta 31"),
                                   QStringLiteral("Gamma 31")}));
    explorer->setShowThumbnails(true);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Alpha plan 73"), QStringLiteral("Beta 73"),
                                   QStringLiteral("Gamma 73")}));
    explorer->setSearchFilter(QStringLiteral(""));
    // The helper reads top-level rows, so F stands for everything inside it. The folder has its
    // own height of 18, and Gamma keeps the 73 of a map with a thumbnail.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("F 18"), QStringLiteral("Gamma 73")}));
}

TEST_F(LocalExplorerTest, ThumbnailChoiceIsKeptAndFolderPickersShowNone) {
    LocalMindMapExplorer *explorer = makeExplorer();
    explorer->setShowThumbnails(false);
    // A new explorer starts with the choice made in the earlier one, so the setting is kept
    // outside the explorer that changed it.
    LocalMindMapExplorer *next = makeExplorer();
    EXPECT_FALSE(next->showThumbnails());
    explorer->setShowThumbnails(true);
    EXPECT_TRUE(makeExplorer()->showThumbnails());
    // Thumbnails were just switched on, so the folder picker showing none comes from its mode and
    // not from the kept choice.
    EXPECT_FALSE(makeExplorer(ExplorerModeMoveTarget)->showThumbnails());
}

} // namespace
} // namespace quorvix::test
