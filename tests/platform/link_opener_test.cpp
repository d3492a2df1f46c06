// The checked link opener: what it hands to the desktop, what it refuses, and
// that a link to a program or an unknown scheme never starts anything.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QDir>

#include "platform/link_opener.h"

using namespace quorvix;

namespace {

// Records every address handed to the desktop instead of opening it.
class LinkOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        opener.setBackend([this](const QUrl &url) {
            handed.append(url);
            return true;
        });
    }
    // The opener is one instance shared by all tests, and the hooks capture this fixture or locals
    // of a test. They have to go before those objects do, or a later test would call into
    // destroyed ones.
    void TearDown() override {
        opener.setBackend(nullptr);
        opener.setFileConfirmation(nullptr);
        opener.setMapLinkHandler(nullptr);
    }
    // Writes a file into the temporary folder and answers its full path. The execute bits are
    // added to the permissions the file already has. A name with a folder in it, such as
    // "4/xdg-open", needs that folder to exist. Content given as a literal ends at its first zero
    // byte: "flatpak\0" writes seven bytes.
    QString file(const QString &name, const QByteArray &content, bool executable = false) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
        return path;
    }

    LinkOpener &opener = LinkOpener::instance();
    QList<QUrl> handed;
    QTemporaryDir dir;
};

} // namespace

