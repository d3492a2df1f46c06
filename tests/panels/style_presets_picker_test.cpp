// The style preset picker and the window's preset commands.
#include <QApplication>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "support/test_shots.h"
#include "panels/icons/collection_image_view_item.h"
#include "panels/presets/style_presets_window.h"
#include "platform/string_table.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/style_preset.h"
#include "styles/style_presets.h"
#include "support/test_support.h"

#include "style_tab_fixture.h"

namespace quorvix::test {

namespace {

// Each test gets its own temporary preset folder. The preset lists themselves are shared by the
// process, so the tests compare counts before and after a step and do not rely on a fixed number.
class PresetPicker : public StyleTabTest {
protected:
    // The folder is set before the base builds its window, so presets loaded during that work
    // already come from it.
    void SetUp() override {
        // The shared preset lists keep their files here, whatever test ran before in this process.
        StylePresets::setPresetsDirectory(presetFolder.path());
        StyleTabTest::SetUp();
    }
    // Runs `step` on the picker once it is shown modally.
    static void whenShown(std::function<void(StylePresetsWindow *)> step) {
        // The timer fires only once an event loop runs, which is the picker's own modal loop.
        // whenShown must therefore be called before the command that opens the picker, because
        // that command blocks until the picker closes. The step is copied into the timer, as the
        // parameter is gone by then.
        QTimer::singleShot(0, [step] {
            auto *picker = qobject_cast<StylePresetsWindow *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            step(picker);
        });
    }
    // The point is in viewport coordinates, which clickItem and the drop tests both need.
    static QPoint centreOf(StylePresetsWindow *picker, int row) {
        return picker->collectionView()
            ->visualRect(picker->collectionView()->model()->index(row, 0))
            .center();
    }
    // The click goes to the viewport because an item view receives its mouse events there, not on
    // its outer frame.
    static void clickItem(StylePresetsWindow *picker, int row) {
        QTest::mouseClick(picker->collectionView()->viewport(), Qt::LeftButton, {}, centreOf(picker, row));
    }
    static NodeStylePresets &topicPresets() { return NodeStylePresets::nodeStylePresets(); }
    // How many topic presets the file holds.
    int savedTopicPresets() const { return int(NodeStylePresets(presetFolder.path()).presets().size()); }

