// The menus' commands on a rich map in the real window, undone and redone through the Edit menu: the
// map written before a command comes back with Undo and the map written after it with Redo, the
// selection included, under the step's name in the menu, before and after a save; a command that
// is refused leaves no step.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <functional>

#include "app_fixture.h"
#include "canvas/mind_map_editor.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/contained_element.h"
#include "model/cross_link.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_image.h"
#include "model/mind_map_node.h"
#include "model/mind_map_text.h"
#include "model/node_group.h"
#include "platform/string_table.h"
#include "styles/node_style.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

struct UndoRoundTrip : WindowFixture {
    MindMap *map = nullptr;
    QByteArray named, unnamed; // the rich map's document, every element with a GUID and none

    void SetUp() override {
        WindowFixture::SetUp();
        editor->openStorage(local(), "A", QVariant());
        map = editor->mindMap();
        buildRichMap();
    }
    MindMapEditor *canvas() const { return window->mindMapView(); }
    MindMapNode *topic(const QString &text) const {
        for (const MindMapNodePtr &node : map->nodes())
            if (node->text() == text)
                return node.get();
        return nullptr;
    }
    // Themes T (A with A1 to A3, B folded with B1 and B2, C) and S with S1; a note, an icon, a link,
    // progress, a date, checkboxes, a label, a picture, a cross link with its title, a group border,
    // a fill of its own, numbering, free places.
    void buildRichMap() {
        MindMapNode *theme = map->mainCentralTheme();
        theme->setText("T", TextFormatPlain);
        for (const MindMapNodePtr &child : theme->children())
            map->removeMindMapNode(child.get());
        MindMapNode *a = map->addNode(theme, QPointF(220, -80));
        a->setText("A", TextFormatPlain);
        a->setNote("a note", TextFormatPlain);
        a->setIconName("flag");
        a->setCheckboxMode(CheckboxProgress);
        a->setProgress(40);
        a->setDate(QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
        a->linkToURL("https://example.org/a");
        for (const char *text : {"A1", "A2", "A3"})
            map->addNode(a, QPointF(420, -80))->setText(text, TextFormatPlain);
        MindMapNode *b = map->addNode(theme, QPointF(220, 80));
        b->setText("B", TextFormatPlain);
        b->setCheckboxMode(CheckboxCheck);
        for (const char *text : {"B1", "B2"})
            map->addNode(b, QPointF(420, 80))->setText(text, TextFormatPlain);
        b->setCollapsed(true);
        MindMapNode *c = map->addNode(theme, QPointF(-220, 0));
        c->setText("C", TextFormatPlain);
        c->style()->setPropCustomized(NodeStyle::FillColorBit, true);
        c->style()->setFillColor(Color::fromRgb255(10, 120, 30));
        c->addText()->setText("label", TextFormatPlain);
        MindMapNode *s = map->addNode(nullptr, QPointF(900, 500));
        s->setText("S", TextFormatPlain);
        map->addNode(s, QPointF(1100, 500))->setText("S1", TextFormatPlain);
        map->internalAddCrossLinkFromSource(topic("A1"), c)
            ->addText()
            ->setText("link title", TextFormatPlain);
        map->createNodeGroupLoading({topic("A2"), topic("A3")});
        if (!map->imageStore())
            map->setImageStore(std::make_shared<CustomImageStore>(dir.filePath("pictures")));
        QImage red(24, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        topic("S1")
            ->addCustomImage(map->imageStore()->storeImage(red), QString())
            ->setRelLocation(QPointF(0, -40));
        map->setAutoNumberStyle(AutoNumberInside);
        map->setSelectedElement(theme);
        map->validateElementStates();
        unnamed = map->dataOfType(MindMapFormatXml);
        nameEverything();
        named = map->dataOfType(MindMapFormatXml);
        ASSERT_FALSE(unnamed.isEmpty() || named.isEmpty());
    }
    // The rich map read again, the main theme selected, no steps, the canvas focused.
    void restart(const QByteArray &document) {
        QuorvixError error;
        ASSERT_TRUE(map->readFromData(document, map->documentInformation().guid(), MindMapFormatXml, &error));
        map->setSelectedElement(map->mainCentralTheme());
        map->validateElementStates();
        editor->undoManager()->removeAllActions();
        canvas()->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    // A step names the selection by GUID, giving the element one: every element has one up front.
    void nameEverything() {
        auto name = [](CompositeElement *element) {
            element->guid();
            for (const ContainedElementPtr &contained : element->containedElements())
                contained->guid();
        };
        for (const MindMapNodePtr &node : map->nodes()) {
            name(node.get());
            name(node->parentRelation());
        }
        for (const CrossLinkPtr &link : map->crossLinks())
            name(link.get());
        for (const NodeGroupPtr &group : map->nodeGroups())
            group->guid();
    }
    // The map's document as the writer writes it, without the view's scroll state.
    QString written() {
        map->validateElementStates();
        nameEverything();
        static const QRegularExpression view(QStringLiteral("\\s*<scrollstate [^>]*>"));
        return QString::fromUtf8(QvrxMindMapWriter::writeMindMap(map)).remove(view);
    }
    // Chooses an Edit menu item as a user does.
    void choose(const char *action, qint64 tag = -1000) {
        QAction *menuItem = item(action, tag);
        ASSERT_TRUE(menuItem && menuItem->isEnabled()) << action;
        menuItem->trigger();
        QApplication::processEvents();
    }
    // Types into the text opened for editing and ends it with Return.
    static void type(const char *text) {
        QApplication::processEvents();
        QWidget *typing = QApplication::focusWidget();
        ASSERT_TRUE(typing);
        QTest::keyClicks(typing, text);
        QTest::keyClick(typing, Qt::Key_Return);
        QApplication::processEvents();
    }
};

struct Row {
    const char *name;
    const char *selected;
    std::function<void(UndoRoundTrip &)> command;
    std::function<void(UndoRoundTrip &)> prepare = {}; // before the map is written
};

// The menu item's command; with a text, the text typed into what the item opened for editing.
std::function<void(UndoRoundTrip &)> chosen(const char *action, const char *typed = nullptr,
                                            qint64 tag = -1000) {
    return [action, typed, tag](UndoRoundTrip &t) {
        t.choose(action, tag);
        if (typed)
            UndoRoundTrip::type(typed);
    };
}

// The menu item's command on a topic.
std::function<void(UndoRoundTrip &)> chosenOn(const char *topic, const char *action) {
    return [topic, action](UndoRoundTrip &t) {
        t.map->setSelectedElement(t.topic(topic));
        t.choose(action);
    };
}

// Without what a step may add (GUIDs) or take along (the selection).
QString withoutNames(QString document) {
    static const QRegularExpression names(QStringLiteral(" guid=\"[^\"]*\"|\\s*<selection [^>]*>"));
    return document.remove(names);
}

// The selected topics by text, the focused one last.
QString selectedTopics(const MindMap *map) {
    QStringList texts;
    for (const MindMapElementPtr &element : map->selection())
        if (auto *node = dynamic_cast<MindMapNode *>(element.get()))
            texts << node->text();
    auto *focused = dynamic_cast<MindMapNode *>(map->focusedElement());
    return texts.join(',') + " / " + (focused ? focused->text() : QStringLiteral("-"));
}

} // namespace

TEST_F(UndoRoundTrip, EveryMenuCommandIsUndoneAndRedoneWholeUnderItsName) {
    const Row rows[] = {
        {"add child", "A", chosen("addChildNode", "new")},
        {"add sibling", "A1", chosen("addSiblingNode", "new")},
        {"insert sibling", "A1", chosen("insertSiblingNode", "new")},
        {"insert topic", "A1", chosen("insertNode", "new")},
        {"add label", "A", chosen("addText", "new")},
        {"edit text", "A2", chosen("editText", "more")},
        {"delete", "A", chosen("delete")},
        {"delete single topic", "A", chosen("deleteAlt")},
        {"cut", "A1", chosen("cut")},
        {"paste", "S1", chosen("paste"), chosenOn("A1", "copy")},
        {"paste as central theme", "A", chosen("pasteAsCentralTheme"), chosenOn("A", "copy")},
        {"main central theme", "S", chosen("makeMainCentralTheme")},
        {"clear customization", "C", chosen("clearStyleCustomization")},
        {"branch border", "A", chosen("toggleShowHull")},
        {"collapse", "A", chosen("collapse")},
        {"expand", "B", chosen("expand")},
        {"collapse children", "T", chosen("collapseChildren")},
        {"expand children", "T", chosen("expandChildren")},
        {"full collapse", "T", chosen("fullCollapse")},
        {"full expand", "T", chosen("fullExpand")},
        {"hide", "A1", chosen("hideSelected")},
        {"hide children", "A", chosen("hideChildren")},
        {"full hide", "A", chosen("fullHide")},
        {"order up in hierarchy", "A2", chosen("orderUpSelectedNode")},
        {"order down in hierarchy", "A2", chosen("orderDownSelectedNode")},
        {"order backward", "A2", chosen("orderElementBackward")},
        {"order forward", "A2", chosen("orderElementForward")},
        {"rotate", "A", chosen("rotate90CW")},
        {"flip", "A", chosen("flipBranchHorizontal")},
        {"bold", "A", chosen("toggleFontStyleAspect", nullptr, 1)},
        {"underline", "A", chosen("toggleFontStyleAspect", nullptr, 8)},
        {"paste style", "A1", chosen("pasteStyle"), chosenOn("C", "copyStyle")},
        {"toggle checkbox", "B", chosen("toggleCheckedState")},
    };
    UndoManager *undo = editor->undoManager();
    const QString undoTitle = localizedString("editor_menu_undo"),
                  redoTitle = localizedString("editor_menu_redo");
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        restart(named);
        if (row.prepare)
            row.prepare(*this);
        map->setSelectedElement(topic(row.selected));
        const QString before = written();
        row.command(*this);
        const QString after = written();
        ASSERT_NE(after, before);
        ASSERT_EQ(undo->undoCount(), 1);
        const QString name = undo->undoActionName();
        ASSERT_FALSE(name.isEmpty());

        canvas()->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(item("undo")->text(), undoTitle + ' ' + name);
        choose("undo");
        EXPECT_EQ(written(), before);
        EXPECT_EQ(item("redo")->text(), redoTitle + ' ' + name);
        choose("redo");
        // A map read with nothing selected has its main theme selected.
        EXPECT_EQ(after.contains("<selection ") ? written() : withoutNames(written()),
                  after.contains("<selection ") ? after : withoutNames(after));

        // Saved, then undone and redone: the map differs from its file each time.
        ASSERT_TRUE(editor->commitEditor());
        choose("undo");
        EXPECT_TRUE(editor->isDocumentEdited()) << "undone after a save";
        EXPECT_EQ(written(), before);
        ASSERT_TRUE(editor->commitEditor());
        choose("redo");
        EXPECT_TRUE(editor->isDocumentEdited()) << "redone after a save";
    }
}

// An element selected just before the command has no GUID yet; the snapshot of the map taken ahead
// while it rested may have been taken before. Undo selects that element again, Redo what the
// command left selected, whether the command follows the click at once or once the map is quiet.
TEST_F(UndoRoundTrip, TheSelectionOfAnElementJustSelectedComesBack) {
    const Row rows[] = {
        {"delete", "A2", chosen("delete")},
        {"collapse", "A", chosen("collapse")},
        {"add child", "S1", chosen("addChildNode", "new")},
        {"cut", "A1", chosen("cut")},
    };
    auto quiet = [this] { return QTest::qWaitFor([this] { return map->elementsCopiedAhead(); }, 60000); };
    for (const bool rested : {false, true})
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            SCOPED_TRACE(rested ? "the selection rested" : "at once");
            restart(unnamed);
            ASSERT_TRUE(quiet());
            map->setSelectedElement(topic(row.selected));
            if (rested)
                ASSERT_TRUE(quiet());
            const QString selectedBefore = selectedTopics(map);
            const QString before = withoutNames(written());
            row.command(*this);
            const QString selectedAfter = selectedTopics(map);
            const QString after = withoutNames(written());
            for (int round = 0; round < 2; ++round) {
                choose("undo");
                EXPECT_EQ(selectedTopics(map), selectedBefore);
                EXPECT_EQ(withoutNames(written()), before);
                if (round == 1)
                    break;
                choose("redo");
                EXPECT_EQ(selectedTopics(map), selectedAfter);
                EXPECT_EQ(withoutNames(written()), after);
            }
        }
}

// A command that finds nothing to act on records no step and leaves a saved map unchanged.
TEST_F(UndoRoundTrip, ARefusedCommandLeavesNoStep) {
    const Row rows[] = {
        {"child of a folded topic", "B", [](UndoRoundTrip &t) { t.map->addChildNode(); }},
        {"sibling of a central theme", "T", [](UndoRoundTrip &t) { t.map->addSiblingNode(); }},
        {"topic inserted above a central theme", "T", [](UndoRoundTrip &t) { t.map->insertNode(); }},
        {"new topic left with Escape", "A",
         [](UndoRoundTrip &t) {
             t.choose("addChildNode");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
         }},
        {"new label left with Escape", "A",
         [](UndoRoundTrip &t) {
             t.choose("addText");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        restart(named);
        map->setSelectedElement(topic(row.selected));
        ASSERT_TRUE(editor->commitEditor());
        const QString before = written();
        row.command(*this);
        QApplication::processEvents();
        EXPECT_EQ(written(), before);
        EXPECT_EQ(editor->undoManager()->undoCount(), 0);
        EXPECT_FALSE(editor->isDocumentEdited());
    }
}