// Tells two refusals apart by code: an address that is unusable as such (no host, empty) is
// invalid, while a well-formed one with another scheme is refused for its scheme. A file address
// naming another host falls in the second group and is not treated as a local file.
TEST_F(LinkOpenerTest, WebAndMailAddressesGoToTheDesktopOtherSchemesNever) {
    struct Case {
        const char *url;
        LinkOpener::Outcome outcome;
        int code;
    };
    const Case cases[] = {
        {"https://example.org/a?b=1", LinkOpener::Outcome::Opened, 0},
        {"http://example.org", LinkOpener::Outcome::Opened, 0},
        {"mailto:ann@example.org", LinkOpener::Outcome::Opened, 0},
        {"HTTPS://EXAMPLE.ORG", LinkOpener::Outcome::Opened, 0},
        {"https:no-host", LinkOpener::Outcome::Refused, LinkInvalidError},
        {"javascript:alert(1)", LinkOpener::Outcome::Refused, LinkSchemeRefusedError},
        {"ftp://example.org/x", LinkOpener::Outcome::Refused, LinkSchemeRefusedError},
        {"smb://server/share/run.exe", LinkOpener::Outcome::Refused, LinkSchemeRefusedError},
        {"vscode://file/etc/passwd", LinkOpener::Outcome::Refused, LinkSchemeRefusedError},
        {"file://otherhost/share/doc.pdf", LinkOpener::Outcome::Refused, LinkSchemeRefusedError},
        {"", LinkOpener::Outcome::Refused, LinkInvalidError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // The list collects across cases; emptied here, its size below is 1 or 0 for this case
        // alone.
        handed.clear();
        const LinkOpener::Result result = opener.openUrl(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.error.code, c.code);
        EXPECT_EQ(handed.size(), c.outcome == LinkOpener::Outcome::Opened ? 1 : 0);
        if (c.outcome != LinkOpener::Outcome::Opened) {
            EXPECT_FALSE(result.error.description.isEmpty()) << "a refusal carries a message";
        }
    }
}

// Fields are judged by their decoded name and without regard to case: "%61ttach" is "attach" and
// goes, "CC" stays and keeps its spelling. In the second case two of four fields survive, subject
// and body. In the last one "%3F" hides a question mark inside the address, and everything from
// there on is cut.
TEST_F(LinkOpenerTest, MailAddressesReachTheDesktopWithTheMessageFieldsOnly) {
    const struct {
        const char *link;
        const char *handed;
    } cases[] = {
        {"mailto:a@b.example?attach=/etc/passwd", "mailto:a@b.example"},
        {"mailto:a@b.example?subject=Hi%20there&ATTACHMENT=%2Fetc%2Fpasswd&body=See%20you&x-attach=~/.ssh/"
         "id_rsa",
         "mailto:a@b.example?subject=Hi%20there&body=See%20you"},
        {"mailto:?to=a@b.example&CC=c@d.example&bcc=e@f.example&%61ttach=/etc/shadow",
         "mailto:?to=a@b.example&CC=c@d.example&bcc=e@f.example"},
        {"mailto:a@b.example%3Fattach=/etc/passwd", "mailto:a@b.example"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.link);
        handed.clear();
        EXPECT_TRUE(opener.openUrl(QUrl(QString::fromLatin1(c.link))).opened());
        ASSERT_EQ(handed.size(), 1);
        // Compared in encoded form, so that "%20" must arrive as "%20" and not as a bare space.
        EXPECT_EQ(handed.first().toString(QUrl::FullyEncoded), QString::fromLatin1(c.handed));
    }
}

TEST_F(LinkOpenerTest, ProgramsScriptsAndLaunchersAreNeverOpened) {
    int asked = 0;
    // Says yes to everything, so a refusal below cannot come from the user's answer; the counter
    // shows whether the question was put at all.
    opener.setFileConfirmation([&](const QString &) {
        ++asked;
        return true;
    });
    const QString link = dir.filePath("innocent.txt");
    const QString script = file("run.sh", "#!/bin/sh\ntouch pwned\n", true);
    QFile::link(script, link);
    // Covers the different signs of a runnable file: execute bits, a telling extension without
    // those bits, launcher content behind a ".txt" name, and a link whose target is a script.
    const QStringList runnable = {
        script,
        file("tool",
             "\x7f"
             "ELF\x02\x01\x01",
             true),
        file("notes-without-x.sh", "#!/bin/sh\necho\n"),
        file("launcher.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'touch pwned'\n"),
        file("setup.exe", "MZ\x90\x00"),
        file("app.jar", "PK\x03\x04"),
        file("tool.py", "import os\n"),
        file("app.flatpakref", "[Flatpak Ref]\nUrl=https://example.org/repo\n"),
        file("remote.flatpakrepo", "[Flatpak Repo]\nUrl=https://example.org/repo\n"),
        file("bundle.flatpak", "flatpak\0"),
        file("tool.pyz", "PK\x03\x04"),
        file("tool.pyzw", "PK\x03\x04"),
        file("script.tcl", "exec ls\n"),
        file("script.vbe", "#@~^\n"),
        file("looks-like-text.txt", "[Flatpak Ref]\nUrl=https://example.org/repo\n"), // by its content
        link, // a harmless name pointing at a script
    };
    for (const QString &path : runnable) {
        SCOPED_TRACE(path.toStdString());
        // The check is given the resolved path, here "run.sh" for the link "innocent.txt". The two
        // calls below get the unresolved path, so the opener has to follow the link itself.
        EXPECT_TRUE(LinkOpener::isExecutableFile(QFileInfo(path).canonicalFilePath()));
        const LinkOpener::Result byPath = opener.openLocalFile(path);
        const LinkOpener::Result byUrl = opener.openUrl(QUrl::fromLocalFile(path));
        EXPECT_EQ(byPath.outcome, LinkOpener::Outcome::Refused);
        EXPECT_EQ(byUrl.error.code, LinkExecutableRefusedError);
    }
    EXPECT_TRUE(handed.isEmpty());
    EXPECT_EQ(asked, 0) << "refused before the user is asked";
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
}

TEST_F(LinkOpenerTest, DocumentsOpenOnlyAfterConfirmation) {
    const QString doc = file("report.pdf", "%PDF-1.4\n");
    EXPECT_FALSE(LinkOpener::isExecutableFile(doc));
    // Without a confirmation hook: refused.
    LinkOpener::Result result = opener.openLocalFile(doc);
    // No hook is set at this point, and that counts as no consent: the document is refused, not
    // opened unasked.
    EXPECT_EQ(result.error.code, LinkNotConfirmedError);
    EXPECT_TRUE(handed.isEmpty());

    QString askedFor;
    // Captured by reference, so setting it to true further down changes the hook's answer without
    // installing a new one.
    bool answer = false;
    opener.setFileConfirmation([&](const QString &path) {
        askedFor = path;
        return answer;
    });
    result = opener.openUrl(QUrl::fromLocalFile(doc));
    EXPECT_EQ(result.outcome, LinkOpener::Outcome::Declined);
    // The user is asked about the resolved path, the same one that is handed to the desktop later,
    // so the question and the opening concern the same file.
    EXPECT_EQ(askedFor, QFileInfo(doc).canonicalFilePath());
    EXPECT_TRUE(handed.isEmpty());

    answer = true;
    result = opener.openUrl(QUrl::fromLocalFile(doc));
    EXPECT_TRUE(result.opened());
    // The declined attempt added nothing, so this one address comes from the confirmed opening.
    // The size is asserted first because `first()` needs a non-empty list.
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first(), QUrl::fromLocalFile(QFileInfo(doc).canonicalFilePath()));

    EXPECT_EQ(opener.openLocalFile(dir.filePath("missing.pdf")).error.code, LinkFileMissingError);
    // A relative path is answered like a missing file; it is not looked up from the working
    // directory.
    EXPECT_EQ(opener.openLocalFile("relative/report.pdf").error.code, LinkFileMissingError);
}

