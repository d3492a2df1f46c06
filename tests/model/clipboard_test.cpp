#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "editing_fixture.h"
#include "formats/document/qvrx_mind_map_reader.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/cross_link.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/feedback_progress_delegate.h"
#include "model/mind_map_image.h"
#include "model/mind_map_text.h"
#include "platform/pasteboard.h"
#include "platform/string_table.h"
#include "recording_editor.h"
#include "support/test_dialogs.h"
#include "support/outside_tools.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

class NotificationRecorder : public FeedbackProgressDelegate {
public:
    QList<std::shared_ptr<FeedbackItem>> shown;
    void startProgress(double, const QString &) override {}
    void progress(double, const QString &) override {}
    void endProgress() override {}
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) override { shown << item; }
};

class PictureEditor : public RecordingEditor {
public:
    int pictures = 0;
    MindMapNode *pictureTarget = reinterpret_cast<MindMapNode *>(1);
    void addImageFromPasteboard(Pasteboard *, MindMapNode *node) override {
        ++pictures;
        pictureTarget = node;
    }
};

QStringList childTexts(const MindMapNode *node) {
    QStringList list;
    for (const MindMapNodePtr &child : node->children())
        list << child->text();
    return list;
}

QImage picture(int side, QRgb colour) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Every topic, cross link and group of the map goes through the clipboard, with pictures kept in
// per-map stores and the process's local and clipboard stores set up as the application does.
class ClipboardTest : public ::testing::Test {
protected:
    QTemporaryDir root;
    std::shared_ptr<CustomImageStore> storeA, storeB;
    NotificationRecorder recorder;

    void SetUp() override {
        CustomImageStore::initLocalImageStore(root.filePath("local"));
        CustomImageStore::initClipboardImageStore(root.filePath("clipboard"));
        storeA = std::make_shared<CustomImageStore>(root.filePath("a"));
        storeB = std::make_shared<CustomImageStore>(root.filePath("b"));
        FeedbackCenter::feedbackCenter().setDelegate(&recorder);
        Pasteboard::generalPasteboard().clearContents();
        MindMap::setMapBitmapRenderer(nullptr);
    }
    void TearDown() override {
        FeedbackCenter::feedbackCenter().setDelegate(nullptr);
        MindMap::setMapBitmapRenderer(nullptr);
    }
};

struct Map {
    MarkingDocument document;
    MindMap map;
    MindMapNode *theme;
    explicit Map(std::shared_ptr<CustomImageStore> store, const QString &text = "Theme")
        : map(&document, std::move(store)) {
        map.newMindMap(QString(), false);
        theme = map.addNode(nullptr, QPointF(0, 0));
        theme->setText(text, TextFormatPlain);
        map.setEnabled(true);
    }
    MindMapNode *add(MindMapNode *parent, const QString &text) {
        MindMapNode *node =
            map.addNode(parent, QPointF(100.0 * parent->nodeLevel() + 100, 40.0 * map.nodes().size()));
        node->setText(text, TextFormatPlain);
        return node;
    }
};

} // namespace

