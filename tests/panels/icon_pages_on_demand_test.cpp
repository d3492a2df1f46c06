// The Icon tab builds a page when it first shows, and a page built later
// behaves as if it had been there from the start.
#include "panels/icon_panel_fixture.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include "panels/icons/icon_browser.h"
#include "window/kit/segmented_control.h"

namespace quorvix::test {
namespace {

TEST(IconPagesOnDemand, OnlyTheShownPageIsBuiltAndLaterPagesTakeTheCurrentState) {
    resetIconLists();
    RecordingIconTarget delegate;
    EmbeddedIconPickerController panel(&delegate);
    panel.view()->resize(260, 400);
    panel.view()->show();
    ASSERT_EQ(panel.selectedPage(), int(EmbeddedIconPickerController::StockPage));
    EXPECT_NE(panel.builtBrowser(EmbeddedIconPickerController::StockPage), nullptr);
    for (int page : {EmbeddedIconPickerController::HistoryPage, EmbeddedIconPickerController::EmojiPage,
                     EmbeddedIconPickerController::CustomPage})
        EXPECT_EQ(panel.builtBrowser(page), nullptr) << page;

    // Disabled, then a page shown for the first time: its grid picks nothing.
    panel.setEnabled(true);
    panel.setEnabled(false);
    panel.tabSegments()->performClick(EmbeddedIconPickerController::EmojiPage);
    IconBrowserViewController *emoji = panel.builtBrowser(EmbeddedIconPickerController::EmojiPage);
    ASSERT_NE(emoji, nullptr);
    EXPECT_EQ(panel.tabs()->currentWidget()->findChild<IconBrowserListView *>(), emoji->browserView());
    EXPECT_FALSE(emoji->enabled());
    EXPECT_EQ(panel.builtBrowser(EmbeddedIconPickerController::CustomPage), nullptr);

    // Enabled again, a page built now picks; the size chosen on one page holds on it.
    panel.setEnabled(true);
    panel.emojiIconPicker()->toolbar()->sizeSegments()->performClick(1);
    panel.selectPage(EmbeddedIconPickerController::CustomPage);
    IconBrowserViewController *custom = panel.builtBrowser(EmbeddedIconPickerController::CustomPage);
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->enabled());
    panel.selectPage(EmbeddedIconPickerController::StockPage);
    EXPECT_TRUE(panel.stockIconPicker()->toolbar()->largeSizeIcons());
    panel.stockIconPicker()->selectRow(0);
    EXPECT_EQ(delegate.calls(), 0) << "selecting a row is not a pick";
    QTest::mouseClick(panel.stockIconPicker()->browserView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      panel.stockIconPicker()
                          ->browserView()
                          ->visualRect(panel.stockIconPicker()->model()->index(1, 0))
                          .center());
    EXPECT_EQ(delegate.picked.size(), 1);
}

// The strip's edit half is made when editing starts, with the buttons the
// page removed still gone and the delete button as the selection wants it.
TEST(IconPagesOnDemand, TheEditStripIsMadeWhenEditingStarts) {
    resetIconLists();
    RecordingIconTarget delegate;
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    StockIconViewController stock(&delegate);
    stock.insertInTabView(&page, 0, 0);
    auto *toolbar = new IconPickerToolbarController;
    toolbar->insertInTabView(&page);
    stock.setToolbar(toolbar);
    page.resize(260, 300);
    page.show();
    // Until then the strip holds the select half only: Edit is its one push button.
    EXPECT_EQ(toolbar->view()->findChildren<QPushButton *>(), QList<QPushButton *>{toolbar->editButton()});
    stock.setEditing(true);
    EXPECT_TRUE(toolbar->editToolbar()->isVisibleTo(&page));
    EXPECT_FALSE(toolbar->selectToolbar()->isVisibleTo(&page));
    EXPECT_FALSE(toolbar->addButton()->isVisibleTo(&page));
    EXPECT_FALSE(toolbar->deleteButton()->isVisibleTo(&page));
    QTest::mouseClick(toolbar->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(stock.editing());
    EXPECT_FALSE(toolbar->editToolbar()->isVisibleTo(&page));
}

} // namespace
} // namespace quorvix::test
