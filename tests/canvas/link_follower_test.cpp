// Following a topic's link, its voice memo and a free picture's full size, with
// every address and file going through a recording link opener.

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "canvas/audio_manager.h"
#include "canvas/link_follower.h"
#include "canvas/local_file_confirmation.h"
#include "canvas_fixture.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/document_information.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/feedback_progress_delegate.h"
#include "model/mind_map_image.h"
#include "platform/link_opener.h"
#include "platform/string_table.h"
#include "store/mind_map_providers.h"
#include "store/store_test_doubles.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Clicks links, voice memos and pictures in a test map and checks where each request ends: in the
// editor, at a provider, on the desktop or in an error notification. The fixture puts recorders in
// all these places, so nothing really opens. Several of them hang on process-wide singletons,
// which TearDown() has to reset. The storage set on the editor says where the shown map lives, and
// this decides how cloud links and relative links resolve. The recorders only append, so tests
// clear them between clicks. The last tests cover the confirmation box and page links into PDFs.
class NotificationRecorder : public FeedbackProgressDelegate {
public:
    QStringList shown; // "title|message"
    void startProgress(double, const QString &) override {}
    void progress(double, const QString &) override {}
    void endProgress() override {}
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) override {
        // The same form as error() returns, so whole notifications can be compared as strings.
        shown << item->title() + QLatin1Char('|') + item->message();
    }
};

// A provider that records what it is asked to open.
class OpeningProvider : public FakeProvider {
public:
    using FakeProvider::FakeProvider;
    // Gets a path or a native id, depending on `preferNative`; both go into the one list in the
    // order of the calls.
    void openCloudLink(const QString &path) override { opened << path; }
    bool prefersNativeLinks(const QString &) const override { return preferNative; }
    bool enabled() const override { return isEnabled; }
    QStringList opened;
    bool preferNative = false;
    bool isEnabled = true;
};

// The notification expected for a failed link: the common dialog title, a bar, and the message
// stored under `key`.
QString error(const char *key) {
    return localizedString(QStringLiteral("editor_link_error_dialog_title")) + QLatin1Char('|') +
           localizedString(QString::fromLatin1(key));
}

class LinkFollowerTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        // Pictures stored by a test land in a temporary folder that is removed with the fixture.
        map->setImageStore(std::make_shared<CustomImageStore>(pictures.path()));
        // A plain pointer to a member of this fixture, so TearDown() has to take it back before
        // the fixture goes.
        FeedbackCenter::feedbackCenter().setDelegate(&notes);
        LinkOpener &opener = LinkOpener::instance();
        opener.setBackend([this](const QUrl &url) {
            // Fully encoded, so a space in an address is recorded as %20.
            opened << url.toString(QUrl::FullyEncoded);
            return true;
        });
        // Stands in for the question to the user: notes the path asked about and answers with
        // `confirm`, so no dialog blocks the test.
        opener.setFileConfirmation([this](const QString &path) {
            asked << path;
            return confirm;
        });
        MindMapProviders::instance().registerProvider(local);
        MindMapProviders::instance().registerProvider(cloud);
        localStorage = local->createStorage(QStringLiteral("LOCAL-MAP"));
        // The folder /plans is the base for relative links: from this map "./other.qvrx" means
        // /plans/other.qvrx.
        cloudStorage = cloud->createStorage(QStringLiteral("/plans/map.qvrx"));
        auto owned = std::make_unique<LinkFollower>(viewer.get());
        // Taken before the viewer becomes the owner; the pointer stays valid as long as the viewer
        // keeps this follower.
        follower = owned.get();
        follower->setEditor(&editor);
        viewer->setLinkFollower(std::move(owned));
        // Finds a title for whatever id it is asked about, so each linked local map counts as
        // known until a test removes the lookup.
        DiagramLink::setLocalMapTitleLookup(
            [](const QString &) { return std::optional<QString>(QStringLiteral("Plan")); });
    }
    // The backend and the confirmation capture this fixture and the singletons outlive it, so a
    // hook left in place would be called on a destroyed object by a later test.
    void TearDown() override {
        DiagramLink::setLocalMapTitleLookup(nullptr);
        LinkOpener::instance().setBackend(nullptr);
        LinkOpener::instance().setFileConfirmation(nullptr);
        FeedbackCenter::feedbackCenter().setDelegate(nullptr);
        // The storages are disposed while their providers are still registered.
        localStorage->dispose();
        cloudStorage->dispose();
        MindMapProviders::instance().unregisterProvider(local.get());
        MindMapProviders::instance().unregisterProvider(cloud.get());
        CanvasTest::TearDown();
    }
    // Tells whether the click was taken, not whether something opened: a link that ends in an
    // error message also returns true.
    bool click(MindMapNode *node) { return viewer->handleLinkClick(node, false); }

    QTemporaryDir pictures;
    NotificationRecorder notes;
    QStringList opened, asked;
    bool confirm = true;
    std::shared_ptr<OpeningProvider> local = std::make_shared<OpeningProvider>(ProviderType::Local, "Local");
    std::shared_ptr<OpeningProvider> cloud = std::make_shared<OpeningProvider>(ProviderType::Dropbox, "Box");
    MindMapStoragePtr localStorage, cloudStorage;
    RecordingEditor editor{QStringLiteral("editor-1")};
    LinkFollower *follower = nullptr;
};