TEST_F(ClipboardTest, CopyAndPasteBetweenMapsKeepsStructureLinksGroupsAndPictures) {
    Map a(storeA);
    MindMapNode *x = a.add(a.theme, "X");
    MindMapNode *x1 = a.add(x, "X1");
    MindMapNode *x2 = a.add(x, "X2");
    MindMapNode *y = a.add(a.theme, "Y");
    MindMapNode *outside = a.add(a.theme, "Outside");
    CrossLink *copiedLink = a.map.internalAddCrossLinkFromSource(x1, y); // both ends copied
    a.map.internalAddCrossLinkFromSource(x2, outside);                   // one end left behind
    a.map.createNodeGroupLoading({x1, x2});
    const QString embedded = storeA->storeImage(picture(40, qRgb(200, 0, 0)));
    const QString free = storeA->storeImage(picture(50, qRgb(0, 0, 200)));
    const QString onParentLine = storeA->storeImage(picture(60, qRgb(0, 200, 0)));
    const QString onCrossLink = storeA->storeImage(picture(70, qRgb(200, 200, 0)));
    for (const QString &key : {embedded, free, onParentLine, onCrossLink})
        ASSERT_FALSE(key.isEmpty());
    x1->setEmbeddedImageName(embedded);
    ASSERT_NE(x2->addCustomImage(free, QString()), nullptr);
    ASSERT_NE(x1->parentRelation()->addCustomImage(onParentLine, QString()), nullptr);
    ASSERT_NE(copiedLink->addCustomImage(onCrossLink, QString()), nullptr);
    a.map.setSelectedElement(x);
    a.map.selectElement(y, true);

    ASSERT_TRUE(a.map.internalCopy());
    Pasteboard &pasteboard = Pasteboard::generalPasteboard();
    EXPECT_TRUE(pasteboard.hasType(MindMapPasteboardType));
    EXPECT_EQ(pasteboard.string(), "X");       // the focused topic's text travels beside the parcel
    EXPECT_EQ(a.document.undo.undoCount(), 0); // copying records nothing

    Map b(storeB, "Other");
    MindMapNode *target = b.add(b.theme, "Target");
    b.map.setSelectedElement(target);
    b.map.paste();

    ASSERT_EQ(childTexts(target), QStringList({"X", "Y"}));
    MindMapNode *px = target->childAtIndex(0);
    EXPECT_EQ(childTexts(px), QStringList({"X1", "X2"}));
    ASSERT_EQ(b.map.crossLinks().size(), 1);
    EXPECT_EQ(b.map.crossLinks().first()->sourceNode(), px->childAtIndex(0));
    EXPECT_EQ(b.map.crossLinks().first()->targetNode(), target->childAtIndex(1));
    ASSERT_EQ(b.map.nodeGroups().size(), 1);
    EXPECT_EQ(b.map.nodeGroups().first()->nodes(),
              QList<MindMapNode *>({px->childAtIndex(0), px->childAtIndex(1)}));
    EXPECT_EQ(px->childAtIndex(0)->embeddedImageName(), embedded);
    ASSERT_EQ(px->childAtIndex(1)->containedElements().size(), 1);
    ASSERT_EQ(px->childAtIndex(0)->parentRelation()->containedElements().size(), 1);
    ASSERT_EQ(b.map.crossLinks().first()->containedElements().size(), 1);
    // The pictures came along into the other map's store, also those on the lines.
    for (const QString &key : {embedded, free, onParentLine, onCrossLink})
        EXPECT_TRUE(QFileInfo::exists(storeB->customImageFilePath(key))) << key.toStdString();
    // Pasted elements are new elements: their GUIDs are their own.
    EXPECT_NE(px->guid(), x->guid());
    // The pasted roots are selected; one "Paste" step undoes it all.
    EXPECT_EQ(b.map.focusedElement(), px);
    EXPECT_EQ(b.map.selection().size(), 2);
    EXPECT_EQ(b.map.loadingState(), MindMapLoadingState::Idle);
    EXPECT_EQ(b.document.undo.undoCount(), 1);
    EXPECT_EQ(b.document.undo.undoActionName(), localizedString("action_paste"));
    b.document.undo.undo();
    EXPECT_EQ(b.map.nodes().size(), 2);
    EXPECT_TRUE(b.map.crossLinks().isEmpty());
    EXPECT_TRUE(b.map.nodeGroups().isEmpty());

    // Nothing selected, or as central theme: the parcel becomes new central themes.
    // (Undo reloaded the map: topics are found again, old pointers are gone.)
    MindMapNode *theme = b.map.centralThemes().first().get();
    b.map.dropSelection();
    b.map.paste();
    EXPECT_EQ(b.map.centralThemes().size(), 3);
    b.map.setSelectedElement(theme);
    b.map.pasteAsCentralTheme();
    EXPECT_EQ(b.map.centralThemes().size(), 5);
}

TEST_F(ClipboardTest, CutMovesABranchToAnotherMap) {
    Map a(storeA);
    MindMapNode *x = a.add(a.theme, "X");
    a.add(x, "X1");
    a.map.setSelectedElement(x);
    a.map.cut();
    EXPECT_EQ(a.map.nodes().size(), 1);
    EXPECT_EQ(a.document.undo.undoActionName(), localizedString("action_delete"));

    Map b(storeB);
    b.map.setSelectedElement(b.theme);
    b.map.paste();
    ASSERT_EQ(childTexts(b.theme), QStringList{"X"});
    EXPECT_EQ(childTexts(b.theme->childAtIndex(0)), QStringList{"X1"});

    // Undoing the cut brings the branch back; the clipboard keeps its copy.
    a.document.undo.undo();
    EXPECT_EQ(a.map.nodes().size(), 3);
    EXPECT_TRUE(Pasteboard::generalPasteboard().hasType(MindMapPasteboardType));

    // A focused cross link is neither copied nor cut.
    MindMapNode *p = a.map.nodes().at(1).get();
    MindMapNode *q = a.add(a.map.nodes().at(0).get(), "Q");
    CrossLink *link = a.map.addCrossLinkFromSource(p, q);
    Pasteboard::generalPasteboard().clearContents();
    a.map.setSelectedElement(link);
    const int steps = a.document.undo.undoCount();
    a.map.cut();
    EXPECT_EQ(a.map.crossLinks().size(), 1);
    EXPECT_EQ(a.document.undo.undoCount(), steps);
    EXPECT_FALSE(Pasteboard::generalPasteboard().hasType(MindMapPasteboardType));
}

