// Drops into the map: synthesized drag events with each kind of dragged data.

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include "base/attributed_string.h"
#include "canvas/mind_map_drop_handler.h"
#include "canvas/pasted_html.h"
#include "canvas_fixture.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/mind_map_image.h"
#include "model/node_icon.h"
#include "platform/pasteboard.h"
#include "platform/string_table.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// A canvas whose in-place editing a test switches on.
class EditingViewer : public MindMapViewer {
public:
    // Read afresh by the override below on every call, so a test can flip it between two events
    // sent to the same viewer.
    bool editing = false;
    bool isInplaceEditing() const override { return editing; }
};

// Encodes a square picture of one flat colour as PNG, wholly in memory. The buffer writes straight
// into the returned array, so no file is needed; tests that want one pass the result to file().
QByteArray pngBytes(QColor color, int size = 40) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A QImage made from a size starts with undefined pixels, so the fill is what gives the
    // picture a known content.
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Fixture for drops: it installs a drop handler on the canvas and replaces its popup menu with a
// callback that notes the offered items and triggers the one named in choose. Tests set choose
// first, call drag(), then look at the map, the undo stack and the recorded fields.
class DropTest : public CanvasTest {
protected:
    // The base set-up has to run first, as the map and the viewer are used right after it.
    void SetUp() override {
        CanvasTest::SetUp();
        // Pictures are stored under the temporary folder, so what a test stores disappears with
        // it.
        map->setImageStore(std::make_shared<CustomImageStore>(dir.filePath(QStringLiteral("pictures"))));
        auto owned = std::make_unique<MindMapDropHandler>(viewer.get());
        // The viewer takes ownership below, which leaves the unique pointer empty; this plain
        // pointer is how tests still reach the handler.
        handler = owned.get();
        // Stands in for showing the menu, which would wait for a user. It runs inside the drop, so
        // the chosen action has taken effect by the time drag() returns.
        handler->setMenuPresenter([this](QMenu *menu, const QPoint &) {
            shownItems.clear();
            for (QAction *action : menu->actions()) {
                shownItems << action->objectName();
                EXPECT_TRUE(action->isEnabled());
            }
            // Actions are found by object name rather than by visible text, which keeps the tests
            // independent of the language.
            if (QAction *chosen = menu->findChild<QAction *>(choose))
                chosen->trigger();
            // The presenter disposes of the menu. This has to come after the trigger, because the
            // chosen action is a child of the menu and is destroyed with it.
            delete menu;
        });
        viewer->setDropHandler(std::move(owned));
    }

