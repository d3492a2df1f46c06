// The Outline tab on real widgets: modes, validation, adding and editing
// topics, drops, the flat lists and their rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTest>

#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "window/kit/segmented_control.h"
#include "window/outliner/outliner_view_controller.h"
#include "window_fixture.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

class OutlinerTest : public test::WindowTest {
protected:
    void SetUp() override {
        test::WindowTest::SetUp();
        UserDefaults::standardUserDefaults().removeObjectForKey(OutlinerViewController::ModeKey);
        UserDefaults::standardUserDefaults().removeObjectForKey(OutlinerViewController::AssistantModeKey);
    }
    void TearDown() override {
        UserDefaults::standardUserDefaults().removeObjectForKey(OutlinerViewController::ModeKey);
        UserDefaults::standardUserDefaults().removeObjectForKey(OutlinerViewController::AssistantModeKey);
        test::WindowTest::TearDown();
    }

    // The main window with the Outline tab shown and its list focused.
    OutlinerViewController *openOutliner(bool focus = true) {
        openMain();
        main->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Outline);
        auto *outliner =
            dynamic_cast<OutlinerViewController *>(main->inspectorPanel(InspectorTabIdentifier::Outline));
        EXPECT_NE(outliner, nullptr);
        if (outliner && focus)
            focusList(outliner);
        return outliner;
    }
    void focusList(OutlinerViewController *outliner) {
        QApplication::setActiveWindow(main->window());
        outliner->outlineView()->setFocus(Qt::OtherFocusReason);
        ASSERT_EVENTUALLY(outliner->isFocused());
    }
    MindMap *map() { return mainDocument.map.get(); }
    MindMapNode *addTopic(MindMapNode *parent, const char *text) {
        MindMapNode *node = map()->addNode(parent, QPointF(400, 0));
        node->setText(QString::fromLatin1(text), TextFormatPlain);
        return node;
    }
    // Under the first topic: A0, then A1 with A1a and A1b, which holds A1b1.
    void addBranchesOfTheFirstTopic() {
        addTopic(topic(0), "A0");
        MindMapNode *a1 = addTopic(topic(0), "A1");
        addTopic(a1, "A1a");
        addTopic(addTopic(a1, "A1b"), "A1b1");
    }
    MindMapNode *theme() { return map()->centralThemes().first().get(); }
    // The topic with that text, or null.
    MindMapNode *topicWithText(const char *text) {
        for (const MindMapNodePtr &node : map()->nodes())
            if (node->textAsPlainText() == QString::fromLatin1(text))
                return node.get();
        return nullptr;
    }
    MindMapNode *topic(int i) { return theme()->children()[i].get(); }
    static bool enabled(OutlinerViewController *outliner, const char *action) {
        UIValidator item(QString::fromLatin1(action));
        return outliner->validateUserInterfaceItem(item);
    }
    static QStringList rowTexts(OutlinerViewController *outliner) {
        QStringList texts;
        OutlineViewAdapter *adapter = outliner->adapter();
        for (int i = 0; i < adapter->rowCount(); ++i)
            texts << adapter->index(i, 0).data().toString();
        return texts;
    }
};

TEST_F(OutlinerTest, StoredModesOutsideTheRangeOpenTheHierarchyAndAChoiceIsStoredAtOnce) {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    for (qint64 stored : {7, -1}) {
        SCOPED_TRACE(stored);
        defaults.setInteger(OutlinerViewController::ModeKey, stored);
        EXPECT_EQ(OutlinerViewController::storedMode(false), OutlineModeHierarchy);
    }
    defaults.setInteger(OutlinerViewController::ModeKey, 7);
    OutlinerViewController *outliner = openOutliner(false);
    EXPECT_EQ(outliner->adapter()->outlineMode(), OutlineModeHierarchy);
    EXPECT_EQ(outliner->modeSegments()->selectedSegment(), 0);
    EXPECT_EQ(outliner->modeSegments()->toolTip(4),
              localizedString(QStringLiteral("outline_options_date_list")));
    QTest::mouseClick(outliner->modeSegments()->segmentButton(4), Qt::LeftButton);
    EXPECT_EQ(outliner->adapter()->outlineMode(), OutlineModeDateList);
    EXPECT_EQ(defaults.integerForKey(OutlinerViewController::ModeKey), 4);
    EXPECT_FALSE(defaults.hasStoredValue(OutlinerViewController::AssistantModeKey));

    // The assistant window keeps its own.
    openAssistant();
    assistant->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Outline);
    auto *other =
        dynamic_cast<OutlinerViewController *>(assistant->inspectorPanel(InspectorTabIdentifier::Outline));
    EXPECT_EQ(other->adapter()->outlineMode(), OutlineModeHierarchy);
    other->modeSegments()->performClick(2);
    EXPECT_EQ(defaults.integerForKey(OutlinerViewController::AssistantModeKey), 2);
    EXPECT_EQ(defaults.integerForKey(OutlinerViewController::ModeKey), 4);
}

// A window that opens on another tab makes its outline only when the user asks for
// it, after the map is shown: the list still shows the map's topics.
TEST_F(OutlinerTest, AnOutlineFirstShownAfterTheMapListsItsTopics) {
    for (const char *first : {"Note", "Style"}) {
        SCOPED_TRACE(first);
        UserDefaults::standardUserDefaults().setString(QStringLiteral("mainwindow.inspector.activetab"),
                                                       QString::fromLatin1(first));
        openMain();
        ASSERT_EQ(main->builtInspectorPanel(InspectorTabIdentifier::Outline), nullptr);
        main->showInspectorPanelWithIdentifier(InspectorTabIdentifier::Outline);
        auto *outliner =
            dynamic_cast<OutlinerViewController *>(main->inspectorPanel(InspectorTabIdentifier::Outline));
        ASSERT_NE(outliner, nullptr);
        EXPECT_TRUE(outliner->isEnabled());
        outliner->outlineView()->expandAll();
        EXPECT_EQ(rowTexts(outliner), QStringList{QStringLiteral("Theme")});
        EXPECT_EQ(outliner->adapter()->rowCount(outliner->adapter()->index(0, 0)), 3);
        main.reset();
        test::clearWindowDefaults();
    }
}

TEST_F(OutlinerTest, ValidationFollowsModeSelectionPlaceReadOnlyAndFocus) {
    MindMapNode *sub = map()->addNode(topic(0), QPointF(300, 0));
    sub->setText(QStringLiteral("Sub"), TextFormatPlain);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    const QStringList all = {"addChildNode",
                             "addSiblingNode",
                             "insertSiblingNode",
                             "moveUp",
                             "moveDown",
                             "orderUpSelectedNode",
                             "orderDownSelectedNode",
                             "collapse",
                             "expand",
                             "cut",
                             "copy",
                             "paste",
                             "delete",
                             "showDatePickerPanel",
                             "editProperties"};
    struct Case {
        const char *name;
        OutlineMode mode;
        std::function<MindMapNode *()> select;
        bool readOnly;
        QStringList on;
    };
    const QList<Case> cases = {
        {"central theme",
         OutlineModeHierarchy,
         [this] { return theme(); },
         false,
         {"addChildNode", "collapse", "expand", "cut", "copy", "paste", "delete", "showDatePickerPanel",
          "editProperties"}},
        {"first sibling",
         OutlineModeHierarchy,
         [this] { return topic(0); },
         false,
         {"addChildNode", "addSiblingNode", "insertSiblingNode", "moveDown", "orderUpSelectedNode",
          "collapse", "expand", "cut", "copy", "paste", "delete", "showDatePickerPanel", "editProperties"}},
        {"last sibling",
         OutlineModeHierarchy,
         [this] { return topic(2); },
         false,
         {"addChildNode", "addSiblingNode", "insertSiblingNode", "moveUp", "orderUpSelectedNode",
          "orderDownSelectedNode", "collapse", "expand", "cut", "copy", "paste", "delete",
          "showDatePickerPanel", "editProperties"}},
        {"read-only",
         OutlineModeHierarchy,
         [this] { return topic(1); },
         true,
         {"copy", "collapse", "expand"}},
        {"check list",
         OutlineModeCheckList,
         [this] { return topic(1); },
         false,
         {"cut", "copy", "paste", "delete", "showDatePickerPanel", "editProperties"}},
        {"date list",
         OutlineModeDateList,
         [this] { return topic(1); },
         false,
         {"cut", "copy", "paste", "delete", "showDatePickerPanel", "editProperties"}},
    };
    for (int i = 0; i < 3; ++i) {
        topic(i)->setShowCheckbox(true);
        topic(i)->setDate(QDateTime(QDate(2026, 1, 1 + i), QTime(0, 0)));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        adapter->setOutlineMode(c.mode);
        adapter->setReadOnly(c.readOnly);
        map()->setSelectedNode(c.select());
        ASSERT_EQ(outliner->selectedNode(), c.select());
        for (const QString &action : all) {
            SCOPED_TRACE(action.toStdString());
            EXPECT_EQ(enabled(outliner, action.toLatin1().constData()), c.on.contains(action));
        }
    }
    adapter->setReadOnly(false);
    adapter->setOutlineMode(OutlineModeHierarchy);
    map()->setSelectedNode(topic(1));
    // The last central theme is the last of its siblings.
    map()->setSelectedNode(theme());
    EXPECT_FALSE(enabled(outliner, "moveDown"));
    EXPECT_FALSE(enabled(outliner, "moveUp"));
    // With the canvas focused every item is off.
    main->mindMapView()->setFocus(Qt::OtherFocusReason);
    ASSERT_EVENTUALLY(!outliner->isFocused());
    for (const QString &action : all)
        EXPECT_FALSE(enabled(outliner, action.toLatin1().constData())) << action.toStdString();
}