TEST_F(LinkOpenerTest, MapLinksGoToTheEditor) {
    EXPECT_EQ(opener.openMapLink("MAP1").error.code, LinkNoMapHandlerError);
    QStringList opened;
    // The handler's answer decides the outcome: true becomes `Opened`, false becomes `Failed`.
    opener.setMapLinkHandler([&](const QString &map, const QString &element) {
        opened << map + "/" + element;
        return map != "broken";
    });
    EXPECT_TRUE(opener.openMapLink("MAP1", "EL").opened());
    EXPECT_EQ(opener.openMapLink("broken").outcome, LinkOpener::Outcome::Failed);
    EXPECT_EQ(opener.openMapLink("").error.code, LinkInvalidError);
    // Two entries for three calls: the empty map id was turned down before the handler was
    // reached. "broken/" ends in the slash because no element was given.
    EXPECT_EQ(opened, QStringList({"MAP1/EL", "broken/"}));
    EXPECT_TRUE(handed.isEmpty());
}

// A picture skips the question, so its content has to prove it is one: a script and a plain text,
// both named ".png", are refused, as is a file that does not exist.
TEST_F(LinkOpenerTest, StoredPicturesOpenWithoutAQuestionAndFoldersAreShownNotRun) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString picture = dir.filePath(QStringLiteral("0123.png"));
    ASSERT_TRUE(image.save(picture, "PNG"));
    const QString disguised = file(QStringLiteral("run.png"), "#!/bin/sh\necho hi\n", true);
    const QString text = file(QStringLiteral("note.png"), "just text");
    // Fails the test when called at all; answering true keeps the remaining checks running.
    opener.setFileConfirmation([](const QString &) {
        ADD_FAILURE() << "asked";
        return true;
    });

    EXPECT_TRUE(opener.openPictureFile(picture).opened());
    EXPECT_EQ(opener.openPictureFile(disguised).outcome, LinkOpener::Outcome::Refused);
    EXPECT_EQ(opener.openPictureFile(text).outcome, LinkOpener::Outcome::Refused);
    EXPECT_EQ(opener.openPictureFile(dir.filePath(QStringLiteral("gone.png"))).outcome,
              LinkOpener::Outcome::Refused);
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed.first(), QUrl::fromLocalFile(QFileInfo(picture).canonicalFilePath()));

    // Revealing a file hands its folder, even for a program.
    handed.clear();
    // The disguised script was refused for opening just above, yet may be revealed, since what
    // reaches the desktop is the folder and not the file.
    EXPECT_TRUE(opener.revealLocalFile(disguised).opened());
    EXPECT_EQ(handed, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(dir.path()).canonicalFilePath())});
    EXPECT_EQ(opener.revealLocalFile(QStringLiteral("relative/path")).outcome, LinkOpener::Outcome::Refused);
}

// The desktop's xdg-open takes the address and fails later (no browser, say): the failure comes
// back to be shown; one that succeeds says nothing.
TEST_F(LinkOpenerTest, AFailingXdgOpenIsReportedLater) {
    // Takes the fixture's recorder out, so the opener goes its ordinary way and starts the
    // `xdg-open` found through PATH.
    opener.setBackend(nullptr);
    const QByteArray savedPath = qgetenv("PATH");
    const QString log = dir.filePath("opened.txt");
    QList<QuorvixError> reported;
    opener.setLateFailureReporter([&](const QuorvixError &error) { reported << error; });
    // The succeeding one first: its (absent) report would come before the failing one's.
    for (const int status : {0, 4}) {
        SCOPED_TRACE(status);
        const QString folder = QString::number(status);
        QDir(dir.path()).mkpath(folder);
        file(folder + "/xdg-open",
             QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\nexit %2\n").arg(log).arg(status).toUtf8(), true);
        // Put in front, the folder wins over an installed `xdg-open`, while the rest of PATH stays
        // usable.
        qputenv("PATH", dir.filePath(folder).toLocal8Bit() + ":" + savedPath);
        // Holds for status 4 as well: `opened()` tells that the address was taken, and the failure
        // arrives later through the reporter.
        EXPECT_TRUE(opener.openUrl(QUrl("https://example.org/page")).opened());
    }
    // Restored before the assertions, which leave the test at once on failure and would otherwise
    // leave PATH changed for the tests after it.
    qputenv("PATH", savedPath);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }, 10000));
    // Two openings, one report: the run that ended with 0 is not mentioned.
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.first().description.contains("example.org")) << reported.first().description.toStdString();
    EXPECT_TRUE(reported.first().failureReason.contains("status 4")) << reported.first().failureReason.toStdString();
    opener.setLateFailureReporter(nullptr);
    // Both ran (the succeeding one may end after the failing one on a busy machine).
    const QByteArray both = "https://example.org/page\nhttps://example.org/page\n";
    QByteArray opened;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Opened afresh on each try, because the scripts may still be writing; a log that does
            // not exist yet reads as empty and the wait goes on.
            QFile file(log);
            opened = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return opened == both;
        },
        10000))
        << opened.toStdString();
}