    // Sends an enter, a move and (optionally) a drop at a view point; answers the drop's action.
    Qt::DropAction drag(QMimeData *data, QPoint p, bool drop = true,
                        Qt::DropActions offered = Qt::CopyAction | Qt::LinkAction | Qt::MoveAction) {
        QDragEnterEvent enter(p, offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewer.get(), &enter);
        // An event carries a proposed action even when nobody accepts it, so a refusal is recorded
        // as IgnoreAction instead of trusting dropAction() alone.
        entered = enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
        QDragMoveEvent moveEvent(p, offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewer.get(), &moveEvent);
        moved = moveEvent.isAccepted() ? moveEvent.dropAction() : Qt::IgnoreAction;
        // Read between the move and the drop, because a finished drop is expected to have cleared
        // the mark.
        targetWhileDragging = map->dropTarget();
        // Without a drop the drag is left hanging over the canvas, mark included; the leave test
        // depends on that.
        if (!drop)
            return moved;
        // Sent even if the enter and the move were refused, which a real drag would not do. A test
        // that expects IgnoreAction here thus checks that the drop refuses by itself.
        QDropEvent dropEvent(p, offered, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewer.get(), &dropEvent);
        return dropEvent.isAccepted() ? dropEvent.dropAction() : Qt::IgnoreAction;
    }
    // A view point over bare canvas, given in map coordinates and converted by at(). Tests rely on
    // no topic of the fixture lying there.
    QPoint empty() const { return at(QPointF(-300, 200)); }
    // Writes a file below the temporary folder and returns its full path. The file is closed when
    // the function returns, so the content is on disk before a drop refers to it. An existing file
    // of that name is overwritten.
    QString file(const QString &name, const QByteArray &content) {
        const QString path = dir.filePath(name);
        // QFile does not create folders, so a name such as "maps/notes.pdf" needs its parent made
        // first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }

    // Not owned; the viewer holds the handler.
    MindMapDropHandler *handler = nullptr;
    // Object names of the last presented menu, in menu order. A drop that presents no menu leaves
    // the old list, so tests clear it before they compare.
    QStringList shownItems;
    // Object name of the action the presenter triggers; a name that is not in the menu triggers
    // nothing.
    QString choose;
    // Answers to the latest enter and move, with IgnoreAction standing for a refusal.
    Qt::DropAction entered = Qt::IgnoreAction, moved = Qt::IgnoreAction;
    // The map's drop target as it was after the move and before any drop.
    MindMapNode *targetWhileDragging = nullptr;
    QTemporaryDir dir;
};

TEST_F(DropTest, AColourRecoloursTheTopicUnderItAsOneUndoStep) {
    QMimeData data;
    // The alpha of 60 is deliberate: the fill is later compared with the same colour without an
    // alpha, that is 255, so a handler that kept the transparency would fail.
    data.setColorData(QColor(10, 120, 200, 60));
    // Over empty canvas: refused, nothing changes.
    EXPECT_EQ(drag(&data, empty()), Qt::IgnoreAction);
    // The refusal has to come at the enter already, not just at the drop.
    EXPECT_EQ(entered, Qt::IgnoreAction);
    EXPECT_EQ(document.undo.undoCount(), 0);

    // Over a topic: a copy, marked while dragging, and the fill made fully opaque.
    EXPECT_EQ(drag(&data, at(a)), Qt::CopyAction);
    EXPECT_EQ(entered, Qt::CopyAction);
    EXPECT_EQ(targetWhileDragging, a);
    // The mark is kept in two places, the map's target and the topic's own flag, and both have to
    // be reset.
    EXPECT_EQ(map->dropTarget(), nullptr);
    EXPECT_FALSE(a->isDropTarget());
    EXPECT_EQ(a->fillColor().toQColor(), QColor(10, 120, 200));
    EXPECT_EQ(document.undo.undoCount(), 1);
    EXPECT_EQ(document.undo.undoActionName(), localizedString(QStringLiteral("undoable_op_change_style")));
    document.undo.undo();
    // The topic is fetched from the map again instead of through a, so the check does not depend
    // on the same node object surviving the undo. It does depend on this topic being second in the
    // node list.
    EXPECT_NE(map->nodes().at(1)->fillColor().toQColor(), QColor(10, 120, 200));
}

TEST_F(DropTest, TextOverATopicClearsTheMarkAndBecomesTopics) {
    QMimeData data;
    data.setText(QStringLiteral("first idea"));
    // Text is accepted over a topic but does not mark it, unlike a colour.
    EXPECT_EQ(drag(&data, at(a), false), Qt::CopyAction);
    EXPECT_EQ(targetWhileDragging, nullptr);
    EXPECT_FALSE(a->isDropTarget());
    const qsizetype before = a->children().size();
    EXPECT_EQ(drag(&data, at(a)), Qt::CopyAction);
    ASSERT_EQ(a->children().size(), before + 1);
    EXPECT_EQ(a->children().last()->text(), QStringLiteral("first idea"));

    // HTML goes before plain text; what it refers to is not loaded and is left out.
    QMimeData html;
    // The picture file really exists, so its absence from the result cannot be put down to a
    // broken reference.
    html.setHtml(QStringLiteral("<p><b>bold</b> plan <img src=\"file://%1\"></p>")
                     .arg(file(QStringLiteral("p.png"), pngBytes(Qt::red))));
    // The plain text differs from the HTML, so the expected "bold plan" can come from the HTML
    // alone.
    html.setText(QStringLiteral("plain"));
    EXPECT_EQ(drag(&html, at(b)), Qt::CopyAction);
    ASSERT_FALSE(b->children().isEmpty());
    EXPECT_EQ(b->children().last()->textAsPlainText(), QStringLiteral("bold plan"));
    // The picture leaves no placeholder between "a" and "b", and the paragraph break becomes a
    // single newline.
    const AttributedString text = MindMapDropHandler::attributedStringFromHtml(
        QStringLiteral("<p>a<img src=\"x.png\">b</p><p><i>c</i></p>"));
    EXPECT_EQ(text.string(), QStringLiteral("ab\nc"));
}

TEST_F(DropTest, FilesAndWebAddressesBecomeLinks) {
    // The name contains a space: the link has to hold the plain path, not a percent-encoded
    // address.
    const QString pdf = file(QStringLiteral("Quarterly report.pdf"), "%PDF-1.4\n");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(pdf)});

    // On a topic: that topic links to the file.
    EXPECT_EQ(drag(&files, at(a)), Qt::LinkAction);
    ASSERT_TRUE(a->diagramLink());
    EXPECT_EQ(a->diagramLink()->linkType(), LinkURL);
    EXPECT_EQ(a->diagramLink()->linkID(), pdf);

    // On empty canvas with nothing selected: a central theme named after the file.
    map->setSelectedElement(nullptr);
    const qsizetype themes = map->centralThemes().size();
    EXPECT_EQ(drag(&files, empty()), Qt::LinkAction);
    ASSERT_EQ(map->centralThemes().size(), themes + 1);
    MindMapNode *made = map->centralThemes().last().get();
    EXPECT_EQ(made->textAsPlainText(), QStringLiteral("Quarterly report.pdf"));
    EXPECT_EQ(made->diagramLink()->linkID(), pdf);

    // A web address on empty canvas with nothing selected: a linked central theme with the address.
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/plan?x=1"))});
    // Cleared again, since this case needs an empty selection whatever the previous drop left
    // behind.
    map->setSelectedElement(nullptr);
    // A different spot from the file drop, so that a theme created there cannot be hit by this
    // one.
    EXPECT_EQ(drag(&web, at(QPointF(-300, -200))), Qt::LinkAction);
    ASSERT_EQ(map->centralThemes().size(), themes + 2);
    made = map->centralThemes().last().get();
    EXPECT_EQ(made->textAsPlainText(), QStringLiteral("https://example.org/plan?x=1"));
    ASSERT_TRUE(made->diagramLink());
    EXPECT_EQ(made->diagramLink()->linkID(), QStringLiteral("https://example.org/plan?x=1"));
    EXPECT_EQ(document.undo.undoActionName(), localizedString(QStringLiteral("action_link_to_document")));

    // A source that offers no link still gets the drop, with its own operation.
    QMimeData copyOnly;
    copyOnly.setUrls({QUrl(QStringLiteral("https://example.org/b"))});
    // With only CopyAction offered, LinkAction cannot be the answer. The drop reports a copy, yet
    // the topic gets its link all the same.
    EXPECT_EQ(drag(&copyOnly, at(b), true, Qt::CopyAction), Qt::CopyAction);
    EXPECT_EQ(b->diagramLink()->linkID(), QStringLiteral("https://example.org/b"));
}