TEST_F(LinkFollowerTest, LocalMapLinksOpenThroughTheEditorExceptTheShownMap) {
    editor.storage = localStorage.get();
    const QString guid = map->documentInformation().guid();
    ASSERT_FALSE(guid.isEmpty());

    // The map being shown, named in other case, without an element: reported, nothing opened.
    a->linkToLocalMap(guid.toUpper(), QString(), false);
    EXPECT_TRUE(click(a));
    EXPECT_EQ(notes.shown, QStringList{error("editor_linked_map_is_active_map")});
    EXPECT_TRUE(editor.events.isEmpty());
    // Even a click that only brings a message leaves its topic selected.
    EXPECT_EQ(map->selectedElement(), a);

    // With a target element the editor opens it.
    a->linkToLocalMap(guid, QStringLiteral("topic-guid"), false);
    EXPECT_TRUE(click(a));
    EXPECT_EQ(editor.events, QStringList{QStringLiteral("asyncOpen:Local:") + guid});

    // Another map of the store opens; a map the store does not know is reported.
    editor.events.clear();
    // The lookup installed in SetUp() answers for this id too, so the map counts as one the store
    // knows.
    b->linkToLocalMap(QStringLiteral("OTHER"), QString(), false);
    EXPECT_TRUE(click(b));
    EXPECT_EQ(editor.events, QStringList{QStringLiteral("asyncOpen:Local:OTHER")});
    // It is named: by the title the link last found; read from a file, which keeps no
    // title, by the topic's text that follows the title, else by its id.
    DiagramLink::setLocalMapTitleLookup(nullptr);
    // The refresh finds no map any more, yet the link still has the title "Plan" from before, and
    // the message uses it.
    b->diagramLink()->updateStatus();
    // The message ends with a colon, so the name follows after a space, in curly quotes.
    const QString notFound = error("editor_linked_map_not_found") + QStringLiteral(" \u201C%1\u201D");
    notes.shown.clear();
    EXPECT_TRUE(click(b));
    EXPECT_EQ(notes.shown, QStringList{notFound.arg("Plan")});
    // Drops the old link together with the title it had found, which would otherwise name the next
    // map.
    b->diagramLink()->clearLink();
    b->setText(QStringLiteral("Trip\nplans"), TextFormatPlain);
    b->linkToLocalMap(QStringLiteral("GONE-GUID"), QString(), true);
    notes.shown.clear();
    EXPECT_TRUE(click(b));
    // The line break in the topic's text becomes a space in the message.
    EXPECT_EQ(notes.shown, QStringList{notFound.arg("Trip plans")});
    b->diagramLink()->clearLink();
    // The same topic text and id, but now the text does not follow the title, so the id is what
    // remains to name the map.
    b->linkToLocalMap(QStringLiteral("GONE-GUID"), QString(), false);
    notes.shown.clear();
    EXPECT_TRUE(click(b));
    EXPECT_EQ(notes.shown, QStringList{notFound.arg("GONE-GUID")});
    // A link that names no map at all ends the sentence without a colon.
    b->diagramLink()->clearLink();
    notes.shown.clear();
    EXPECT_TRUE(click(b));
    EXPECT_EQ(notes.shown, QStringList{error("editor_linked_map_not_found").chopped(1)});

    // Without a link the click is not taken.
    EXPECT_FALSE(click(a1));
    EXPECT_TRUE(opened.isEmpty());
}

