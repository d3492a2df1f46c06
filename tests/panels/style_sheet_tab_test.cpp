// The inspector's Stylesheet tab: applying, edit mode, reordering, deleting and the settings menu.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include "support/test_shots.h"
#include "support/test_support.h"
#include "layout/style_preview_cache.h"
#include "panels/modal_answer.h"
#include "panels/stylesheets/style_selector_view_controller.h"
#include "styles/custom_style_sheet.h"
#include "styles/style_manager.h"
#include "styles/style_sheet_options.h"

#include "style_tab_fixture.h"

namespace quorvix::test {

namespace {

// Puts the Stylesheet tab in front and resolves selector and browser before each test. A fatal
// failure in SetUp makes GoogleTest skip the test body, which is why the tests use both pointers
// without checking them again.
class StyleSheetTab : public StyleTabTest {
protected:
    void SetUp() override {
        StyleTabTest::SetUp();
        window->showStyleSelectorPanel();
        selector = dynamic_cast<StyleSelectorViewController *>(
            window->inspectorPanel(InspectorTabIdentifier::Stylesheet));
        ASSERT_NE(selector, nullptr);
        browser = dynamic_cast<StyleSheetCollectionViewBrowser *>(selector->styleSheetBrowser());
        ASSERT_NE(browser, nullptr);
    }
    // Each call asks the manager afresh, so the result follows moves, registrations and deletions.
    // A test that needs one sheet across such a change copies its shared_ptr first instead of
    // keeping an index.
    static const QList<std::shared_ptr<StyleSheet>> &sheets() {
        return StyleManager::styleManager()->orderedStyleSheets();
    }
    QListView *list() const { return browser->collectionView(); }
    // visualRect() answers in viewport coordinates, so clicks must go to list()->viewport(), as
    // clickRow() does, and the same points can be handed to validateDrop() and acceptDrop().
    QPoint centreOf(int row) const { return list()->visualRect(browser->model()->index(row)).center(); }
    void clickRow(int row) { QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centreOf(row)); }
    // A point in the space between the first two items.
    QPoint gapAfterFirst() const {
        const QRect first = list()->visualRect(browser->model()->index(0));
        const QRect second = list()->visualRect(browser->model()->index(1));
        // Works for either flow of the list. Stacked items give a point halfway down the gap: a
        // first bottom of 99 and a second top of 110 give y = 104. Items side by side share a top,
        // so the horizontal gap is halved instead.
        if (second.top() > first.bottom())
            return {first.center().x(), (first.bottom() + second.top()) / 2};
        return {(first.right() + second.left()) / 2, first.center().y()};
    }
    // Answers the next modal alert with the button of this role.
    static void answerAlert(QMessageBox::ButtonRole role) {
        // A modal alert runs its own event loop inside the click that opens it, so the answer has
        // to be queued before that click. The zero timer fires once the alert's loop runs. The
        // role is captured by value because this function has returned by then.
        QTimer::singleShot(0, [role] {
            auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(alert, nullptr);
            for (QAbstractButton *button : alert->buttons())
                if (alert->buttonRole(button) == role) {
                    // Clicking closes the alert, so the loop over its buttons ends here.
                    button->click();
                    return;
                }
        });
    }

    StyleSelectorViewController *selector = nullptr;
    StyleSheetCollectionViewBrowser *browser = nullptr;
};

} // namespace

TEST_F(StyleSheetTab, ClickAppliesInOneStepWithoutEchoingTheSelection) {
    // Row 3 is clicked below, so at least four sheets must exist.
    ASSERT_GE(sheets().size(), 4);
    EXPECT_EQ(browser->model()->rowCount(), sheets().size());
    // The map's own sheet is selected when the tab opens.
    EXPECT_EQ(browser->selectedStyleSheetIndex(), sheets().indexOf(map->styleSheet()));
    quorvix::test::saveShot(window->window()->grab(), QStringLiteral("stylesheet-tab.png"));
    const int steps = undoCount();
    // Created after the tab has made its opening selection and read before the map is changed
    // directly, so it counts only what the click causes.
    QSignalSpy selections(list()->selectionModel(), &QItemSelectionModel::selectionChanged);
    clickRow(3);
    EXPECT_EQ(map->styleSheet(), sheets().at(3));
    EXPECT_EQ(undoCount(), steps + 1);
    EXPECT_EQ(browser->selectedStyleSheetIndex(), 3);
    // The user's click alone changed the selection: the window's echo selected nothing again.
    EXPECT_EQ(selections.count(), 1);
    // A change made elsewhere is followed.
    map->setStyleSheet(sheets().at(1));
    // The map was changed directly, with no click and no update pass in between, so the browser
    // has to follow the map by itself.
    EXPECT_EQ(browser->selectedStyleSheetIndex(), 1);
    // Showing the tab again draws no preview anew.
    list()->viewport()->repaint();
    // repaint() paints at once instead of queueing, so the previews in view are already drawn when
    // this baseline is taken. Switching to the Style tab and back must then leave the count
    // unchanged.
    const int renders = StylePreviewCache::instance().renderCount();
    window->showStyleInspectorPanel();
    window->showStyleSelectorPanel();
    list()->viewport()->repaint();
    EXPECT_EQ(StylePreviewCache::instance().renderCount(), renders);
}