TEST_F(DropTest, ThePictureMenuOffersWhatFitsTheDrop) {
    const QString png = file(QStringLiteral("photo.png"), pngBytes(Qt::green));
    // The same kind of content in two forms: a file address, and raw PNG bytes as another program
    // would supply them. Only the file has a path to link to, hence the extra link item in the
    // first case.
    QMimeData fromFile;
    fromFile.setUrls({QUrl::fromLocalFile(png)});
    QMimeData fromApp;
    fromApp.setData(QStringLiteral("image/png"), pngBytes(Qt::blue));

    // One drop and the exact menu it should bring, with the item order included.
    struct Case {
        const char *name;
        QMimeData *data;
        bool onTopic;
        bool selectTopic;
        QStringList items;
    } cases[] = {
        {"file on a topic",
         &fromFile,
         true,
         false,
         {"action_add_image_in_topic", "action_add_image", "action_add_linked_image",
          "image_drop_handler_add_as_icon", "hyperlink_link_local_file"}},
        {"other program on a topic",
         &fromApp,
         true,
         false,
         {"action_add_image_in_topic", "action_add_image", "action_add_linked_image",
          "image_drop_handler_add_as_icon"}},
        {"empty canvas, nothing selected", &fromApp, false, false, {"action_add_topic_with_image"}},
        {"empty canvas, a topic selected",
         &fromFile,
         false,
         true,
         {"action_add_image", "action_add_linked_image", "action_add_topic_with_image"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The selected topic is b while topic drops go to a, so the place of the drop and the
        // selection are varied separately.
        map->setSelectedElement(c.selectTopic ? b : nullptr);
        // Without this, a drop that presents no menu could pass on the list of the previous case.
        shownItems.clear();
        // The drop counts as a copy even though no menu item was picked.
        EXPECT_EQ(drag(c.data, c.onTopic ? at(a) : empty()), Qt::CopyAction);
        EXPECT_EQ(shownItems, c.items);
    }
    // Choosing nothing adds nothing.
    EXPECT_EQ(document.undo.undoCount(), 0);
}

TEST_F(DropTest, ThePictureMenuActionsPutThePictureWhereChosen) {
    QMimeData data;
    data.setData(QStringLiteral("image/png"), pngBytes(QColor(200, 30, 30), 60));

    // Set before the drag, because the menu is presented and answered while the drop is being
    // handled.
    choose = QStringLiteral("action_add_image_in_topic");
    drag(&data, at(a));
    EXPECT_TRUE(a->hasEmbeddedImage());

    choose = QStringLiteral("image_drop_handler_add_as_icon");
    drag(&data, at(b));
    // The prefix shows that the picture was registered as a custom icon and not matched to a
    // built-in one.
    EXPECT_TRUE(b->iconName().startsWith(CustomIconNamePrefix)) << b->iconName().toStdString();

    choose = QStringLiteral("action_add_image");
    // A topic not used so far, so exactly one contained element is expected.
    drag(&data, at(a1));
    ASSERT_EQ(a1->containedElements().size(), 1);
    EXPECT_EQ(a1->containedElements().first()->elementType(), ElementTypeImage);

    choose = QStringLiteral("action_add_topic_with_image");
    map->setSelectedElement(nullptr);
    const qsizetype themes = map->centralThemes().size();
    drag(&data, empty());
    ASSERT_EQ(map->centralThemes().size(), themes + 1);
    MindMapNode *pictureTopic = map->centralThemes().last().get();
    EXPECT_TRUE(pictureTopic->hasEmbeddedImage());
    // The view point is in whole pixels, so converting it back to the map can be slightly off; the
    // tolerance absorbs that.
    EXPECT_TRUE(pointsNear(pictureTopic->location(), viewer->viewToMapSpace(empty()), 1.0));
}

// A picture the map's store cannot keep (its folder cannot be made) goes nowhere, whichever place
// the user chose, and that is said each time rather than nothing happening.
TEST_F(DropTest, APictureTheMapCannotStoreIsSaidNotAdded) {
    EditorNotificationRecorder shown;
    // An ordinary file takes the place of the parent folder, so creating "blocker/pictures" fails
    // whatever rights the test runs with.
    file(QStringLiteral("blocker"), "a file where the pictures' folder would be");
    map->setImageStore(std::make_shared<CustomImageStore>(dir.filePath(QStringLiteral("blocker/pictures"))));
    QMimeData data;
    data.setData(QStringLiteral("image/png"), pngBytes(QColor(200, 30, 30), 60));
    for (const char *place : {"action_add_image_in_topic", "image_drop_handler_add_as_icon", "action_add_image"}) {
        SCOPED_TRACE(place);
        // Emptied for each place, so the count of one below proves a message per drop.
        shown.shown.clear();
        choose = QString::fromLatin1(place);
        drag(&data, at(a));
        // Has to stop the test on failure, since first() must not be called on an empty list.
        ASSERT_EQ(shown.shown.size(), 1);
        // Only the beginning is compared, which leaves room for a reason after it.
        EXPECT_TRUE(shown.shown.first().startsWith(localizedString(QStringLiteral("image_drop_not_added"))));
    }
    EXPECT_FALSE(a->hasEmbeddedImage());
    EXPECT_TRUE(a->containedElements().isEmpty());
}

// A picture file that cannot be read (no picture under a picture's name, or cut short) is named
// with the reason wherever it is dropped, and adds nothing: no picture, and no link or topic made
// of the file in its place.
TEST_F(DropTest, APictureFileThatCannotBeReadIsNamedAndAddsNothing) {
    const QByteArray png = pngBytes(Qt::blue, 80);
    // The first file has no picture data at all; the second begins as a genuine PNG and breaks off
    // halfway.
    const QString files[] = {file(QStringLiteral("notes.png"), "just some text\n"),
                             file(QStringLiteral("half.png"), png.left(png.size() / 2))};
    const int steps = document.undo.undoCount();
    const qsizetype themes = map->centralThemes().size();
    const qsizetype children = a->children().size();
    EditorNotificationRecorder shown;
    for (const QString &path : files) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        for (const bool onTopic : {true, false}) {
            SCOPED_TRACE(path.toStdString() + (onTopic ? " on a topic" : " on empty canvas"));
            shown.shown.clear();
            shownItems.clear();
            // For the canvas drop a is selected, so a fallback that attached the file to the
            // selection would show up in a's child count.
            map->setSelectedElement(onTopic ? nullptr : a);
            drag(&data, onTopic ? at(b) : empty());
            EXPECT_TRUE(shownItems.isEmpty());
            EXPECT_EQ(shown.shown.size(), 1);
            // value(0) gives an empty string when no message came, so the remaining combinations
            // still run.
            EXPECT_TRUE(
                shown.shown.value(0).startsWith(localizedString(QStringLiteral("image_file_unreadable_error"))
                                                    .arg(QFileInfo(path).fileName())));
        }
    }
    EXPECT_FALSE(b->diagramLink());
    EXPECT_FALSE(b->hasEmbeddedImage());
    EXPECT_EQ(map->centralThemes().size(), themes);
    EXPECT_EQ(a->children().size(), children);
    EXPECT_EQ(document.undo.undoCount(), steps);
}

TEST_F(DropTest, NothingIsAcceptedWhileEditingOrReadOnly) {
    QMimeData data;
    // Two kinds that are normally taken, text and colour, so a refusal cannot be blamed on the
    // data.
    data.setText(QStringLiteral("idea"));
    data.setColorData(QColor(Qt::red));

    viewer->setReadOnly(true);
    EXPECT_EQ(drag(&data, at(a)), Qt::IgnoreAction);
    EXPECT_EQ(entered, Qt::IgnoreAction);
    viewer->setReadOnly(false);

    // A second viewer on the same map, needed because the editing state comes from the subclass.
    EditingViewer editing;
    editing.resize(800, 600);
    editing.setMindMap(map.get());
    // at() computes points for the fixture's viewer; copying the position lets the same points
    // land on the same topic here.
    editing.setPosition(viewer->position());
    editing.setDropHandler(std::make_unique<MindMapDropHandler>(&editing));
    editing.editing = true;
    // Built by hand, since drag() sends its events to the fixture's viewer.
    QDragEnterEvent enter(at(a), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editing, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDropEvent drop(at(a), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editing, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(document.undo.undoCount(), 0);
    // The same viewer and data are tried again with just the flag changed, which shows that
    // editing was the cause of the refusal.
    editing.editing = false;
    QDragEnterEvent enter2(at(a), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editing, &enter2);
    EXPECT_TRUE(enter2.isAccepted());
    QDropEvent drop2(at(a), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&editing, &drop2);
    EXPECT_TRUE(drop2.isAccepted());
    // The map belongs to the fixture and outlives this local viewer, so it is detached before the
    // viewer is destroyed.
    editing.setMindMap(nullptr);
}

TEST_F(DropTest, LeavingTheCanvasClearsTheMark) {
    QMimeData data;
    data.setColorData(QColor(Qt::red));
    // No drop is sent, so the mark is still set when the leave event arrives.
    drag(&data, at(a), false);
    EXPECT_TRUE(a->isDropTarget());
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewer.get(), &leave);
    EXPECT_FALSE(a->isDropTarget());
    EXPECT_EQ(map->dropTarget(), nullptr);
}

} // namespace

namespace {

TEST_F(DropTest, APictureDroppedIntoATopicShowsThere) {
    const QColor magenta(230, 0, 200);
    QMimeData data;
    data.setData(QStringLiteral("image/png"), pngBytes(magenta, 64));
    const QRect topicBox = viewer->mapRectToViewRect(b->bounds()).toAlignedRect().adjusted(-4, -4, 4, 4);
    const QImage before = viewer->grab().toImage();
    // Proves that the colour is absent around the topic beforehand, so any found later comes from
    // the picture.
    EXPECT_EQ(countPixelsNear(before, topicBox.adjusted(-40, -40, 40, 40), magenta, 30), 0);

    choose = QStringLiteral("action_add_image_in_topic");
    drag(&data, at(b));
    ASSERT_TRUE(b->hasEmbeddedImage());
    const QImage after = viewer->grab().toImage();
    // The bounds are read again because the topic has grown to hold the picture; the margin of 2
    // allows for rounding at the edges.
    const QRect grown = viewer->mapRectToViewRect(b->bounds()).toAlignedRect().adjusted(-2, -2, 2, 2);
    // The picture is inside the topic's (grown) frame, and nowhere else.
    const int inside = countPixelsNear(after, grown, magenta, 30);
    // The source has 64 x 64 = 4096 pixels; the low threshold allows for the picture being shown
    // smaller.
    EXPECT_GT(inside, 300);
    // Equal counts for the whole canvas and the frame mean that no such pixel lies outside it.
    EXPECT_EQ(countPixelsNear(after, after.rect(), magenta, 30), inside);
}

} // namespace

#include "store/store_test_doubles.h"

namespace {

// A provider that hands out a picture file for any link and links documents beside its maps.
class PictureProvider : public FakeProvider {
public:
    using FakeProvider::FakeProvider;
    QString picture;
    // Each requested link in order, so a test can tell that no fetch was made as well as how many
    // were.
    QStringList asked;
    ProviderCapabilities capabilities() const override { return ProviderCapability::DocumentLinks; }
    // Answers before it returns, so a test can check the result right after the drop without
    // waiting.
    void getImageFromLink(const QString &link, const ImageAvailable &done) override {
        asked << link;
        done(picture, link);
    }
};

TEST_F(DropTest, CloudPicturesNeedATopicAndMapsOnDiskLinkFilesBesideThem) {
    auto provider = std::make_shared<PictureProvider>(ProviderType::Files, QStringLiteral("Files"));
    provider->picture = file(QStringLiteral("cloud.png"), pngBytes(Qt::darkGreen));
    // The map's path is in the "maps" folder, where the dropped document is written later; that
    // makes the two neighbours.
    const MindMapStoragePtr storage = provider->createStorage(dir.filePath(QStringLiteral("maps/plan.qvrx")));
    RecordingEditor editor(QStringLiteral("editor-1"));
    editor.storage = storage.get();
    handler->setEditor(&editor);

    QMimeData cloud;
    cloud.setData(MindMapDropHandler::CloudImageType, "cloud://pictures/tree.png");
    EXPECT_EQ(drag(&cloud, empty()), Qt::IgnoreAction);
    // A refused drop must not even ask the provider for the picture.
    EXPECT_TRUE(provider->asked.isEmpty());
    EXPECT_EQ(drag(&cloud, at(a2)), Qt::CopyAction);
    ASSERT_EQ(a2->containedElements().size(), 1);
    EXPECT_EQ(provider->asked.size(), 1);

    // A document dropped on a topic of a map on disk: linked by its path, then beside the map.
    const QString pdf = file(QStringLiteral("maps/notes.pdf"), "%PDF-1.4\n");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(pdf)});
    const int steps = document.undo.undoCount();
    EXPECT_EQ(drag(&files, at(a1)), Qt::LinkAction);
    ASSERT_TRUE(a1->diagramLink());
    EXPECT_EQ(a1->diagramLink()->linkType(), LinkCloudDocument);
    // Two steps: one for the link by path, one for its replacement by the document link. The name
    // checked next is that of the second.
    EXPECT_EQ(document.undo.undoCount(), steps + 2);
    EXPECT_EQ(document.undo.undoActionName(), localizedString(QStringLiteral("action_add_hyperlink")));
    storage->dispose();
}

