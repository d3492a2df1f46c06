// The link commands of the editor window: copy and paste of topic links
// between maps, the refused cloud link, the explorers' pickers answering late,
// and the hyperlink command with its upload beside a cloud map.
#include "canvas_bars_fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>

#include "formats/document/qvrx_mind_map_writer.h"
#include "model/diagram_link.h"
#include "model/mind_map_format.h"
#include "platform/string_table.h"
#include "window/dialogs/url_link_panel_controller.h"
#include "window/shell/topic_link_buffer.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// The pointer is borrowed: the map's child list owns the topic. The map must have a central theme
// with more than index children, since neither access checks for a missing one.
MindMapNode *linkTestTopic(MindMap *map, int index) {
    return map->centralThemes().first()->children().at(index).get();
}

// Catches the diagnostic lines the commands log.
QStringList &linkTestLog() {
    // A function-local static, because the message handler is a plain function and can capture
    // nothing. Lines pile up over the calls until a test clears them.
    static QStringList lines;
    return lines;
}

// While this handler is installed it replaces the previous one, so messages go into the list and
// not to the usual output.
void linkTestMessageHandler(QtMsgType, const QMessageLogContext &, const QString &message) {
    linkTestLog() << message;
}

class LinkCommandsTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The buffer is one object for the whole process, so a link copied by an earlier test
        // would otherwise still be there.
        TopicLinkBuffer::instance().clear();
    }
    void TearDown() override {
        // The storages belong to BarsTestCloud objects local to the test body, which are gone by
        // the time TearDown runs. The documents must let go of them before the base class tears
        // down.
        mainDocument.storage = nullptr;
        assistantDocument.storage = nullptr;
        TopicLinkBuffer::instance().clear();
        // A runner may hold references to locals of the finished test, so it must not outlast it.
        URLLinkPanelController::setTestRunner(nullptr);
        WindowTest::TearDown();
    }
};

} // namespace

TEST_F(LinkCommandsTest, ATopicLinkCopiedInOneMapPastesIntoAnotherAsOneStepAndIsSaved) {
    // The two maps carry different ids, so "map-a" in the pasted link can come from the source map
    // alone.
    BarsTestCloud first(ProviderType::Local, "Store", 4, "map-a");
    BarsTestCloud second(ProviderType::Local, "Store 2", 4, "map-b");
    mainDocument.storage = first.storage.get();
    assistantDocument.storage = second.storage.get();
    openMain();
    openAssistant();

    MindMapNode *source = linkTestTopic(mainDocument.map.get(), 1);
    mainDocument.map->setSelectedElement(source);
    main->copyLink();
    ASSERT_TRUE(TopicLinkBuffer::instance().hasLink());
    EXPECT_EQ(TopicLinkBuffer::instance().link()->linkType(), LinkLocalMap);

    MindMap *other = assistantDocument.map.get();
    MindMapNode *target = linkTestTopic(other, 0);
    other->setSelectedElement(target);
    // Counted after opening and selecting, so the difference below is the paste's own.
    const int steps = assistantDocument.undoSteps.undoCount();
    assistant->pasteLink();
    ASSERT_NE(target->diagramLink(), nullptr);
    EXPECT_EQ(target->diagramLink()->linkType(), LinkLocalMap);
    EXPECT_EQ(target->diagramLink()->linkID(), "map-a");
    // A link has two parts: linkID names the map, and element names the topic in it by its guid.
    EXPECT_EQ(target->diagramLink()->element(), source->guid());
    EXPECT_EQ(assistantDocument.undoSteps.undoCount(), steps + 1);

    // Written and read back, the link is still there.
    MindMap copy;
    // Reading into a separate map makes sure the link comes from the written data and not from the
    // objects still in memory.
    ASSERT_TRUE(copy.readFromData(QvrxMindMapWriter::writeMindMap(other), QString(), MindMapFormatXml));
    MindMapNode *read = copy.centralThemes().first()->children().at(0).get();
    ASSERT_NE(read->diagramLink(), nullptr);
    EXPECT_EQ(read->diagramLink()->linkID(), "map-a");
    EXPECT_EQ(read->diagramLink()->element(), source->guid());
}

