// Sharing the open map and exporting it into its own cloud, with a fake
// xdg-email first on PATH and a provider that records its uploads.
#include "canvas_bars_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include "formats/document/export_formats.h"
#include "formats/ui/export_format_view_controller.h"
#include "formats/ui/mail_options_view_controller.h"
#include "formats/ui/share_service.h"
#include "model/mind_map.h"
#include "platform/string_table.h"
#include "store/app_paths.h"
#include "window/bars/notification_view_controller.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// A fake xdg-email that writes its arguments, one a line, into a file.
class FakeMailProgram {
public:
    // Writes the script, makes it executable for its owner and puts its folder ahead of the old
    // PATH, so a search for xdg-email along PATH meets this one first. The old entries stay behind
    // it because the script itself needs mv.
    FakeMailProgram() {
        record = dir.filePath("arguments.txt");
        const QString script = dir.filePath("xdg-email");
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        // The arguments go into a .part file that is then renamed. arguments() polls for the final
        // name, so without the rename it could read a list that is still being written.
        file.write(("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record + ".part'\nmv '" +
                    record + ".part' '" + record + "'\n")
                       .toUtf8());
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        // Read before the change, because the destructor puts back exactly this value.
        oldPath = qgetenv("PATH");
        qputenv("PATH", dir.path().toUtf8() + ":" + oldPath);
    }
    ~FakeMailProgram() { qputenv("PATH", oldPath); }
    // Runs the event loop in steps of 20 ms until the record exists, for at most 100 steps or
    // about two seconds, and gives an empty list when no mail program was started by then.
    QStringList arguments() {
        QFile file(record);
        for (int i = 0; i < 100 && !file.exists(); ++i)
            QTest::qWait(20);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Entries are lines, not arguments: an argument holding a newline becomes several entries,
        // and an empty argument disappears. Positions checked by the tests count entries of this
        // list.
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Holds both the script and its record, and is removed together with this object. A new
    // instance therefore starts without a record.
    QTemporaryDir dir;
    QString record;
    QByteArray oldPath;
};

// The files the mail program was asked to attach, in order.
QStringList attachedFiles(const QStringList &arguments) {
    QStringList files;
    // Stops one short of the end so that the value after a flag can be read. For "--body", "x",
    // "--attach", "/a.pdf" it yields "/a.pdf"; a last "--attach" with nothing behind it adds
    // nothing.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == "--attach")
            files << arguments.at(i + 1);
    return files;
}

// Packs format codes into a bit set, one bit per code: codes 1 and 3 give 2 + 8 = 10. Order and
// repeats are lost, and a code must lie between 0 and 31 for the shift to be valid.
quint32 shareTestFormats(std::initializer_list<int> codes) {
    quint32 set = 0;
    for (int code : codes)
        set |= quint32(1) << code;
    return set;
}

class ShareCommandsTest : public WindowTest {
protected:
    // The storage belongs to a cloud that is local to the test body and is already destroyed here,
    // so the pointer is dropped before the base class takes the windows down. The address lookup
    // is static and would otherwise carry over into the next test.
    void TearDown() override {
        mainDocument.storage = nullptr;
        EditorWindowController::setViewerAddressLookup(nullptr);
        WindowTest::TearDown();
    }
    // Runs the share panel with these formats, the e-mail service and the viewer link.
    void answerSharePanel(quint32 formats, bool viewer, EditorWindowController *window = nullptr) {
        (window ? window : main.get())->setPanelRunner([formats, viewer](QDialog *panel) {
            // A dialog without mail options is not the share panel; it is answered with 0, the
            // same answer the tests use for a cancelled panel.
            auto *options = panel->findChild<MailOptionsViewController *>();
            if (!options)
                return 0;
            options->setExportFormats(formats);
            options->viewerCheckbox()->setChecked(viewer);
            options->serviceSelector()->setCurrentIndex(options->serviceSelector()->findData("email"));
            return 1;
        });
    }
};

// The caption of the error notification the window shows, or "" when it shows none.
QString shownFailure(EditorWindowController *window) {
    // A notification counts as a failure only while it is showing and has level 2. A hidden one,
    // or one of another level, reads as "".
    NotificationViewController *notice = window->notificationViewController();
    return notice && notice->isShowing() && notice->notifyLevel() == 2 ? notice->captionText()->text()
                                                                      : QString();
}

} // namespace

