// The bars over the canvas: the map search bar and the brainstorm bar as the
// editor window shows them, on real widgets.
#include "canvas_bars_fixture.h"

#include <functional>

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

#include "canvas/mind_map_editor.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/mind_map_format.h"
#include "model/mind_map_search_data.h"
#include "model/stock_icons.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "support/test_support.h"
#include "window/bars/brainstorm_bar_view_controller.h"
#include "window/bars/map_search_bar_controller.h"
#include "window/shell/window_notifications.h"
#include "window/kit/segmented_control.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

const QString LeftToRightMark = QString(QChar(0x200E));

void clearSearchBarDefaults() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (const char *key : {"EditorSearchBar.AdvancedMode", "EditorSearchBar.ScrollCenter",
                            "EditorSearchBar.RestoreState", "BrainstormHint.counter"})
        defaults.removeObjectForKey(QString::fromLatin1(key));
}

MindMapNode *searchTestTopic(MindMap *map, int index) {
    return map->centralThemes().first()->children().at(index).get();
}

// A new child with that text under the map's topic of that index.
MindMapNode *addSearchTestChild(MindMap *map, int index, QPointF at, const QString &text) {
    MindMapNode *child = map->addNode(searchTestTopic(map, index), at);
    child->setText(text, TextFormatPlain);
    return child;
}

class CanvasBarsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        clearSearchBarDefaults();
    }
    void TearDown() override {
        mainDocument.storage = nullptr;
        WindowTest::TearDown();
        clearSearchBarDefaults();
    }
    MapSearchBarController *openSearch() {
        openMain();
        main->window()->resize(1280, 800);
        QTest::qWait(30);
        main->showMapSearchbar();
        return main->searchBarController();
    }
    // Opens the main window over the fixture's map as the map of that cloud's storage.
    MindMap *openMainFrom(const BarsTestCloud &cloud) {
        mainDocument.storage = cloud.storage.get();
        openMain();
        return mainDocument.map.get();
    }
    void typeSearch(const QString &text) {
        QLineEdit *field = main->searchBarController()->searchField();
        field->clear();
        QTest::keyClicks(field, text);
    }
    // Turns Restore State on (a bar closed and opened again), searches for "needle" and steps to
    // the first match; answers the bar.
    MapSearchBarController *searchNeedleRestoringState() {
        main->showMapSearchbar();
        MapSearchBarController *bar = main->searchBarController();
        bar->setRestoreState(true);
        main->hideSearchBar();
        main->showMapSearchbar();
        typeSearch("needle");
        bar->selectNextMatch();
        return bar;
    }
    InstantBarAnimations instant;
};

} // namespace

TEST_F(CanvasBarsTest, TheSearchBarGrowsAtTheCanvasTopRightAndStepsAroundTheMatches) {
    MapSearchBarController *bar = openSearch();
    ASSERT_NE(bar, nullptr);
    QWidget *view = bar->view();
    MindMapEditor *canvas = main->mindMapView();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), QRect(canvas->width() - MapSearchBarController::BarWidth, 0,
                                      MapSearchBarController::BarWidth, MapSearchBarController::FullHeight));
    EXPECT_TRUE(bar->searchField()->hasFocus());
    EXPECT_EQ(bar->resultsLabel()->text(), LeftToRightMark + "0/0");
    EXPECT_FALSE(bar->navigationSegments()->isEnabled());

    MindMap *map = mainDocument.map.get();
    typeSearch("topic");
    ASSERT_EQ(map->searchMatches().size(), 3);
    EXPECT_TRUE(bar->navigationSegments()->isEnabled());
    const QList<MindMapElement *> matches = map->searchMatches();
    // A selection that is no match: next goes to the first, previous to the last.
    map->setSelectedElement(map->centralThemes().first().get());
    bar->selectNextMatch();
    EXPECT_EQ(map->selectedElement(), matches[0]);
    EXPECT_EQ(bar->resultsLabel()->text(), LeftToRightMark + "1/3");
    map->setSelectedElement(map->centralThemes().first().get());
    bar->selectPreviousMatch();
    EXPECT_EQ(map->selectedElement(), matches[2]);
    // Wrapping around both ways.
    bar->selectNextMatch();
    EXPECT_EQ(map->selectedElement(), matches[0]);
    bar->selectPreviousMatch();
    EXPECT_EQ(map->selectedElement(), matches[2]);
    EXPECT_EQ(bar->resultsLabel()->text(), LeftToRightMark + "3/3");

    // Showing again only focuses the field; the toggle closes it and clears the criteria.
    canvas->setFocus();
    main->showMapSearchbar();
    EXPECT_TRUE(bar->searchField()->hasFocus());
    main->toggleMapSearchbar();
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(map->searching());
    EXPECT_EQ(map->searchListener(), nullptr);
}