TEST_F(ClipboardTest, DeleteAsksOnlyBeforeEmptyingTheMap) {
    Map m(storeA);
    MindMapNode *second = m.map.addNode(nullptr, QPointF(0, 300));
    m.map.rethinkCentralThemes();
    MindMapNode *child = m.add(m.theme, "C");
    int asked = 0;
    bool answer = false;
    test::ScriptedDialogs dialogs;
    dialogs.deletion = [&](MindMap *, const QString &message, const QString &informative) {
        ++asked;
        EXPECT_EQ(message, localizedString("action_delete"));
        EXPECT_EQ(informative, localizedString("editor_delete_all_topics_warning"));
        return answer;
    };
    ScopedMindMapDialogs askedHere(&m.map, &dialogs);
    m.map.setSelectedElement(m.theme);
    m.map.selectElement(second, true);
    m.map.selectElement(child, true); // inside a selected branch: still "all topics"
    EXPECT_TRUE(m.map.selectionContainsAllNodes());
    m.map.deleteSelection();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m.map.nodes().size(), 3); // cancelled: nothing changes, no step
    EXPECT_EQ(m.document.undo.undoCount(), 0);

    // One theme left out: no question.
    m.map.setSelectedElement(m.theme);
    EXPECT_FALSE(m.map.selectionContainsAllNodes());
    m.map.deleteSelection();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m.map.nodes().size(), 1);

    answer = true;
    m.map.setSelectedElement(second);
    m.map.deleteSelection();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(m.map.isEmpty());
    EXPECT_EQ(m.document.undo.undoCount(), 2);
}

TEST_F(ClipboardTest, DeleteRemovesSelectionRootsAndCleansLinksAndGroupsUndoably) {
    Map m(storeA);
    MindMapNode *x = m.add(m.theme, "X");
    MindMapNode *x1 = m.add(x, "X1");
    MindMapNode *y = m.add(m.theme, "Y");
    CrossLink *link = m.map.internalAddCrossLinkFromSource(x1, y);
    NodeGroup *branchGroup = m.map.createNodeGroupLoading({x, x1});
    m.map.createNodeGroupLoading({x1, y});
    MindMapSearchData search("X");
    search.setScope(SearchScopeText);
    m.map.setSearchData(&search);
    ASSERT_FALSE(m.map.searchMatches().isEmpty());

    // A topic and a cross link together delete nothing, yet record the step.
    m.map.setSelectedElement(x);
    m.map.selectElement(link, true);
    m.map.deleteSelection();
    EXPECT_EQ(m.map.nodes().size(), 4);
    EXPECT_EQ(m.document.undo.undoCount(), 1);

    // A topic with a selected child: the branch goes once.
    m.map.setSelectedElement(x);
    m.map.selectElement(x1, true);
    m.map.deleteSelection();
    EXPECT_EQ(childTexts(m.theme), QStringList{"Y"});
    EXPECT_TRUE(m.map.crossLinks().isEmpty());
    // Groups forget the removed topics; a group left without any stays, unseen, until saved.
    ASSERT_EQ(m.map.nodeGroups().size(), 2);
    EXPECT_TRUE(branchGroup->nodes().isEmpty());
    EXPECT_EQ(m.map.nodeGroups().last()->nodes(), QList<MindMapNode *>{y});
    EXPECT_TRUE(m.map.searchMatches().isEmpty());
    EXPECT_EQ(m.document.undo.undoActionName(), localizedString("action_delete"));

    m.document.undo.undo();
    m.document.undo.undo();
    EXPECT_EQ(m.map.nodes().size(), 4);
    EXPECT_EQ(m.map.crossLinks().size(), 1);
    EXPECT_EQ(m.map.nodeGroups().size(), 2);

    // Non-topic kinds: a cross link, a free text and a group border.
    MindMapNode *theme = m.map.centralThemes().first().get();
    MindMapText *label = theme->addText();
    ASSERT_NE(label, nullptr);
    m.map.setSelectedElement(m.map.crossLinks().first().get());
    m.map.deleteSelection();
    EXPECT_TRUE(m.map.crossLinks().isEmpty());
    m.map.setSelectedElement(label);
    m.map.deleteSelection();
    EXPECT_TRUE(theme->containedElements().isEmpty());
    m.map.setSelectedElement(m.map.nodeGroups().first().get());
    m.map.deleteSelection();
    EXPECT_EQ(m.map.nodeGroups().size(), 1);
    EXPECT_EQ(m.map.nodeGroups().first()->nodes().size(), 2);
    EXPECT_EQ(m.map.nodes().size(), 4);
}

