// The share options view and the share service: format bits, enabling, the
// stored choices, and the mail composed through a recording xdg-email.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

#include "base/mind_map_export_options.h"
#include "formats/document/export_formats.h"
#include "formats/ui/image_export_options.h"
#include "formats/ui/mail_options_view_controller.h"
#include "formats/ui/share_service.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/feedback_progress_delegate.h"
#include "model/mind_map.h"
#include "platform/user_defaults.h"
#include "support/test_support.h"
#include "ui_test_support.h"

using namespace quorvix;

namespace {

// Empties the user defaults before each test, since commitState() and several tests write to them,
// and supplies a fixed list of services, so that the view does not depend on what the machine
// offers.
class ShareOptionsTest : public ::testing::Test {
protected:
    void SetUp() override { test::clearUserDefaults(); }

    QList<SharingService> services() const {
        // The folder comes first on purpose for the checks: a view that picks e-mail from this
        // list cannot have got it by taking the first entry.
        return {{QStringLiteral("folder"),
                 QStringLiteral("Save to Folder"),
                 QStringLiteral("Save to Folder [folder]"),
                 {}},
                {QStringLiteral("email"), QStringLiteral("E-mail"), QStringLiteral("E-mail [email]"), {}}};
    }
};

// Turns a format number into its place in the mask that the view and the service exchange. PNG
// alone, for example, gives the 4 that the test of the stored choices expects. The number must lie
// between 0 and 31, or the shift is undefined.
quint32 bit(int format) {
    return quint32(1) << format;
}

// A recording xdg-email first on PATH while it lives: it writes its arguments, one a line.
class RecordingMailProgram {
public:
    // The script writes its arguments to a temporary file beside itself and then renames it to the
    // record. The record therefore appears in one step and complete, which matters because
    // nextArguments() reads it as soon as it exists.
    RecordingMailProgram() : m_record(m_bin.filePath(QStringLiteral("arguments.txt"))) {
        QFile script(m_bin.filePath(QStringLiteral("xdg-email")));
        if (script.open(QIODevice::WriteOnly))
            script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\nmv \"$0.tmp\" \"" +
                         m_record.toUtf8() + "\"\n");
        script.close();
        // Without the execute permission the script would be passed over in the search along PATH.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("PATH", m_bin.path().toUtf8() + ':' + m_path);
    }
    ~RecordingMailProgram() { qputenv("PATH", m_path); }
    // The arguments of the next start, once it wrote them; empty when it did not start.
    QStringList nextArguments() {
        // Waits up to ten seconds while the event loop keeps running, since the mail program is a
        // process of its own and may write after the share has returned.
        const bool started = QTest::qWaitFor([this] { return QFile::exists(m_record); }, 10000);
        QFile recorded(m_record);
        // Splitting at line breaks makes two entries of an argument that holds a line break
        // itself, as the mail body can. Empty lines, among them the one after the last break, are
        // dropped.
        const QStringList arguments = started && recorded.open(QIODevice::ReadOnly)
                                          ? QString::fromUtf8(recorded.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                          : QStringList();
        // Removes the record so that the next call waits for a new start and does not read this
        // one again.
        QFile::remove(m_record);
        return arguments;
    }

private:
    // Declared before m_record, whose path is built from this folder; members are initialised in
    // the order of their declaration.
    QTemporaryDir m_bin;
    QString m_record;
    // Read before the constructor's body changes PATH, so this is the value the destructor puts
    // back.
    QByteArray m_path = qgetenv("PATH");
};

} // namespace

TEST_F(ShareOptionsTest, FirstUseShowsPdfAloneWholeMapNormalDensityWithOkEnabled) {
    // A selection of 100 x 100 exists here, so the whole map being chosen is the default and not
    // the only possibility.
    MailOptionsViewController view(QSizeF(400, 300), QSizeF(100, 100), nullptr, services());
    QPushButton ok;
    view.setOkButton(&ok);
    view.restoreState();
    EXPECT_EQ(view.exportFormats(), bit(ExportFormatPdf));
    EXPECT_TRUE(view.imageOptions()->rangeMindMapRadio()->isChecked());
    EXPECT_EQ(view.selectedImageQuality(), 2);
    EXPECT_TRUE(ok.isEnabled());
    EXPECT_EQ(view.selectedService(), QStringLiteral("email")); // e-mail, though listed second
    EXPECT_FALSE(view.viewerCheckbox()->isEnabled());
    test::grabWidget(&view, QStringLiteral("share_options"));

    // With no format ticked there is nothing to share, so the button has to follow at once.
    view.setExportFormats(0);
    EXPECT_FALSE(ok.isEnabled());
}