// An accepted address reaches the desktop without a message, and a refused one gives a message and
// opens nothing. White space around a pasted address is dropped, while a space inside it is
// encoded.
TEST_F(LinkFollowerTest, WebAndMailAddressesOpenAndOtherSchemesAreRefused) {
    struct Case {
        const char *link;
        const char *opened; // what reaches the desktop, or null
    } cases[] = {
        {"https://example.org/a b", "https://example.org/a%20b"},
        {"  https://example.org/pasted\n", "https://example.org/pasted"},
        {"mailto:someone@example.org", "mailto:someone@example.org"},
        {"javascript:alert(1)", nullptr},
        {"smb://server/share/run.exe", nullptr},
        {"ftp://example.org/file", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        opened.clear();
        notes.shown.clear();
        a->linkToURL(QString::fromUtf8(c.link));
        // The click is taken in both cases, so a refused address is not passed on as an ordinary
        // click on the topic.
        EXPECT_TRUE(click(a));
        if (c.opened) {
            EXPECT_EQ(opened, QStringList{QString::fromUtf8(c.opened)});
            EXPECT_TRUE(notes.shown.isEmpty());
        } else {
            EXPECT_TRUE(opened.isEmpty());
            EXPECT_EQ(notes.shown, QStringList{error("editor_linked_invalid_doc_link")});
        }
    }
}

TEST_F(LinkFollowerTest, LocalFilesAskWithTheirFullPathAndProgramsNeverRun) {
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("report.pdf"));
    const QString script = dir.filePath(QStringLiteral("notes.txt"));
    const QString program = dir.filePath(QStringLiteral("setup.sh"));
    for (const QString &path : {document, script, program}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(path == document ? "%PDF-1.4\n" : "#!/bin/sh\necho hi\n");
    }
    // notes.txt is executable behind the name of a text file, while setup.sh gets no execute bit.
    // A check of the name alone or of the bit alone would let one of them through.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);

    // A document: the user is asked with the whole path; declining opens nothing and reports nothing.
    confirm = false;
    a->linkToURL(document);
    EXPECT_TRUE(click(a));
    // Canonical, since the temporary folder may itself be reached through a symbolic link.
    EXPECT_EQ(asked, QStringList{QFileInfo(document).canonicalFilePath()});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(notes.shown.isEmpty());
    confirm = true;
    EXPECT_TRUE(click(a));
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(QFileInfo(document).canonicalFilePath()).toString()});

    // An executable file and a script by its name: refused before anyone is asked.
    for (const QString &path : {script, program}) {
        SCOPED_TRACE(path.toStdString());
        asked.clear();
        opened.clear();
        notes.shown.clear();
        // Given as a file address this time, where the document above was linked by its plain
        // path; both forms lead to the same checks.
        a->linkToURL(QUrl::fromLocalFile(path).toString());
        EXPECT_TRUE(click(a));
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_TRUE(opened.isEmpty());
        ASSERT_EQ(notes.shown.size(), 1);
        // Only the path is looked for, so the wording of the message may change.
        EXPECT_TRUE(notes.shown.first().contains(path)) << notes.shown.first().toStdString();
    }

    // A file that does not exist is no address at all.
    notes.shown.clear();
    a->linkToURL(dir.filePath(QStringLiteral("gone.pdf")));
    EXPECT_TRUE(click(a));
    EXPECT_EQ(notes.shown, QStringList{error("editor_linked_invalid_doc_link")});
}

TEST_F(LinkFollowerTest, ALinkWithoutASchemeIsAFileBesideTheMapOnDiskAndNothingElsewhere) {
    // The same name in the map's folder and in the program's working folder.
    QTemporaryDir mapFolder, workingFolder;
    // Without the copy in the working folder, a lookup that wrongly started there would find
    // nothing and go unnoticed.
    for (const QTemporaryDir *folder : {&mapFolder, &workingFolder}) {
        QFile file(folder->filePath(QStringLiteral("notes.pdf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
    }
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workingFolder.path()));
    // The storages of this provider are named by a path on disk, which gives the map a folder for
    // the link to start from.
    auto files = std::make_shared<OpeningProvider>(ProviderType::Files, "Files");
    MindMapProviders::instance().registerProvider(files);
    MindMapStoragePtr onDisk = files->createStorage(mapFolder.filePath(QStringLiteral("plan.qvrx")));
    a->linkToURL(QStringLiteral("notes.pdf"));

    editor.storage = onDisk.get();
    EXPECT_TRUE(click(a));
    const QString beside = QFileInfo(mapFolder.filePath(QStringLiteral("notes.pdf"))).canonicalFilePath();
    EXPECT_EQ(asked, QStringList{beside});
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(beside).toString()});

    // A map in the store has no folder of its own: the link names nothing.
    asked.clear();
    opened.clear();
    // Only the storage changes; the link and both files stay as they were.
    editor.storage = localStorage.get();
    EXPECT_TRUE(click(a));
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(notes.shown, QStringList{error("editor_linked_invalid_doc_link")});

    onDisk->dispose();
    MindMapProviders::instance().unregisterProvider(files.get());
    // Has to happen before the end of the test, when the temporary folder that is the current one
    // gets removed.
    QDir::setCurrent(before);
}