TEST_F(OutlinerTest, MovesKeepTheirPlaceAmongSiblings) {
    OutlinerViewController *outliner = openOutliner();
    map()->setSelectedNode(topic(0));
    outliner->performAction(QStringLiteral("moveDown"), 0, nullptr);
    EXPECT_EQ(topic(1)->text(), QStringLiteral("Topic 0"));
    EXPECT_EQ(outliner->selectedNode(), topic(1));
    outliner->performAction(QStringLiteral("moveUp"), 0, nullptr);
    EXPECT_EQ(topic(0)->text(), QStringLiteral("Topic 0"));
    // On the last sibling the move down does nothing.
    map()->setSelectedNode(topic(2));
    outliner->performAction(QStringLiteral("moveDown"), 0, nullptr);
    EXPECT_EQ(topic(2)->text(), QStringLiteral("Topic 2"));
    // The shortcut of the context menu moves it while the list has the focus.
    QTest::keyClick(outliner->outlineView(), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(topic(1)->text(), QStringLiteral("Topic 2"));
}

TEST_F(OutlinerTest, AddingAChildExpandsBothSelectsAndEditsItAndReturnMakesOneStep) {
    MindMapNode *parent = topic(0);
    map()->addNode(parent, QPointF(300, 0))->setText(QStringLiteral("Sub"), TextFormatPlain);
    parent->setCollapsed(true);
    parent->setOutlineCollapsed(true);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    map()->setSelectedNode(parent);
    const int stepsBefore = mainDocument.undoSteps.undoCount();
    QTest::keyClick(outliner->outlineView(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(parent->childCount(), 2);
    MindMapNode *added = parent->children().last().get();
    EXPECT_FALSE(parent->collapsed());
    EXPECT_FALSE(parent->outlineCollapsed());
    EXPECT_EQ(map()->selectedNode(), added);
    ASSERT_EVENTUALLY(outliner->adapter()->cellView()->currentEditor());
    EXPECT_TRUE(outliner->outlineView()->isExpanded(outliner->adapter()->indexOfNode(parent)));
    QLineEdit *field = outliner->adapter()->cellView()->currentEditor();
    QTest::keyClicks(field, QStringLiteral("Alpha"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EVENTUALLY(added->text() == QStringLiteral("Alpha"));
    EXPECT_EQ(added->textFormat(), TextFormatPlain);
    EXPECT_EQ(mainDocument.undoSteps.undoCount(), stepsBefore + 1);
    EXPECT_EQ(mainDocument.undoSteps.undoActionName(), localizedString(QStringLiteral("action_add_topic")));
    // Undo from the list goes through the document.
    focusList(outliner);
    ASSERT_TRUE(enabled(outliner, "undo"));
    outliner->performAction(QStringLiteral("undo"), 0, nullptr);
    EXPECT_EQ(map()->centralThemes().first()->children().first()->childCount(), 1);
}

namespace {
QStringList outlineModelFaults;
void collectOutlineModelFaults(QtMsgType, const QMessageLogContext &context, const QString &message) {
    if (QByteArrayView(context.category) == "qt.modeltest")
        outlineModelFaults << message;
}

// Whether the list's rows under `row` are the topic's children, all the way down.
bool outlineRowsFollowTheMap(OutlineViewAdapter *adapter, const QModelIndex &row, MindMapNode *node) {
    if (adapter->rowCount(row) != node->childCount())
        return false;
    for (int i = 0; i < node->childCount(); ++i) {
        const QModelIndex child = adapter->index(i, 0, row);
        if (adapter->nodeAtIndex(child) != node->children()[i].get() || adapter->parent(child) != row ||
            !outlineRowsFollowTheMap(adapter, child, node->children()[i].get()))
            return false;
    }
    return true;
}
} // namespace

// A topic added without children is one inserted row: the rows after it keep their selection and
// persistent places, folded rows stay folded, and the list keeps to the item model's rules.
TEST_F(OutlinerTest, AnAddedTopicIsInsertedAsOneRowAndTheRestOfTheListStays) {
    map()->addNode(topic(1), QPointF(300, 0))->setText(QStringLiteral("Sub"), TextFormatPlain);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    map()->setSelectedNode(topic(1));
    outliner->performAction(QStringLiteral("collapse"), 0, nullptr);
    ASSERT_TRUE(topic(1)->outlineCollapsed());
    outlineModelFaults.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectOutlineModelFaults);
    {
        QAbstractItemModelTester tester(adapter, QAbstractItemModelTester::FailureReportingMode::Warning);
        MindMapNode *second = topic(1);
        MindMapNode *third = topic(2);
        const QPersistentModelIndex secondRow(adapter->indexOfNode(second));
        const QPersistentModelIndex thirdRow(adapter->indexOfNode(third));
        // Before a sibling, at the end of a branch, and under a topic that had no children.
        MindMapNode *before = map()->insertSiblingToNode(second);
        MindMapNode *last = map()->addChildToNode(theme());
        MindMapNode *first = map()->addChildToNode(third);
        for (MindMapNode *added : {before, last, first}) {
            ASSERT_NE(added, nullptr);
            EXPECT_TRUE(adapter->indexOfNode(added).isValid());
        }
        EXPECT_EQ(adapter->nodeAtIndex(secondRow), second);
        EXPECT_EQ(secondRow.row(), second->indexInParent());
        EXPECT_EQ(adapter->nodeAtIndex(thirdRow), third);
        EXPECT_EQ(thirdRow.row(), third->indexInParent());
        EXPECT_FALSE(outliner->outlineView()->isExpanded(adapter->indexOfNode(second)));
        EXPECT_TRUE(outliner->outlineView()->isExpanded(adapter->indexOfNode(third)));
        EXPECT_TRUE(outlineRowsFollowTheMap(adapter, adapter->indexOfNode(theme()), theme()));
        map()->setSelectedNode(first);
        EXPECT_EQ(adapter->nodeAtIndex(outliner->outlineView()->currentIndex()), first);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(outlineModelFaults.isEmpty()) << outlineModelFaults.join(QLatin1Char('\n')).toStdString();
}

// A topic added under an open row while the list is scrolled to its end: the rows in view stay
// where they were, the new one among them.
TEST_F(OutlinerTest, AnAddedTopicKeepsTheListScrolledWhereItWas) {
    for (int i = 0; i < 60; ++i)
        map()->addNode(topic(0), QPointF(300, 0))->setText(QStringLiteral("Row %1").arg(i), TextFormatPlain);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    QTreeView *list = outliner->outlineView();
    list->resize(list->width(), 300);
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    MindMapNode *added = map()->addChildToNode(topic(0));
    ASSERT_NE(added, nullptr);
    map()->setSelectedNode(added);
    QApplication::processEvents();
    EXPECT_EQ(outliner->adapter()->nodeAtIndex(list->currentIndex()), added);
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_TRUE(list->isExpanded(outliner->adapter()->indexOfNode(topic(0))));
}

// After an added topic, whatever else changes what the list shows brings its rows up to date: the
// list follows the map's record of changes and does not take the record for more than it says.
TEST_F(OutlinerTest, ChangesBesideAnAddedTopicStillReachTheRows) {
    struct Change {
        const char *name;
        std::function<void(MindMap *, MindMapNode *added)> apply;
    };
    const Change changes[] = {
        {"nothing else", [](MindMap *, MindMapNode *) {}},
        {"a second topic", [](MindMap *map, MindMapNode *added) { map->addChildToNode(added->parent()); }},
        {"an order of siblings", [](MindMap *, MindMapNode *added) {
             added->parent()->moveChildFromIndex(added->indexInParent(), 0);
         }},
        {"another parent", [](MindMap *map, MindMapNode *added) {
             added->setParent(map->centralThemes().first()->children().last().get());
         }},
        {"a removal", [](MindMap *map, MindMapNode *added) { map->removeMindMapNode(added); }},
        {"a date", [](MindMap *, MindMapNode *added) { added->setDate(QDateTime::currentDateTimeUtc()); }},
        {"a checkbox", [](MindMap *, MindMapNode *added) { added->setShowCheckbox(true); }},
        {"a fold in the list", [](MindMap *, MindMapNode *added) { added->parent()->setOutlineCollapsed(true); }},
    };
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    outlineModelFaults.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectOutlineModelFaults);
    {
        QAbstractItemModelTester tester(adapter, QAbstractItemModelTester::FailureReportingMode::Warning);
        for (const Change &change : changes) {
            SCOPED_TRACE(change.name);
            MindMapNode *added = map()->addChildToNode(topic(1));
            ASSERT_NE(added, nullptr);
            adapter->refreshOutline();
            // Rows the list keeps must move with their topics.
            QList<QPersistentModelIndex> kept;
            for (MindMapNode *node : {theme(), topic(1)})
                for (const MindMapNodePtr &child : node->children())
                    kept.append(QPersistentModelIndex(adapter->indexOfNode(child.get())));
            change.apply(map(), added);
            map()->validateElementStates();
            adapter->refreshOutline();
            EXPECT_TRUE(outlineRowsFollowTheMap(adapter, adapter->indexOfNode(theme()), theme()));
            for (const QPersistentModelIndex &row : std::as_const(kept))
                if (row.isValid())
                    EXPECT_EQ(adapter->nodeAtIndex(row), adapter->nodeAtIndex(adapter->index(row.row(), 0, row.parent())));
            EXPECT_EQ(adapter->hasCheckboxes(),
                      std::any_of(map()->nodes().cbegin(), map()->nodes().cend(),
                                  [](const MindMapNodePtr &node) { return node->showCheckbox(); }));
            EXPECT_EQ(outliner->outlineView()->isExpanded(adapter->indexOfNode(topic(1))),
                      !topic(1)->outlineCollapsed());
            topic(1)->setOutlineCollapsed(false);
            adapter->refreshOutline();
        }
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(outlineModelFaults.isEmpty()) << outlineModelFaults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(OutlinerTest, EscapeInTheFirstEditRemovesTheNewTopicWithoutAStep) {
    OutlinerViewController *outliner = openOutliner();
    map()->setSelectedNode(topic(1));
    const int stepsBefore = mainDocument.undoSteps.undoCount();
    outliner->performAction(QStringLiteral("addSiblingNode"), 0, nullptr);
    ASSERT_EQ(theme()->childCount(), 4);
    ASSERT_EVENTUALLY(outliner->adapter()->cellView()->currentEditor());
    QTest::keyClick(outliner->adapter()->cellView()->currentEditor(), Qt::Key_Escape);
    EXPECT_EQ(theme()->childCount(), 3);
    EXPECT_EQ(mainDocument.undoSteps.undoCount(), stepsBefore);
    EXPECT_TRUE(outliner->adapter()->undoState().isNull());
}

TEST_F(OutlinerTest, AnEscapeInAnotherRowAfterTheAddWasLeftDeletesNothing) {
    OutlinerViewController *outliner = openOutliner();
    map()->setSelectedNode(topic(1));
    outliner->performAction(QStringLiteral("addChildNode"), 0, nullptr);
    ASSERT_EVENTUALLY(outliner->adapter()->cellView()->currentEditor());
    MindMapNode *added = topic(1)->children().first().get();
    // The user clicks the canvas: the edit ends, the add stays as its own step.
    QTest::mouseClick(main->mindMapView(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(outliner->adapter()->undoState().isNull());
    ASSERT_EQ(topic(1)->childCount(), 1);
    EXPECT_EQ(mainDocument.undoSteps.undoActionName(), localizedString(QStringLiteral("action_add_topic")));
    // Then edits another row and presses Escape there.
    focusList(outliner);
    map()->setSelectedNode(topic(2));
    outliner->outlineView()->edit(outliner->adapter()->indexOfNode(topic(2)));
    ASSERT_EVENTUALLY(outliner->adapter()->cellView()->currentEditor());
    QTest::keyClick(outliner->adapter()->cellView()->currentEditor(), Qt::Key_Escape);
    EXPECT_EQ(theme()->childCount(), 3);
    EXPECT_EQ(topic(1)->childCount(), 1);
    EXPECT_EQ(topic(1)->children().first().get(), added);
    EXPECT_EQ(topic(2)->text(), QStringLiteral("Topic 2"));
}

TEST_F(OutlinerTest, EditsChangeOnlyAChangedTextAsPlainSingleLineText) {
    OutlinerViewController *outliner = openOutliner();
    topic(0)->setText(QStringLiteral("First line\nSecond line"), TextFormatPlain);
    map()->validateElementStates();
    OutlineViewAdapter *adapter = outliner->adapter();
    EXPECT_EQ(adapter->indexOfNode(topic(0)).data().toString(), QStringLiteral("First line Second line"));
    const int stepsBefore = mainDocument.undoSteps.undoCount();
    adapter->cellEndEdit(QStringLiteral("First line Second line"), topic(0));
    EXPECT_EQ(topic(0)->text(), QStringLiteral("First line\nSecond line"));
    EXPECT_EQ(mainDocument.undoSteps.undoCount(), stepsBefore);

    map()->setSelectedNode(topic(0));
    outliner->outlineView()->edit(adapter->indexOfNode(topic(0)));
    ASSERT_EVENTUALLY(adapter->cellView()->currentEditor());
    QLineEdit *field = adapter->cellView()->currentEditor();
    EXPECT_EQ(field->text(), QStringLiteral("First line Second line"));
    field->setText(QStringLiteral("First line Second lint"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_EVENTUALLY(topic(0)->text() == QStringLiteral("First line Second lint"));
    EXPECT_EQ(topic(0)->textFormat(), TextFormatPlain);
    EXPECT_EQ(mainDocument.undoSteps.undoCount(), stepsBefore + 1);
    EXPECT_EQ(mainDocument.undoSteps.undoActionName(),
              localizedString(QStringLiteral("undoable_op_edit_text")));
}

namespace {
QStringList closedEditorFaults;
QtMessageHandler handlerBeforeEditorFaults = nullptr;
void collectClosedEditorFaults(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.contains(QLatin1String("closeEditor")))
        closedEditorFaults << message;
    else if (handlerBeforeEditorFaults)
        handlerBeforeEditorFaults(type, context, message);
}
// Collects the item views' complaints about closed editors while it lives.
struct ClosedEditorFaults {
    ClosedEditorFaults() {
        closedEditorFaults.clear();
        handlerBeforeEditorFaults = qInstallMessageHandler(collectClosedEditorFaults);
    }
    ~ClosedEditorFaults() { qInstallMessageHandler(handlerBeforeEditorFaults); }
};
} // namespace

// However the edit of a row ends (Return, Tab, the focus going to the canvas), its text goes into
// the map once, as one step, and the list closes the field once: the refresh the edit causes
// leaves the field to the list that is closing it.
TEST_F(OutlinerTest, AnEditEndedByAnyKeyOrClickIsOneStepAndClosesItsFieldOnce) {
    const struct {
        const char *name;
        bool added; // the topic is added by Ctrl+Return, this is its first edit
        std::function<void(QLineEdit *, QWidget *canvas)> end;
        const char *step;
    } cases[] = {
        {"Return", false, [](QLineEdit *field, QWidget *) { QTest::keyClick(field, Qt::Key_Return); },
         "undoable_op_edit_text"},
        {"Tab", false, [](QLineEdit *field, QWidget *) { QTest::keyClick(field, Qt::Key_Tab); },
         "undoable_op_edit_text"},
        {"click on the canvas", false,
         [](QLineEdit *, QWidget *canvas) {
             QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
         },
         "undoable_op_edit_text"},
        {"Return after Ctrl+Return", true,
         [](QLineEdit *field, QWidget *) { QTest::keyClick(field, Qt::Key_Return); }, "action_add_topic"},
        {"Tab after Ctrl+Return", true,
         [](QLineEdit *field, QWidget *) { QTest::keyClick(field, Qt::Key_Tab); }, "action_add_topic"},
    };
    // A row of its own for each case.
    addTopic(theme(), "Topic 3");
    addTopic(theme(), "Topic 4");
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    int row = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MindMapNode *target = topic(row++);
        focusList(outliner);
        map()->setSelectedNode(target);
        const int stepsBefore = mainDocument.undoSteps.undoCount();
        const ClosedEditorFaults faults;
        QTest::keyClick(outliner->outlineView(), Qt::Key_Return,
                        c.added ? Qt::ControlModifier : Qt::NoModifier);
        ASSERT_EVENTUALLY(adapter->cellView()->currentEditor());
        MindMapNode *edited = c.added ? target->children().first().get() : target;
        QLineEdit *field = adapter->cellView()->currentEditor();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("Typed"));
        QPointer<QLineEdit> closing = field;
        c.end(field, main->mindMapView());
        ASSERT_EVENTUALLY(edited->text() == QStringLiteral("Typed"));
        // The field is gone once the events of its close are delivered.
        ASSERT_EVENTUALLY(!closing);
        EXPECT_EQ(closedEditorFaults, QStringList());
        EXPECT_EQ(mainDocument.undoSteps.undoCount(), stepsBefore + 1);
        EXPECT_EQ(mainDocument.undoSteps.undoActionName(), localizedString(QString::fromLatin1(c.step)));
    }
}

TEST_F(OutlinerTest, DropsMoveOnlyToNewPlacesInsideThisList) {
    MindMapNode *sub = map()->addNode(topic(0), QPointF(300, 0));
    MindMapNode *second = map()->addNode(nullptr, QPointF(0, 400));
    second->setText(QStringLiteral("Second theme"), TextFormatPlain);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    ASSERT_EQ(map()->centralThemes().size(), 2);
    auto drag = [adapter](MindMapNode *node) {
        std::unique_ptr<QMimeData> data(adapter->mimeData({adapter->indexOfNode(node)}));
        EXPECT_TRUE(data && data->hasFormat(OutlineViewAdapter::PasteboardType));
    };
    drag(topic(0));
    EXPECT_FALSE(adapter->validateDrop(topic(0), -1)) << "onto itself";
    EXPECT_FALSE(adapter->validateDrop(sub, -1)) << "onto a descendant";
    EXPECT_FALSE(adapter->validateDrop(theme(), 0)) << "at its own place";
    EXPECT_TRUE(adapter->validateDrop(theme(), 2));
    EXPECT_TRUE(adapter->validateDrop(topic(2), -1));
    // A central theme dropped onto a topic becomes its last child.
    drag(second);
    ASSERT_TRUE(adapter->validateDrop(topic(2), -1));
    EXPECT_TRUE(adapter->acceptDrop(topic(2), -1));
    EXPECT_EQ(map()->centralThemes().size(), 1);
    EXPECT_EQ(topic(2)->children().last().get(), second);
    EXPECT_EQ(adapter->dragItem(), nullptr);

    // A drop that does not come from this very list is refused without touching the map.
    drag(topic(1));
    QMimeData foreign;
    foreign.setData(OutlineViewAdapter::PasteboardType, OutlineViewAdapter::PasteboardType.toUtf8());
    const QPoint at = outliner->outlineView()->visualRect(adapter->indexOfNode(topic(2))).center();
    QDropEvent drop(at, Qt::MoveAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(outliner->outlineView()->viewport(), &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(topic(1)->parent(), theme());
    EXPECT_EQ(topic(2)->childCount(), 1);
}

TEST_F(OutlinerTest, FlatListsShowTheirTopicsInTheirOrderWithTheirRows) {
    OutlinerViewController *outliner = openOutliner(false);
    OutlineViewAdapter *adapter = outliner->adapter();
    // The to-do list of a map whose only checkbox is checked is empty.
    topic(0)->setShowCheckbox(true);
    topic(0)->setCheckedState(1);
    map()->hierarchyChanged();
    adapter->setOutlineMode(OutlineModeTodoList);
    EXPECT_EQ(adapter->rowCount(), 0);
    adapter->setOutlineMode(OutlineModeDoneList);
    EXPECT_EQ(rowTexts(outliner), QStringList{"Topic 0"});
    // Switched from the check list to the date list of a map without checkboxes: no checkbox column.
    topic(0)->setShowCheckbox(false);
    adapter->setOutlineMode(OutlineModeCheckList);
    EXPECT_TRUE(adapter->hasCheckboxes());
    const QDateTime day(QDate(2026, 3, 1), QTime(0, 0));
    topic(1)->setText(QStringLiteral("Topic 10"), TextFormatPlain);
    topic(0)->setDate(day.addDays(1));
    topic(1)->setDate(day);
    topic(2)->setDate(day);
    map()->validateElementStates();
    adapter->setOutlineMode(OutlineModeDateList);
    EXPECT_FALSE(adapter->hasCheckboxes());
    EXPECT_EQ(rowTexts(outliner), (QStringList{"Topic 2", "Topic 10", "Topic 0"}));
    EXPECT_EQ(outliner->outlineView()->indentation(), 0);
    // Dated rows are 32 high; a cleared date makes the row 18 high.
    const QModelIndex row = adapter->indexOfNode(topic(0));
    EXPECT_EQ(outliner->outlineView()->visualRect(row).height(), OutlineViewAdapter::DatedRowHeight);
    adapter->setOutlineMode(OutlineModeHierarchy);
    EXPECT_EQ(outliner->outlineView()->indentation(), 16);
    map()->setSelectedNode(topic(0));
    map()->applyDate(QDateTime());
    EXPECT_FALSE(topic(0)->hasDate());
    EXPECT_EQ(outliner->outlineView()->visualRect(adapter->indexOfNode(topic(0))).height(),
              OutlineViewAdapter::RowHeight);
}

TEST_F(OutlinerTest, CollapsingInTheListKeepsTheCanvasAndComesBackAfterAReload) {
    map()->addNode(topic(1), QPointF(300, 0))->setText(QStringLiteral("Sub"), TextFormatPlain);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    map()->setSelectedNode(topic(1));
    outliner->performAction(QStringLiteral("collapse"), 0, nullptr);
    EXPECT_TRUE(topic(1)->outlineCollapsed());
    EXPECT_FALSE(topic(1)->collapsed());
    adapter->refreshOutline();
    EXPECT_FALSE(outliner->outlineView()->isExpanded(adapter->indexOfNode(topic(1))));
    EXPECT_TRUE(outliner->outlineView()->isExpanded(adapter->indexOfNode(theme())));
    outliner->performAction(QStringLiteral("fullExpand"), 0, nullptr);
    EXPECT_FALSE(topic(1)->outlineCollapsed());
}

// Each level indents its rows further: the rows of a deep branch keep room for their text and
// the list scrolls sideways to them, and fits the panel again once the branch is folded.
TEST_F(OutlinerTest, RowsOfADeepBranchKeepRoomForTheirText) {
    MindMapNode *deepest = topic(0);
    for (int level = 0; level < 30; ++level) {
        deepest = map()->addNode(deepest, QPointF(100 + level, 0));
        deepest->setText(QStringLiteral("Level %1").arg(level), TextFormatPlain);
    }
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineListView *list = outliner->outlineView();
    OutlineViewAdapter *adapter = outliner->adapter();
    const int room = OutlineCellView::minimumRowWidth(list->fontMetrics());
    ASSERT_LT(list->viewport()->width(), 31 * list->indentation() + room);
    auto narrowest = [&] {
        int width = INT_MAX;
        for (MindMapNode *node = deepest; node; node = node->parent())
            width = std::min(width, list->visualRect(adapter->indexOfNode(node)).width());
        return width;
    };
    ASSERT_EVENTUALLY(narrowest() >= room);
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    list->scrollTo(adapter->indexOfNode(deepest));
    ASSERT_EVENTUALLY(list->viewport()->rect().contains(list->visualRect(adapter->indexOfNode(deepest)).topLeft()));

    list->collapse(adapter->indexOfNode(topic(0)));
    ASSERT_EVENTUALLY(list->horizontalScrollBar()->maximum() == 0);
    EXPECT_EQ(list->header()->sectionSize(0), list->viewport()->width());

    // Unfolded again, the deep rows have their room back; a topic added below the deepest row
    // widens the column by its step; with the deep branch deleted the list fits again.
    list->expand(adapter->indexOfNode(topic(0)));
    ASSERT_EVENTUALLY(narrowest() >= room);
    const int deepWidth = list->header()->sectionSize(0);
    map()->setSelectedNode(deepest);
    outliner->performAction(QStringLiteral("addChildNode"), 0, nullptr);
    ASSERT_EQ(deepest->childCount(), 1);
    ASSERT_EVENTUALLY(list->header()->sectionSize(0) == deepWidth + list->indentation());
    map()->setSelectedNode(topic(0)->children().first().get());
    map()->deleteSelection();
    ASSERT_EVENTUALLY(list->horizontalScrollBar()->maximum() == 0);
    EXPECT_EQ(list->header()->sectionSize(0), list->viewport()->width());
}

// A paste from the outline into a topic folded away in the map opens the way to it, as part of the
// paste: Undo takes the pasted topic away and folds the branch again.
TEST_F(OutlinerTest, APasteIntoATopicFoldedInTheMapIsUndoneWithItsUnfold) {
    MindMapNode *inner = map()->addNode(topic(0), QPointF(300, 0));
    inner->setText(QStringLiteral("Inner"), TextFormatPlain);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    map()->setSelectedNode(topic(2));
    outliner->performAction(QStringLiteral("copy"), 0, nullptr);
    topic(0)->setCollapsed(true);
    map()->validateElementStates();
    map()->setSelectedNode(inner);
    const int steps = mainDocument.undoSteps.undoCount();
    outliner->performAction(QStringLiteral("paste"), 0, nullptr);
    ASSERT_EQ(mainDocument.undoSteps.undoCount(), steps + 1);
    ASSERT_EQ(topic(0)->children().first()->childCount(), 1);
    EXPECT_FALSE(topic(0)->collapsed());

    mainDocument.undoSteps.undo();
    EXPECT_EQ(topic(0)->children().first()->childCount(), 0);
    EXPECT_TRUE(topic(0)->collapsed()) << "the unfold was left out of the paste's step";
}

// Outline numbers stand before the text: the deep rows keep room for their number and their text,
// whether the numbers were on when the list opened or came on while it shows.
TEST_F(OutlinerTest, NumberedRowsOfADeepBranchKeepRoomForTheirText) {
    for (bool onWhileShown : {false, true}) {
        SCOPED_TRACE(onWhileShown);
        MindMapNode *deepest = topic(0);
        for (int level = 0; level < 30; ++level)
            deepest = map()->addNode(deepest, QPointF(100 + level, 0));
        deepest->setText(QStringLiteral("The deepest"), TextFormatPlain);
        if (!onWhileShown)
            map()->setAutoNumberStyle(AutoNumberInside);
        map()->validateElementStates();
        OutlinerViewController *outliner = openOutliner();
        OutlineListView *list = outliner->outlineView();
        OutlineViewAdapter *adapter = outliner->adapter();
        if (onWhileShown) {
            map()->setAutoNumberStyle(AutoNumberInside);
            map()->validateElementStates();
        }
        auto narrowestText = [&] {
            double width = INT_MAX;
            for (MindMapNode *node = deepest; node; node = node->parent()) {
                const QModelIndex row = adapter->indexOfNode(node);
                const OutlineCellView::Layout layout =
                    adapter->cellView()->layoutOfRow(node, list->visualRect(row), list->fontMetrics());
                width = std::min(width, layout.text.width());
            }
            return width;
        };
        const int room = list->fontMetrics().averageCharWidth() * 16;
        ASSERT_EVENTUALLY(narrowestText() >= room) << narrowestText();
        ASSERT_FALSE(deepest->validatedAutoNumberPath().isEmpty());

        map()->setAutoNumberStyle(AutoNumberOff);
        map()->setSelectedNode(topic(0)->children().first().get());
        map()->deleteSelection();
        map()->validateElementStates();
    }
}

// Folding a whole branch folds the branch's row first, so that its descendants change while
// hidden; unfolding it opens them before its row. Either way every row ends as the command says.
TEST_F(OutlinerTest, FoldingAndUnfoldingABranchReachEveryRowOfIt) {
    for (int i = 0; i < 3; ++i) {
        MindMapNode *sub = map()->addNode(topic(i), QPointF(300, i));
        map()->addNode(map()->addNode(sub, QPointF(400, i)), QPointF(500, i));
    }
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    QList<MindMapNode *> branch;
    theme()->collectNodeAndChildrenInArray(branch);
    map()->setSelectedNode(theme());
    for (bool expand : {false, true, false}) {
        SCOPED_TRACE(expand);
        outliner->performAction(QLatin1String(expand ? "fullExpand" : "fullCollapse"), 0, nullptr);
        for (MindMapNode *node : std::as_const(branch)) {
            if (node->childCount() == 0)
                continue;
            EXPECT_EQ(node->outlineCollapsed(), !expand) << node->text().toStdString();
            EXPECT_FALSE(node->collapsed());
            EXPECT_EQ(outliner->outlineView()->isExpanded(adapter->indexOfNode(node)), expand);
        }
    }
    // Shown again, the rows keep the folds.
    adapter->refreshOutline();
    outliner->performAction(QStringLiteral("expand"), 0, nullptr);
    EXPECT_FALSE(outliner->outlineView()->isExpanded(adapter->indexOfNode(topic(0))));
}

// Indenting a topic into a sibling folded in the outline opens that sibling, as adding a child
// to it does: the indented topic keeps its row, selected, rather than vanishing from the list.
TEST_F(OutlinerTest, ATopicIndentedIntoAFoldedSiblingKeepsItsSelectedRow) {
    map()->addNode(topic(0), QPointF(300, 0));
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    map()->setSelectedNode(topic(0));
    outliner->performAction(QStringLiteral("collapse"), 0, nullptr);
    MindMapNode *moved = topic(1);
    map()->setSelectedNode(moved);
    outliner->performAction(QStringLiteral("orderDownSelectedNode"), 0, nullptr);
    ASSERT_EQ(moved->parent(), topic(0));
    EXPECT_FALSE(topic(0)->outlineCollapsed());
    EXPECT_TRUE(outliner->outlineView()->isExpanded(adapter->indexOfNode(topic(0))));
    EXPECT_EQ(outliner->selectedNode(), moved);

    // The sibling opened as part of the command: Undo puts the topic back and folds the sibling
    // again, Redo does both once more.
    const qsizetype topics = theme()->childCount();
    mainDocument.undoSteps.undo();
    ASSERT_EQ(theme()->childCount(), topics + 1);
    EXPECT_TRUE(topic(0)->outlineCollapsed());
    EXPECT_FALSE(outliner->outlineView()->isExpanded(adapter->indexOfNode(topic(0))));
    mainDocument.undoSteps.redo();
    ASSERT_EQ(theme()->childCount(), topics);
    EXPECT_FALSE(topic(0)->outlineCollapsed());
    EXPECT_TRUE(outliner->outlineView()->isExpanded(adapter->indexOfNode(topic(0))));
}

TEST_F(OutlinerTest, ACheckboxClickTogglesItAndTheReadOnlyListIgnoresIt) {
    topic(1)->setShowCheckbox(true);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    ASSERT_TRUE(adapter->hasCheckboxes());
    const QRect row = outliner->outlineView()->visualRect(adapter->indexOfNode(topic(1)));
    const QPoint box(row.right() - 3 - 7, row.center().y());
    QTest::mouseClick(outliner->outlineView()->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_TRUE(topic(1)->checkedState());
    adapter->setReadOnly(true);
    QTest::mouseClick(outliner->outlineView()->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_TRUE(topic(1)->checkedState());
}

// The inspector closed and opened again (around a presentation) shows the same rows without a
// rebuild; a change of the hierarchy meanwhile lets them go, and the list shows the new map.
TEST_F(OutlinerTest, AHiddenListKeepsItsRowsUntilTheHierarchyChanges) {
    map()->addNode(topic(1), QPointF(300, 0))->setText(QStringLiteral("Sub"), TextFormatPlain);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner(false);
    OutlineViewAdapter *adapter = outliner->adapter();
    outlineModelFaults.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectOutlineModelFaults);
    {
        QAbstractItemModelTester tester(adapter, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy resets(adapter, &QAbstractItemModel::modelReset);
        const QPersistentModelIndex secondRow(adapter->indexOfNode(topic(1)));
        ASSERT_TRUE(secondRow.isValid());

        main->hideInspectorPanel();
        ASSERT_TRUE(outliner->isHidden());
        map()->setSelectedNode(topic(2));
        main->showInspectorPanel();
        ASSERT_FALSE(outliner->isHidden());
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(adapter->nodeAtIndex(secondRow), topic(1));
        EXPECT_TRUE(outliner->outlineView()->isExpanded(adapter->indexOfNode(topic(1))));
        EXPECT_EQ(adapter->nodeAtIndex(outliner->outlineView()->currentIndex()), topic(2))
            << "the selection made while hidden";

        main->hideInspectorPanel();
        MindMapNode *added = map()->addChildToNode(topic(0));
        ASSERT_NE(added, nullptr);
        map()->removeMindMapNode(topic(2));
        EXPECT_EQ(resets.count(), 1) << "the kept rows go at the first change";
        EXPECT_EQ(adapter->rowCount(), 0);
        main->showInspectorPanel();
        EXPECT_TRUE(outlineRowsFollowTheMap(adapter, adapter->indexOfNode(theme()), theme()));
        EXPECT_TRUE(outliner->outlineView()->isExpanded(adapter->indexOfNode(topic(0))));
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(outlineModelFaults.isEmpty()) << outlineModelFaults.join(QLatin1Char('\n')).toStdString();
}

// What the list shows on screen beside what a repaint of the whole list shows, and the regions
// its rows were painted in since `painted` was last cleared.
class ListOnScreen : public QObject {
public:
    explicit ListOnScreen(QTreeView *list) : m_list(list) {
        list->viewport()->installEventFilter(this);
        list->verticalScrollBar()->installEventFilter(this);
    }
    QRegion painted;
    // Waits for the repaints the last change asked for (the scroll bar is painted to know when).
    void settle() {
        m_barPainted = false;
        m_list->verticalScrollBar()->update(QRect(0, 0, 1, 1));
        ASSERT_EVENTUALLY(m_barPainted);
        QApplication::processEvents();
    }
    QImage onScreen() const {
        const QPoint at = m_list->mapTo(m_list->window(), QPoint(0, 0));
        return m_list->screen()
            ->grabWindow(m_list->window()->winId(), at.x(), at.y(), m_list->width(), m_list->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage wholeRepaint() const { return m_list->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            if (object == m_list->viewport())
                painted += static_cast<QPaintEvent *>(event)->region();
            else
                m_barPainted = true;
        }
        return false;
    }

private:
    QPointer<QTreeView> m_list;
    bool m_barPainted = false;
};

// After a topic is added, the list paints only the rows that changed; what it shows on screen is
// still what a repaint of the whole list shows: scrolled to its top, middle and end, the topic added
// above, among and below the rows in view, selected or not, with a text above changed in the same
// step or not.
TEST_F(OutlinerTest, AnAddedTopicLeavesTheListShowingWhatAWholeRepaintShows) {
    for (int i = 0; i < 80; ++i)
        map()->addNode(topic(0), QPointF(300, 0))->setText(QStringLiteral("Row %1").arg(i), TextFormatPlain);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    QTreeView *list = outliner->outlineView();
    list->resize(list->width(), 300);
    QWidget *viewport = list->viewport();
    QScrollBar *bar = list->verticalScrollBar();
    ListOnScreen screen(list);
    QRegion &painted = screen.painted;
    ASSERT_GT(bar->maximum(), 0);
    enum Place { Above, Among, Below };
    for (const double scrolled : {0.0, 0.5, 1.0}) {
        for (const Place place : {Above, Among, Below}) {
            for (const bool select : {false, true}) {
                for (const bool textAbove : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "scrolled " << scrolled << ", place " << place
                                                    << (select ? ", selected" : "")
                                                    << (textAbove ? ", a text above changed" : ""));
                    bar->setValue(int(bar->maximum() * scrolled));
                    screen.settle();
                    // A row of the place: its topic gets a child, the rows after it move down.
                    MindMapNode *parent = nullptr;
                    MindMapNode *firstInView = nullptr;
                    for (const MindMapNodePtr &row : topic(0)->children()) {
                        const QRect rect = list->visualRect(adapter->indexOfNode(row.get()));
                        if (!firstInView && rect.top() >= 0)
                            firstInView = row.get();
                        if ((place == Above && rect.bottom() < 0) ||
                            (place == Among && rect.top() > 40 && rect.bottom() < viewport->height() - 40) ||
                            (place == Below && rect.top() > viewport->height() && !parent))
                            parent = row.get();
                    }
                    // No such row at this scroll: nothing to add.
                    if (!parent || !firstInView)
                        continue;
                    // A row in view is selected: the list stays where it is.
                    map()->setSelectedNode(firstInView);
                    screen.settle();
                    painted = QRegion();
                    const int scrolledBefore = bar->value();
                    map()->beginUpdate();
                    if (textAbove) {
                        firstInView->setText(firstInView->text() + QStringLiteral(" changed"),
                                             TextFormatPlain);
                        firstInView->validateNodeState();
                    }
                    MindMapNode *added = map()->addChildToNode(parent);
                    ASSERT_NE(added, nullptr);
                    if (select)
                        map()->setSelectedNode(added);
                    map()->endUpdate();
                    screen.settle();
                    if (place == Among && !select && !textAbove && bar->value() == scrolledBefore) {
                        EXPECT_GE(painted.boundingRect().top(),
                                  list->visualRect(adapter->indexOfNode(parent)).top())
                            << "the rows above the added one are not painted again";
                    }
                    EXPECT_LE(test::largestChannelDifference(screen.onScreen(), screen.wholeRepaint()), 2);
                    map()->removeMindMapNode(added);
                    if (textAbove)
                        firstInView->setText(firstInView->text().chopped(8), TextFormatPlain);
                }
            }
        }
    }
}

// In a style that draws the lines between siblings, a topic added after a sibling with rows of its
// own changes the line beside those rows too: they are painted again with the new one.
TEST_F(OutlinerTest, AnAddedTopicRedrawsTheSiblingLinesOfTheRowsAboveIt) {
    // Enough rows around for the list to scroll, and a topic whose child has rows of its own.
    for (int i = 0; i < 80; ++i)
        map()->addNode(topic(0), QPointF(300, 0))->setText(QStringLiteral("Row %1").arg(i), TextFormatPlain);
    MindMapNode *sub = map()->addNode(topic(2), QPointF(300, 0));
    sub->setText(QStringLiteral("Sub"), TextFormatPlain);
    for (int i = 0; i < 6; ++i)
        map()->addNode(sub, QPointF(400, 0))->setText(QStringLiteral("Sub %1").arg(i), TextFormatPlain);
    MindMapNode *last = map()->addNode(theme(), QPointF(200, 300));
    for (int i = 0; i < 80; ++i)
        map()->addNode(last, QPointF(300, 300))->setText(QStringLiteral("End %1").arg(i), TextFormatPlain);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    auto *list = static_cast<OutlineListView *>(outliner->outlineView());
    QStyle *lined = QStyleFactory::create(QStringLiteral("Windows"));
    ASSERT_NE(lined, nullptr);
    lined->setParent(list); // lives as long as the list that uses it
    list->setStyle(lined);
    ASSERT_TRUE(list->styleDrawsSiblingLines());
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_EVENTUALLY(bar->isVisible() && bar->maximum() > 0);
    ListOnScreen screen(list);
    map()->setSelectedNode(topic(2));
    list->scrollTo(outliner->adapter()->indexOfNode(topic(2)), QAbstractItemView::PositionAtTop);
    screen.settle();
    MindMapNode *added = map()->addChildToNode(topic(2));
    ASSERT_NE(added, nullptr);
    screen.settle();
    EXPECT_LE(test::largestChannelDifference(screen.onScreen(), screen.wholeRepaint()), 2);
}

} // namespace

namespace {
// The list's whole row tree as it shows it: each row's text and indent, whether it is open (a row
// without children too: one that gains a child opens by it), selected and current; the rows inside
// closed rows too, with their own state.
QStringList outlineRowTree(OutlineViewAdapter *adapter, QTreeView *list, const QModelIndex &parent = {},
                           int depth = 0) {
    QStringList lines;
    for (int i = 0; i < adapter->rowCount(parent); ++i) {
        const QModelIndex row = adapter->index(i, 0, parent);
        QString line = QString(depth * 2, QLatin1Char(' ')) + row.data().toString();
        line += list->isExpanded(row) ? QStringLiteral(" [open]") : QStringLiteral(" [closed]");
        if (list->selectionModel()->isSelected(row))
            line += QStringLiteral(" [selected]");
        if (list->currentIndex() == row)
            line += QStringLiteral(" [current]");
        lines << line;
        lines += outlineRowTree(adapter, list, row, depth + 1);
    }
    return lines;
}

// The row tree a list built afresh on the same map shows, in the same mode.
QStringList freshOutlineRowTree(OutlineViewAdapter *like) {
    OutlineListView list;
    OutlineViewAdapter adapter(like->editor());
    adapter.setOutlineMode(like->outlineMode());
    adapter.setOutlineView(&list);
    adapter.setEnabled(true);
    adapter.setHidden(false);
    return outlineRowTree(&adapter, &list);
}
} // namespace

// Delete, Undo and Redo of a leaf or a branch, beside open and closed rows: the list shows after each
// what a list built afresh on the map shows, and a delete removes the branch's rows without a reset,
// the rows kept where they were.
TEST_F(OutlinerTest, DeleteUndoAndRedoLeaveTheRowsAFreshListShows) {
    auto add = [this](MindMapNode *parent, const char *text) { return addTopic(parent, text); };
    addBranchesOfTheFirstTopic();
    add(topic(0), "A2");
    add(add(topic(1), "B0"), "B0a");
    add(topic(1), "B1");
    add(topic(2), "C0");
    add(add(nullptr, "Floating"), "F0");
    topic(1)->setOutlineCollapsed(true);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    QTreeView *list = outliner->outlineView();
    auto find = [this](const QString &text) -> MindMapNode * {
        for (const MindMapNodePtr &node : map()->nodes())
            if (node->textAsPlainText() == text)
                return node.get();
        return nullptr;
    };
    struct Case {
        const char *name;
        const char *deleted;
        const char *keptBelow; // a row after the deleted one, under the same parent row
    };
    const Case cases[] = {
        {"a leaf", "A0", "A2"},
        {"a branch", "A1", "A2"},
        {"a last child", "A2", nullptr},
        {"an only child", "C0", nullptr},
        {"a closed branch", "Topic 1", "Topic 2"},
        {"a theme's child after a closed row", "Topic 2", nullptr},
        {"a theme's child before a closed row", "Topic 0", "Topic 1"},
        {"a floating theme", "Floating", nullptr},
    };
    outlineModelFaults.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectOutlineModelFaults);
    {
        QAbstractItemModelTester tester(adapter, QAbstractItemModelTester::FailureReportingMode::Warning);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            MindMapNode *deleted = find(QString::fromLatin1(c.deleted));
            ASSERT_NE(deleted, nullptr);
            map()->setSelectedNode(deleted);
            const QStringList before = outlineRowTree(adapter, list);
            ASSERT_EQ(before, freshOutlineRowTree(adapter));
            MindMapNode *below = c.keptBelow ? find(QString::fromLatin1(c.keptBelow)) : nullptr;
            const QPersistentModelIndex belowRow(adapter->indexOfNode(below));
            const QPersistentModelIndex themeRow(adapter->indexOfNode(theme()));
            QSignalSpy resets(adapter, &QAbstractItemModel::modelReset);
            QSignalSpy removals(adapter, &QAbstractItemModel::rowsRemoved);

            map()->deleteSelection();
            ASSERT_EQ(find(QString::fromLatin1(c.deleted)), nullptr);
            EXPECT_EQ(outlineRowTree(adapter, list), freshOutlineRowTree(adapter)) << "after the delete";
            EXPECT_EQ(resets.count(), 0);
            EXPECT_EQ(removals.count(), 1);
            EXPECT_EQ(adapter->nodeAtIndex(themeRow), theme());
            if (below) {
                EXPECT_EQ(adapter->nodeAtIndex(belowRow), below);
                EXPECT_EQ(belowRow.row(), below->indexInParent());
            }

            mainDocument.undoSteps.undo();
            ASSERT_NE(find(QString::fromLatin1(c.deleted)), nullptr);
            EXPECT_TRUE(outlineRowsFollowTheMap(adapter, adapter->indexOfNode(theme()), theme()));
            EXPECT_EQ(outlineRowTree(adapter, list), freshOutlineRowTree(adapter)) << "after the undo";

            mainDocument.undoSteps.redo();
            ASSERT_EQ(find(QString::fromLatin1(c.deleted)), nullptr);
            EXPECT_TRUE(outlineRowsFollowTheMap(adapter, adapter->indexOfNode(theme()), theme()));
            EXPECT_EQ(outlineRowTree(adapter, list), freshOutlineRowTree(adapter)) << "after the redo";

            // Back to the whole map for the next case; the freed topics must be nowhere in the list.
            mainDocument.undoSteps.undo();
            QApplication::processEvents();
            EXPECT_EQ(outlineRowTree(adapter, list), before);
        }
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(outlineModelFaults.isEmpty()) << outlineModelFaults.join(QLatin1Char('\n')).toStdString();
}

// Each command taken back and made again, in the outline and in its flat lists, with the list shown
// or hidden while the steps run: after each step the list shows what a list built afresh on the map
// shows, and taking the command back leaves the rows as they were before it.
TEST_F(OutlinerTest, UndoAndRedoOfEachCommandLeaveTheRowsAFreshListShows) {
    addBranchesOfTheFirstTopic();
    addTopic(addTopic(topic(1), "B0"), "B0a");
    topic(1)->setOutlineCollapsed(true);
    // Every topic has a row in every list; the dates order them otherwise than the outline.
    int day = 28;
    for (const MindMapNodePtr &node : map()->nodes()) {
        node->setShowCheckbox(true);
        node->setDate(QDateTime(QDate(2026, 1, day--), QTime(0, 0)));
    }
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    QTreeView *list = outliner->outlineView();
    auto find = [this](const char *text) -> MindMapNode * {
        for (const MindMapNodePtr &node : map()->nodes())
            if (node->textAsPlainText() == QString::fromLatin1(text))
                return node.get();
        return nullptr;
    };
    auto act = [outliner](const char *action) {
        outliner->performAction(QString::fromLatin1(action), 0, nullptr);
    };
    struct Case {
        const char *name;
        const char *selected;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"delete a leaf", "A0", [&] { act("delete"); }},
        {"delete a branch", "A1", [&] { act("delete"); }},
        {"add a child", "A0", [&] {
             act("addChildNode");
             adapter->endFirstEdit(true);
         }},
        {"move down", "A0", [&] { act("orderDownSelectedNode"); }},
        {"fold in the map", "A1", [this] { map()->toggleCollapsed(); }},
        {"text edit", "A1b", [&] { adapter->applyEditedText(QStringLiteral("Edited"), find("A1b")); }},
        {"paste a branch", "A1", [&] {
             act("copy");
             map()->setSelectedNode(find("A0"));
             act("paste");
         }},
    };
    const OutlineMode modes[] = {OutlineModeHierarchy, OutlineModeCheckList, OutlineModeDateList};
    outlineModelFaults.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectOutlineModelFaults);
    for (const OutlineMode mode : modes) {
        adapter->setOutlineMode(mode);
        QAbstractItemModelTester tester(adapter, QAbstractItemModelTester::FailureReportingMode::Warning);
        for (const bool hidden : {false, true}) {
            for (const Case &c : cases) {
                SCOPED_TRACE(testing::Message() << c.name << " in mode " << int(mode) << (hidden ? ", hidden" : ""));
                MindMapNode *selected = find(c.selected);
                ASSERT_NE(selected, nullptr);
                map()->setSelectedNode(selected);
                const QStringList before = outlineRowTree(adapter, list);
                ASSERT_EQ(before, freshOutlineRowTree(adapter));
                const int steps = mainDocument.undoSteps.undoCount();
                // Each step runs with the list hidden or shown; the rows are compared as shown.
                auto step = [&](const std::function<void()> &run) {
                    adapter->setHidden(hidden);
                    run();
                    adapter->setHidden(false);
                    return outlineRowTree(adapter, list);
                };
                const QStringList commanded = step(c.command);
                EXPECT_EQ(commanded, freshOutlineRowTree(adapter)) << "after the command";
                ASSERT_EQ(mainDocument.undoSteps.undoCount(), steps + 1);
                const QStringList undone = step([&] { mainDocument.undoSteps.undo(); });
                EXPECT_EQ(undone, freshOutlineRowTree(adapter)) << "after the undo";
                const QStringList redone = step([&] { mainDocument.undoSteps.redo(); });
                EXPECT_EQ(redone, freshOutlineRowTree(adapter)) << "after the redo";
                step([&] { mainDocument.undoSteps.undo(); });
                QApplication::processEvents();
                map()->setSelectedNode(find(c.selected));
                EXPECT_EQ(outlineRowTree(adapter, list), before) << "back before the command";
            }
        }
    }
    adapter->setOutlineMode(OutlineModeHierarchy);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(outlineModelFaults.isEmpty()) << outlineModelFaults.join(QLatin1Char('\n')).toStdString();
}

namespace {
// The rows the list has laid out, top to bottom, as it draws them: each row's text at its level and
// its height, and a mark where a row does not start right below the one before.
QStringList laidOutRows(QTreeView *list) {
    QStringList lines;
    std::optional<int> next;
    for (QModelIndex row = list->model()->index(0, 0); row.isValid(); row = list->indexBelow(row)) {
        int level = 0;
        for (QModelIndex up = row.parent(); up.isValid(); up = up.parent())
            ++level;
        const QRect rect = list->visualRect(row);
        QString line = QString(level * 2, QLatin1Char(' ')) + row.data().toString() +
                       QStringLiteral(" h%1").arg(rect.height());
        if (next && rect.top() != *next)
            line += QStringLiteral(" [out of place]");
        next = rect.bottom() + 1;
        lines << line;
    }
    return lines;
}

// The rows a list built afresh on the same map lays out.
QStringList freshLaidOutRows(OutlineViewAdapter *like) {
    OutlineListView list;
    OutlineViewAdapter adapter(like->editor());
    adapter.setOutlineView(&list);
    adapter.setEnabled(true);
    adapter.setHidden(false);
    return laidOutRows(&list);
}
} // namespace

// A topic removed, put back by Undo and removed again by Redo, above, among and below the rows in
// view of a scrolled list, under an open or a closed row: the rows the list lays out are those a
// fresh list lays out, and the list stays scrolled where it was.
TEST_F(OutlinerTest, DeleteUndoAndRedoLeaveTheListLaidOutAfreshAndScrolledWhereItWas) {
    for (int i = 0; i < 40; ++i)
        addTopic(topic(0), QByteArray("Row " + QByteArray::number(i)).constData());
    addBranchesOfTheFirstTopic(); // A0, A1 (A1a, A1b (A1b1)) after the rows
    addTopic(topic(1), "B0");
    addTopic(topic(1), "B1");
    addTopic(topic(2), "Only");
    topic(1)->setOutlineCollapsed(true);
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    QTreeView *list = outliner->outlineView();
    list->resize(list->width(), 300);
    QScrollBar *bar = list->verticalScrollBar();
    auto find = [this](const char *text) { return topicWithText(text); };
    struct Case {
        const char *name;
        const char *removed;
    };
    const Case cases[] = {
        {"a leaf above the rows in view", "Row 2"}, {"a leaf among the rows in view", "Row 22"},
        {"a leaf below the rows in view", "A0"},    {"a branch with an open row", "A1"},
        {"a leaf in a closed row", "B0"},           {"an only child", "Only"},
    };
    outlineModelFaults.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectOutlineModelFaults);
    {
        QAbstractItemModelTester tester(adapter, QAbstractItemModelTester::FailureReportingMode::Warning);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // Scrolled to the middle, a row in view selected: the selection keeps the list there.
            ASSERT_GT(bar->maximum(), 0);
            bar->setValue(bar->maximum() / 2);
            MindMapNode *shown = adapter->nodeAtIndex(list->indexAt(QPoint(20, 60)));
            ASSERT_NE(shown, nullptr);
            map()->setSelectedNode(shown);
            const int scrolled = bar->value();
            const QStringList before = laidOutRows(list);
            ASSERT_EQ(before, freshLaidOutRows(adapter));
            MindMapNode *removed = find(c.removed);
            ASSERT_NE(removed, nullptr);
            map()->prepareUndoableOperation(QStringLiteral("undoable_op_delete"));
            map()->removeMindMapNode(removed);
            map()->validateElementStates();
            QSignalSpy resets(adapter, &QAbstractItemModel::modelReset);
            auto check = [&](const char *step) {
                SCOPED_TRACE(step);
                EXPECT_EQ(resets.count(), 0) << "the rows are kept, not rebuilt";
                EXPECT_EQ(laidOutRows(list), freshLaidOutRows(adapter));
                EXPECT_EQ(bar->value(), scrolled);
                EXPECT_EQ(adapter->nodeAtIndex(list->currentIndex()), map()->selectedNode());
            };
            check("removed");
            mainDocument.undoSteps.undo();
            QApplication::processEvents();
            check("put back");
            EXPECT_EQ(laidOutRows(list), before);
            mainDocument.undoSteps.redo();
            QApplication::processEvents();
            check("removed again");
            mainDocument.undoSteps.undo();
            QApplication::processEvents();
            EXPECT_EQ(laidOutRows(list), before);
        }
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(outlineModelFaults.isEmpty()) << outlineModelFaults.join(QLatin1Char('\n')).toStdString();
}

// A text edit and a move taken back and made again: Undo and Redo put back whole snapshots of the
// map, and the list shows the topics of the snapshot, painted as a whole repaint paints them, the
// selected topic's row current; a text undone keeps the rows (no rebuild) and paints its row again.
TEST_F(OutlinerTest, ATextOrAMoveUndoneShowsOnTheRowsAsAWholeRepaint) {
    addBranchesOfTheFirstTopic();
    for (int i = 0; i < 30; ++i)
        addTopic(topic(1), QByteArray("Row " + QByteArray::number(i)).constData());
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    QTreeView *list = outliner->outlineView();
    list->resize(list->width(), 300);
    ListOnScreen screen(list);
    auto find = [this](const char *text) { return topicWithText(text); };
    struct Case {
        const char *name;
        const char *selected;
        std::function<void()> command;
        bool keepsRows;
    };
    const Case cases[] = {
        {"a text edit", "A1b", [&] { adapter->applyEditedText(QStringLiteral("Edited"), find("A1b")); },
         true},
        {"a leaf moved past a leaf", "Row 3",
         [&] { outliner->performAction(QStringLiteral("moveDown"), 0, nullptr); }, true},
        {"a leaf moved past a branch", "A0",
         [&] { outliner->performAction(QStringLiteral("moveDown"), 0, nullptr); }, false},
        {"a branch indented", "A1",
         [&] { outliner->performAction(QStringLiteral("orderDownSelectedNode"), 0, nullptr); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        map()->setSelectedNode(find(c.selected));
        screen.settle();
        const QStringList before = laidOutRows(list);
        c.command();
        screen.settle();
        const QStringList commanded = laidOutRows(list);
        ASSERT_NE(commanded, before);
        QSignalSpy resets(adapter, &QAbstractItemModel::modelReset);
        for (const bool undo : {true, false}) {
            SCOPED_TRACE(undo ? "undone" : "redone");
            screen.painted = QRegion();
            if (undo)
                mainDocument.undoSteps.undo();
            else
                mainDocument.undoSteps.redo();
            screen.settle();
            EXPECT_EQ(laidOutRows(list), undo ? before : commanded);
            EXPECT_EQ(laidOutRows(list), freshLaidOutRows(adapter));
            EXPECT_EQ(adapter->nodeAtIndex(list->currentIndex()), map()->selectedNode());
            EXPECT_LE(test::largestChannelDifference(screen.onScreen(), screen.wholeRepaint()), 2);
            const QRect row = list->visualRect(adapter->indexOfNode(map()->selectedNode()));
            if (c.keepsRows && row.isValid())
                EXPECT_TRUE(screen.painted.contains(row.center())) << "the changed row is painted again";
        }
        if (c.keepsRows)
            EXPECT_EQ(resets.count(), 0);
        mainDocument.undoSteps.undo();
        screen.settle();
    }
}

// The map clearing its topics disables the list: rows held for the topics put back in the same turn
// of the event loop are kept, and otherwise go at the next turn as a disabled list's rows go; held
// rows answer the item model's rules without asking a topic.
TEST_F(OutlinerTest, RowsHeldWhileTheMapClearsItsTopicsGoIfNoTopicsComeBack) {
    addBranchesOfTheFirstTopic();
    map()->validateElementStates();
    OutlinerViewController *outliner = openOutliner();
    OutlineViewAdapter *adapter = outliner->adapter();
    const int rows = adapter->rowCount();
    ASSERT_GT(rows, 0);
    outlineModelFaults.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectOutlineModelFaults);
    {
        QAbstractItemModelTester tester(adapter, QAbstractItemModelTester::FailureReportingMode::Warning);
        QSignalSpy resets(adapter, &QAbstractItemModel::modelReset);
        outliner->dropSelection();
        EXPECT_FALSE(adapter->isEnabled());
        EXPECT_FALSE(outliner->outlineView()->isEnabled());
        EXPECT_EQ(adapter->rowCount(), rows);
        EXPECT_EQ(adapter->nodeAtIndex(adapter->index(0, 0)), nullptr) << "a held row asks no topic";
        outliner->hierarchyChanged();
        EXPECT_TRUE(adapter->isEnabled());
        EXPECT_EQ(resets.count(), 0);
        EXPECT_TRUE(outlineRowsFollowTheMap(adapter, adapter->indexOfNode(theme()), theme()));

        outliner->dropSelection();
        QApplication::processEvents();
        EXPECT_EQ(resets.count(), 1);
        EXPECT_EQ(adapter->rowCount(), 0);
        outliner->hierarchyChanged();
        EXPECT_EQ(adapter->rowCount(), rows);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(outlineModelFaults.isEmpty()) << outlineModelFaults.join(QLatin1Char('\n')).toStdString();
}