TEST_F(ShareOptionsTest, FormatBoxesMapToTheirBitsAndTheRangeFollowsThem) {
    MailOptionsViewController view(QSizeF(400, 300), QSizeF(100, 100), nullptr, services());
    test::grabWidget(&view, QStringLiteral("share_options_formats"));
    const int formats[] = {ExportFormatPdf, ExportFormatPng,  ExportFormatEps,  ExportFormatHtml,
                           ExportFormatTxt, ExportFormatQvrx, ExportFormatOpml, ExportFormatMm};
    for (int format : formats) {
        SCOPED_TRACE(format);
        // Starts from an empty mask, so the click must produce exactly one bit and nothing left
        // over from the format before.
        view.setExportFormats(0);
        QCheckBox *box = view.formatCheckBox(format);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); // on its indicator
        EXPECT_EQ(view.exportFormats(), bit(format));
        // The comparison relies on the order of the format numbers: those from PDF to plain text
        // allow a selection, while the native, OPML and FreeMind formats must lie outside that
        // span. A new number inside it would be expected to allow one too.
        EXPECT_EQ(view.imageOptions()->rangeSelectionRadio()->isEnabled(),
                  format >= ExportFormatPdf && format <= ExportFormatTxt);
        EXPECT_EQ(view.viewerCheckbox()->isEnabled(), format == ExportFormatQvrx);
        // isVisibleTo() tells whether the popup would show if the view did, so the answer does not
        // depend on the view being on screen.
        EXPECT_EQ(view.imageOptions()->qualityPopup()->isVisibleTo(&view), format == ExportFormatPng);
    }
    EXPECT_EQ(view.formatCheckBox(ExportFormatTiff), nullptr);
    // OPML and FreeMind with a selection chosen: the whole map again.
    view.setExportFormats(bit(ExportFormatPdf));
    // The selection has to be chosen while PDF still allows it; only then does the change to OPML
    // and FreeMind show that the choice is taken back and not merely greyed out.
    view.imageOptions()->rangeSelectionRadio()->setChecked(true);
    view.setExportFormats(bit(ExportFormatOpml) | bit(ExportFormatMm));
    EXPECT_FALSE(view.imageOptions()->rangeSelectionRadio()->isEnabled());
    EXPECT_TRUE(view.imageOptions()->rangeMindMapRadio()->isChecked());
    EXPECT_FALSE(view.selectionOnly());
}

TEST_F(ShareOptionsTest, ATooLargePngDisablesOkUntilPngIsUnchecked) {
    MailOptionsViewController view(QSizeF(12000, 10000), QSizeF(), nullptr, services());
    QPushButton ok;
    view.setOkButton(&ok);
    // PDF is ticked as well, although only the PNG is too large: one format that cannot be made
    // blocks the whole share. It also keeps a format chosen after PNG is unticked, so the button
    // can come back.
    view.setExportFormats(bit(ExportFormatPng) | bit(ExportFormatPdf));
    view.imageOptions()->qualityPopup()->setCurrentIndex(3);
    EXPECT_FALSE(ok.isEnabled());
    const QImage image = test::grabWidget(&view, QStringLiteral("share_options_too_large"));
    // More than 20 pixels near the label's colour show that the reason is visible in the view, not
    // only that the button is disabled.
    EXPECT_GT(test::countPixelsNear(image, image.rect(), tooLargeLabelColor(), 90), 20);
    view.formatCheckBox(ExportFormatPng)->setChecked(false);
    EXPECT_TRUE(ok.isEnabled());
}