TEST_F(ClipboardTest, DeleteAltKeepsTheChildren) {
    Map m(storeA);
    MindMapNode *xNode = m.add(m.theme, "X");
    MindMapNode *topic = m.add(m.theme, "Topic");
    m.add(m.theme, "Y");
    MindMapNode *aNode = m.add(topic, "A");
    MindMapNode *bNode = m.add(topic, "B");
    topic->setCollapsed(true);
    // A link from a child to its new parent would join a topic to its parent: it goes; one to
    // the parent's other child stays.
    m.map.internalAddCrossLinkFromSource(aNode, m.theme);
    CrossLink *kept = m.map.internalAddCrossLinkFromSource(bNode, xNode);
    m.map.setSelectedElement(topic);
    m.map.deleteAlt();
    EXPECT_EQ(childTexts(m.theme), QStringList({"X", "Y", "A", "B"}));
    ASSERT_EQ(m.map.crossLinks().size(), 1);
    EXPECT_EQ(m.map.crossLinks().first().get(), kept);
    EXPECT_EQ(m.document.undo.undoActionName(), localizedString("action_delete"));

    // A central theme's children become central themes.
    m.map.setSelectedElement(m.theme);
    m.map.deleteAlt();
    QStringList themes;
    for (const MindMapNodePtr &theme : m.map.centralThemes())
        themes << theme->text();
    EXPECT_EQ(themes, QStringList({"X", "Y", "A", "B"}));
    EXPECT_EQ(m.document.undo.undoCount(), 2);

    // Nothing focused: nothing happens, no step.
    m.map.dropSelection();
    m.map.deleteAlt();
    EXPECT_EQ(m.document.undo.undoCount(), 2);
}

TEST_F(ClipboardTest, PastingText) {
    Map m(storeA);
    Pasteboard &pasteboard = Pasteboard::generalPasteboard();
    // No topic focused: nothing, no step.
    pasteboard.setContents({{PasteboardTypeString, "loose"}});
    m.map.dropSelection();
    m.map.paste();
    EXPECT_EQ(m.map.nodes().size(), 1);
    EXPECT_EQ(m.document.undo.undoCount(), 0);

    struct Case {
        const char *name;
        QByteArray text;
        QString expected;
    } cases[] = {
        {"line break kept", "first\nsecond", "first\nsecond"},
        {"tab becomes a space", "a\tb", "a b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pasteboard.setContents({{PasteboardTypeString, c.text}});
        m.map.setSelectedElement(m.theme);
        m.map.paste();
        MindMapNode *made = m.theme->children().last().get();
        EXPECT_EQ(made->text(), c.expected);
        EXPECT_EQ(m.map.focusedElement(), made);
    }
    EXPECT_EQ(m.document.undo.undoCount(), 2);
    EXPECT_EQ(m.document.undo.undoActionName(), localizedString("action_paste"));
    // Text is never pasted as a central theme.
    m.map.pasteAsCentralTheme();
    EXPECT_EQ(m.map.centralThemes().size(), 1);

    // A parcel and text together: the parcel wins.
    m.map.setSelectedElement(m.theme->childAtIndex(0));
    ASSERT_TRUE(m.map.internalCopy());
    QList<Pasteboard::Item> both{{MindMapPasteboardType, pasteboard.dataForType(MindMapPasteboardType)},
                                 {PasteboardTypeString, "plain"}};
    pasteboard.setContents(both);
    m.map.setSelectedElement(m.theme);
    m.map.paste();
    EXPECT_EQ(m.theme->children().last()->text(), "first\nsecond");
}

// Other programs take the label's text from the clipboard as the characters it shows; the
// parcel keeps the markup for a paste into a map.
TEST_F(ClipboardTest, CopiedLabelOffersItsShownCharactersAsText) {
    struct Case {
        const char *name;
        QString text;
        TextFormat format;
        QString shown;
    } cases[] = {
        {"markdown", "**Bold** and _it_", TextFormatMarkdown, "Bold and it"},
        {"rich", QString::fromUtf16(u"\\*bold\\* in C:\\\\\\/dir\\/"), TextFormatRich, "bold in C:\\dir"},
        {"plain", "a *star* stays", TextFormatPlain, "a *star* stays"},
    };
    Map m(storeA);
    MindMapText *label = m.theme->addText();
    ASSERT_NE(label, nullptr);
    Pasteboard &pasteboard = Pasteboard::generalPasteboard();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        label->setText(c.text, c.format);
        m.map.setSelectedElement(label);
        ASSERT_TRUE(m.map.internalCopy());
        EXPECT_EQ(pasteboard.string(), c.shown);

        Map other(storeB);
        other.map.setSelectedElement(other.theme);
        other.map.paste();
        ASSERT_EQ(other.theme->containedElements().size(), 1);
        auto *pasted = dynamic_cast<MindMapText *>(other.theme->containedElements().first().get());
        ASSERT_NE(pasted, nullptr);
        EXPECT_EQ(pasted->text(), label->text());
        EXPECT_EQ(pasted->textFormat(), c.format);
    }
}