TEST_F(CanvasBarsTest, EscapeEmptiesTheFieldThenTheBackgroundsEscapeCloses) {
    MapSearchBarController *bar = openSearch();
    typeSearch("theme");
    QTest::keyClick(bar->searchField(), Qt::Key_Escape);
    EXPECT_TRUE(bar->searchField()->text().isEmpty());
    EXPECT_TRUE(bar->view()->isVisible());
    QTest::mouseClick(bar->view(), Qt::LeftButton, {}, QPoint(bar->view()->width() - 60, 60));
    EXPECT_TRUE(bar->view()->hasFocus());
    QTest::keyClick(bar->view(), Qt::Key_Escape);
    EXPECT_FALSE(bar->view()->isVisible());
    EXPECT_TRUE(main->mindMapView()->hasFocus());
}

// Escape in the canvas closes the bar; so does showing another map in the window.
TEST_F(CanvasBarsTest, EscapeInTheCanvasAndAnotherMapCloseTheBar) {
    MapSearchBarController *bar = openSearch();
    typeSearch("theme");
    main->mindMapView()->setFocus(Qt::OtherFocusReason);
    ASSERT_EVENTUALLY(main->mindMapView()->hasFocus());
    QTest::keyClick(main->mindMapView(), Qt::Key_Escape);
    EXPECT_FALSE(bar->view()->isVisible());
    EXPECT_FALSE(main->isFullScreen());

    main->showMapSearchbar();
    ASSERT_TRUE(bar->view()->isVisible());
    NotificationCenter::defaultCenter().postNotification(
        AfterChangingMindMapNotification,
        dynamic_cast<const void *>(static_cast<EditorWindowDocument *>(&mainDocument)));
    EXPECT_FALSE(bar->view()->isVisible());
}

TEST_F(CanvasBarsTest, ReturnInTheFieldGoesToTheFirstMatchAndAddsNoTopic) {
    MapSearchBarController *bar = openSearch();
    MindMap *map = mainDocument.map.get();
    const qsizetype topics = map->nodes().size();
    typeSearch("topic");
    ASSERT_FALSE(map->searchMatches().isEmpty());
    const QList<MindMapElement *> matches = map->searchMatches();
    QTest::keyClick(bar->searchField(), Qt::Key_Return);
    EXPECT_EQ(map->selectedElement(), matches[0]);
    // The field passes Return on; the canvas under the bar must not add a topic for it.
    EXPECT_EQ(map->nodes().size(), topics);
    EXPECT_TRUE(bar->searchField()->hasFocus());
}