TEST_F(DropTest, DataAboveTheSizeCapIsNotTaken) {
    QMimeData huge;
    // One byte over the cap, the smallest size that has to be refused.
    huge.setData(QStringLiteral("text/plain"), QByteArray(Pasteboard::maximumDataSize + 1, 'x'));
    EXPECT_TRUE(MindMapDropHandler::textOf(&huge).isNull());
    const qsizetype before = map->nodes().size();
    // Calls the operation directly, so the cap is shown to hold without the enter and move checks
    // before it.
    EXPECT_FALSE(handler->performDragOperation(&huge, at(a)));
    EXPECT_EQ(map->nodes().size(), before);
}

TEST_F(DropTest, DroppedHtmlBeyondItsLengthCapGivesWayToThePlainText) {
    QMimeData data;
    // The filler alone is exactly as long as the cap, and the two tags add 7 characters, which
    // takes the whole over it.
    data.setHtml(QStringLiteral("<b>") + QString(MaximumPastedHtmlLength, QLatin1Char('y')) +
                 QStringLiteral("</b>"));
    data.setText(QStringLiteral("plain words"));
    EXPECT_EQ(drag(&data, at(a)), Qt::CopyAction);
    ASSERT_FALSE(a->children().isEmpty());
    EXPECT_EQ(a->children().last()->textAsPlainText(), QStringLiteral("plain words"));
}