TEST_F(StyleSheetTab, EditModeAppliesNothingAndClearsTheSelectionWhenLeft) {
    const std::shared_ptr<StyleSheet> before = map->styleSheet();
    selector->toggleEditMode();
    EXPECT_EQ(selector->editModeButton()->text(), localizedString("done_button_title"));
    EXPECT_TRUE(selector->editModeButton()->isChecked());
    // The same kind of click applies a sheet outside edit mode. Here it may move only the
    // selection, which is why the map and the browser are checked separately.
    clickRow(2);
    EXPECT_EQ(map->styleSheet(), before);
    EXPECT_EQ(browser->selectedStyleSheetIndex(), 2);
    // A system sheet cannot be deleted, but it opens in the style-sheet editor.
    EXPECT_FALSE(selector->deleteButton()->isEnabled());
    EXPECT_TRUE(selector->editButton()->isEnabled());
    quorvix::test::saveShot(window->window()->grab(), QStringLiteral("stylesheet-tab-edit-mode.png"));
    selector->toggleEditMode();
    EXPECT_EQ(selector->editModeButton()->text(), localizedString("editor_menu_edit_group"));
    // -1 stands for no selection: leaving edit mode does not fall back to the map's own sheet.
    EXPECT_EQ(browser->selectedStyleSheetIndex(), -1);
}

// Two windows show the one list that the manager keeps, so a move made in the first must also
// reach the browser in the second.
TEST_F(StyleSheetTab, DroppingOnAnItemMovesTheSheetAndOtherBrowsersReload) {
    openAssistant();
    assistant->showStyleSelectorPanel();
    auto *other = dynamic_cast<StyleSelectorViewController *>(
        assistant->inspectorPanel(InspectorTabIdentifier::Stylesheet));
    ASSERT_NE(other, nullptr);
    auto *otherBrowser = dynamic_cast<StyleSheetCollectionViewBrowser *>(other->styleSheetBrowser());
    // Holds the sheet itself, since index 0 belongs to another sheet after the move.
    const std::shared_ptr<StyleSheet> first = sheets().at(0);

    // Outside edit mode no drag starts.
    EXPECT_EQ(browser->beginDrag(0), nullptr);
    selector->setEditing(true);
    // No real drag is run, so the test owns the returned data. The call also makes row 0 the drag
    // source, which the drop checks below depend on.
    std::unique_ptr<QMimeData> data(browser->beginDrag(0));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(StyleSheetCollectionViewBrowser::DragDataType), "Hello");
    // Refused: from another view, on the source itself, between items.
    EXPECT_EQ(browser->validateDrop(centreOf(2), otherBrowser->collectionView()), -1);
    // A null source is what Qt reports for a drag that began in another application.
    EXPECT_EQ(browser->validateDrop(centreOf(2), nullptr), -1);
    EXPECT_EQ(browser->validateDrop(centreOf(0), list()), -1);
    EXPECT_EQ(browser->validateDrop(gapAfterFirst(), list()), -1);
    // An accepted position yields the row of the item under it, where a refused one yields -1.
    EXPECT_EQ(browser->validateDrop(centreOf(2), list()), 2);

    const int ownReloads = browser->reloadCount();
    const int otherReloads = otherBrowser->reloadCount();
    // The target index counts in the list as it stands after the move. With A, B, C, dropping A on
    // C makes A third, at index 2; inserting it before C would leave it at index 1.
    EXPECT_TRUE(browser->acceptDrop(centreOf(2), list()));
    EXPECT_EQ(sheets().at(2), first);
    EXPECT_EQ(browser->selectedStyleSheetIndex(), 2);
    EXPECT_EQ(browser->dragSourceIndex(), -1);
    // Exactly one more: the browser that made the move must not reload a second time when the
    // change is announced.
    EXPECT_EQ(browser->reloadCount(), ownReloads + 1);
    EXPECT_EQ(otherBrowser->reloadCount(), otherReloads + 1);
    // A drop with no drag under way does nothing.
    EXPECT_FALSE(browser->acceptDrop(centreOf(4), list()));
    EXPECT_EQ(sheets().at(2), first);
}