TEST_F(ShareOptionsTest, ChoicesAreStoredAndTheViewerBoxEvenWhenDisabled) {
    {
        MailOptionsViewController view(QSizeF(400, 300), QSizeF(), nullptr, services());
        view.restoreState();
        // The native format is included first because it is what enables the viewer box; the next
        // change of formats takes it away again.
        view.setExportFormats(bit(ExportFormatQvrx) | bit(ExportFormatPng));
        view.viewerCheckbox()->setChecked(true);
        view.setExportFormats(bit(ExportFormatPng)); // viewer box now disabled, still on
        // The popup's index is not the quality itself: index 1 is expected back as quality 3 from
        // the second view.
        view.imageOptions()->qualityPopup()->setCurrentIndex(1);
        view.imageOptions()->transparentCheck()->setChecked(true);
        view.commitState();
    }
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // Only PNG was ticked at the commit, so the stored mask is 1 << 2 = 4, without the native
    // format chosen earlier.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("MailExportFormats")), 4);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("MailExport.IncludeViewerLink")));
    MailOptionsViewController again(QSizeF(400, 300), QSizeF(), nullptr, services());
    again.restoreState();
    EXPECT_EQ(again.exportFormats(), bit(ExportFormatPng));
    EXPECT_TRUE(again.includeLinkToViewer());
    EXPECT_EQ(again.selectedImageQuality(), 3);
    EXPECT_TRUE(again.transparentBackground());

    // The same view is restored a second time and must replace its PNG choice with the PDF
    // default; an empty mask would leave the button disabled.
    defaults.setInteger(QStringLiteral("MailExportFormats"), 0); // a stored 0 counts as absent
    again.restoreState();
    EXPECT_EQ(again.exportFormats(), bit(ExportFormatPdf));
}

TEST_F(ShareOptionsTest, ServicesAreIdentifiedByTheTextInBracketsElseByTitle) {
    const struct {
        const char *title;
        const char *description;
        const char *expected;
    } cases[] = {{"Mail", "Compose [com.example.mail] service", "com.example.mail"},
                 {"Mail", "Compose service", "Mail"},
                 {"Mail", "Compose [] service", "Mail"},
                 {"Mail", "Compose [unclosed", "Mail"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.description);
        // The service's own identifier stays empty, so the result can come only from the brackets
        // in the description or, where they are missing, empty or unclosed, from the title.
        SharingService service{QString(), QString::fromUtf8(c.title), QString::fromUtf8(c.description), {}};
        EXPECT_EQ(ShareService::sharingServiceIdentifier(service), QString::fromUtf8(c.expected));
    }
    // Without e-mail among the services the first one is selected.
    MailOptionsViewController view(QSizeF(10, 10), QSizeF(), nullptr, {services().first()});
    EXPECT_EQ(view.selectedService(), QStringLiteral("folder"));
}