TEST(PastedHtml, TablesStyleSheetsAndDeepNestingAreBoundedWhereverQtWouldReadThem) {
    // Each case pairs an input with its exact output: table tags turn into div and style into
    // script, while attributes, comments, quoted values and other text stay as they were.
    const struct {
        const char *what;
        QString html;
        QString bounded;
    } cases[] = {
        {"a table", R"(<table border=1><TR><td colspan="9">a</td><th>b</th></tr></table>)",
         R"(<div border=1><div><div colspan="9">a</div><div>b</div></div></div>)"},
        {"a cell named by references", R"(<t&#100; rowspan=99>x</t&#x64;>)", R"(<div rowspan=99>x</div>)"},
        {"spaces and a quoted name", "< td>x</\"td\">", "< div>x</\"div\">"},
        {"a style sheet", "<style>* { color: red }</style><p>x</p>",
         "<script>* { color: red }</script><p>x</p>"},
        {"in a comment", "<!-- <td> --><b>x</b>", "<!-- <td> --><b>x</b>"},
        {"in text and in another attribute", R"(a <td b <span title="<td>">x</span>)",
         R"(a <div b <span title="<td>">x</span>)"},
        {"a quoted \">\" before the tag's end", R"(<span title=">"><td>x)", R"(<span title=">"><div>x)"},
        {"plain formatting", "<p><b>bold</b> and <i>it</i></p>", "<p><b>bold</b> and <i>it</i></p>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(boundedPastedHtml(c.html), c.bounded);
    }
    // One character too many gives a null string, not a shortened one, so a caller can tell
    // refusal from a result.
    EXPECT_TRUE(boundedPastedHtml(QString(MaximumPastedHtmlLength + 1, QLatin1Char('x'))).isNull());

    // Elements beyond the bound are left out, their text kept.
    QString deep;
    // Opens elements without closing them, each followed by the last digit of its index, so the
    // digits show where elements stop being kept.
    for (int i = 0; i < MaximumPastedHtmlElements + 10; ++i)
        deep += QStringLiteral("<b>%1").arg(i % 10);
    const QString bounded = boundedPastedHtml(deep);
    EXPECT_EQ(bounded.count(QStringLiteral("<b>")), MaximumPastedHtmlElements);
    // The last kept element carries 7, and the ten dropped ones leave 8, 9, 0 up to 7. This holds
    // only while the bound ends in the digit 8; a bound with another last digit needs a new
    // expected text.
    EXPECT_TRUE(bounded.endsWith(QStringLiteral("<b>78901234567"))); // the last kept element, then the text

    // 4.8 KB of spanned cells that Qt would make into 600,000 cells, and a row of cells beside
    // a column of rows: no table at all, every cell's text on a line of its own.
    QString spans = QStringLiteral("<table>");
    for (int row = 0; row < 80; ++row)
        spans += QStringLiteral("<tr><td colspan=\"64\" rowspan=\"64\">%1</td></tr>").arg(row);
    spans += QStringLiteral("</table>");
    QTextDocument document;
    document.setHtml(boundedPastedHtml(spans));
    // Asks Qt's own parser: a cursor in any block must report no enclosing table.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        EXPECT_EQ(QTextCursor(block).currentTable(), nullptr);
    // Gets the raw HTML, not the bounded one, so the conversion has to apply the bound itself.
    const AttributedString text = MindMapDropHandler::attributedStringFromHtml(spans);
    EXPECT_TRUE(text.string().startsWith(QStringLiteral("0\n1\n2\n")))
        << text.string().left(20).toStdString();
}

} // namespace