TEST_F(LinkCommandsTest, CopyWithoutATopicLeavesTheBufferEmptyAndACloudCopyKeepsThePath) {
    BarsTestCloud cloud(ProviderType::Dropbox, "Dropbox", 4, "/Maps/Plan.qvrx");
    mainDocument.storage = cloud.storage.get();
    openMain();
    // Dropped explicitly, so the result does not depend on what opening the map left selected.
    mainDocument.map->dropSelection();
    main->copyLink();
    EXPECT_FALSE(TopicLinkBuffer::instance().hasLink());

    mainDocument.map->setSelectedElement(linkTestTopic(mainDocument.map.get(), 2));
    main->copyLink();
    ASSERT_TRUE(TopicLinkBuffer::instance().hasLink());
    EXPECT_EQ(TopicLinkBuffer::instance().link()->linkType(), LinkCloudMap);
    // The id of a copied cloud link is the full path. It is not made relative here, unlike the
    // link that addDiagramLink stores on a topic.
    EXPECT_EQ(TopicLinkBuffer::instance().link()->linkID(), "/Maps/Plan.qvrx");
}

TEST_F(LinkCommandsTest, ACloudTopicLinkIntoALocalMapIsRefusedWithoutAnUndoStep) {
    BarsTestCloud local(ProviderType::Local, "Store", 4, "map-a");
    mainDocument.storage = local.storage.get();
    openMain();
    RecordingFeedback feedback;
    // The buffer is filled directly, so the test needs no second, cloud-based document from which
    // to copy.
    TopicLinkBuffer::instance().assureLink()->linkToCloudMap("/Maps/Other.qvrx", QString(), "guid-1");
    MindMapNode *topic = linkTestTopic(mainDocument.map.get(), 0);
    mainDocument.map->setSelectedElement(topic);
    const int steps = mainDocument.undoSteps.undoCount();
    main->pasteLink();
    EXPECT_EQ(topic->diagramLink(), nullptr);
    EXPECT_EQ(mainDocument.undoSteps.undoCount(), steps);
    ASSERT_EQ(feedback.notes.size(), 1);
    EXPECT_EQ(feedback.notes.first(), localizedString("error_caption"));
    EXPECT_EQ(feedback.states.first(), 2u);
}

TEST_F(LinkCommandsTest, APickerAnswerAfterTheTopicChangedIsDroppedWithItsDiagnostic) {
    BarsTestCloud cloud(ProviderType::Dropbox, "Dropbox", 4 | 8 | 16, "/Maps/Plan.qvrx");
    mainDocument.storage = cloud.storage.get();
    openMain();
    // The hook keeps each picker request with its answer callback, so the test decides when the
    // answer arrives and what is selected by then.
    ScopedPickerHook hook;
    MindMap *map = mainDocument.map.get();
    MindMapNode *first = linkTestTopic(map, 0);
    MindMapNode *second = linkTestTopic(map, 1);

    struct Case {
        std::function<void()> command;
        QString kind;
        const char *diagnostic;
    };
    const QList<Case> cases = {
        {[&] { main->addDiagramLink(); }, "map", "AddDiagramLink detected change in source map or node"},
        {[&] { main->addCloudDocumentLink(); }, "document",
         "AddCloudDocumentLink detected change in source map or node"},
        {[&] { main->addImageFromCloud(); }, "image", "AddImageFromCloud detected change in source map or node"},
    };
    // Each round asks for the first topic, moves the selection to the second and then answers.
    // Neither topic may get a link: not the one asked for, nor the one selected now.
    for (const Case &c : cases) {
        map->setSelectedElement(first);
        hook->requests.clear();
        c.command();
        ASSERT_EQ(hook->requests.size(), 1);
        EXPECT_EQ(hook->requests.first().kind, c.kind);
        EXPECT_EQ(hook->requests.first().type, ProviderType::Dropbox);
        map->setSelectedElement(second);
        linkTestLog().clear();
        // Installed around the answer alone, with no assertion in between that could leave the
        // test early and keep the handler in place.
        QtMessageHandler previous = qInstallMessageHandler(linkTestMessageHandler);
        hook->requests.first().answer("/Maps/Other.qvrx");
        qInstallMessageHandler(previous);
        EXPECT_EQ(first->diagramLink(), nullptr);
        EXPECT_EQ(second->diagramLink(), nullptr);
        EXPECT_TRUE(linkTestLog().contains(QString::fromLatin1(c.diagnostic))) << linkTestLog().join("|").toStdString();
    }

    // Answered in time: a cloud map link relative to the map's folder, one undo step.
    map->setSelectedElement(first);
    hook->requests.clear();
    main->addDiagramLink();
    // Counted once the picker has been asked, so the total below covers the cancelled and the real
    // answer together: 0 + 1 steps.
    const int steps = mainDocument.undoSteps.undoCount();
    // An empty answer means cancelled. The same callback is then called again with a path, so
    // cancelling must not use up the request.
    hook->requests.first().answer(QString()); // cancelled
    EXPECT_EQ(first->diagramLink(), nullptr);
    hook->requests.first().answer("/Maps/Other.qvrx");
    ASSERT_NE(first->diagramLink(), nullptr);
    EXPECT_EQ(first->diagramLink()->linkType(), LinkCloudMap);
    EXPECT_EQ(first->diagramLink()->linkID(), cloud.storage->makeCloudLinkRelative("/Maps/Other.qvrx"));
    EXPECT_EQ(mainDocument.undoSteps.undoCount(), steps + 1);
    // A second request names the present target.
    hook->requests.clear();
    main->addDiagramLink();
    // The topic stores a relative link, yet the picker is handed the full path, so the command has
    // to resolve the link against the map's folder first.
    EXPECT_EQ(hook->requests.first().currentLink, "/Maps/Other.qvrx");
}