TEST_F(StyleSheetTab, DeletingACustomSheetAsksThenRemovesItsFile) {
    QTemporaryDir folder;
    // Working in a temporary folder keeps the sheet's file away from the user's own, and
    // QTemporaryDir removes what is left at the end.
    CustomStyleSheet::loadCustomStylesFromDirectory(folder.path());
    auto custom = CustomStyleSheet::initWithStyle(*sheets().at(0));
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Mine.qvrstyle"));
    // Registering both writes the file and lists the sheet, so the deletion below has two things
    // to undo.
    ASSERT_TRUE(CustomStyleSheet::registerWithFileName(custom, path));
    ASSERT_TRUE(sheets().contains(custom));
    selector->setEditing(true);
    selector->styleSheetBrowser()->selectStyleSheet(custom);
    // The selection was made by code, so the buttons are brought up to date explicitly before the
    // delete button is read and clicked.
    selector->updateButtonsState();
    EXPECT_TRUE(selector->deleteButton()->isEnabled());

    // Each call answers one alert only, so the second click further down needs an answer of its
    // own. Rejecting must leave both the file and the list entry.
    answerAlert(QMessageBox::RejectRole);
    selector->deleteButton()->click();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(sheets().contains(custom));

    answerAlert(QMessageBox::AcceptRole);
    selector->deleteButton()->click();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(sheets().contains(custom));
    // The selection is cleared and not passed on to a neighbouring sheet.
    EXPECT_EQ(browser->selectedStyleSheetIndex(), -1);
    EXPECT_EQ(browser->model()->rowCount(), sheets().size());
}