TEST_F(ShareOptionsTest, EmailGoesThroughXdgEmailWithSanitisedPrivateAttachments) {
    // Created before the service is asked for anything, so that an xdg-email is found on any
    // machine and no real mail window opens.
    RecordingMailProgram mail;

    ASSERT_EQ(ShareService::instance().availableServices().first().identifier, QStringLiteral("email"));
    MindMap map;
    // The title holds a slash, a colon and a shell substitution. The subject must carry all of it
    // literally, which shows that no shell expands it on the way, while the file names are checked
    // for the separators below.
    map.newMindMap(QString(), true, QStringLiteral("Plans: Q1/Q2 $(rm -rf ~)"));
    QuorvixError error;
    UserDefaults::standardUserDefaults().setString(QStringLiteral("MailExport.ViewerDownloadAddress"),
                                                   QStringLiteral("https://viewer.example/get"));
    // The bytes of the native map are handed in by the caller; the service writes them as they
    // are, which the comparison with the attachment at the end confirms. The OPML is made from the
    // map itself.
    const bool shared = ShareService::instance().shareMindMap(
        &map, QByteArray("PK\x03\x04 container"), bit(ExportFormatQvrx) | bit(ExportFormatOpml), true,
        MindMapExportOptions(), QStringLiteral("email"), &error);
    ASSERT_TRUE(shared) << error.failureReason.toStdString();
    const QStringList arguments = mail.nextArguments();
    ASSERT_GE(arguments.size(), 9);
    EXPECT_EQ(arguments.at(0), QStringLiteral("--utf8"));
    EXPECT_EQ(arguments.at(1), QStringLiteral("--subject"));
    EXPECT_EQ(arguments.at(2), QStringLiteral("Quorvix Mind Map - Plans: Q1/Q2 $(rm -rf ~)"));
    EXPECT_EQ(arguments.at(3), QStringLiteral("--body"));
    EXPECT_TRUE(arguments.at(4).contains(QStringLiteral("viewer")));
    // The body is one argument of several lines. The recorder splits it, so the address on its own
    // line becomes the entry after the text.
    EXPECT_EQ(arguments.at(5), QStringLiteral("https://viewer.example/get"));
    // The native map first, then OPML; names without path separators, in one private folder.
    ASSERT_EQ(arguments.at(6), QStringLiteral("--attach"));
    ASSERT_EQ(arguments.at(8), QStringLiteral("--attach"));
    const QFileInfo qvrx(arguments.at(7)), opml(arguments.at(9));
    EXPECT_EQ(qvrx.suffix(), QStringLiteral("qvrx"));
    EXPECT_EQ(opml.suffix(), QStringLiteral("opml"));
    EXPECT_FALSE(qvrx.fileName().contains(QLatin1Char('/')));
    EXPECT_FALSE(qvrx.fileName().contains(QLatin1Char(':')));
    EXPECT_TRUE(qvrx.fileName().startsWith(QStringLiteral("Plans")));
    EXPECT_EQ(qvrx.absolutePath(), opml.absolutePath());
    // The folder must not be readable by the group or by others, as temporary folders usually lie
    // where other users can reach them.
    EXPECT_EQ(
        QFileInfo(qvrx.absolutePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    QFile data(qvrx.filePath());
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_EQ(data.readAll(), QByteArray("PK\x03\x04 container"));
    EXPECT_GT(opml.size(), 0);
}

// The viewer text of a shared map names only a secure web address: any other address in the
// settings is left out of the message, the text itself stays.
TEST_F(ShareOptionsTest, AViewerAddressThatIsNotHttpsStaysOutOfTheMessage) {
    RecordingMailProgram mail;
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Plans"));
    // One recorder serves all three rounds, because nextArguments() clears the record each time.
    for (const char *address : {"http://viewer.example/get", "file:///etc/passwd", "javascript:alert(1)"}) {
        SCOPED_TRACE(address);
        UserDefaults::standardUserDefaults().setString(QString::fromLatin1(ShareService::ViewerAddressKey),
                                                       QString::fromLatin1(address));
        QuorvixError error;
        ASSERT_TRUE(ShareService::instance().shareMindMap(&map, QByteArray("PK\x03\x04"), bit(ExportFormatQvrx), true,
                                                          MindMapExportOptions(), QStringLiteral("email"), &error))
            << error.failureReason.toStdString();
        const QStringList arguments = mail.nextArguments();
        // The count is exact: --utf8, --subject and its text, --body and its text, --attach and
        // its path make seven. An address left in the body would add a line and with it an eighth
        // entry.
        ASSERT_EQ(arguments.size(), 7) << arguments.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(arguments.at(3), QStringLiteral("--body"));
        EXPECT_TRUE(arguments.at(4).contains(QStringLiteral("viewer")));
        EXPECT_EQ(arguments.at(5), QStringLiteral("--attach"));
    }
}

// A mail program that starts and then fails (no mail client set up) is shown, not lost.
TEST_F(ShareOptionsTest, AFailingXdgEmailIsShown) {
    // Keeps the notifications it is sent and ignores the progress calls, so the test can look at
    // the error once it arrives.
    struct Shown : FeedbackProgressDelegate {
        QList<std::shared_ptr<FeedbackItem>> items;
        void startProgress(double, const QString &) override {}
        void progress(double, const QString &) override {}
        void endProgress() override {}
        void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) override { items << item; }
    } shown;
    FeedbackCenter::feedbackCenter().setDelegate(&shown);
    QTemporaryDir bin;
    QFile script(bin.filePath(QStringLiteral("xdg-email")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The exit status 3 is looked for in the message below, which ties the notification to this
    // very run.
    script.write("#!/bin/sh\nexit 3\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Plans"));
    QuorvixError error;
    const bool shared = ShareService::instance().shareMindMap(&map, QByteArray("PK\x03\x04"), bit(ExportFormatQvrx),
                                                              false, MindMapExportOptions(), QStringLiteral("email"),
                                                              &error);
    qputenv("PATH", path);
    // The share itself succeeds, since the mail program did start. That it failed is known only
    // when it ends, so the error comes later through the delegate and not through the return
    // value.
    EXPECT_TRUE(shared) << error.failureReason.toStdString();
    ASSERT_EVENTUALLY_WITHIN(!shown.items.isEmpty(), 10000);
    EXPECT_EQ(shown.items.first()->state(), quint64(FeedbackStateError));
    EXPECT_TRUE(shown.items.first()->message().contains(QStringLiteral("status 3")))
        << shown.items.first()->message().toStdString();
    FeedbackCenter::feedbackCenter().setDelegate(nullptr);
}

// A mail program reads its attachments while the mail is written: a share's folder goes once it
// is a day old, at a later share, and a younger one stays.
TEST_F(ShareOptionsTest, AttachmentsADayOldGoAtTheNextShare) {
    ShareService &service = ShareService::instance();
    const QDir root(service.attachmentsRoot());
    // Lays out a folder as a share would leave it, with one file in it, and sets its time back by
    // the given age. It returns the file's path. The checks inside are EXPECT and not ASSERT,
    // because ASSERT returns without a value and this lambda returns a string.
    const auto earlierShare = [&](const QString &name, qint64 ageSeconds) {
        EXPECT_TRUE(root.mkpath(name));
        const QString file = root.filePath(name + QStringLiteral("/Map.qvrx"));
        QFile attachment(file);
        EXPECT_TRUE(attachment.open(QIODevice::WriteOnly) && attachment.write("PK") == 2);
        attachment.close();
        // Sets only the modification time and leaves the access time alone. This has to come after
        // the file is written, as creating a file in a folder renews the folder's modification
        // time.
        const timespec when[2] = {{0, UTIME_OMIT}, {::time(nullptr) - ageSeconds, 0}};
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(root.filePath(name)).constData(), when, 0), 0);
        return file;
    };
    // The two ages lie an hour on either side of the limit of 24: 90000 and 82800 seconds against
    // 86400.
    const QString old = earlierShare(QStringLiteral("share-old123"), 25 * 3600);
    const QString young = earlierShare(QStringLiteral("share-young1"), 23 * 3600);
    // Old enough to go, but its name does not begin like the shares' folders, so age alone must
    // not remove it.
    const QString other = earlierShare(QStringLiteral("not-a-share"), 25 * 3600);

    // Writing new attachments is what clears the old folders away; nothing else in this test asks
    // for it.
    const QStringList paths = service.writeAttachments(QStringLiteral("Trip"), {{QStringLiteral("txt"), "trip"}});
    ASSERT_EQ(paths.size(), 1);
    EXPECT_TRUE(QFile::exists(paths.first()));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(old).path()));
    EXPECT_TRUE(QFile::exists(young)) << "a mail may still be written with it";
    EXPECT_TRUE(QFile::exists(other)) << "only the shares' own folders go";
}