TEST_F(ShareCommandsTest, TheViewerTextAndAddressComeBeforeTheMapAndTheSubjectIsOneLine) {
    FakeMailProgram mail;
    BarsTestCloud cloud(ProviderType::Local, "Store", 0, "map-a");
    cloud.storage->exportData = "PK-native";
    mainDocument.storage = cloud.storage.get();
    // The line break in the title is what puts the subject to the test: the recorder would cut a
    // subject of two lines into two entries, and entry 2 would no longer equal the expected text.
    mainDocument.map->centralThemes().first()->setText("Big\nPlan", TextFormatPlain);
    EditorWindowController::setViewerAddressLookup([] { return QUrl("https://example.org/viewer"); });
    openMain();
    answerSharePanel(shareTestFormats({ExportFormatQvrx}), true);
    ASSERT_TRUE(main->sendEmailMessage());
    const QStringList arguments = mail.arguments();
    ASSERT_GE(arguments.size(), 7) << arguments.join("|").toStdString();
    EXPECT_EQ(arguments.at(2), localizedString("share_subject_fmt").arg(mainDocument.map->singleLineTitle()));
    EXPECT_FALSE(arguments.at(2).contains('\n'));
    // indexOf gives -1 when the flag is missing, so the check below has to stop the test before
    // entries are read relative to it.
    const int body = int(arguments.indexOf("--body"));
    ASSERT_GE(body, 0);
    // The text and the address are looked for as two entries in a row, since the recorder starts a
    // new entry at each line break inside the body.
    EXPECT_EQ(arguments.at(body + 1), localizedString("download_quorvix_viewer_to_open_mind_map"));
    EXPECT_EQ(arguments.at(body + 2), "https://example.org/viewer");
    EXPECT_EQ(arguments.at(body + 3), "--attach");
    EXPECT_TRUE(arguments.at(body + 4).endsWith(".qvrx"));
    QFile attached(arguments.at(body + 4));
    ASSERT_TRUE(attached.open(QIODevice::ReadOnly));
    EXPECT_EQ(attached.readAll(), "PK-native");
}

// A mail is written for as long as it takes, across a restart of the application (which empties
// the scratch folder): the attachments stay where the mail program was told they are, each under
// the map's own name however often the map was shared, and nobody else reads them.
TEST_F(ShareCommandsTest, AttachmentsOutliveTheNextStartAndKeepTheMapsName) {
    BarsTestCloud cloud(ProviderType::Local, "Store", 0, "map-a");
    cloud.storage->exportData = "PK-native";
    mainDocument.storage = cloud.storage.get();
    openMain();
    QStringList attached;
    // Each round makes its own fake program. With a shared one, the second round would find the
    // first round's record already there and could read the old arguments.
    for (int share = 0; share < 2; ++share) {
        FakeMailProgram mail;
        answerSharePanel(shareTestFormats({ExportFormatQvrx, ExportFormatTxt}), false);
        ASSERT_TRUE(main->sendEmailMessage());
        attached << attachedFiles(mail.arguments());
    }
    // Two shares of two formats each. Entries 0 and 1 come from the first share, 2 and 3 from the
    // second.
    ASSERT_EQ(attached.size(), 4);
    AppPaths::instance().emptyScratchDirectory(); // as the next start does
    const QString title = mainDocument.map->exportFileName();
    for (const QString &path : std::as_const(attached)) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(QFile::exists(path));
        // Names are compared without their last extension, so the one expected name, built with
        // "txt", serves for both formats. A number added to make a repeated share unique would
        // show up here.
        EXPECT_EQ(QFileInfo(path).completeBaseName(),
                  QFileInfo(ShareService::attachmentFileName(title, "txt")).completeBaseName());
        // Looks at the folder, not the file: of the read and execute bits for group and others,
        // none may be set.
        EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() &
                      (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeGroup |
                       QFileDevice::ExeOther),
                  QFileDevice::Permissions());
    }
    // The first file of each share. Separate folders are what lets both keep the same file name
    // without one replacing the other.
    EXPECT_NE(QFileInfo(attached.at(0)).path(), QFileInfo(attached.at(2)).path());
}