TEST_F(ClipboardTest, PictureWithoutParcelGoesToTheNodeEditor) {
    Map m(storeA);
    PictureEditor editor;
    m.map.setNodeEditor(&editor);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture(30, qRgb(0, 128, 0)).save(&buffer, "PNG");
    }
    Pasteboard::generalPasteboard().setContents({{PasteboardTypePNG, png}});
    EXPECT_EQ(Pasteboard::generalPasteboard().image().size(), QSize(30, 30));
    m.map.dropSelection();
    m.map.paste();
    EXPECT_EQ(editor.pictures, 1);
    EXPECT_EQ(editor.pictureTarget, nullptr);
    m.map.setSelectedElement(m.theme);
    m.map.paste();
    EXPECT_EQ(editor.pictureTarget, m.theme);
    m.map.setNodeEditor(nullptr);
}

TEST_F(ClipboardTest, OutlineOnTheClipboardAndPastedBackAsList) {
    Map m(storeA);
    MindMapNode *x = m.add(m.theme, "X\nwith break");
    MindMapNode *x1 = m.add(x, "X1");
    m.add(m.theme, "Y");
    x1->setNote("note\n\nend", TextFormatPlain);
    Pasteboard &pasteboard = Pasteboard::generalPasteboard();

    m.map.copyAsOutline();
    const QByteArray whole = pasteboard.dataForType(PasteboardTypeString);
    EXPECT_EQ(whole,
              QByteArray("\xEF\xBB\xBF"
                         "Theme\n\tX with break\n\t\tX1\n\t\t[\n\t\tnote\n\t\t\n\t\tend\n\t\t]\n\tY\n"));
    m.map.setSelectedElement(x);
    m.map.copySelectionAsOutline();
    EXPECT_EQ(pasteboard.dataForType(PasteboardTypeString),
              QByteArray("\xEF\xBB\xBFX with break\n\tX1\n\t[\n\tnote\n\t\n\tend\n\t]\n"));
    EXPECT_EQ(m.document.undo.undoCount(), 0);

    // Without a picture renderer nothing is copied and the clipboard keeps its text.
    m.map.copyAsImage();
    EXPECT_FALSE(pasteboard.hasType(PasteboardTypePNG));
    MindMap::setMapBitmapRenderer([](MindMap *, bool selectionOnly, QuorvixError *) {
        return selectionOnly ? QByteArray("selection-png") : QByteArray();
    });
    m.map.copyAsImage();
    EXPECT_FALSE(pasteboard.hasType(PasteboardTypePNG));
    m.map.copySelectionAsImage();
    EXPECT_EQ(pasteboard.dataForType(PasteboardTypePNG), "selection-png");

    // The whole outline pasted as a list under another map's topic gives the tree back.
    pasteboard.setContents({{PasteboardTypeString, whole}});
    Map b(storeB, "Root");
    b.map.setSelectedElement(b.theme);
    b.map.pasteTextAsList();
    ASSERT_EQ(childTexts(b.theme), QStringList{"Theme"});
    MindMapNode *copy = b.theme->childAtIndex(0);
    EXPECT_EQ(childTexts(copy), QStringList({"X with break", "Y"}));
    MindMapNode *copyX1 = copy->childAtIndex(0)->childAtIndex(0);
    EXPECT_EQ(copyX1->text(), "X1");
    EXPECT_EQ(copyX1->noteAsPlainText(), "note\n\nend");
    EXPECT_EQ(b.map.selection().size(), 4);
    EXPECT_EQ(b.document.undo.undoActionName(), localizedString("action_paste_text_as_list"));
    b.document.undo.undo();
    EXPECT_EQ(b.map.nodes().size(), 1);
}