    // The folder is deleted together with the test object.
    QTemporaryDir presetFolder;
};

} // namespace

TEST_F(PresetPicker, KindsWithoutPresetsGiveNoneAndGroupsNoReferenceStyle) {
    // A picture has no preset list, so the call returns at once. If it opened a modal picker, the
    // test would hang here, as nothing is scheduled to close it.
    EXPECT_EQ(StylePresetsWindow::pickStylePresetForElement(picture.get()), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    std::shared_ptr<ElementStyle> reference;
    // The addresses are compared: the caller gets the shared list itself, so changes made through
    // it are seen everywhere. The reference stays null for a group.
    EXPECT_EQ(StylePresetsWindow::presetsForElement(group, &reference),
              &NodeGroupStylePresets::nodeGroupStylePresets());
    EXPECT_EQ(reference, nullptr);
    EXPECT_EQ(StylePresetsWindow::presetsForElement(link, &reference),
              &RelationStylePresets::relationStylePresets());
    // A cast from null also gives null, so this proves both that a reference was set and that it
    // has the relation type.
    EXPECT_NE(dynamic_cast<RelationStyle *>(reference.get()), nullptr);
    // A topic's reference carries the topic's own look.
    topics[0]->style()->setFillColor(Color::fromRgb(0, 0.5, 0));
    // The fill is also marked as the topic's own, in addition to being set.
    topics[0]->style()->setPropCustomized(NodeStyle::FillColorBit, true);
    EXPECT_EQ(StylePresetsWindow::presetsForElement(topics[0], &reference), &topicPresets());
    auto *topicStyle = dynamic_cast<NodeStyle *>(reference.get());
    ASSERT_NE(topicStyle, nullptr);
    EXPECT_EQ(topicStyle->fillColor().value_or(Color()).toQColor(), QColor::fromRgbF(0, 0.5, 0));
}

TEST_F(PresetPicker, AClickPicksAndAppliesThePreset) {
    focus({topics[0], topics[1]});
    // Row 2 is clicked below, so at least three presets must exist.
    ASSERT_GE(topicPresets().presets().size(), 3);
    const int steps = undoCount();
    whenShown([this](StylePresetsWindow *picker) {
        quorvix::test::saveShot(picker->grab(), QStringLiteral("preset-picker.png"));
        // Outside edit mode the OK button stays disabled, and the click on an item both picks it
        // and closes the picker.
        EXPECT_FALSE(picker->okButton()->isEnabled());
        clickItem(picker, 2);
    });
    window->applyPreset();
    // Two topics are selected, yet the preset is applied as a single undo step.
    EXPECT_EQ(undoCount(), steps + 1);
    const NodeStyle *preset = dynamic_cast<NodeStyle *>(topicPresets().presets().at(2)->style());
    ASSERT_NE(preset, nullptr);
    // The colours are compared only when the preset has a fill of its own. The second topic is the
    // one checked, which shows that the preset reaches more than the first.
    if (preset->customizedProps() & NodeStyle::FillColorBit)
        EXPECT_EQ(topics[1]->style()->fillColor().value_or(Color()).toQColor(),
                  preset->fillColor().value_or(Color()).toQColor());
}

TEST_F(PresetPicker, EditModeSelectsDeletesAndKeepsDeletionsAfterCancel) {
    focus({topics[0]});
    const int before = int(topicPresets().presets().size());
    // Holding the pointer keeps the preset alive after its deletion, so it can still be looked for
    // in the list.
    const std::shared_ptr<StylePreset> second = topicPresets().presets().at(1);
    const int steps = undoCount();
    whenShown([&](StylePresetsWindow *picker) {
        EXPECT_FALSE(picker->deleteButton()->isEnabled());
        picker->editModeButton()->click();
        EXPECT_TRUE(picker->editModeButton()->isChecked());
        // In edit mode a click selects and leaves the picker open, and the selection enables the
        // delete button but not OK.
        clickItem(picker, 1);
        EXPECT_TRUE(picker->isVisible());
        EXPECT_EQ(picker->selectedPreset(), second);
        EXPECT_TRUE(picker->deleteButton()->isEnabled());
        EXPECT_FALSE(picker->okButton()->isEnabled());
        QTest::keyClick(picker->collectionView(), Qt::Key_Delete);
        EXPECT_EQ(picker->collectionView()->model()->rowCount(), before - 1);
        // Cancel returns no preset, so no undo step appears, but the deletion has already been
        // made in the shared list.
        picker->cancelButton()->click();
    });
    window->applyPreset();
    EXPECT_EQ(undoCount(), steps);
    EXPECT_EQ(int(topicPresets().presets().size()), before - 1);
    EXPECT_FALSE(topicPresets().presets().contains(second));
    // This count comes from a list read afresh from the folder, so the deletion has also reached
    // the file.
    EXPECT_EQ(savedTopicPresets(), before - 1);
}

TEST_F(PresetPicker, DragOntoTheNextItemMovesOnePlaceTheGapAfterItselfIsRefused) {
    std::shared_ptr<ElementStyle> reference;
    StylePresets *presets = StylePresetsWindow::presetsForElement(topics[0], &reference);
    // This picker is shown without a modal loop, so the test can call its drag methods directly
    // and needs no whenShown.
    StylePresetsWindow picker(presets, reference);
    picker.resize(400, 300);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    const std::shared_ptr<StylePreset> first = presets->presets().at(0);
    QListView *view = picker.collectionView();
    EXPECT_EQ(picker.beginDrag(0), nullptr); // not in edit mode
    picker.editModeButtonClicked();
    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> data(picker.beginDrag(0));
    ASSERT_TRUE(data);
    // The data holds a fixed text and not the dragged row, which the picker keeps itself as
    // dragSourceIndex.
    EXPECT_EQ(data->data(StylePresetsWindow::DragDataType), "Hello");
    const QRect a = view->visualRect(view->model()->index(0, 0));
    const QRect b = view->visualRect(view->model()->index(1, 0));
    // The gap is computed from the left and right edges, which makes sense only if both items
    // stand in the same row.
    ASSERT_EQ(a.top(), b.top());
    const QPoint gapAfterSource((a.right() + b.left()) / 2, a.center().y());
    // Dropping an item into the gap right after itself, or onto itself, would leave the order as
    // it was, so both give -1.
    EXPECT_EQ(picker.validateDrop(gapAfterSource, view), -1);
    EXPECT_EQ(picker.validateDrop(centreOf(&picker, 0), view), -1);
    // A drop whose source is not the picker's own view is refused, even over a valid item.
    EXPECT_EQ(picker.validateDrop(centreOf(&picker, 1), nullptr), -1);
    // Dropping item 0 onto item 1 moves it to index 1, and the source index then goes back to -1.
    EXPECT_TRUE(picker.acceptDrop(centreOf(&picker, 1), view));
    EXPECT_EQ(presets->presets().at(1), first);
    EXPECT_EQ(picker.dragSourceIndex(), -1);
    // A list read afresh from the folder has as many presets as the one in memory, so the move
    // neither loses nor doubles one.
    EXPECT_EQ(NodeStylePresets(presetFolder.path()).presets().size(), presets->presets().size());
}

TEST_F(PresetPicker, TheCloseBoxGivesNone) {
    focus({topics[0]});
    const int steps = undoCount();
    // Closing the window counts as no choice, just like Cancel, so applyPreset changes nothing.
    whenShown([](StylePresetsWindow *picker) { picker->close(); });
    window->applyPreset();
    EXPECT_EQ(undoCount(), steps);
}

TEST_F(PresetPicker, AddingFromTheSelectionNeedsAStyleOfItsOwnExceptForGroups) {
    EditorNotificationRecorder notifications;
    struct Case {
        MindMapElement *element;
        StylePresets *list;
    };
    // Each element is paired with the list that its kind would add to. None of them has a
    // customised style yet, so each list must keep its count and each attempt must show one
    // message.
    const Case uncustomised[] = {{topics[2], &topicPresets()},
                                 {link, &RelationStylePresets::relationStylePresets()},
                                 {label, &TextStylePresets::textStylePresets()}};
    for (const Case &c : uncustomised) {
        const qsizetype count = c.list->presets().size();
        focus({c.element});
        window->addPresetFromSelection();
        EXPECT_EQ(c.list->presets().size(), count);
    }
    EXPECT_EQ(notifications.shown.size(), 3);
    // value(0) gives a default value when nothing was shown, so the check fails cleanly where
    // at(0) would stop the run.
    EXPECT_TRUE(
        notifications.shown.value(0).contains(localizedString("style_preset_uncustomized_style_not_added")));

    const qsizetype groups = NodeGroupStylePresets::nodeGroupStylePresets().presets().size();
    focus({group});
    window->addPresetFromSelection();
    // A group is added without any customised property, unlike the three kinds above.
    EXPECT_EQ(NodeGroupStylePresets::nodeGroupStylePresets().presets().size(), groups + 1);

    topics[2]->style()->setFillColor(Color::fromRgb(1, 1, 0));
    // The same topic that was refused above is accepted once its fill is marked as its own.
    topics[2]->style()->setPropCustomized(NodeStyle::FillColorBit, true);
    const qsizetype topicCount = topicPresets().presets().size();
    focus({topics[2]});
    window->addPresetFromSelection();
    EXPECT_EQ(topicPresets().presets().size(), topicCount + 1);
    // Still the three messages from the refusals: the two successful additions showed none.
    EXPECT_EQ(notifications.shown.size(), 3);
}

} // namespace quorvix::test