// A key that a bar's field, pop-up or background leaves unused is no command on the map below
// it: Tab moves on to the bar's next control instead of adding a child topic, Delete removes no
// topic, the arrows and the page keys leave the selection and the view where they are.
TEST_F(CanvasBarsTest, KeysTheBarsLeaveUnusedDoNotActOnTheMap) {
    openSearch();
    MindMapEditor *canvas = main->mindMapView();
    MindMap *map = mainDocument.map.get();
    MindMapNode *selected = searchTestTopic(map, 0);
    const qsizetype topics = map->nodes().size();
    MapSearchBarController *search = main->searchBarController();
    struct Control {
        const char *name;
        std::function<QWidget *()> open;
    };
    // A control of the search bar, the bar shown again first.
    const auto inSearchBar = [&](QWidget *widget) {
        return [this, widget]() -> QWidget * {
            main->showMapSearchbar();
            return widget;
        };
    };
    const Control controls[] = {
        {"search field", inSearchBar(search->searchField())},
        {"icon pop-up", inSearchBar(search->iconPopup())},
        {"search bar", inSearchBar(search->view())},
        {"brainstorm field",
         [&]() -> QWidget * {
             main->showBrainstormBar();
             return main->brainstormBarController()->inputField();
         }},
    };
    const Qt::Key keys[] = {Qt::Key_Tab,  Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Up,
                            Qt::Key_Down, Qt::Key_Left,   Qt::Key_PageDown,  Qt::Key_End};
    for (const Control &control : controls) {
        for (Qt::Key key : keys) {
            SCOPED_TRACE(std::string(control.name) + " " + QKeySequence(key).toString().toStdString());
            map->setSelectedElement(selected);
            QWidget *widget = control.open();
            widget->setFocus(Qt::OtherFocusReason);
            ASSERT_TRUE(widget->hasFocus());
            const QPointF position = canvas->position();
            QTest::keyClick(widget, key);
            EXPECT_EQ(map->nodes().size(), topics);
            EXPECT_EQ(map->selectedElement(), selected);
            EXPECT_FALSE(canvas->isInplaceEditing());
            EXPECT_EQ(canvas->position(), position);
        }
    }

    // Tab and Shift+Tab travel through the search bar's controls.
    main->showMapSearchbar();
    search->searchField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(search->searchField(), Qt::Key_Tab);
    EXPECT_TRUE(search->iconPopup()->hasFocus());
    QTest::keyClick(search->iconPopup(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(search->searchField()->hasFocus());

    // The canvas itself keeps its keys: Tab adds a child of the selected topic.
    canvas->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(canvas, Qt::Key_Tab);
    EXPECT_EQ(map->nodes().size(), topics + 1);
    EXPECT_TRUE(canvas->isInplaceEditing());
}

TEST_F(CanvasBarsTest, SimpleModeIsLowerAndSearchesTextOnlyUntilAdvancedComesBack) {
    MapSearchBarController *bar = openSearch();
    MindMap *map = mainDocument.map.get();
    MindMapNode *checked = searchTestTopic(map, 0);
    MindMapNode *unchecked = searchTestTopic(map, 1);
    checked->setCheckboxMode(CheckboxCheck);
    checked->setProgress(100);
    unchecked->setCheckboxMode(CheckboxCheck);
    unchecked->setProgress(0);

    // Both check segments: either state, never a topic without a checkbox.
    bar->checkedModeSegments()->performClick(0);
    bar->checkedModeSegments()->performClick(1);
    EXPECT_EQ(map->searchData().checkboxMode(), quint64(SearchCheckboxUnchecked | SearchCheckboxChecked));
    EXPECT_EQ(map->searchMatches(), QList<MindMapElement *>({checked, unchecked}));
    bar->checkedModeSegments()->performClick(0);
    EXPECT_EQ(map->searchMatches(), QList<MindMapElement *>({checked}));

    const double full = bar->viewHeight();
    bar->toggleAdvancedSearch();
    EXPECT_EQ(bar->viewHeight(), full - 66);
    EXPECT_EQ(bar->view()->height(), int(full) - 66);
    EXPECT_TRUE(bar->checkedModeSegments()->isHidden());
    EXPECT_TRUE(bar->iconPopup()->isHidden());
    EXPECT_FALSE(map->searching()) << "no text and no filters applied";
    typeSearch("topic");
    EXPECT_EQ(map->searchMatches().size(), 3);
    bar->toggleAdvancedSearch();
    EXPECT_EQ(map->searchMatches(), QList<MindMapElement *>({checked}));
}

TEST_F(CanvasBarsTest, TheDatePickerShowsOnlyForBeforeAndAfter) {
    MapSearchBarController *bar = openSearch();
    const QList<QPair<int, bool>> cases = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (const auto &c : cases) {
        bar->datePopup()->setCurrentIndex(c.first);
        EXPECT_EQ(bar->datePicker()->isVisible(), c.second) << c.first;
        EXPECT_EQ((mainDocument.map->searchData().scope() & SearchScopeDate) != 0, c.first >= 1) << c.first;
        if (c.first >= 1)
            EXPECT_EQ(mainDocument.map->searchData().dateMode(), quint64(c.first - 1));
    }
}

TEST_F(CanvasBarsTest, TheIconPopupKeepsItsItemsAndDrawsOnlyNewIcons) {
    StockIcons::instance().defineIcon("bars-test-bug", "ic8_48_bug");
    StockIcons::instance().defineIcon("bars-test-cat", "ic8_48_cat");
    MapSearchBarController *bar = openSearch();
    MindMap *map = mainDocument.map.get();
    searchTestTopic(map, 0)->setIconName("bars-test-bug");
    searchTestTopic(map, 1)->setIconName("bars-test-cat");
    const qint64 before = MapSearchBarController::iconDrawCount();
    bar->updateIconMenu();
    EXPECT_EQ(bar->iconPopup()->count(), 4);
    EXPECT_EQ(MapSearchBarController::iconDrawCount(), before + 2);
    bar->updateIconMenu();
    EXPECT_EQ(MapSearchBarController::iconDrawCount(), before + 2) << "reopening draws nothing again";
    // Choosing an icon filters by it.
    const int cat = bar->iconPopup()->findData("bars-test-cat");
    ASSERT_GE(cat, 2);
    bar->iconPopup()->setCurrentIndex(cat);
    bar->updateSearchData();
    EXPECT_EQ(map->searchMatches(), QList<MindMapElement *>({searchTestTopic(map, 1)}));
    // An icon gone from the map leaves the list at the next opening.
    searchTestTopic(map, 0)->setIconName(QString());
    bar->updateIconMenu();
    EXPECT_EQ(bar->iconPopup()->count(), 3);
    EXPECT_EQ(bar->iconPopup()->findData("bars-test-bug"), -1);
    EXPECT_EQ(MapSearchBarController::iconDrawCount(), before + 2);
}

// The icon the pop-up shows is the icon the search filters by: an icon gone from the list takes
// its filter with it instead of handing the choice to the icon next to it.
TEST_F(CanvasBarsTest, TheChosenIconLeavingThePopupEndsItsFilter) {
    StockIcons::instance().defineIcon("bars-test-bug", "ic8_48_bug");
    StockIcons::instance().defineIcon("bars-test-cat", "ic8_48_cat");
    MapSearchBarController *bar = openSearch();
    MindMap *map = mainDocument.map.get();
    MindMapNode *bug = searchTestTopic(map, 0), *cat = searchTestTopic(map, 1);
    const auto choose = [bar](const char *icon) {
        bar->updateIconMenu();
        const int index = bar->iconPopup()->findData(QString::fromLatin1(icon));
        ASSERT_GE(index, 2);
        bar->iconPopup()->setCurrentIndex(index);
        bar->updateSearchData();
    };

    // Another icon leaving keeps the chosen one.
    bug->setIconName("bars-test-bug");
    cat->setIconName("bars-test-cat");
    choose("bars-test-cat");
    bug->setIconName(QString());
    bar->updateIconMenu();
    EXPECT_EQ(bar->iconPopup()->currentData().toString(), QStringLiteral("bars-test-cat"));
    EXPECT_EQ(map->searchMatches(), QList<MindMapElement *>({cat}));

    // The chosen icon leaving shows no icon and filters by none, now and after the next letter.
    bug->setIconName("bars-test-bug");
    choose("bars-test-bug");
    ASSERT_EQ(map->searchMatches(), QList<MindMapElement *>({bug}));
    bug->setIconName(QString());
    bar->updateIconMenu();
    EXPECT_EQ(bar->iconPopup()->currentIndex(), 0);
    EXPECT_EQ(map->searchData().scope() & SearchScopeIcon, 0u);
    typeSearch(cat->text().left(1));
    EXPECT_EQ(map->searchData().scope() & SearchScopeIcon, 0u);
    EXPECT_TRUE(map->searchMatches().contains(map->centralThemes().first().get())) << "the letter alone filters";
}

TEST_F(CanvasBarsTest, RestoreStateCollapsesAgainOnlyInTheSameMap) {
    BarsTestCloud cloud(ProviderType::Local, "Store", 0, "map-a");
    MindMap *map = openMainFrom(cloud);
    MindMapNode *parent = searchTestTopic(map, 0);
    addSearchTestChild(map, 0, QPointF(400, -60), "hidden needle");
    MindMapNode *other = searchTestTopic(map, 1);
    MindMapNode *otherChild = addSearchTestChild(map, 1, QPointF(400, 0), "second needle");
    parent->setCollapsed(true);
    other->setCollapsed(true);
    map->validateElementStates();

    MapSearchBarController *bar = searchNeedleRestoringState();
    bar->selectNextMatch();
    EXPECT_FALSE(parent->collapsed());
    EXPECT_FALSE(other->collapsed());
    ASSERT_EQ(map->selectedElement(), otherChild);
    main->hideSearchBar();
    EXPECT_TRUE(parent->collapsed()) << "collapsed again";
    EXPECT_FALSE(other->collapsed()) << "the selected topic stays visible";

    // Another map by the time the bar closes: nothing is restored.
    parent->setCollapsed(true);
    main->showMapSearchbar();
    bar->selectNextMatch();
    EXPECT_FALSE(parent->collapsed());
    BarsTestCloud another(ProviderType::Local, "Store", 0, "MAP-A");
    mainDocument.storage = another.storage.get();
    main->hideSearchBar();
    EXPECT_FALSE(parent->collapsed());
}

TEST_F(CanvasBarsTest, OpeningTheBarLeavesAnUnchangedMapUnchangedAndStillRestoresItsFolding) {
    // Topics without GUIDs, as an imported map has them.
    BarsTestCloud cloud(ProviderType::Local, "Store", 0, "map-a");
    MindMap *map = openMainFrom(cloud);
    MindMapNode *parent = searchTestTopic(map, 0);
    MindMapNode *child = addSearchTestChild(map, 0, QPointF(400, -60), "folded needle");
    parent->setCollapsed(true);
    searchTestTopic(map, 1)->setIsHidden(true);
    map->validateElementStates();
    ASSERT_TRUE(parent->storedGuid().isEmpty());
    mainDocument.changes = 0;

    main->showMapSearchbar();
    main->searchBarController()->setRestoreState(true);
    main->hideSearchBar();
    main->showMapSearchbar();
    EXPECT_EQ(mainDocument.changes, 0) << "opening the bar changed nothing";
    main->hideSearchBar();
    EXPECT_EQ(mainDocument.changes, 0) << "closing it without a search neither";
    EXPECT_TRUE(parent->storedGuid().isEmpty());

    // The folding a search undid comes back on close, for topics known by reference only.
    main->showMapSearchbar();
    typeSearch("needle");
    main->searchBarController()->selectNextMatch();
    ASSERT_EQ(map->selectedElement(), child);
    EXPECT_FALSE(parent->collapsed());
    map->setSelectedElement(map->centralThemes().first().get());
    main->hideSearchBar();
    EXPECT_TRUE(parent->collapsed());
    EXPECT_TRUE(searchTestTopic(map, 1)->isHidden());
}

// A search reaches into a folded branch through a fold and a hidden topic inside it;
// closing the bar puts back the folding inside the branch too, not only the branch's.
TEST_F(CanvasBarsTest, RestoreStateBringsBackTheFoldingInsideAFoldedBranch) {
    BarsTestCloud cloud(ProviderType::Local, "Store", 0, "map-a");
    MindMap *map = openMainFrom(cloud);
    MindMapNode *branch = searchTestTopic(map, 0);
    MindMapNode *inner = addSearchTestChild(map, 0, QPointF(400, -60), "inner");
    MindMapNode *hidden = map->addNode(inner, QPointF(600, -60));
    MindMapNode *match = map->addNode(hidden, QPointF(800, -60));
    match->setText(QStringLiteral("deep needle"), TextFormatPlain);
    hidden->setIsHidden(true);
    inner->setCollapsed(true);
    branch->setCollapsed(true);
    map->validateElementStates();

    searchNeedleRestoringState();
    ASSERT_EQ(map->selectedElement(), match);
    ASSERT_FALSE(inner->collapsed());
    ASSERT_FALSE(hidden->isHidden());
    map->setSelectedElement(map->centralThemes().first().get());
    main->hideSearchBar();
    EXPECT_TRUE(branch->collapsed());
    EXPECT_TRUE(inner->collapsed());
    EXPECT_TRUE(hidden->isHidden());
}

// Undo and Redo read the map anew, its topics new objects in the same places: closing the bar
// still folds the branch the search opened, and the map written afterwards keeps it folded.
TEST_F(CanvasBarsTest, RestoreStateFoldsAgainAfterAnUndoOrRedoDuringTheSearch) {
    BarsTestCloud cloud(ProviderType::Local, "Store", 0, "map-a");
    MindMap *map = openMainFrom(cloud);
    addSearchTestChild(map, 0, QPointF(400, -60), "folded needle");
    searchTestTopic(map, 0)->setCollapsed(true);
    map->validateElementStates();
    ASSERT_TRUE(searchTestTopic(map, 0)->storedGuid().isEmpty()) << "known by reference only";

    for (const bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        if (redo) {
            main->showMapSearchbar();
            main->searchBarController()->selectNextMatch();
        } else {
            searchNeedleRestoringState();
        }
        const MindMapNodePtr opened = searchTestTopic(map, 0)->sharedNode();
        ASSERT_FALSE(opened->collapsed());
        if (redo) {
            mainDocument.undoSteps.redo();
        } else {
            map->setSelectedNode(searchTestTopic(map, 2));
            map->toggleFontStyleAspect(FontStyleBold);
            mainDocument.undoSteps.undo();
        }
        ASSERT_NE(searchTestTopic(map, 0), opened.get()) << "the map was read anew";
        map->setSelectedElement(map->centralThemes().first().get());
        main->hideSearchBar();
        EXPECT_TRUE(searchTestTopic(map, 0)->collapsed());
        EXPECT_FALSE(searchTestTopic(map, 0)->children().first()->isVisible());

        MindMap written;
        ASSERT_TRUE(written.readFromData(QvrxMindMapWriter::writeMindMap(map), QString(), MindMapFormatXml));
        EXPECT_TRUE(searchTestTopic(&written, 0)->collapsed());
        EXPECT_FALSE(searchTestTopic(&written, 1)->collapsed());
    }
}

TEST_F(CanvasBarsTest, TheThreeTogglesAreStoredAndReadAtTheNextStart) {
    {
        MapSearchBarController first(nullptr);
        EXPECT_TRUE(first.advancedSearch());
        EXPECT_TRUE(first.scrollCenter());
        EXPECT_FALSE(first.restoreState());
        first.toggleAdvancedSearch();
        first.toggleScrollCenter();
        first.toggleRestoreState();
    }
    MapSearchBarController second(nullptr);
    EXPECT_FALSE(second.advancedSearch());
    EXPECT_FALSE(second.scrollCenter());
    EXPECT_TRUE(second.restoreState());
    EXPECT_EQ(second.viewHeight(), MapSearchBarController::FullHeight - 66);
    // The menu's toggles carry the states.
    emit second.optionsMenu()->aboutToShow();
    QList<bool> states;
    for (QAction *item : second.optionsMenu()->actions())
        if (item->isCheckable())
            states << item->isChecked();
    EXPECT_EQ(states, QList<bool>({false, false, true}));
}

// ---- the brainstorm bar -------------------------------------------------------------------------

TEST_F(CanvasBarsTest, BrainstormIdeasBecomeCentralThemesAndBlanksStay) {
    openMain();
    main->showMapSearchbar();
    main->showBrainstormBar();
    EXPECT_FALSE(main->searchBarController()->view()->isVisible()) << "the two bars never show together";
    BrainstormBarViewController *bar = main->brainstormBarController();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->view()->isVisible());
    EXPECT_TRUE(bar->inputField()->hasFocus());
    MindMap *map = mainDocument.map.get();
    const qsizetype themes = map->centralThemes().size();

    QTest::keyClicks(bar->inputField(), "   ");
    QTest::keyClick(bar->inputField(), Qt::Key_Return);
    EXPECT_EQ(map->centralThemes().size(), themes);
    EXPECT_EQ(bar->inputField()->text(), "   ");

    bar->inputField()->clear();
    for (const char *idea : {"one", "  two  ", "three"}) {
        QTest::keyClicks(bar->inputField(), idea);
        QTest::keyClick(bar->inputField(), Qt::Key_Return);
    }
    ASSERT_EQ(map->centralThemes().size(), themes + 3);
    EXPECT_EQ(map->centralThemes().last()->textAsPlainText(), "three");
    EXPECT_EQ(map->centralThemes().at(themes + 1)->textAsPlainText(), "two");
    EXPECT_EQ(bar->hintCounter(), 3);
    EXPECT_EQ(bar->inputField()->placeholderText(), localizedString("brainstorm_bar_hint"));
    QTest::keyClicks(bar->inputField(), "four");
    QTest::keyClick(bar->inputField(), Qt::Key_Return);
    EXPECT_EQ(bar->inputField()->placeholderText(), localizedString("brainstorm_bar_hint_condensed"));
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey("BrainstormHint.counter"), 4);

    // Read-only: nothing is added and the text stays.
    mainDocument.forced = true;
    main->updateReadOnly();
    QTest::keyClicks(bar->inputField(), "five");
    QTest::keyClick(bar->inputField(), Qt::Key_Return);
    EXPECT_EQ(map->centralThemes().size(), themes + 4);
    EXPECT_EQ(bar->inputField()->text(), "five");

    // Escape with text clears; a second Escape closes and gives the canvas the focus.
    QTest::keyClick(bar->inputField(), Qt::Key_Escape);
    EXPECT_TRUE(bar->inputField()->text().isEmpty());
    EXPECT_TRUE(bar->view()->isVisible());
    QTest::keyClick(bar->inputField(), Qt::Key_Escape);
    EXPECT_FALSE(bar->view()->isVisible());
    EXPECT_TRUE(main->mindMapView()->hasFocus());
}