// Text copied from the middle of an indented list begins indented: lines indented alike stay
// siblings, and a line indented less than the one before leaves its branch.
TEST_F(ClipboardTest, ListPastedFromIndentedTextNestsByIndentation) {
    struct Case {
        const char *name;
        QByteArray text;
        QStringList outline; // each topic below the target, two spaces a level
    } cases[] = {
        {"one tab before every line", "\tMilk\n\tEggs\n\t\tBrown\n\tBread",
         {"Milk", "Eggs", "  Brown", "Bread"}},
        {"the first line deepest", "\t\tA\n\tB\nC", {"A", "B", "C"}},
        {"a deeper line, then back", "\tA\n\t\tA1\n\tB", {"A", "  A1", "B"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pasteboard::generalPasteboard().setContents({{PasteboardTypeString, c.text}});
        Map m(storeA);
        m.map.setSelectedElement(m.theme);
        m.map.pasteTextAsList();
        QStringList outline;
        std::function<void(const MindMapNode *, int)> walk = [&](const MindMapNode *node, int level) {
            for (const MindMapNodePtr &child : node->children()) {
                outline << QString(2 * level, u' ') + child->text();
                walk(child.get(), level + 1);
            }
        };
        walk(m.theme, 0);
        EXPECT_EQ(outline, c.outline);
    }
}

TEST_F(ClipboardTest, ParcelsFromOutsideAreCheckedAndFailuresShown) {
    Map m(storeA);
    MindMapNode *x = m.add(m.theme, "X");
    const QString existing = x->guid();
    Pasteboard &pasteboard = Pasteboard::generalPasteboard();
    // Topics naming each other as parents, and a GUID of a topic already in the map.
    const QByteArray hostile = "<quorvix-mindmaps doc-version=\"3\"><selection type=\"node\"><topics>"
                               "<topic id=\"1\" parent=\"2\" text=\"P\" guid=\"" +
                               existing.toUtf8() +
                               "\"/>"
                               "<topic id=\"2\" parent=\"1\" text=\"Q\"/>"
                               "</topics></selection></quorvix-mindmaps>";
    pasteboard.setContents({{MindMapPasteboardType, hostile}});
    m.map.setSelectedElement(m.theme);
    m.map.paste();
    EXPECT_TRUE(recorder.shown.isEmpty());
    EXPECT_EQ(m.map.nodes().size(), 4);
    for (const MindMapNodePtr &node : m.map.nodes()) {
        int depth = 0; // every topic reaches a root: no cycle was made
        for (MindMapNode *p = node->parent(); p && depth < 10; p = p->parent())
            ++depth;
        EXPECT_LT(depth, 10);
        if (node.get() != x) {
            EXPECT_NE(node->guid(), existing);
        }
    }
    EXPECT_EQ(m.map.nodeWithGuid(existing), x);

    // Cross links no map may hold (a topic to itself, a topic to its parent, a second link between
    // the same two topics) are left out; the one valid link comes along.
    const QByteArray badLinks = "<quorvix-mindmaps doc-version=\"3\"><selection type=\"node\"><topics>"
                                "<topic id=\"1\" text=\"R\"/><topic id=\"2\" parent=\"1\" text=\"S\"/>"
                                "<topic id=\"3\" parent=\"1\" text=\"T\"/></topics><relations>"
                                "<relation source=\"2\" target=\"2\"/><relation source=\"1\" target=\"2\"/>"
                                "<relation source=\"2\" target=\"3\"/><relation source=\"3\" target=\"2\"/>"
                                "</relations></selection></quorvix-mindmaps>";
    pasteboard.setContents({{MindMapPasteboardType, badLinks}});
    m.map.setSelectedElement(x);
    m.map.paste();
    ASSERT_EQ(x->childCount(), 1);
    MindMapNode *pastedRoot = x->childAtIndex(0);
    ASSERT_EQ(m.map.crossLinks().size(), 1);
    EXPECT_EQ(m.map.crossLinks().first()->sourceNode(), pastedRoot->childAtIndex(0));
    EXPECT_EQ(m.map.crossLinks().first()->targetNode(), pastedRoot->childAtIndex(1));
    m.map.setSelectedElement(m.theme);

    // A picture parcel with no topic to take it: the reader's error is shown, no step is made.
    const int steps = m.document.undo.undoCount();
    pasteboard.setContents({{MindMapPasteboardType,
                             "<quorvix-mindmaps><selection type=\"image\"><image name=\"abc\"/></selection>"
                             "</quorvix-mindmaps>"}});
    m.map.dropSelection();
    m.map.paste();
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown.first()->title(), localizedString("error_caption"));
    EXPECT_EQ(recorder.shown.first()->message(), localizedString("error_paste_image_only_in_topics"));
    EXPECT_EQ(recorder.shown.first()->state(), quint64(FeedbackStateError));
    EXPECT_EQ(m.document.undo.undoCount(), steps);
    EXPECT_TRUE(m.map.hasDelayedUndoState()); // dropped by the next step
    EXPECT_EQ(m.map.loadingState(), MindMapLoadingState::Idle);

    // Data beyond the pasteboard's limit reads as nothing.
    pasteboard.setContents({{MindMapPasteboardType, QByteArray(Pasteboard::maximumDataSize + 1, 'x')}});
    EXPECT_TRUE(pasteboard.dataForType(MindMapPasteboardType).isEmpty());
    m.map.setSelectedElement(m.theme);
    m.map.paste();
    EXPECT_EQ(recorder.shown.size(), 2);
    EXPECT_EQ(recorder.shown.last()->message(), localizedString("db_unspecified_error"));
    EXPECT_EQ(m.map.nodes().size(), 7);
    pasteboard.clearContents();
}

// A parcel of a chain of topics as deep as a map may be: pasted below the central theme its last
// topic lies at the deepest level a map is opened with; one level further down the paste is
// refused and said, so that no paste makes a map that cannot be opened again.
TEST_F(ClipboardTest, PasteNeverNestsTopicsDeeperThanAMapOpens) {
    QByteArray parcel = "<quorvix-mindmaps doc-version=\"3\"><selection type=\"node\"><topics>";
    for (int i = 0; i < kMaximumTopicDepth; ++i)
        parcel += "<topic id=\"" + QByteArray::number(i) + "\" parent=\"" + QByteArray::number(i - 1) +
                  "\" text=\"t\"/>";
    parcel += "</topics></selection></quorvix-mindmaps>";
    Pasteboard::generalPasteboard().setContents({{MindMapPasteboardType, parcel}});

    Map m(storeA);
    MindMapNode *child = m.add(m.theme, "Child");
    m.map.setSelectedElement(child);
    m.map.paste();
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown.first()->message(), localizedString("error_paste_too_deeply_nested"));
    EXPECT_EQ(m.map.nodes().size(), 2);
    EXPECT_EQ(m.document.undo.undoCount(), 0);

    m.map.setSelectedElement(m.theme);
    m.map.paste();
    EXPECT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(m.map.nodes().size(), 2 + kMaximumTopicDepth);
    const QByteArray saved = QvrxMindMapWriter::writeMindMap(&m.map, nullptr);
    MindMap reopened;
    QuorvixError error;
    EXPECT_TRUE(QvrxMindMapReader::readMindMap(&reopened, saved, &error)) << error.failureReason.toStdString();
    EXPECT_EQ(reopened.nodes().size(), 2 + kMaximumTopicDepth);
}

