/*
 * Answers the property and style dialogs as a user would and checks what OK, Apply and Cancel
 * leave in the model and in the undo history. Opening a modal dialog holds up the caller until it
 * closes, so a test first registers a callback with answerModal and only then makes the call that
 * opens the dialog. The callback runs while the dialog is up, edits controls and presses a button.
 * Afterwards the test compares the undo count and the edited object with what it noted before. The
 * fixture connects the map to the main window's dialogs for the length of one test.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>

#include "canvas/text_view_ex.h"
#include "model/mind_map.h"
#include "model/mind_map_dialogs.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "model/rich_text_span_parser.h"
#include "panels/dialogs/map_style_dialogs.h"
#include "panels/dialogs/property_dialogs.h"
#include "panels/frames/line_style_frames.h"
#include "panels/frames/text_style_frames.h"
#include "panels/modal_answer.h"
#include "panels/panel_factory.h"
#include "panels/style/color_well.h"
#include "platform/string_table.h"
#include "styles/mind_map_style.h"
#include "styles/node_group_style.h"
#include "styles/node_style.h"
#include "styles/relation_style.h"
#include "styles/style_preset.h"
#include "styles/style_presets.h"
#include "window/kit/segmented_control.h"
#include "window/window_fixture.h"
#include "panels/color_well_pick.h"

namespace quorvix::test {
namespace {

// The main window over the fixture map, the map asking its window's dialogs.
class StyleDialogsTest : public WindowTest {
protected:
    // The scoped dialogs need both the map and the window, so they are created after these two.
    // Nodes without a parent are left out of topics. The fixture map must supply at least two
    // nodes with a parent: first() needs one, and the group border test also uses topics[1].
    void SetUp() override {
        WindowTest::SetUp();
        installPanelServices();
        window = openMain();
        map = mainDocument.map.get();
        dialogs = std::make_unique<ScopedMindMapDialogs>(map, window->mindMapDialogs());
        for (const MindMapNodePtr &node : map->nodes())
            if (node->parent())
                topics << node.get();
        topic = topics.first();
    }
    void TearDown() override {
        // Released before the base class tears down, because the object was built on a raw pointer
        // to the map and on the window's dialogs.
        dialogs.reset();
        WindowTest::TearDown();
    }
    int undoCount() const { return mainDocument.undoSteps.undoCount(); }
    QString lastStep() const { return mainDocument.undoSteps.undoActionName(); }
    // Replaces the whole text, as the insertion overwrites the selection. Inserting also drops the
    // selection, so the text is selected again before bold is toggled; otherwise the toggle would
    // not reach the words just inserted.
    static void typeInto(TextViewEx *view, const QString &text, bool bold = false) {
        view->selectAll();
        view->insertPlainText(text);
        if (bold) {
            view->selectAll();
            view->toggleBoldFontStyle();
        }
    }

    MainEditorWindowController *window = nullptr;
    MindMap *map = nullptr;
    std::unique_ptr<ScopedMindMapDialogs> dialogs;
    // Borrowed pointers: the map owns the nodes, and reading the map again replaces them.
    QList<MindMapNode *> topics;
    MindMapNode *topic = nullptr;
};

TEST_F(StyleDialogsTest, TopicDialogOkRecordsOneNamedStepAndChoosesTheFormat) {
    const struct {
        const char *name;
        TextFormat before;
        // A null string means that the row types nothing, which tells it apart from typing an
        // empty text.
        QString typed;
        bool bold;
        TextFormat after;
    } cases[] = {
        {"unchanged", TextFormatPlain, QString(), false, TextFormatPlain},
        {"bold text", TextFormatPlain, QStringLiteral("Bold words"), true, TextFormatRich},
        {"plain after markdown", TextFormatMarkdown, QStringLiteral("Plain words"), false, TextFormatPlain},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        topic->setText(QStringLiteral("Topic text"), c.before);
        // Counted after the text is prepared, so that only what the dialog does is measured.
        const int before = undoCount();
        answerModal<NodePropertiesPanelController>([&c](NodePropertiesPanelController *dialog) {
            if (!c.typed.isNull())
                typeInto(dialog->textMemo(), c.typed, c.bold);
            dialog->okButton()->click();
        });
        map->editNodeProperties(topic);
        // One step is expected in the unchanged row too: OK in this dialog records a step even
        // when nothing was edited, unlike the map style dialog.
        EXPECT_EQ(undoCount(), before + 1);
        // The step carries the dialog's title, looked up in the string table so that the check
        // does not depend on the language.
        EXPECT_EQ(lastStep(), localizedString(QStringLiteral("node_properties_dialog_title")));
        // The format follows what was typed: bold words turn plain text into rich text, and
        // unformatted words typed over a Markdown topic make it plain.
        EXPECT_EQ(topic->textFormat(), c.after);
        if (!c.typed.isNull()) {
            // Rich text is stored with its markup, so the markup is filtered out before comparing
            // with the typed words.
            EXPECT_EQ(RichTextSpanParser::markupFilteredString(topic->text()), c.typed);
        }
    }
}

// The map is read again while a dialog is open (another program changed its
// file): the element the dialog shows is no longer the map's, and OK changes
// nothing and records no step. The test keeps the old elements alive to look
// at them.
TEST_F(StyleDialogsTest, DialogsOfAnElementTheMapReadAgainChangeNothing) {
    MindMapText *label = topic->addText();
    label->setText(QStringLiteral("Label"), TextFormatPlain);
    // Reading the map again drops its own references. These keep the raw topic and label pointers
    // valid for the checks after each dialog.
    const std::shared_ptr<MindMapElement> oldTopic = topic->shared_from_this();
    const std::shared_ptr<MindMapElement> oldLabel = label->shared_from_this();
    const QString topicText = topic->text();
    // Taken after the label was added, so the data read back describes the same content. What
    // changes is the identity of the elements, which is what OK has to notice.
    const QByteArray saved = map->dataOfType(MindMapFormatXml);
    // The ASSERT sits in a lambda without a return value, so a failed read leaves the lambda and
    // not the whole test.
    const auto readAgain = [&] { ASSERT_TRUE(map->readFromData(saved, QString(), MindMapFormatXml)); };
    // Reading the map must not record a step either, so this one count serves both dialogs.
    const int before = undoCount();

    answerModal<NodePropertiesPanelController>([&](NodePropertiesPanelController *dialog) {
        readAgain();
        typeInto(dialog->textMemo(), QStringLiteral("Typed into a topic gone"));
        dialog->okButton()->click();
    });
    map->editNodeProperties(topic);
    EXPECT_EQ(topic->text(), topicText);
    EXPECT_EQ(undoCount(), before);

    answerModal<TextPanelController>([&](TextPanelController *dialog) {
        readAgain();
        typeInto(dialog->textMemo(), QStringLiteral("Typed into a label gone"));
        dialog->okButton()->click();
    });
    map->editTextProperties(label);
    EXPECT_EQ(label->text(), QStringLiteral("Label"));
    EXPECT_EQ(undoCount(), before);
}

TEST_F(StyleDialogsTest, MarkdownNoteShowsItsMarkersAndCancelChangesNothing) {
    topic->setNote(QStringLiteral("*starred* note"), TextFormatMarkdown);
    topic->style()->setPropCustomized(NodeStyle::FontBit, true);
    // 35 is a size the font list does not offer; the OK further down must leave it alone.
    topic->style()->setFontSize(35);
    const QString text = topic->text();
    const int before = undoCount();
    QString shownNote;
    answerModal<NodePropertiesPanelController>([&](NodePropertiesPanelController *dialog) {
        shownNote = dialog->noteMemo()->toPlainText();
        typeInto(dialog->textMemo(), QStringLiteral("Changed"));
        dialog->tabView()->setCurrentIndex(1);
        // Cancel has to discard edits from both tabs: the words typed on the first and the box
        // ticked on the second.
        dialog->nodeStyleFrame()->fillColorCheck()->click();
        dialog->cancelButton()->click();
    });
    map->editNodeProperties(topic);
    EXPECT_EQ(shownNote, QStringLiteral("*starred* note"));
    EXPECT_EQ(topic->text(), text);
    EXPECT_EQ(undoCount(), before);
    EXPECT_FALSE(topic->style()->isPropCustomized(NodeStyle::FillColorBit));

    // An unchanged OK keeps a font size the list does not hold.
    answerModal<NodePropertiesPanelController>([](NodePropertiesPanelController *dialog) {
        dialog->okButton()->click();
    });
    map->editNodeProperties(topic);
    EXPECT_DOUBLE_EQ(topic->style()->fontSize(), 35);
    EXPECT_EQ(topic->note(), QStringLiteral("*starred* note"));
    // OK leaves the note as plain text, with the asterisks kept as ordinary characters.
    EXPECT_EQ(topic->noteFormat(), TextFormatPlain);
}

TEST_F(StyleDialogsTest, ReadOnlyMapShowsTheNoteDialogOnlyAndTheWindowComesBack) {
    QWidget *mainWindow = window->window();
    mainWindow->activateWindow();
    // The main window is made active explicitly, so that its return after the dialog can be
    // observed.
    QApplication::setActiveWindow(mainWindow);
    map->setReadOnly(true);
    // Both flags start with the values that fail the test, so a callback that never ran is noticed
    // as well.
    bool okEnabled = true;
    bool editable = true;
    answerModal<NotePanelController>([&](NotePanelController *dialog) {
        okEnabled = dialog->okButton()->isEnabled();
        editable = !dialog->noteMemo()->isReadOnly();
        dialog->cancelButton()->click();
    });
    const int before = undoCount();
    // The same call opens the full properties dialog on an editable map and the note dialog on a
    // read-only one; the callback waits for the latter type.
    map->editNodeProperties(topic);
    EXPECT_FALSE(okEnabled);
    EXPECT_FALSE(editable);
    EXPECT_EQ(undoCount(), before);
    // Activation arrives through the event loop, hence the wait. It ends as soon as the window is
    // active, and 30 seconds is only the upper limit.
    EXPECT_TRUE(QTest::qWaitFor([mainWindow] { return QApplication::activeWindow() == mainWindow; }, 30000));

    // No label dialog for a read-only map.
    MindMapText *label = topic->addText();
    bool labelOpened = false;
    // The callback is not expected to run. If the dialog opens after all, it is cancelled, so the
    // test fails instead of hanging. The QPointer turns null if the timer has deleted itself, and
    // deleting null does nothing.
    QPointer<QTimer> watcher = answerModal<TextPanelController>([&](TextPanelController *dialog) {
        labelOpened = true;
        dialog->cancelButton()->click();
    });
    map->editTextProperties(label);
    // Gives the watcher time to see a dialog that opens late, before it is removed.
    QTest::qWait(30);
    delete watcher.data();
    EXPECT_FALSE(labelOpened);
    map->setReadOnly(false);
}

TEST_F(StyleDialogsTest, LabelDialogCommitsItsStyleAsOneStep) {
    MindMapText *label = topic->addText();
    label->setText(QStringLiteral("Label"), TextFormatPlain);
    const int before = undoCount();
    answerModal<TextPanelController>([](TextPanelController *dialog) {
        // A real click goes through the frame's handling of user input, which ticks the call-out
        // box. That tick is what makes OK write the customised bit checked below.
        QTest::mouseClick(dialog->textStyleFrame()->callOutSegments()->segmentButton(CallOutLine), Qt::LeftButton);
        dialog->okButton()->click();
    });
    map->editTextProperties(label);
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(lastStep(), localizedString(QStringLiteral("label_properties_dialog_title")));
    EXPECT_TRUE(label->style()->isPropCustomized(TextStyle::CallOutBit));
    EXPECT_EQ(label->style()->callOut(), CallOutLine);
}

TEST_F(StyleDialogsTest, MapStyleDialogRecordsOnlyChangesOneStepPerApply) {
    const int before = undoCount();
    answerModal<MapStyleController>([](MapStyleController *dialog) { dialog->okButton()->click(); });
    // The result says that OK was pressed, not that anything changed: it is true here although no
    // step was recorded.
    EXPECT_TRUE(MapStyleController::editMindMapStyle(map));
    EXPECT_EQ(undoCount(), before) << "an unchanged style records nothing";

    answerModal<MapStyleController>([](MapStyleController *dialog) {
        QTest::mouseClick(dialog->nodeStyleFrame()->borderStyleSegments()->segmentButton(BorderCircle),
                          Qt::LeftButton);
        dialog->applyButton()->click();
        dialog->applyButton()->click(); // nothing new: no second step
        QTest::mouseClick(dialog->nodeStyleFrame()->borderStyleSegments()->segmentButton(BorderEllipse),
                          Qt::LeftButton);
        dialog->applyButton()->click();
        dialog->cancelButton()->click();
    });
    // False because the dialog ended with Cancel, yet the applied changes stay. The circle gives
    // one step, the repeated Apply none and the ellipse one more, so the count is before + 2.
    EXPECT_FALSE(MapStyleController::editMindMapStyle(map));
    EXPECT_EQ(undoCount(), before + 2);
    EXPECT_EQ(lastStep(), localizedString(QStringLiteral("map_style_dialog_title")));
    EXPECT_EQ(map->style()->nodeStyle()->borderStyle(), BorderEllipse);
    EXPECT_TRUE(map->style()->nodeStyle()->isPropCustomized(NodeStyle::BorderStyleBit));
}

TEST_F(StyleDialogsTest, GroupPresetFillsTheFrameOnceAndOkCommitsTheFrame) {
    NodeGroupStylePresets &presets = NodeGroupStylePresets::nodeGroupStylePresets();
    // The test uses the preset at index 1, so there must be two.
    ASSERT_GE(presets.presets().size(), 2);
    auto *presetStyle = dynamic_cast<NodeGroupStyle *>(presets.presets().at(1)->style());
    ASSERT_NE(presetStyle, nullptr);
    NodeGroupStyle style;
    style.setBorderStyle(GroupRectangle);
    bool selectedAtOnce = false;
    bool clearedLater = false;
    int framePadding = -1;
    answerModal<NodeGroupWindowController>([&](NodeGroupWindowController *dialog) {
        QListView *view = dialog->collectionView();
        view->selectionModel()->select(view->model()->index(1, 0), QItemSelectionModel::ClearAndSelect);
        selectedAtOnce = dialog->selectedPreset() != nullptr;
        // The selection is dropped later, from the event loop, so the callback has to let events
        // run before it sees it empty. The padding is read after that, which shows that the frame
        // keeps the preset's values once the selection is gone.
        clearedLater = QTest::qWaitFor([&] { return dialog->selectedPreset() == nullptr; }, 30000);
        framePadding = int(dialog->styleFrame()->paddingSlider()->value());
        // The user changes the frame after the preset: OK takes the frame.
        QTest::mouseClick(dialog->styleFrame()->borderStyleSegments()->segmentButton(GroupDiamond), Qt::LeftButton);
        dialog->okButton()->click();
    });
    EXPECT_TRUE(NodeGroupWindowController::editNodeGroupStyle(&style, 1));
    EXPECT_TRUE(selectedAtOnce);
    EXPECT_TRUE(clearedLater);
    EXPECT_EQ(framePadding, int(presetStyle->padding()));
    // The diamond clicked last wins over the preset's border style, while stroke colour and
    // padding, which were not touched afterwards, still come from the preset.
    EXPECT_EQ(style.borderStyle(), GroupDiamond);
    EXPECT_EQ(style.strokeColor(), presetStyle->strokeColor());
    EXPECT_EQ(style.padding(), presetStyle->padding());
    EXPECT_EQ(NodeGroupWindowController::titleForMode(0), localizedString(QStringLiteral("action_add_group_border")));
}

TEST_F(StyleDialogsTest, NextGroupDialogReusesTheFrameWithNothingLeftOfTheLastOne) {
    NodeGroupStyle first;
    first.setPadding(10);
    NodeGroupStyleFrame *reused = nullptr;
    QListView *reusedGrid = nullptr;
    NodeGroupStylePresets &presets = NodeGroupStylePresets::nodeGroupStylePresets();
    {
        // This dialog ends with the block, which releases its frame and grid for the next one.
        // Before that, it is left with a moved slider, a red fill and a selected preset, the
        // leftovers the second dialog must not show.
        NodeGroupWindowController dialog(&first);
        reused = dialog.styleFrame();
        reusedGrid = dialog.collectionView();
        dialog.styleFrame()->paddingSlider()->setValue(40);
        dialog.styleFrame()->fillColorWell()->setColor(Color::fromQColor(Qt::red));
        dialog.collectionView()->selectionModel()->select(dialog.collectionView()->model()->index(0, 0),
                                                          QItemSelectionModel::ClearAndSelect);
    }
    // A preset added meanwhile shows in the kept grid.
    presets.addPreset(&first);
    NodeGroupStyle second;
    second.setBorderStyle(GroupDiamond);
    second.setBorderWidth(33.25); // beyond the slider: kept while the slider is not moved
    second.setPadding(7);
    NodeGroupWindowController dialog(&second);
    EXPECT_EQ(dialog.styleFrame(), reused);
    EXPECT_EQ(dialog.collectionView(), reusedGrid);
    // window() returns the top-level widget, so this proves that the kept frame now sits inside
    // the new dialog.
    EXPECT_EQ(dialog.styleFrame()->window(), &dialog);
    // Qt hides a widget when its parent changes, so a reused frame stays invisible unless it is
    // shown again.
    EXPECT_FALSE(dialog.styleFrame()->isHidden());
    EXPECT_EQ(dialog.collectionView()->model()->rowCount(), presets.presets().size());
    // The presets are shared by the whole process, so the added one is removed again for later
    // tests.
    presets.deletePresetAtIndex(int(presets.presets().size()) - 1);
    EXPECT_EQ(dialog.selectedPreset(), nullptr);
    EXPECT_TRUE(dialog.okButton()->isDefault());
    // Return takes the kept OK button of this dialog.
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), NodeGroupWindowController::ResponseOK);
    EXPECT_TRUE(dialog.styleFrame()->paddingValueLabel()->text().endsWith(QStringLiteral("7")));
    NodeGroupStyle committed;
    // The dialog has been answered but still exists, so its frame can be committed into a fresh
    // style. 33.25 and 7 must then come from the second style, not the 40 and the red left in the
    // frame before.
    dialog.styleFrame()->commitToNodeGroupStyle(&committed);
    EXPECT_EQ(committed.borderStyle(), GroupDiamond);
    EXPECT_EQ(committed.borderWidth(), 33.25);
    EXPECT_EQ(committed.padding(), 7);
    EXPECT_EQ(committed.fillColor(), second.fillColor());
}

// Each modal dialog's colour wells open the colour dialog over it, and the colour picked there
// is what OK applies.
TEST_F(StyleDialogsTest, ColourWellsOfModalDialogsPickOverTheirDialog) {
    const QColor picked(0x33, 0x66, 0xcc);
    // The topic dialog's style tab.
    answerModal<NodePropertiesPanelController>([&](NodePropertiesPanelController *dialog) {
        auto *tabs = dialog->findChild<QTabWidget *>();
        ASSERT_NE(tabs, nullptr);
        // The style tab is reached as the last one, so its index need not be known.
        tabs->setCurrentIndex(tabs->count() - 1);
        EXPECT_TRUE(pickThroughWell(shownWell(dialog, QStringLiteral("fillColorWell")), picked));
        dialog->okButton()->click();
    });
    map->editNodeProperties(topic);
    // name() gives "#3366cc" on both sides, so the comparison covers red, green and blue but
    // neither alpha nor the way the colour is stored.
    EXPECT_EQ(topic->fillColor().toQColor().name(), picked.name());

    // The map style dialog.
    answerModal<MapStyleController>([&](MapStyleController *dialog) {
        EXPECT_TRUE(pickThroughWell(shownWell(dialog, QStringLiteral("fillColorWell")), picked));
        dialog->okButton()->click();
    });
    EXPECT_TRUE(MapStyleController::editMindMapStyle(map));
    const OptionalColor mapFill = map->style()->nodeStyle()->fillColor();
    // The fill is optional and has to be present before it is dereferenced below.
    ASSERT_TRUE(mapFill);
    EXPECT_EQ(mapFill->toQColor().name(), picked.name());

    // The group-border dialog.
    NodeGroupStyle style;
    answerModal<NodeGroupWindowController>([&](NodeGroupWindowController *dialog) {
        EXPECT_TRUE(pickThroughWell(shownWell(dialog, QStringLiteral("fillColorWell")), picked));
        dialog->okButton()->click();
    });
    EXPECT_TRUE(NodeGroupWindowController::editNodeGroupStyle(&style, 1));
    EXPECT_EQ(style.fillColor().toQColor().name(), picked.name());
    // The colour dialog is shared and outlives the modal dialogs, so it is hidden here to keep it
    // from staying open into later tests.
    ColorWell::sharedColorDialog()->hide();
}

TEST_F(StyleDialogsTest, CancelOnAddGroupBorderAddsNoBorder) {
    map->setSelectedElement(topics[0]);
    // The second argument adds to the selection instead of replacing it, so both topics are
    // selected.
    map->selectElement(topics[1], true);
    const qsizetype groups = map->nodeGroups().size();
    QString title;
    answerModal<NodeGroupWindowController>([&](NodeGroupWindowController *dialog) {
        title = dialog->windowTitle();
        dialog->cancelButton()->click();
    });
    map->addNodeGroup();
    EXPECT_EQ(title, localizedString(QStringLiteral("action_add_group_border")));
    EXPECT_EQ(map->nodeGroups().size(), groups);

    answerModal<NodeGroupWindowController>([](NodeGroupWindowController *dialog) { dialog->okButton()->click(); });
    map->addNodeGroup();
    // The same call on the same selection adds a border after OK, so the unchanged count above is
    // the work of Cancel and not of a selection that cannot be grouped.
    EXPECT_EQ(map->nodeGroups().size(), groups + 1);
}

} // namespace
} // namespace quorvix::test
