// The main menu: built with English titles, captured by them, translated
// through the title table, completed with the generated submenus.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/checkbox_menu_handler.h"
#include "app/menus/main_menu_builder.h"
#include "app/menus/main_menu_layout.h"
#include "app/menus/menu_translator.h"
#include "app/menus/version_info_utils.h"
#include "window/kit/menu_action.h"

using namespace quorvix;

namespace {

// Builds the main menu with English titles, lets the builder capture, translate and complete it,
// and compares each item with the title table. Capturing goes by the English titles, so it has to
// come before the translation; the builder's constructor does both in that order, unless its
// second argument is false and captureOutlets() is called alone. A localizer that wraps keys in
// angle quotes makes translated text easy to tell from English. Log lines go to one static list,
// since Qt's message handler is a plain function with no access to the fixture.
QStringList &logged() {
    static QStringList lines;
    return lines;
}

// Messages of every severity are kept, as bare text. A test that compares the whole list therefore
// also notices lines it did not expect.
void record(QtMsgType, const QMessageLogContext &, const QString &message) {
    logged() << message;
}

// Another language: every key's text is the key in angle quotes; one key
// already ends with an ellipsis.
QString foreign(const QString &key) {
    if (key == QLatin1String("action_import"))
        return QStringLiteral("«import»\u2026");
    return QStringLiteral("«") + key + QStringLiteral("»");
}

struct MainMenuBuilderTest : ::testing::Test {
    QMenuBar bar;
    QtMessageHandler previous = nullptr;

    void SetUp() override {
        logged().clear();
        // The earlier handler is kept for TearDown; without putting it back, messages of later
        // tests would vanish into the list.
        previous = qInstallMessageHandler(record);
        MenuTranslator::setLocalizer(foreign);
        VersionInfoUtils::setInfoEntry(QStringLiteral("CFBundleName"), QStringLiteral("Qvx"));
    }
    void TearDown() override {
        qInstallMessageHandler(previous);
        MenuTranslator::setLocalizer(nullptr);
        VersionInfoUtils::setInfoEntry(QStringLiteral("CFBundleName"), QString());
    }