TEST_F(ShareOptionsTest, WithoutMailTheFilesGoIntoTheChosenFolderWhichIsShown) {
    QTemporaryDir target;
    QString shown;
    ShareService &service = ShareService::instance();
    // Replaces the choice of a folder and the showing of it with functions of the test, so that no
    // dialog opens and the folder passed on can be compared.
    service.setFolderChooser([&] { return target.path(); });
    service.setFolderRevealer([&](const QString &folder) {
        shown = folder;
        return true;
    });
    MindMap map;
    map.newMindMap(QString(), true, QStringLiteral("Trip"));
    QuorvixError error;
    // The container data may be empty here, because only plain text is asked for and that is made
    // from the map.
    ASSERT_TRUE(service.shareMindMap(&map, QByteArray(), bit(ExportFormatTxt), false, MindMapExportOptions(),
                                     QStringLiteral("folder"), &error))
        << error.failureReason.toStdString();
    EXPECT_EQ(shown, target.path());
    EXPECT_TRUE(QFile::exists(QDir(target.path()).filePath(QStringLiteral("Trip.txt"))));

    // A native map without container data fails as a whole: nothing is shared.
    shown.clear();
    // Plain text alone succeeded above with the same empty data. Together with the native format
    // the call must fail, and the folder must not be shown for the text alone.
    EXPECT_FALSE(service.shareMindMap(&map, QByteArray(), bit(ExportFormatQvrx) | bit(ExportFormatTxt), false,
                                      MindMapExportOptions(), QStringLiteral("folder"), &error));
    EXPECT_TRUE(shown.isEmpty());
    service.setFolderChooser(nullptr);
    service.setFolderRevealer(nullptr);
}