TEST_F(ShareCommandsTest, AViewerAddressThatIsNotHttpsIsLeftOut) {
    // Plain http, a local file and a script: each must come back as an empty address, whatever the
    // lookup supplied.
    for (const char *address : {"http://example.org/viewer", "file:///etc/passwd", "javascript:alert(1)"}) {
        EditorWindowController::setViewerAddressLookup([address] { return QUrl(address); });
        EXPECT_TRUE(EditorWindowController::viewerAddress().isEmpty()) << address;
    }
    EditorWindowController::setViewerAddressLookup([] { return QUrl("https://example.org/v"); });
    EXPECT_EQ(EditorWindowController::viewerAddress(), QUrl("https://example.org/v"));
}

TEST_F(ShareCommandsTest, OneFailingFormatSharesNothingAndNotifies) {
    FakeMailProgram mail;
    BarsTestCloud cloud(ProviderType::Local, "Store", 0, "map-a");
    // No native data: that export fails.
    mainDocument.storage = cloud.storage.get();
    openMain();
    answerSharePanel(shareTestFormats({ExportFormatQvrx, ExportFormatTxt}), false);
    EXPECT_FALSE(main->sendEmailMessage());
    EXPECT_EQ(shownFailure(main.get()), localizedString("export_failed_error"));
    // The mail program would run as a process of its own and might write its record a little
    // later, so its absence means something only after a short wait.
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(mail.record));
}

TEST_F(ShareCommandsTest, CancellingOrSwitchingMapsSharesNothing) {
    FakeMailProgram mail;
    BarsTestCloud cloud(ProviderType::Local, "Store", 0, "map-a");
    BarsTestCloud other(ProviderType::Local, "Store", 0, "map-b");
    // Native data is present, so the cancelled share below cannot fail merely for want of
    // something to export.
    cloud.storage->exportData = "PK";
    mainDocument.storage = cloud.storage.get();
    openMain();
    main->setPanelRunner([](QDialog *) { return 0; });
    EXPECT_FALSE(main->sendEmailMessage());
    // Swaps the document's storage while the panel is open and then accepts. The share was begun
    // for map-a, so it must stop even though the panel was answered with yes.
    main->setPanelRunner([&](QDialog *panel) {
        panel->findChild<MailOptionsViewController *>()->setExportFormats(shareTestFormats({ExportFormatQvrx}));
        mainDocument.storage = other.storage.get();
        return 1;
    });
    EXPECT_FALSE(main->sendEmailMessage());
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(mail.record));
}

TEST_F(ShareCommandsTest, ACloudExportUploadsBesideTheMapAndLeavesNoScratchFile) {
    BarsTestCloud cloud(ProviderType::Dropbox, "Dropbox", 1, "/Maps/Plan.qvrx", "Plan.qvrx");
    // The path the provider reports for a finished upload. An empty answer stands for a failed
    // one, which the second half of the test uses.
    cloud.provider->uploadAnswer = "/Maps/Plan.pdf";
    mainDocument.storage = cloud.storage.get();
    openMain();
    const QString scratch = AppPaths::instance().scratchDirectory();
    // Taken before the first export. Other files may already be in the folder, so the later checks
    // compare with this list and do not expect an empty folder.
    const QStringList before = QDir(scratch).entryList(QDir::Files);
    QString title;
    main->setPanelRunner([&](QDialog *panel) {
        title = panel->windowTitle();
        panel->findChild<ExportFormatViewController *>()->formatRadio(ExportFormatPdf)->setChecked(true);
        return 1;
    });
    ASSERT_TRUE(main->exportToCloud());
    EXPECT_EQ(title, localizedString("action_export_to").replace("%@", "Dropbox"));
    EXPECT_EQ(cloud.provider->uploads, QStringList({"Plan.pdf"}));
    // A PDF file starts with these characters, so the upload is checked to hold a real document
    // and not just to carry the right name.
    EXPECT_TRUE(cloud.provider->uploadedData.startsWith("%PDF"));
    EXPECT_EQ(QDir(scratch).entryList(QDir::Files), before);

    // A failing upload is a failed export.
    cloud.provider->uploadAnswer.clear();
    // The panel runner set above is still in place, so this export chooses PDF again and differs
    // only in the upload's answer.
    EXPECT_FALSE(main->exportToCloud());
    EXPECT_EQ(shownFailure(main.get()), localizedString("export_failed_error"));
    EXPECT_EQ(QDir(scratch).entryList(QDir::Files), before);
}