    // Every item of the tree with the menu it sits in.
    static void collect(QMenu *menu, QList<QPair<QAction *, QMenu *>> &out) {
        // Walks depth first: an item with a submenu is listed before the items inside it.
        for (QAction *item : menu->actions()) {
            if (item->isSeparator())
                continue;
            out.append({item, menu});
            if (item->menu())
                collect(item->menu(), out);
        }
    }
    QList<QPair<QAction *, QMenu *>> allItems() {
        QList<QPair<QAction *, QMenu *>> out;
        // Titles on the bar sit in no menu and get null. This keeps the bar's own "Quorvix" title
        // apart from the items inside that menu, where the product word is replaced.
        for (QAction *top : bar.actions()) {
            out.append({top, nullptr});
            if (top->menu())
                collect(top->menu(), out);
        }
        return out;
    }
};

TEST_F(MainMenuBuilderTest, EveryTitleRowIsAppliedToTheBuiltBarAfterTheCapture) {
    buildEnglishMainMenu(&bar);
    // The English titles are noted before the builder runs. Translation overwrites the text, and
    // afterwards the action's pointer is the only link between an item and its row.
    QHash<QAction *, QString> english;
    for (const auto &[item, menu] : allItems())
        english.insert(item, item->text());

    MainMenuBuilder builder(&bar);
    ASSERT_NE(builder.quorvixMenu(), nullptr);
    for (QMenu *menu :
         {builder.fileMenu(), builder.mindMapMenu(), builder.editMenu(), builder.styleMenu(),
          builder.selectMenu(), builder.viewMenu(), builder.zoomMenu(), builder.windowsMenu(),
          builder.imageMenu(), builder.linkMenu(), builder.expansionMenu(), builder.calendarMenu()})
        EXPECT_NE(menu, nullptr);
    // The submenu is asked for by its English name although its title is translated by now, so the
    // builder must remember what it captured instead of searching the titles again.
    EXPECT_EQ(builder.submenu("Rotate / Flip")->title(), "«rotate_flip_title»");

    QHash<QString, QString> expected;
    for (const MenuTranslator::Row &row : MenuTranslator::rows())
        expected.insert(QString::fromUtf16(row.title), MenuTranslator::textForRow(row));
    int applied = 0;
    for (const auto &[item, menu] : allItems()) {
        if (!english.contains(item))
            continue; // generated after the translation
        const QString title = english.value(item);
        if (!expected.contains(title)) {
            EXPECT_EQ(item->text(), title) << "kept in English";
            continue;
        }
        QString want = expected.value(title);
        // In the application menu the product word gives way to the bundle name, "Qvx" here. The
        // replacement minds the case, so «menu_quit_quorvix» stays as it is.
        if (menu == builder.quorvixMenu())
            want.replace("Quorvix", "Qvx");
        EXPECT_EQ(item->text(), want) << title.toStdString();
        ++applied;
    }
    // Nearly every row has its item; the rows of the desktop's own menu items do not.
    EXPECT_GE(applied, 155);
    EXPECT_EQ(bar.actions().first()->text(), "Quorvix") << "the menu's own title keeps the product word";
    EXPECT_EQ(builder.quorvixMenu()->actions().first()->text(), "«menu_about»\u2026");
    EXPECT_EQ(builder.quorvixMenu()->actions().last()->text(), "«menu_quit_quorvix»");
    // An unknown submenu or a missing menu writes a line while capturing, so an empty log means
    // that the built bar and the names the builder looks for agree.
    EXPECT_TRUE(logged().isEmpty()) << logged().join('\n').toStdString();

    // In another language a second capture finds nothing.
    MainMenuBuilder second(&bar, false);
    // The titles now read like «editor_menu_edit_group», so no English name matches: the getters
    // stay null and the unknown submenus are logged.
    second.captureOutlets();
    EXPECT_EQ(second.editMenu(), nullptr);
    EXPECT_EQ(second.fileMenu(), nullptr);
    EXPECT_TRUE(logged().contains("Unhooked submenu: «editor_menu_edit_group»"));
}

TEST_F(MainMenuBuilderTest, TheEllipsisRuleAndTheSharedKeys) {
    QMenu menu("File");
    for (const char *title : {"Open", "Open…", "Import", "Save…", "Undefined title"})
        menu.addAction(QString::fromUtf8(title));
    // "Open" and "Open…" share the key action_open; the ellipsis is taken from the title and put
    // behind the translated text. A title without a row is left untouched.
    MenuTranslator::translateMainMenu(&menu);
    const QList<QAction *> items = menu.actions();
    EXPECT_EQ(menu.title(), "«menu_file»");
    EXPECT_EQ(items[0]->text(), "«action_open»");
    EXPECT_EQ(items[1]->text(), "«action_open»\u2026");
    EXPECT_EQ(items[2]->text(), "«import»\u2026") << "no second ellipsis";
    EXPECT_EQ(items[3]->text(), "«action_save_document»\u2026");
    EXPECT_EQ(items[4]->text(), "Undefined title");
    // The number of rows is pinned, so adding or removing a title row means changing it here as
    // well.
    EXPECT_EQ(MenuTranslator::rows().size(), 177);
}

TEST_F(MainMenuBuilderTest, MissingMenusLogTheirLines) {
    // "Orphan" is a plain item where a submenu is expected, and "Extras" is a submenu with a title
    // the builder does not know; each gets its own kind of line. "Help" is accepted silently.
    bar.addAction("Orphan");
    bar.addMenu("Extras");
    bar.addMenu("Help");
    QMenu *file = bar.addMenu("File");
    file->addMenu("Calendar");
    QMenu *map = bar.addMenu("Mind Map");
    map->addAction("Print Mind Map");
    MainMenuBuilder builder(&bar, false);
    builder.captureOutlets();
    // The whole list is compared, so the order counts too: first the bar from left to right, then
    // the four submenus not found under "Mind Map".
    EXPECT_EQ(logged(),
              QStringList({"MENU ERROR: expected submenu: Orphan", "Unhooked submenu: Extras",
                           "MENU ERROR: linkMenu not found", "MENU ERROR: imageMenu not found",
                           "MENU ERROR: expansionMenu not found", "MENU ERROR: calendarMenu not found"}));
    EXPECT_EQ(builder.calendarMenu(), nullptr) << "with a Mind Map menu the File menu is not consulted";

    // Without a Mind Map menu the File menu's Calendar is taken.
    QMenuBar other;
    other.addMenu("File")->addMenu("Calendar");
    MainMenuBuilder second(&other, false);
    second.captureOutlets();
    EXPECT_NE(second.calendarMenu(), nullptr);
}

TEST_F(MainMenuBuilderTest, OnlyTheFirstItemWithAnActionIsRemoved) {
    QMenu style("Style");
    addMenuAction(&style, "Clear Customization", "clearStyleCustomization");
    addMenuAction(&style, "Clear Customization", "clearStyleCustomization");
    QMenu *sub = style.addMenu("Font");
    addMenuAction(sub, "Bold", "toggleFontStyleAspect", {}, 1);
    EXPECT_TRUE(MainMenuBuilder::removeAction("clearStyleCustomization", &style));
    // There were three entries, two equal items and the Font submenu. One call takes away one
    // item, so its twin is still first.
    ASSERT_EQ(style.actions().size(), 2);
    EXPECT_EQ(menuActionName(style.actions().first()), "clearStyleCustomization");
    EXPECT_FALSE(MainMenuBuilder::removeAction("toggleFontStyleAspect", &style)) << "own items only";
    // With the third argument true the search also goes into submenus. The Font menu itself stays,
    // now empty.
    EXPECT_TRUE(MainMenuBuilder::removeAction("toggleFontStyleAspect", &style, true));
    EXPECT_TRUE(sub->actions().isEmpty());
    EXPECT_FALSE(MainMenuBuilder::removeAction("anything", nullptr));

    // The built bar: the Style menu loses its items, the Edit menu's copy stays.
    buildEnglishMainMenu(&bar);
    MainMenuBuilder builder(&bar);
    auto count = [](QMenu *menu, const char *action) {
        int n = 0;
        for (QAction *item : menu->actions())
            n += menuActionName(item) == QLatin1String(action);
        return n;
    };
    EXPECT_EQ(count(builder.styleMenu(), "clearStyleCustomization"), 0);
    EXPECT_EQ(count(builder.styleMenu(), "orderFrontColorPanel"), 0);
    EXPECT_EQ(count(builder.editMenu(), "clearStyleCustomization"), 1);
    EXPECT_EQ(count(builder.mindMapMenu(), "addToTemplates"), 1);
}

TEST_F(MainMenuBuilderTest, GeneratedSubmenusAndTheirCopies) {
    buildEnglishMainMenu(&bar);
    MainMenuBuilder builder(&bar);
    // Reduces a menu to its command names with "-" for a separator, so that content and order can
    // be compared as one list.
    auto actions = [](QMenu *menu) {
        QStringList names;
        for (QAction *item : menu->actions())
            names << (item->isSeparator() ? QStringLiteral("-") : menuActionName(item));
        return names;
    };
    EXPECT_EQ(actions(builder.calendarMenu()),
              QStringList({"exportToReminders", "exportToCalendar", "exportToIcs"}));
    EXPECT_EQ(actions(builder.imageMenu()).last(), "unembedFullSizeImages") << "with the tools";
    EXPECT_EQ(actions(builder.linkMenu()).first(), "addDiagramLink");
    QMenu *checkboxes = builder.submenu("Topic Check boxes");
    ASSERT_NE(checkboxes, nullptr);
    // QMenu::actions() includes separators, so the 21 is not the number of choices.
    EXPECT_EQ(checkboxes->actions().size(), 21);
    EXPECT_EQ(checkboxes->actions()[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Space));

    // Building the checkbox menu again replaces its items.
    CheckboxMenuHandler::initCheckboxSetupMenu(checkboxes);
    // The count would grow if the handler appended to the menu instead of clearing it first.
    EXPECT_EQ(checkboxes->actions().size(), 21);

    // A context menu's copy shares the items of the main menu.
    QWidget owner;
    QMenu *copy = builder.copySubmenu("Collapse / Expand", &owner);
    ASSERT_NE(copy, nullptr);
    // The lists hold pointers, so being equal means the same QAction objects: enabling or ticking
    // an item in one menu shows in the other.
    EXPECT_EQ(copy->actions(), builder.expansionMenu()->actions());
    EXPECT_EQ(builder.copySubmenu("No such menu", &owner), nullptr);
}

} // namespace