TEST_F(LinkFollowerTest, CloudLinksWorkOnlyFromAMapInThatCloud) {
    // From a map of the local store.
    editor.storage = localStorage.get();
    // The path is complete, but it does not say which cloud it belongs to; that comes from the
    // map's own storage, and a local one cannot tell.
    a->linkToCloudMap(QStringLiteral("/plans/other.qvrx"), QString(), QString());
    EXPECT_TRUE(click(a));
    EXPECT_EQ(notes.shown, QStringList{error("editor_linked_document_in_cloud")});

    // From a map in the cloud: maps open in the editor, relative to the map's folder.
    editor.storage = cloudStorage.get();
    notes.shown.clear();
    a->linkToCloudMap(QStringLiteral("./other.qvrx"), QString(), QString());
    EXPECT_TRUE(click(a));
    EXPECT_EQ(editor.events, QStringList{QStringLiteral("asyncOpen:Dropbox:/plans/other.qvrx")});

    // The map itself, without an element.
    a->linkToCloudMap(QStringLiteral("."), QString(), QString());
    EXPECT_TRUE(click(a));
    // The list was not cleared after the click on other.qvrx, so this also shows that opening that
    // map reported nothing.
    EXPECT_EQ(notes.shown, QStringList{error("editor_linked_map_is_active_map")});

    // Drive-letter paths of another computer, for maps and documents.
    const QString notFound = localizedString(QStringLiteral("editor_link_error_dialog_title")) +
                             QLatin1Char('|') + cloud->fileNotFoundOnCloudError();
    // The message comes from the provider, and it is the same for a linked map and a linked
    // document.
    for (bool document : {false, true}) {
        notes.shown.clear();
        if (document)
            a->linkToCloudDocument(QStringLiteral("C:\\Users\\me\\plan.pdf"), QString());
        else
            a->linkToCloudMap(QStringLiteral("C:\\Users\\me\\plan.qvrx"), QString(), QString());
        EXPECT_TRUE(click(a));
        EXPECT_EQ(notes.shown, QStringList{notFound});
    }

    // Documents open through the provider; a preferred native id goes first.
    a->linkToCloudDocument(QStringLiteral("./budget.pdf"), QStringLiteral("id:42"));
    // The link has both a path and a native id. This click goes by the path, resolved against
    // /plans; the next one, with `preferNative` set, goes by the id.
    EXPECT_TRUE(click(a));
    cloud->preferNative = true;
    EXPECT_TRUE(click(a));
    EXPECT_EQ(cloud->opened, (QStringList{QStringLiteral("/plans/budget.pdf"), QStringLiteral("id:42")}));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(LinkFollowerTest, VoiceMemosOpenThroughTheirProviderOrSayWhyNot) {
    const QString title = localizedString(QStringLiteral("audio_playback_error"));
    a->setVoiceMemo(QStringLiteral("cloud://memos/note.m4a"));
    // Without a storage the click is not taken.
    EXPECT_FALSE(viewer->handleVoiceMemoClick(a));
    EXPECT_FALSE(viewer->handleVoiceMemoClick(b)); // no memo

    struct Case {
        const char *memo;
        bool fromCloud;
        QString note; // the notification's message, empty when the provider opened it
        QStringList cloudOpened;
    } cases[] = {
        {"local-audio://x.m4a", true, QStringLiteral("Voice memo is not stored in cloud."), {}},
        {"cloud://memos/note.m4a",
         false,
         localizedString(QStringLiteral("cannot_open_cloud_voice_memo")),
         {}},
        {"cloud://./memos/note.m4a", true, QString(), {QStringLiteral("/plans/memos/note.m4a")}},
        {"dropbox://memos/note.m4a", false, QString(), {QStringLiteral("/memos/note.m4a")}},
        {"no-scheme.m4a", true, QStringLiteral("no-scheme.m4a"), {}},
        {"gopher://memo", true, QStringLiteral("gopher://memo"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.memo);
        notes.shown.clear();
        cloud->opened.clear();
        editor.storage = c.fromCloud ? cloudStorage.get() : localStorage.get();
        a->setVoiceMemo(QString::fromLatin1(c.memo));
        EXPECT_TRUE(viewer->handleVoiceMemoClick(a));
        // Compared as whole lists, so a memo that opens must bring no notification and a refused
        // one exactly one.
        EXPECT_EQ(notes.shown,
                  c.note.isEmpty() ? QStringList() : QStringList{title + QLatin1Char('|') + c.note});
        EXPECT_EQ(cloud->opened, c.cloudOpened);
    }
    // A signed-out provider says so.
    cloud->isEnabled = false;
    notes.shown.clear();
    // Calls the audio manager directly, with the storage as an argument, so the editor and the
    // click are not involved here.
    AudioManager::instance().playbackVoiceMemoLink(QStringLiteral("dropbox://memos/note.m4a"),
                                                   localStorage.get());
    EXPECT_EQ(notes.shown, QStringList{title + QLatin1Char('|') + cloud->cloudDisconnectedStateString()});
}

TEST_F(LinkFollowerTest, FullSizePicturesOpenTheirLinkOrTheirStoredFile) {
    editor.storage = localStorage.get();
    const QString cannot = localizedString(QStringLiteral("cannot_open_linked_document"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The hash is the key by which the store finds the picture's file again, both here and at the
    // end of the test.
    const QString hash = map->imageStore()->storeImage(picture);
    ASSERT_FALSE(hash.isEmpty());
    map->setSelectedElement(a);
    MindMapImage *image = map->addCustomImageWithHash(hash, QString(), QString(), nullptr);
    ASSERT_TRUE(image);

    // The stored picture file opens without a question.
    viewer->openFullSizeImage();
    EXPECT_EQ(opened,
              QStringList{QUrl::fromLocalFile(
                              QFileInfo(map->imageStore()->customImageFilePath(hash)).canonicalFilePath())
                              .toString()});
    EXPECT_TRUE(asked.isEmpty());

    struct Case {
        const char *link;
        // The whole "title|message", unlike the voice memo table, whose loop adds the title.
        QString note;
        const char *opened;
    } cases[] = {
        {"https://example.org/big.png", QString(), "https://example.org/big.png"},
        {"assets-library://asset/x.jpg", cannot + QStringLiteral("|Cannot open iOS device specific link"),
         nullptr},
        {"cloud://pictures/big.png",
         cannot + QLatin1Char('|') + localizedString(QStringLiteral("editor_linked_document_in_cloud")),
         nullptr},
        {"vbscript:run", cannot + QStringLiteral("|vbscript:run"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        opened.clear();
        notes.shown.clear();
        // The stored file is still there, but a link on the picture goes first, even when it can
        // only be refused.
        image->setImageLink(QString::fromLatin1(c.link));
        map->setSelectedElement(image);
        viewer->openFullSizeImage();
        EXPECT_EQ(notes.shown, c.note.isEmpty() ? QStringList() : QStringList{c.note});
        EXPECT_EQ(opened, c.opened ? QStringList{QString::fromLatin1(c.opened)} : QStringList());
    }

    // A picture whose file is gone: its whole path is reported.
    image->setImageLink(QString());
    const QString path = map->imageStore()->customImageFilePath(hash);
    // Removes only the file; the picture in the map keeps its hash and so still leads to this
    // path.
    QFile::remove(path);
    notes.shown.clear();
    viewer->openFullSizeImage();
    EXPECT_EQ(notes.shown,
              QStringList{localizedString(QStringLiteral("file_not_found")) + QLatin1Char('|') + path});
}

} // namespace

namespace {

TEST_F(LinkFollowerTest, TheConfirmationShowsTheWholePathAndCanShowTheFolderInstead) {
    QTemporaryDir dir;
    // Read as rich text, this name would lose its tags on screen and the user would be shown a
    // different path from the one being opened.
    const QString path = dir.filePath(QStringLiteral("<b>plan<i> & co.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    file.close();
    QString shown;
    auto ask = [&shown, &path](const char *button) {
        // The question blocks until it is answered, so the answer is queued first and runs inside
        // the box's own event loop.
        QTimer::singleShot(0, [&shown, button] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
                    shown = box->text();
                    EXPECT_EQ(box->textFormat(), Qt::PlainText);
                    // Buttons are found by object name. If there is none of that name the box is
                    // rejected, so the test fails or goes on rather than hangs.
                    if (auto *chosen = box->findChild<QAbstractButton *>(QString::fromLatin1(button)))
                        chosen->click();
                    else
                        box->reject();
                }
        });
        return confirmOpeningLocalFile(path);
    };
    EXPECT_TRUE(ask("open"));
    EXPECT_TRUE(shown.contains(path));
    // Accepting only returns true; opening the file is left to the caller.
    EXPECT_TRUE(opened.isEmpty());
    // Showing the folder counts as a no for the file itself: the folder goes to the link opener
    // and the caller gets false.
    EXPECT_FALSE(ask("show"));
    EXPECT_EQ(opened, QStringList{QUrl::fromLocalFile(QFileInfo(dir.path()).canonicalFilePath()).toString()});
    opened.clear();
    EXPECT_FALSE(ask("cancel"));
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "formats/ui/pdf_preview_manager.h"
#include "formats/ui/pdf_preview_window_controller.h"

namespace {

// A PDF of two pages.
void writePdf(const QString &path) {
    // Declared before the painter, so the painter is destroyed first and ends the document while
    // the writer still exists.
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("one"));
    // The second page gives the links to "#page=2" a page to go to.
    writer.newPage();
    painter.drawText(100, 100, QStringLiteral("two"));
}

TEST_F(LinkFollowerTest, APageLinkOfAPdfOpensInThePreviewWithoutTheDesktop) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("manual.pdf"));
    writePdf(pdf);
    a->linkToURL(pdf + QStringLiteral("#page=2"));
    EXPECT_TRUE(click(a));
    // A PDF with a page is shown by the program itself, so neither the question about local files
    // nor the desktop comes into it.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(notes.shown.isEmpty());
    // The preview is registered under the file's path without the page part of the link.
    EXPECT_NE(PdfPreviewManager::instance()->controllerForFile(pdf), nullptr);
}

TEST_F(LinkFollowerTest, APageLinkWithoutAFolderIsAPdfBesideTheMapOnDiskAndNothingElsewhere) {
    // The same PDF name in the map's folder and in the program's working folder.
    QTemporaryDir mapFolder, workingFolder;
    const QString beside = mapFolder.filePath(QStringLiteral("guide.pdf"));
    const QString working = workingFolder.filePath(QStringLiteral("guide.pdf"));
    writePdf(beside);
    writePdf(working);
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workingFolder.path()));
    auto files = std::make_shared<OpeningProvider>(ProviderType::Files, "Files");
    MindMapProviders::instance().registerProvider(files);
    MindMapStoragePtr onDisk = files->createStorage(mapFolder.filePath(QStringLiteral("plan.qvrx")));
    PdfPreviewManager *previews = PdfPreviewManager::instance();
    a->linkToURL(QStringLiteral("guide.pdf#page=2"));

    // A map in the store has no folder of its own: the link names nothing.
    editor.storage = localStorage.get();
    EXPECT_TRUE(click(a));
    // A preview for this path would mean that the name had been looked up in the working folder.
    EXPECT_EQ(previews->controllerForFile(working), nullptr);
    EXPECT_EQ(notes.shown, QStringList{error("editor_linked_invalid_doc_link")});

    notes.shown.clear();
    editor.storage = onDisk.get();
    EXPECT_TRUE(click(a));
    EXPECT_TRUE(notes.shown.isEmpty());
    EXPECT_EQ(previews->controllerForFile(working), nullptr);
    PdfPreviewWindowController *shown = previews->controllerForFile(beside);
    ASSERT_NE(shown, nullptr);
    // Page numbers count from 1 here, just as in the link.
    EXPECT_EQ(shown->currentPageNumber(), 2);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    // The preview manager outlives the test, so the window is closed before its PDF is removed
    // with the temporary folder.
    shown->close();
    onDisk->dispose();
    MindMapProviders::instance().unregisterProvider(files.get());
    QDir::setCurrent(before);
}

} // namespace