TEST_F(LinkCommandsTest, TheHyperlinkCommandStartsFromTheTopicsAddressAndUploadsBesideACloudMap) {
    BarsTestCloud cloud(ProviderType::Nextcloud, "Nextcloud", 8, "/Maps/Plan.qvrx");
    cloud.provider->uploadAnswer = "/Maps/notes.txt";
    mainDocument.storage = cloud.storage.get();
    openMain();
    QTemporaryDir dir;
    const QString file = dir.filePath("notes.txt");
    {
        // The block ends the QFile's life, which flushes and closes it before the commands below
        // use the path.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("notes");
    }
    MindMap *map = mainDocument.map.get();
    MindMapNode *topic = linkTestTopic(map, 0);
    map->setSelectedElement(topic);

    QStringList shown;
    // Each call replaces the runner that answers for the user. The text and flag are captured by
    // value because they are gone once answerWith returns; the shown list outlives the commands
    // and is captured by reference.
    auto answerWith = [&](const QString &text, bool upload) {
        URLLinkPanelController::setTestRunner([&shown, text, upload](URLLinkPanelController *dialog) {
            // Recorded before the field is overwritten, so the list holds what the command itself
            // put there.
            shown << dialog->urlField()->text();
            dialog->urlField()->setText(text);
            // Set after the text, because a change of text can disable the upload box and clear
            // it.
            dialog->uploadCheck()->setChecked(upload);
            return int(URLLinkPanelController::ResultOK);
        });
    };
    answerWith("https://example.org/a", false);
    main->addURLLink();
    ASSERT_NE(topic->diagramLink(), nullptr);
    EXPECT_EQ(topic->diagramLink()->linkType(), LinkURL);
    EXPECT_EQ(topic->diagramLink()->linkID(), "https://example.org/a");
    // The topic's address is where the dialog starts; without one it is "https://".
    answerWith(file, false);
    main->addURLLink();
    EXPECT_EQ(topic->diagramLink()->linkID(), file) << "without the upload flag the file stays local";
    answerWith(file, true);
    main->addURLLink();
    EXPECT_EQ(topic->diagramLink()->linkType(), LinkCloudDocument);
    EXPECT_EQ(cloud.provider->uploads, QStringList({"notes.txt"}));
    // value(0) yields a null pointer if nothing was recorded, so a missing upload fails the
    // comparison and does not stop the program.
    EXPECT_EQ(cloud.provider->uploadReferences.value(0), cloud.storage.get());
    map->setSelectedElement(linkTestTopic(map, 1));
    answerWith("https://example.org/b", false);
    main->addURLLink();
    // One entry per dialog: a topic without a link, the same topic with its web address, then with
    // the local file, and at last the second topic, again without a link.
    EXPECT_EQ(shown, QStringList({"https://", "https://example.org/a", file, "https://"}));

    // Remove Link clears it; Cancel leaves it.
    map->setSelectedElement(topic);
    // 0 is neither ResultOK nor ResultRemoveLink, so it counts as Cancel, and the link made by the
    // upload stays.
    URLLinkPanelController::setTestRunner([](URLLinkPanelController *) { return 0; });
    main->addURLLink();
    EXPECT_NE(topic->diagramLink(), nullptr);
}