// A file that cannot be removed keeps its sheet listed (the next start would find it again) and the
// user is told why, in plain text.
TEST_F(StyleSheetTab, ASheetWhoseFileCannotBeRemovedStaysListedAndSaysWhy) {
    QTemporaryDir folder;
    CustomStyleSheet::loadCustomStylesFromDirectory(folder.path());
    auto custom = CustomStyleSheet::initWithStyle(*sheets().at(0));
    // The tag is part of the name on purpose: it would vanish from the message if a label read it
    // as markup. The file name without its suffix is also the key looked up at the end.
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Stuck <b>sheet.qvrstyle"));
    ASSERT_TRUE(CustomStyleSheet::registerWithFileName(custom, path));
    // Makes removal fail on any machine, whatever the folder's permissions. The remover is static
    // state, so it has to be reset or it would outlast this test.
    CustomStyleSheet::setFileRemover([](const QString &, QString *reason) {
        *reason = QStringLiteral("Operation not permitted");
        return false;
    });
    selector->setEditing(true);
    selector->styleSheetBrowser()->selectStyleSheet(custom);
    selector->updateButtonsState();
    // Both answers are set up before the single click, because the confirmation and the failure
    // message open one after the other inside that click.
    answerModal<QMessageBox>(
        [](QMessageBox *box) {
            for (QAbstractButton *button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::AcceptRole)
                    button->click();
        },
        QStringLiteral("deleteStyleSheetAlert"));
    QStringList texts;
    QList<Qt::TextFormat> formats;
    answerModal<QMessageBox>(
        [&](QMessageBox *box) {
            // Text and format are gathered in pairs while the box is still open. The lists are
            // captured by reference, which holds because click() returns only after both boxes
            // have closed.
            for (QLabel *label : box->findChildren<QLabel *>())
                if (!label->text().isEmpty()) {
                    texts << label->text();
                    formats << label->textFormat();
                }
            box->done(QMessageBox::Ok);
        },
        QStringLiteral("deleteStyleSheetFailedAlert"));
    selector->deleteButton()->click();
    // An empty function brings back the normal remover. This must come before unregister() below,
    // which is expected to delete the file for real.
    CustomStyleSheet::setFileRemover({});
    EXPECT_TRUE(texts.contains(QStringLiteral("The style sheet \"Stuck <b>sheet\" could not be deleted.")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Operation not permitted")));
    // Compares with a list of equal length filled with PlainText, so one label in another format
    // fails it. An empty list would match too, but the two text checks above rule that out.
    EXPECT_EQ(formats, QList<Qt::TextFormat>(formats.size(), Qt::PlainText));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(sheets().contains(custom)) << "the sheet stays in the list";
    EXPECT_EQ(StyleManager::styleManager()->getStyleOnKey(QStringLiteral("Stuck <b>sheet"), false), custom);
    EXPECT_TRUE(CustomStyleSheet::unregister(custom));
    EXPECT_FALSE(QFile::exists(path));
}

// A sheet's name may come from someone else's map: the confirmation shows it as it is, never as
// markup.
TEST_F(StyleSheetTab, TheDeleteConfirmationShowsTheSheetsNameAsPlainText) {
    QTemporaryDir folder;
    CustomStyleSheet::loadCustomStylesFromDirectory(folder.path());
    auto custom = CustomStyleSheet::initWithStyle(*sheets().at(0));
    const QString name = QStringLiteral("<h1>Loud <i>sheet");
    ASSERT_TRUE(CustomStyleSheet::registerWithFileName(
        custom, QDir(folder.path()).filePath(name + QStringLiteral(".qvrstyle"))));
    selector->setEditing(true);
    selector->styleSheetBrowser()->selectStyleSheet(custom);
    selector->updateButtonsState();
    // Counts the labels that carry the name. Without it, the format check could pass by never
    // running.
    int shown = 0;
    // answerAlert() would close the alert unseen, so this handler reads the labels first.
    QTimer::singleShot(0, [&shown, &name] {
        auto *alert = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(alert, nullptr);
        for (QLabel *label : alert->findChildren<QLabel *>())
            if (label->text().contains(name)) {
                ++shown;
                EXPECT_EQ(label->textFormat(), Qt::PlainText);
            }
        // Ends the alert's event loop, so that click() can return, and counts as a refusal, so the
        // sheet must still be listed.
        alert->reject();
    });
    selector->deleteButton()->click();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(sheets().contains(custom));
    // The manager outlives the test, so the sheet is taken out of the shared list again.
    CustomStyleSheet::unregister(custom);
}

TEST_F(StyleSheetTab, SettingsMenuTicksTheColourModeAndClassicLook) {
    StyleSheetOptions *options = StyleManager::styleManager()->options();
    options->setColorMode(StyleColorModeDark);
    // The mode was set on the options directly, so the menu is updated by hand before its ticks
    // are read. Exactly one of the three modes may be ticked.
    selector->updateSettingsMenu();
    EXPECT_FALSE(selector->automaticModeItem()->isChecked());
    EXPECT_FALSE(selector->lightModeItem()->isChecked());
    EXPECT_TRUE(selector->darkModeItem()->isChecked());
    // Compared with the option and not with a fixed value, since this test has not set it.
    EXPECT_EQ(selector->classicStylesItem()->isChecked(), options->useClassicStyles());

    // The options reload the previews once they have settled, each shown one drawn once again.
    list()->viewport()->repaint();
    const int renders = StylePreviewCache::instance().renderCount();
    const int reloads = browser->reloadCount();
    selector->classicStylesItem()->trigger();
    EXPECT_TRUE(options->useClassicStyles());
    // The reload comes some time after the trigger, so the test waits for it; repainting earlier
    // would still show the old previews.
    ASSERT_EVENTUALLY(browser->reloadCount() > reloads);
    // The first repaint draws the visible previews and the second must find them cached. With 10
    // sheets and 8 in view, that makes 8 draws; drawing on each paint would make 16 and break the
    // limit of 10.
    list()->viewport()->repaint();
    list()->viewport()->repaint();
    const int redrawn = StylePreviewCache::instance().renderCount() - renders;
    EXPECT_GT(redrawn, 0);
    EXPECT_LE(redrawn, sheets().size());
    quorvix::test::saveShot(window->window()->grab(), QStringLiteral("stylesheet-tab-classic.png"));
    selector->classicStylesItem()->trigger();
    selector->darkModeItem()->trigger();
    // Runs the event loop briefly so that delayed updates can reach the window before the shot.
    QTest::qWait(20);
    quorvix::test::saveShot(window->window()->grab(), QStringLiteral("stylesheet-tab-dark.png"));
    selector->lightModeItem()->trigger();
    EXPECT_EQ(options->colorMode(), quint64(StyleColorModeLight));
}

TEST_F(StyleSheetTab, ChangeStyleSheetFromAnyOtherSenderDoesNothing) {
    const std::shared_ptr<StyleSheet> before = map->styleSheet();
    const int steps = undoCount();
    window->performAction(QStringLiteral("changeStyleSheet"), 0, nullptr);
    // 3 would be a valid row, so this shows that a sheet is never chosen by its position: the
    // sender must carry the style's key name.
    QAction number;
    number.setData(3);
    window->performAction(QStringLiteral("changeStyleSheet"), 0, &number);
    // Right type, but no sheet has this key.
    QAction unknown;
    unknown.setData(QStringLiteral("no such sheet"));
    window->performAction(QStringLiteral("changeStyleSheet"), 0, &unknown);
    EXPECT_EQ(map->styleSheet(), before);
    // The three calls share this one check: none may add an undo step, not even one that sets the
    // same sheet again.
    EXPECT_EQ(undoCount(), steps);
    // A read-only map keeps its sheet even for a real one.
    QAction real;
    real.setData(sheets().at(2)->styleKeyName());
    map->setReadOnly(true);
    window->performAction(QStringLiteral("changeStyleSheet"), 0, &real);
    EXPECT_EQ(map->styleSheet(), before);
    map->setReadOnly(false);
}

} // namespace quorvix::test