// The field shows its whole first hint, which the bar's own width had cut short, and the bar
// stays inside the canvas of a window at its smallest.
TEST_F(CanvasBarsTest, TheBrainstormFieldShowsItsWholeHint) {
    openMain();
    main->showBrainstormBar();
    BrainstormBarViewController *bar = main->brainstormBarController();
    ASSERT_NE(bar, nullptr);
    QLineEdit *field = bar->inputField();
    ASSERT_EQ(field->placeholderText(), localizedString("brainstorm_bar_hint"));
    const QMargins margins = field->textMargins();
    const int room = field->width() - margins.left() - margins.right() - 2 * field->fontMetrics().averageCharWidth();
    EXPECT_LE(field->fontMetrics().horizontalAdvance(field->placeholderText()), room);
    EXPECT_EQ(bar->brainstormBarSize(), bar->view()->size());
    EXPECT_LE(bar->view()->geometry().right(), field->geometry().right() + bar->view()->x() + 36);
    EXPECT_GE(bar->view()->width(), BrainstormBarViewController::BarWidth);
}

TEST_F(CanvasBarsTest, AStoredHintCountAboveFourReadsAsFour) {
    UserDefaults::standardUserDefaults().setInteger("BrainstormHint.counter", 7);
    openMain();
    BrainstormBarViewController bar(main->mindMapView());
    EXPECT_EQ(bar.hintCounter(), 4);
    EXPECT_EQ(bar.inputField()->placeholderText(), localizedString("brainstorm_bar_hint_condensed"));
}