// Paste Text as List makes no map that could not be opened again: below a topic near the deepest
// level, a list whose lines nest one level too deep is refused and said, one that reaches the
// deepest level exactly goes in and the saved map reads back; a text of more topics than an import
// makes is refused as well. A refused list leaves the map as it was, with no undo step.
TEST_F(ClipboardTest, TextListNeverNestsDeeperOrMakesMoreTopicsThanAMapOpens) {
    constexpr int chain = kMaximumTopicDepth - 5;
    QByteArray parcel = "<quorvix-mindmaps doc-version=\"3\"><selection type=\"node\"><topics>";
    for (int i = 0; i < chain; ++i)
        parcel += "<topic id=\"" + QByteArray::number(i) + "\" parent=\"" + QByteArray::number(i - 1) +
                  "\" text=\"t\"/>";
    parcel += "</topics></selection></quorvix-mindmaps>";
    Pasteboard &pasteboard = Pasteboard::generalPasteboard();
    pasteboard.setContents({{MindMapPasteboardType, parcel}});
    Map m(storeA);
    m.map.setSelectedElement(m.theme);
    m.map.paste();
    ASSERT_EQ(m.map.nodes().size(), 1 + chain);
    MindMapNode *deepest = m.theme;
    while (!deepest->children().isEmpty())
        deepest = deepest->childAtIndex(0);
    ASSERT_EQ(deepest->nodeLevel(), chain);
    const int steps = m.document.undo.undoCount();

    // Levels 1 to n below the topic, one line each.
    auto levels = [](int n) {
        QByteArray text;
        for (int i = 0; i < n; ++i)
            text += QByteArray(i, '\t') + "L" + QByteArray::number(i) + "\n";
        return text;
    };
    pasteboard.setContents({{PasteboardTypeString, levels(6)}});
    m.map.setSelectedElement(deepest);
    m.map.pasteTextAsList();
    ASSERT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(recorder.shown.first()->message(), localizedString("error_paste_too_deeply_nested"));
    EXPECT_EQ(m.map.nodes().size(), 1 + chain);
    EXPECT_EQ(m.document.undo.undoCount(), steps);

    pasteboard.setContents({{PasteboardTypeString, levels(5)}});
    m.map.setSelectedElement(deepest);
    m.map.pasteTextAsList();
    EXPECT_EQ(recorder.shown.size(), 1);
    EXPECT_EQ(m.map.nodes().size(), 1 + chain + 5);
    const QByteArray saved = QvrxMindMapWriter::writeMindMap(&m.map, nullptr);
    MindMap reopened;
    QuorvixError error;
    EXPECT_TRUE(QvrxMindMapReader::readMindMap(&reopened, saved, &error)) << error.failureReason.toStdString();
    EXPECT_EQ(reopened.nodes().size(), 1 + chain + 5);

    // One line more than an import makes, even at the top of a map.
    QByteArray many;
    many.reserve(2 * (kMaximumImportedTopics + 1));
    for (qint64 i = 0; i <= kMaximumImportedTopics; ++i)
        many += "t\n";
    pasteboard.setContents({{PasteboardTypeString, many}});
    Map small(storeB);
    small.map.setSelectedElement(small.theme);
    small.map.pasteTextAsList();
    ASSERT_EQ(recorder.shown.size(), 2);
    EXPECT_EQ(recorder.shown.last()->message(),
              localizedString("error_paste_too_many_topics").arg(kMaximumImportedTopics));
    EXPECT_EQ(small.map.nodes().size(), 1);
    EXPECT_EQ(small.document.undo.undoCount(), 0);
}