// The options a share panel left at its stored state hands to the exports.
MindMapExportOptions storedShareTestOptions(MindMap *map) {
    MailOptionsViewController options(map->imageExportSize(), QSizeF());
    // answerSharePanel changes just the formats, the viewer box and the service. Scale,
    // transparency and selection stay as stored, so restoring them here gives the options the
    // share itself worked with.
    options.restoreState();
    MindMapExportOptions exportOptions = MindMapExportOptions::exportOptionsSelectionOnly(options.selectionOnly());
    exportOptions.setScaleFactor(options.imageScaleFactor());
    exportOptions.setTransparentBackground(options.transparentBackground());
    return exportOptions;
}

TEST_F(ShareCommandsTest, APictureIsEncodedIntoItsAttachmentWithTheFilesInFormatOrder) {
    FakeMailProgram mail;
    BarsTestCloud cloud(ProviderType::Local, "Store", 0, "map-a");
    cloud.storage->exportData = "PK-native";
    mainDocument.storage = cloud.storage.get();
    openMain();
    // Given as PNG, native, PDF on purpose: the bit set forgets this order, and the attachments
    // are expected as native, PDF, PNG.
    answerSharePanel(shareTestFormats({ExportFormatPng, ExportFormatQvrx, ExportFormatPdf}), false);
    ASSERT_TRUE(main->sendEmailMessage());
    const QStringList arguments = mail.arguments();
    const QStringList attached = attachedFiles(arguments);
    ASSERT_EQ(attached.size(), 3) << arguments.join("|").toStdString();
    EXPECT_TRUE(attached.at(0).endsWith(".qvrx"));
    EXPECT_TRUE(attached.at(1).endsWith(".pdf"));
    EXPECT_TRUE(attached.at(2).endsWith(".png"));
    // The same bytes as the export in memory, and nothing half-written left beside them.
    QFile png(attached.at(2));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_EQ(png.readAll(),
              mainDocument.map->exportDataOfFormat(ExportFormatPng, storedShareTestOptions(mainDocument.map.get())));
    const QDir scratch(QFileInfo(attached.at(2)).path());
    // Names beginning with a dot are listed only with QDir::Hidden. The pattern matches a hidden
    // partial file such as ".Plan.png.x1" but not the finished picture.
    EXPECT_TRUE(scratch.entryList({".*.png*"}, QDir::Files | QDir::Hidden).isEmpty());
    const QString identify = QStandardPaths::findExecutable("identify");
    // The tool is optional. Without it the test ends here, with the checks above already made.
    if (identify.isEmpty())
        return;
    QProcess reader;
    reader.start(identify, {"-format", "%m", attached.at(2)});
    ASSERT_TRUE(reader.waitForFinished(120000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    EXPECT_EQ(reader.readAllStandardOutput(), "PNG");
}

TEST_F(ShareCommandsTest, APictureWhoseFileCannotBeWrittenSharesNothingAndLeavesNoPart) {
    FakeMailProgram mail;
    BarsTestCloud cloud(ProviderType::Local, "Store", 0, "map-a");
    cloud.storage->exportData = "PK-native";
    mainDocument.storage = cloud.storage.get();
    openMain();
    // Wherever an attachment may be written: the scratch folder and the shares' folders.
    const auto pictureFiles = [] {
        QStringList found;
        for (const QString &root :
             {AppPaths::instance().scratchDirectory(), ShareService::instance().attachmentsRoot()}) {
            QDirIterator files(root, {"*.png*", ".*.png*"}, QDir::Files | QDir::Hidden,
                               QDirIterator::Subdirectories);
            while (files.hasNext())
                found << files.next();
        }
        return found;
    };
    const QStringList before = pictureFiles(); // an earlier share's attachment may wait for its mail
    const QByteArray picture =
        mainDocument.map->exportDataOfFormat(ExportFormatPng, storedShareTestOptions(mainDocument.map.get()));
    // Files may grow to a little less than the picture: its write fails as on a full disk.
    const rlim_t limit = rlim_t(picture.size() / 2);
    // The native file must still fit under the limit, so that the picture is what fails. The
    // literal counts 10 bytes with its closing zero; a picture of 4000 bytes would give a limit of
    // 2000.
    ASSERT_GT(limit, rlim_t(sizeof("PK-native")));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write return an error that the export can handle.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard limit keeps its old value, because a process
    // without privileges could not raise that again afterwards.
    rlimit small = old;
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    answerSharePanel(shareTestFormats({ExportFormatQvrx, ExportFormatPng}), false);
    // The result is kept and checked later, so that the limit and the signal handler are put back
    // before an expectation can print or write anything under the small limit.
    const bool shared = main->sendEmailMessage();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(shared);
    EXPECT_EQ(shownFailure(main.get()), localizedString("export_failed_error"));
    // Compared as whole lists of paths, so both a finished picture and a hidden part left in
    // either folder would show.
    EXPECT_EQ(pictureFiles(), before);
    QTest::qWait(100);
    EXPECT_FALSE(QFile::exists(mail.record));
}

// A failed share or cloud export is told in the window of the map it was made from, also while no
// window of the program is active (the panel just closed, or the user went to another program
// while it ran), where it went through the application's route to the main window, or nowhere.
TEST_F(ShareCommandsTest, AFailureIsToldInTheWindowOfItsMap) {
    FakeMailProgram mail;
    BarsTestCloud shared(ProviderType::Local, "Store", 0, "map-a"); // no native data: its export fails
    BarsTestCloud cloud(ProviderType::Dropbox, "Dropbox", 1, "/Maps/Plan.qvrx", "Plan.qvrx"); // uploads fail
    mainDocument.storage = shared.storage.get();
    openMain();
    openAssistant();
    // Stands in for the application's own route, so that a failure sent there is recorded in notes
    // and can be told apart from one shown in a window.
    RecordingFeedback applicationRoute;
    const struct {
        const char *command;
        MindMapStorage *storage;
        std::function<bool()> run;
    } cases[] = {
        {"Share",
         shared.storage.get(),
         [&] {
             // The runner has to be installed on the assistant window, since that is the window
             // whose command runs; by default it would go to the main window.
             answerSharePanel(shareTestFormats({ExportFormatQvrx}), false, assistant.get());
             return assistant->sendEmailMessage();
         }},
        {"Export to cloud",
         cloud.storage.get(),
         [&] {
             assistant->setPanelRunner([](QDialog *) { return 1; });
             return assistant->exportToCloud();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        assistantDocument.storage = c.storage;
        // Both windows start each case without a notification. Otherwise the first case's message
        // could still be showing and pass for the second one's.
        main->notificationViewController()->hideEditorNotification();
        assistant->notificationViewController()->hideEditorNotification();
        // With no active window, a message that was routed by activation could not reach the
        // assistant, so finding it there shows that it followed the map.
        QApplication::setActiveWindow(nullptr);
        EXPECT_FALSE(c.run());
        EXPECT_EQ(shownFailure(assistant.get()), localizedString("export_failed_error"));
        EXPECT_EQ(shownFailure(main.get()), QString()) << "told in the main window";
        EXPECT_TRUE(applicationRoute.notes.isEmpty()) << "told in the active window";
    }
    // TearDown clears only the main document's storage. The clouds end with this test body, so the
    // assistant's document must let go of its pointer here.
    assistantDocument.storage = nullptr;
}