// Under a real X server the map's copies must be readable by other programs: the test program
// runs itself in an X server of its own on the xcb platform, copies, and lets xclip read the clipboard.
TEST(ClipboardOnX11, OtherProgramsReadOurClipboard) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // The child: own the clipboard while xclip asks for it.
        Map m(nullptr);
        m.add(m.theme, "Child");
        m.map.setSelectedElement(m.theme);
        auto readClipboard = [](const QStringList &args) {
            QProcess xclip;
            xclip.start(QStringLiteral("xclip"), args);
            QElapsedTimer timer;
            timer.start();
            while (xclip.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                xclip.waitForFinished(20);
            }
            return xclip.readAllStandardOutput();
        };
        m.map.copyAsOutline();
        EXPECT_EQ(readClipboard({"-o", "-selection", "clipboard"}),
                  QByteArray("\xEF\xBB\xBFTheme\n\tChild\n"));
        ASSERT_TRUE(m.map.internalCopy());
        EXPECT_EQ(readClipboard({"-o", "-selection", "clipboard"}), QByteArray("Theme"));
        const QByteArray parcel =
            readClipboard({"-o", "-selection", "clipboard", "-t", "Quorvix MindMap type"});
        EXPECT_TRUE(parcel.startsWith("<?xml")) << parcel.left(80).constData();
        EXPECT_TRUE(parcel.contains("<selection type=")) << parcel.left(200).constData();
        return;
    }
    if (!virtualDisplayAvailable() || !toolAvailable("xclip"))
        GTEST_SKIP() << "Xvfb or xclip is not installed";
    const ToolResult run = runInVirtualDisplay(
        QStringLiteral("1280x1024x24"), QCoreApplication::applicationFilePath(),
        {"--gtest_filter=ClipboardOnX11.OtherProgramsReadOurClipboard", "-platform", "xcb"}, 120000);
    EXPECT_EQ(run.exitCode, 0) << run.out.constData() << run.err.constData();
    EXPECT_TRUE(run.out.contains("[  PASSED  ] 1 test")) << run.out.constData();
}
