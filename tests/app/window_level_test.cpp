// The application as a user meets it, in a virtual X display with a home
// folder of its own: first run, reopening, a second start, closing and
// SIGTERM, the editor window's parts and layout, read back through the
// settings file, the test shell's window report and grabs.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/qvr_document_controller.h"
#include "app/single_instance.h"
#include "app_test_support.h"
#include "formats/container/qvrx_archive_writer.h"
#include "model/flat_stock_icons.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "support/outside_tools.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Runs one case of window_checks.sh in its own display; answers its key=value lines.
QMap<QString, QString> runWindowCase(const QString &caseName, const QString &program, const QString &work,
                                     const QString &file = QString()) {
    // An empty answer has two meanings. With a tool missing no failure is recorded, so the
    // caller's skip stands. When the script ran but printed no key=value line, a failure is
    // recorded here first, and the test counts as failed although the caller then skips. Callers
    // therefore only need to test for an empty map.
    QMap<QString, QString> values;
    // The tools are looked for before anything is written, so a machine without them leaves the
    // work folder untouched.
    if (!virtualDisplayAvailable() || !toolAvailable("xdotool") || !toolAvailable("import"))
        return values;
    // The new-features alert of a first run has been seen: no window but the checked ones shows.
    const QString config = QDir(work).filePath(QStringLiteral("home/.config/Quorvix"));
    // QFile creates a missing file but not missing folders, so the settings folder has to exist
    // before the open below.
    QDir().mkpath(config);
    QFile settings(QDir(config).filePath(QStringLiteral("Quorvix.ini")));
    // Append creates the file on a first call and keeps what is already there on a later one, so a
    // work folder that has been used before does not lose its settings.
    if (settings.open(QIODevice::Append))
        settings.write("[General]\n" + QvrDocumentController::newFeaturesKey().toUtf8() + "=true\n");
    // Closing flushes the text to the disk; the application started by the script is another
    // process and would otherwise find an empty file.
    settings.close();
    // A case with a restart takes over a minute on a machine loaded far past its cores.
    const ToolResult result = runInVirtualDisplay(
        QStringLiteral("1280x800x24"), QStringLiteral("bash"),
        {QStringLiteral(QUORVIX_SOURCE_DIR "/tests/app/window_checks.sh"), caseName, program, work, file}, 600000);
    // The first equals sign ends the key, so "title=a=b" gives the key "title" and the value
    // "a=b". Lines without a sign (index -1) or with nothing before it (index 0) are passed over,
    // which lets the script print other text as well. A key printed twice keeps its last value.
    for (const QByteArray &line : result.out.split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    // A script that died before its first result would look just like a missing tool to the
    // caller. Recording the failure here, with what the script wrote to its error output, keeps
    // the two apart.
    if (values.isEmpty())
        ADD_FAILURE() << result.err.toStdString();
    return values;
}

// GoogleTest builds a new fixture object for each test, so each one gets an empty work folder that
// is removed with the object. Settings, stored maps and locks of one test do not reach the next,
// which the checks of a first run depend on.
struct WindowLevelTest : ::testing::Test {
    // The base folder given to the script: the home folder lies in its "home" subfolder, and test
    // files are written beside that.
    QTemporaryDir work;
};

// Keeps a grab of a check where the developer looks at the window's pictures.
void copyShot(const QString &grab, const char *name) {
    // Without the variable nothing is copied. A null grab, which is what a case that did not get
    // as far as its picture leaves, is passed over too, and a failed copy is not reported: the
    // pictures are for looking at and decide no check.
    const QString folder = qEnvironmentVariable("QUORVIX_SHOTS_DIR");
    if (folder.isEmpty() || grab.isEmpty())
        return;
    QDir().mkpath(folder);
    // QFile::copy refuses to overwrite, so the picture of an earlier run has to go first or it
    // would stay in place.
    QFile::remove(QDir(folder).filePath(QString::fromLatin1(name)));
    QFile::copy(grab, QDir(folder).filePath(QString::fromLatin1(name)));
}

// "x y width height shown" of a pane line of the window report.
QRect paneRect(const QString &line) {
    // A line with fewer than four fields, such as the null string of a key that was not printed,
    // gives a null rectangle. The fifth field, the shown flag, is dropped here; the tests read it
    // from the text with endsWith(" 1"). For example "0 40 220 700 1" becomes the rectangle at (0,
    // 40), 220 wide and 700 high.
    const QStringList parts = line.split(' ');
    return parts.size() >= 4 ? QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt())
                             : QRect();
}

// A map file "Trip.qvrx" in the folder; its path, or null when it could not be written.
QString writeTripMap(const QString &folder) {
    // The document has to be added before getArchiveData is asked, since its answer decides
    // whether there is a path to return. Callers assert on the null path, because an empty file
    // argument would look to the script like a case that was given no file.
    const QString file = QDir(folder).filePath("Trip.qvrx");
    QvrxArchiveWriter writer(file);
    writer.addMindMapDocumentData(mapDocumentWithTexts("Trip", {"Day one"}));
    return writer.getArchiveData().isNull() ? QString() : file;
}

} // namespace

// One run of the script covers both starts in the same home folder, with the results told apart by
// their key prefix. The second start can only reopen something if the first one has left its
// reopen key in the settings.
TEST_F(WindowLevelTest, TheFirstRunShowsTheGettingStartedMapAndTheNextRunReopensIt) {
    const auto values = runWindowCase("first-run-and-reopen", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    // Editor windows are titled with the application's name; the map shown is the reopen key's.
    EXPECT_EQ(values.value("first_title"), "Quorvix");
    EXPECT_EQ(values.value("reopen_key"), "getting-started");
    EXPECT_EQ(values.value("second_title"), "Quorvix");
    EXPECT_EQ(values.value("exit"), "0");
}

TEST_F(WindowLevelTest, ASecondStartWithAMapFileOpensItInAnAssistantWindow) {
    // Written before any program runs, so the second start can name it on its command line.
    const QString file = writeTripMap(work.path());
    ASSERT_FALSE(file.isEmpty());

    const auto values = runWindowCase("assistant-window", QUORVIX_TEST_SHELL_PATH, work.path(), file);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("second_exit"), "0"); // handed over, not a second application
    EXPECT_EQ(values.value("assistant_title"), "Quorvix");
    // The main window and the assistant window; a second start that opened a window in the main
    // one's place, or a further one, would give another number.
    EXPECT_EQ(values.value("windows"), "2");
    // The assistant window shows the canvas and the inspector, no sidebar.
    EXPECT_TRUE(values.value("assistant_sidebar").isEmpty())
        << values.value("assistant_sidebar").toStdString();
    // The last field of a pane line is its shown flag. The space in front of the 1 belongs to the
    // test: without it a last field such as 11 would pass as well.
    EXPECT_TRUE(values.value("assistant_canvas").endsWith(" 1"));
    EXPECT_TRUE(values.value("assistant_inspector").endsWith(" 1"));
    copyShot(values.value("assistant_grab"), "assistant-window.png");
    // Closing the assistant closes only its window.
    EXPECT_EQ(values.value("windows_after_close"), "1");
    // With the assistant gone the count falls from 2 to 1 and the process still runs, so the last
    // exit code is that of the script's own ending of the application, not of a quit caused by the
    // closed window.
    EXPECT_EQ(values.value("running_after_close"), "yes");
    EXPECT_EQ(values.value("exit"), "0");
}

// The second start only passes the path on and ends with 0; reading the file is left to the
// running application, where the error appears. SIGTERM then arrives while that box is open, and
// an exit code of 0 shows that an open box does not hold up the quit.
TEST_F(WindowLevelTest, SigtermWhileTheErrorOfAFailedHandOverIsShownQuitsCleanly) {
    const QString file = QDir(work.path()).filePath("Broken.qvrx");
    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("no map in here");
    // The text must be on the disk before the script starts, because the application reads the
    // file from another process.
    broken.close();
    const auto values =
        runWindowCase("failed-handover-and-terminate", QUORVIX_TEST_SHELL_PATH, work.path(), file);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("second_exit"), "0");
    // The count is compared with the one taken before the hand-over and not with a fixed number:
    // the error box is a window of its own and raises it.
    EXPECT_GT(values.value("windows").toInt(), values.value("windows_before").toInt())
        << "the error box is shown";
    EXPECT_EQ(values.value("exit"), "0");
}

TEST_F(WindowLevelTest, AStartAfterAKilledRunStillRunsAndTakesTheFilesHandedToIt) {
    const QString file = writeTripMap(work.path());
    ASSERT_FALSE(file.isEmpty());

    const auto values = runWindowCase("killed-and-restarted", QUORVIX_TEST_SHELL_PATH, work.path(), file);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    // This is an assertion because the rest depends on it. If the killed run had left no lock
    // behind, the restart would be an ordinary start and the checks below would show nothing about
    // a stale lock.
    ASSERT_EQ(values.value("lock_left"), "yes");
    // A missing or empty value converts to 0 as well, so this also fails when the script could not
    // find a window.
    EXPECT_NE(values.value("restarted").toInt(), 0) << "no main window after the killed run";
    EXPECT_EQ(values.value("third_exit"), "0") << values.value("third_said").toStdString();
    // One main window of the restarted application and one for the map that the third start handed
    // to it.
    EXPECT_EQ(values.value("windows"), "2") << "the handed-over map got no window";
    EXPECT_EQ(values.value("exit"), "0");
}

// A running program that does not answer (busy, stopped): the later start says so in a box, where
// it ended with a line no user of a file manager sees; woken, the program opens nothing the start
// gave up on, so the file opens once, when it is handed over again.
TEST_F(WindowLevelTest, AStartThatTheRunningProgramDoesNotAnswerSaysSoAndHandsNothingOver) {
    const QString file = writeTripMap(work.path());
    ASSERT_FALSE(file.isEmpty());

    const auto values = runWindowCase("frozen-handover", QUORVIX_TEST_SHELL_PATH, work.path(), file);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    // The second start meets a program that does not answer and has to show a box. The third one
    // comes when the program can answer again and hands the same file over, which is why its exit
    // code is 0.
    EXPECT_EQ(values.value("second"), "box");
    EXPECT_EQ(values.value("third_exit"), "0");
    // The main window and one window for the file. Had the woken program also acted on the request
    // the second start gave up on, the file would have been opened twice.
    EXPECT_EQ(values.value("windows"), "2") << "the file the start gave up on opened as well";
    EXPECT_EQ(values.value("exit"), "0");
}

TEST_F(WindowLevelTest, AStartRefusedTheDataRootTakesNoFilesFromALaterStart) {
    // The test process itself takes the lock, on the data folder inside the home folder that the
    // script's programs use. It has to be held before the script starts, and the local object
    // keeps it until the test ends, so the programs meet a data root that belongs to someone else
    // during the whole case.
    DataRootLock held(QDir(work.path()).filePath("home/.local/share/Quorvix"));
    ASSERT_TRUE(held.tryLock());
    const QString file = writeTripMap(work.path());
    ASSERT_FALSE(file.isEmpty());

    const auto values = runWindowCase("root-held-elsewhere", QUORVIX_TEST_SHELL_PATH, work.path(), file);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    // The first start was refused the data root, so it must not act as the running application for
    // the next one. The later start therefore shows a box of its own where it would otherwise have
    // handed its file over.
    EXPECT_EQ(values.value("second"), "box");
}

// Two runs share one home folder, the first ended by closing the window and the second by SIGTERM.
// The quit counter goes from 1 to 2, so each way out went through the quit sequence once; an exit
// code of 0 alone would not show that.
TEST_F(WindowLevelTest, ClosingTheMainWindowAndSigtermBothRunTheQuitSequence) {
    const auto values = runWindowCase("close-and-terminate", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("close_exit"), "0");
    EXPECT_EQ(values.value("close_reopen_key"), "getting-started");
    EXPECT_EQ(values.value("close_quits"), "1");
    EXPECT_EQ(values.value("term_title"), "Quorvix");
    EXPECT_EQ(values.value("term_exit"), "0");
    EXPECT_EQ(values.value("term_reopen_key"), "getting-started");
    EXPECT_EQ(values.value("term_quits"), "2");
}

// This case runs the real application and not the test shell, so it keeps to what can be seen from
// outside: the window's title and the exit code.
TEST_F(WindowLevelTest, TheApplicationStartsWithItsWindow) {
    const auto values = runWindowCase("application-starts", QUORVIX_APP_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    // The application opens its main window (the getting-started map, on a first run).
    EXPECT_EQ(values.value("title"), "Quorvix");
    EXPECT_EQ(values.value("exit"), "0");
}

// The store's map files that hold a text.
QStringList storedMapsWith(const QString &store, const QByteArray &text) {
    // The text is looked for in the raw bytes of each file, which works because the store's maps
    // hold their texts in plain form. A file that cannot be opened counts as one without the text,
    // and a missing folder gives an empty list. The answers are bare file names, not paths.
    QStringList found;
    for (const QString &name : QDir(store).entryList({QStringLiteral("*.qvrx")}, QDir::Files)) {
        QFile file(QDir(store).filePath(name));
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            found << name;
    }
    return found;
}

TEST_F(WindowLevelTest, AFreeMindOrOpmlFileOnTheCommandLineIsImportedAndShown) {
    // Part of the checks CI runs: there a missing tool is a failure.
    QUORVIX_REQUIRE_TOOL(virtualDisplayAvailable() && toolAvailable("xdotool") && toolAvailable("import"),
                         "Xvfb, xdotool or import");
    // The child's text is what the test later searches the store for, so it has to be one that the
    // first run's own map does not hold.
    struct Case {
        QString fileName;
        QByteArray data, child;
    };
    // One file for each format, each with a root and one child. A root alone would not show that
    // the tree below it was read.
    const QList<Case> cases = {
        {"Trip.mm", "<map version=\"0.9.0\"><node TEXT=\"Trip\"><node TEXT=\"Day one\"/></node></map>",
         "Day one"},
        {"Plan.opml",
         "<?xml version=\"1.0\"?><opml version=\"1.0\"><head><title>Plan</title></head><body>"
         "<outline text=\"Plan\"><outline text=\"First step\"/></outline></body></opml>",
         "First step"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        // With a shared home folder the second file would meet the map of the first: the store
        // would hold two maps, and the check for exactly one would fail.
        QTemporaryDir fresh; // a first start each time
        const QString path = QDir(fresh.path()).filePath(c.fileName);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.data);
        file.close();
        const auto values = runWindowCase("open-outline", QUORVIX_APP_PATH, fresh.path(), path);
        if (values.isEmpty())
            GTEST_SKIP() << "no X display tools";
        EXPECT_EQ(values.value("title"), QStringLiteral("Quorvix"));
        EXPECT_EQ(values.value("exit"), "0");
        // Saved in the store with its texts: the one map of a first start, and the one shown.
        const QStringList stored = storedMapsWith(values.value("store"), c.child);
        // The count is asserted because the last check takes first() of this list, which an empty
        // list does not allow.
        ASSERT_EQ(stored.size(), 1);
        // The count over the whole store, whatever the maps hold: no getting-started map was
        // stored beside the imported one.
        EXPECT_EQ(QDir(values.value("store")).entryList({QStringLiteral("*.qvrx")}, QDir::Files).size(), 1);
        // The reopen key is the map's file name without its extension. completeBaseName cuts only
        // the last suffix, so "a.b.qvrx" gives "a.b".
        EXPECT_EQ(values.value("reopen_key"), QFileInfo(stored.first()).completeBaseName());
    }
}

TEST_F(WindowLevelTest, ADamagedFreeMindFileShowsWhyAndLeavesNoMap) {
    // Part of the checks CI runs: there a missing tool is a failure.
    QUORVIX_REQUIRE_TOOL(virtualDisplayAvailable() && toolAvailable("xdotool") && toolAvailable("import"),
                         "Xvfb, xdotool or import");
    const QString path = QDir(work.path()).filePath("Broken.mm");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text breaks off inside the child's attribute, after the root with "Broken theme" was
    // complete. An import that kept what it had read so far would leave that text in the store,
    // and the search near the end of the test would find it.
    file.write("<map version=\"0.9.0\"><node TEXT=\"Broken theme\"><node TEXT=\"never");
    file.close();
    const auto values = runWindowCase("damaged-outline", QUORVIX_TEST_SHELL_PATH, work.path(), path);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    QFile report(values.value("report"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << values.value("report").toStdString();
    // The report has one line for each entry, and the anchored pattern keeps the lines that start
    // with "alert ". Exactly one is wanted, so a second message about the same file fails the test
    // as well.
    const QStringList alerts =
        QString::fromUtf8(report.readAll()).split('\n').filter(QRegularExpression("^alert "));
    ASSERT_EQ(alerts.size(), 1) << alerts.join('\n').toStdString();
    EXPECT_TRUE(alerts.first().contains(QStringLiteral("“Broken.mm” could not be imported.")))
        << alerts.first().toStdString();
    // The alert must not put the failure down to something being unavailable: the file reached its
    // importer, and it is the content that could not be read.
    EXPECT_FALSE(alerts.first().contains(QStringLiteral("not available"))) << alerts.first().toStdString();
    // The window shows the first run's map, and nothing of the damaged file was stored.
    EXPECT_EQ(values.value("title"), QStringLiteral("Quorvix"));
    // "Welcome" stands in the first run's map. The one file that holds it must also be the one the
    // reopen key names, so the damaged file did not take its place as the map shown.
    const QStringList welcome = storedMapsWith(values.value("store"), "Welcome");
    ASSERT_EQ(welcome.size(), 1);
    EXPECT_EQ(values.value("reopen_key"), QFileInfo(welcome.first()).completeBaseName());
    EXPECT_TRUE(storedMapsWith(values.value("store"), "Broken theme").isEmpty());
    EXPECT_EQ(values.value("exit"), "0");
}

// The location of the map document's first topic (the central theme).
QPointF firstTopicLocation(const QString &path) {
    // NaN stands for "no answer", since (0, 0) could be a true location. That covers an unreadable
    // file and a document without a matching topic. A caller has to test for it before it
    // calculates with the point.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QPointF(qQNaN(), qQNaN());
    // The part [^>]* keeps the match inside one tag, and the word boundary stops an attribute that
    // merely ends in x from matching. The y attribute has to follow x directly. For example
    // x="-12.5" y="40" gives the point (-12.5, 40).
    const QRegularExpression topic(QStringLiteral("<topic [^>]*\\bx=\"([-0-9.]+)\" y=\"([-0-9.]+)\""));
    const QRegularExpressionMatch match = topic.match(QString::fromUtf8(file.readAll()));
    return match.hasMatch() ? QPointF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QPointF(qQNaN(), qQNaN());
}

TEST_F(WindowLevelTest, DraggingATopicWithTheMouseMovesItInTheSavedMap) {
    // The central theme's fill, as the canvas paints it, finds the theme on the screen.
    MindMap probe;
    // The probe map is switched on and its element states are validated before a colour is read
    // from it. Taking the fill from the model keeps the test in step with the default style, where
    // a colour written down here would have to be changed along with it.
    probe.setEnabled(true);
    MindMapNode *theme = probe.internalAddCentralTheme(QStringLiteral("Getting Started"));
    probe.validateElementStates();
    // The last argument of the case is a colour here and not a path: name() gives it as "#rrggbb",
    // and the script searches the screen for it.
    const QString fill = theme->fillColor().toQColor().name();
    const auto values = runWindowCase("drag-topic", QUORVIX_TEST_SHELL_PATH, work.path(), fill);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    const QPointF before = firstTopicLocation(values.value("before"));
    const QPointF after = firstTopicLocation(values.value("after"));
    // Asserted before the subtraction, because a NaN would spread into the difference and the
    // message would no longer show which file had no topic.
    ASSERT_FALSE(qIsNaN(before.x())) << values.value("before").toStdString();
    // The pointer travelled (120, 60) screen points at 100 percent.
    EXPECT_TRUE(pointsNear(after - before, QPointF(120, 60), 2.0))
        << after.x() << "," << after.y() << " press " << values.value("press").toStdString();
}

TEST_F(WindowLevelTest, TheStyleTabsBoldSegmentReachesTheSavedMap) {
    MindMap probe;
    probe.setEnabled(true);
    MindMapNode *theme = probe.internalAddCentralTheme(QStringLiteral("Getting Started"));
    probe.validateElementStates();
    const QString fill = theme->fillColor().toQColor().name();
    // The segment switches the trait and does not set it, so the result expected in the file
    // depends on the style the theme starts with. The probe supplies it, and the last checks ask
    // for its opposite.
    const bool boldBefore = theme->getFontStyle() & FontStyleBold;
    const auto values = runWindowCase("style-bold", QUORVIX_TEST_SHELL_PATH, work.path(), fill);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    EXPECT_EQ(values.value("tab"), "Style");
    // The fill well shows the theme's fill at its centre.
    EXPECT_EQ(values.value("well_centre").toLower(), fill.toLower());
    QFile saved(values.value("after"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << values.value("after").toStdString();
    const QString document = QString::fromUtf8(saved.readAll());
    // The theme's own style now carries its font with the bold trait switched.
    const QRegularExpression themeTopic(
        QStringLiteral("<topic [^>]*parent=\"-1\"[^>]*text=\"Getting Started\"[^>]*>(.*?)</topic>"),
        QRegularExpression::DotMatchesEverythingOption);
    // The first capture is the text between the theme's opening tag and the next closing tag; the
    // lazy quantifier stops it there, and the option lets it run over line ends. A topic with
    // parent -1 has no parent topic. Without a match the capture is null, which the assertion
    // reports with the start of the document.
    const QString themeXml = themeTopic.match(document).captured(1);
    ASSERT_FALSE(themeXml.isEmpty()) << document.left(2000).toStdString();
    EXPECT_EQ(themeXml.contains(QStringLiteral("bold=\"true\"")), !boldBefore) << themeXml.toStdString();
    // The check above is not enough by itself: if the theme started bold, a missing bold attribute
    // is the wanted result, and a theme without any style of its own would pass too. The font
    // element shows that the change was written.
    EXPECT_TRUE(themeXml.contains(QStringLiteral("<font"))) << themeXml.toStdString();
}

TEST_F(WindowLevelTest, TheIconTabsFirstStockIconReachesTheSavedMap) {
    MindMap probe;
    probe.setEnabled(true);
    MindMapNode *theme = probe.internalAddCentralTheme(QStringLiteral("Getting Started"));
    probe.validateElementStates();
    const QString fill = theme->fillColor().toQColor().name();
    // The name comes from the same ordering that the tab is expected to show, so a changed icon
    // order moves the expectation with it.
    const QString first = FlatStockIcons::flatStockIcons().orderedIconNames().first();
    const auto values = runWindowCase("icon-stock", QUORVIX_TEST_SHELL_PATH, work.path(), fill);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    EXPECT_EQ(values.value("tab"), "Icon");
    QFile saved(values.value("after"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << values.value("after").toStdString();
    const QString document = QString::fromUtf8(saved.readAll());
    const QRegularExpression themeTopic(
        QStringLiteral("<topic [^>]*parent=\"-1\"[^>]*text=\"Getting Started\"[^>]*>"));
    // captured(0) is the whole match, here the theme's opening tag alone. The icon's name has to
    // stand in the theme's own tag; the same name further on in the document would not count.
    const QString themeXml = themeTopic.match(document).captured(0);
    ASSERT_FALSE(themeXml.isEmpty()) << document.left(2000).toStdString();
    EXPECT_TRUE(themeXml.contains(first)) << themeXml.toStdString() << " icon_at " << values.value("icon_at").toStdString();
}

TEST_F(WindowLevelTest, AddLinkedImageEmbeddedAt640LeavesThePictureAndAThumbnailInTheSavedMap) {
    // Looked for before the window case, because the pictures could not be measured in the end and
    // the run would be wasted.
    if (!toolAvailable("identify"))
        GTEST_SKIP() << "no identify";
    const QString source = QDir(work.path()).filePath("wide.png");
    // Wider than both sizes it is reduced to and exactly twice as wide as high, so the expected
    // heights are simple halves: 640 by 320 for the picture and 240 by 120 for the thumbnail.
    QImage wide(2000, 1000, QImage::Format_RGB32);
    wide.fill(QColor(40, 120, 200));
    ASSERT_TRUE(wide.save(source, "PNG"));
    const auto values = runWindowCase("picture-embed", QUORVIX_TEST_SHELL_PATH, work.path(), source);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    copyShot(values.value("dialog_grab"), "picture-link-dialog.png");
    copyShot(values.value("picture_grab"), "picture-embedded.png");
    // The two dialogs follow each other, the file panel first. Each is asserted, since without it
    // there would be no embedded picture for the later checks to look at.
    ASSERT_EQ(values.value("file_panel"), "shown") << values.value("command_at").toStdString();
    ASSERT_EQ(values.value("link_dialog"), "shown");
    EXPECT_EQ(values.value("embed_checked"), "1");
    EXPECT_EQ(values.value("dialog_size"), "640");
    EXPECT_EQ(values.value("exit"), "0");

    // The saved map names the picture and its thumbnail; the store's pictures folder holds both
    // files, each measured by identify.
    const QDir store(values.value("store"));
    const QStringList maps = store.entryList({QStringLiteral("*.qvrx")}, QDir::Files);
    ASSERT_EQ(maps.size(), 1) << maps.join(' ').toStdString();
    QFile saved(store.filePath(maps.first()));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString document = QString::fromUtf8(saved.readAll());
    // The pattern wants the name before the thumbnail within one image tag. Its two captures are
    // keys without a file extension; the lambda below looks for the files that belong to them.
    const QRegularExpressionMatch image =
        QRegularExpression(QStringLiteral("<image [^>]*name=\"([^\"]+)\"[^>]*thumbnail=\"([^\"]+)\"")).match(document);
    ASSERT_TRUE(image.hasMatch()) << document.toStdString();
    // Exactly one file may belong to a key, whatever its extension. Otherwise the answer is a text
    // such as "0 files", which cannot equal a size and so appears in the failure message of the
    // comparison.
    auto measured = [&](const QString &key) {
        const QStringList files =
            QDir(store.filePath(QStringLiteral("Images"))).entryList({key + QStringLiteral(".*")}, QDir::Files);
        if (files.size() != 1)
            return QStringLiteral("%1 files").arg(files.size());
        const ToolResult identify =
            runTool("identify", {"-format", "%wx%h", store.filePath(QStringLiteral("Images/") + files.first())});
        // identify prints width and height as in "640x320"; the trim removes a line end that would
        // spoil the comparison.
        return QString::fromUtf8(identify.out).trimmed();
    };
    // The picture embedded at 640 and its thumbnail at the default 240.
    EXPECT_EQ(measured(image.captured(1)), "640x320");
    EXPECT_EQ(measured(image.captured(2)), "240x120");
}

TEST_F(WindowLevelTest, TheTopicDialogsTextReachesTheSavedMap) {
    MindMap probe;
    probe.setEnabled(true);
    MindMapNode *theme = probe.internalAddCentralTheme(QStringLiteral("Getting Started"));
    probe.validateElementStates();
    const QString fill = theme->fillColor().toQColor().name();
    const auto values = runWindowCase("topic-properties", QUORVIX_TEST_SHELL_PATH, work.path(), fill);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("dialog"), "shown") << values.value("properties_at").toStdString();
    // The dialog is gone again, so the text below was saved after the dialog had been confirmed
    // and not while it was still open.
    EXPECT_EQ(values.value("dialog_after"), "0");
    QFile saved(values.value("saved"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString document = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(document.contains(QStringLiteral("text=\"Typed in the dialog\""))) << document.left(1500).toStdString();
}

TEST_F(WindowLevelTest, TheStripsFillSegmentOpensTheGridWhoseRedCellReachesTheSavedMap) {
    MindMap probe;
    probe.setEnabled(true);
    MindMapNode *theme = probe.internalAddCentralTheme(QStringLiteral("Getting Started"));
    probe.validateElementStates();
    // The script needs this colour to find the theme on the screen; its place comes back as
    // theme_at, which the grid's position is measured against below.
    const QString fill = theme->fillColor().toQColor().name();
    const auto values = runWindowCase("style-strip-fill", QUORVIX_TEST_SHELL_PATH, work.path(), fill);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    // Hidden at the start, shown by the View menu's command.
    EXPECT_EQ(values.value("strip_before"), "0");
    // The position is written as "x,y", so a leading comma means that no x was found for the
    // segment.
    EXPECT_FALSE(values.value("strip_fill_at").startsWith(QLatin1Char(',')))
        << "toggle at " << values.value("toggle_at").toStdString();
    // The grid opened next to the theme and closed with the pick.
    const QStringList grid = values.value("grid_at").split(QLatin1Char(','));
    // The four fields are left, top, width and height. The count is asserted because the fields
    // are then read by their index.
    ASSERT_EQ(grid.size(), 4) << values.value("grid_at").toStdString();
    EXPECT_EQ(grid[2], "177");
    const QStringList themeAt = values.value("theme_at").split(QLatin1Char(','));
    ASSERT_EQ(themeAt.size(), 2);
    // Screen coordinates grow downwards, so a smaller y means that the grid's top edge lies above
    // the theme's point.
    EXPECT_LT(grid[1].toInt(), themeAt[1].toInt());
    // Adding 88, half of the grid's width of 177, gives its middle. With a left edge at 400 the
    // middle is at 488, and the theme's x has to lie between 369 and 607. The grid may be shifted
    // a little to stay on the screen, but not far from its topic.
    EXPECT_LT(std::abs(grid[0].toInt() + 88 - themeAt[0].toInt()), 120);
    QFile saved(values.value("after"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << values.value("after").toStdString();
    const QString document = QString::fromUtf8(saved.readAll());
    const QRegularExpression themeTopic(
        QStringLiteral("<topic [^>]*parent=\"-1\"[^>]*text=\"Getting Started\"[^>]*>(.*?)</topic>"),
        QRegularExpression::DotMatchesEverythingOption);
    const QString themeXml = themeTopic.match(document).captured(1);
    ASSERT_FALSE(themeXml.isEmpty()) << document.left(2000).toStdString();
    // The theme did not start with this colour, as the fill used to find it shows only on the
    // unchanged theme; pure red in its own element means the picked cell was stored there.
    EXPECT_TRUE(themeXml.contains(QStringLiteral("<fillcolor r=\"255\" g=\"0\" b=\"0\""))) << themeXml.toStdString();
}

TEST_F(WindowLevelTest, TheStylesheetTabsEditButtonSavesANewSheetThatTheTabLists) {
    const auto values = runWindowCase("stylesheet-save-as", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    EXPECT_EQ(values.value("tab"), "Stylesheet");
    // The list is split at its bars and compared name by name, so a sheet called "My Sheet 2"
    // would not be taken for this one. The check also makes the one after the save meaningful.
    EXPECT_FALSE(values.value("sheets_before").split(QLatin1Char('|')).contains(QStringLiteral("My Sheet")));
    EXPECT_EQ(values.value("editor"), "shown") << values.value("edit_at").toStdString();
    EXPECT_EQ(values.value("name_dialog"), "shown") << values.value("save_as_at").toStdString();
    // The editor is retitled after the new sheet.
    EXPECT_TRUE(values.value("editor_title").startsWith(QStringLiteral("Edit Style Sheet - My Sheet")))
        << values.value("editor_title").toStdString();
    EXPECT_EQ(values.value("editor_after"), "0");
    // The sheet's file takes the name typed in the dialog and adds the extension. The name is
    // tested in three places: the file name, the description inside the file, and the tab's list.
    const QString file = QDir(values.value("documents")).filePath(QStringLiteral("My Sheet.qvrstyle"));
    ASSERT_TRUE(QFileInfo(file).isFile()) << file.toStdString() << " sheets: "
                                           << values.value("sheet_files").toStdString();
    QFile sheet(file);
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    const QByteArray saved = sheet.readAll();
    // The sheet file names itself after the name typed.
    EXPECT_TRUE(saved.contains("<general description=\"My Sheet\"")) << saved.left(300).toStdString();
    EXPECT_TRUE(values.value("sheets_after").split(QLatin1Char('|')).contains(QStringLiteral("My Sheet")))
        << values.value("sheets_after").toStdString();
    copyShot(values.value("listed_grab"), "stylesheet-tab-my-sheet.png");
}

TEST_F(WindowLevelTest, TopicsTypedOnTheCanvasAreConfirmedByReturnOrAClickElsewhere) {
    MindMap probe;
    probe.setEnabled(true);
    MindMapNode *theme = probe.internalAddCentralTheme(QStringLiteral("Getting Started"));
    probe.validateElementStates();
    // The theme's fill goes to the script so that it can click on the theme, which this case does
    // between its two edits.
    const auto values = runWindowCase("edit-topic", QUORVIX_TEST_SHELL_PATH, work.path(),
                                      theme->fillColor().toQColor().name());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    QFile saved(values.value("after"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << values.value("after").toStdString();
    const QString document = QString::fromUtf8(saved.readAll());
    // Both are children of the central theme: a click on it after Return selects it, and the click
    // that ends the second edit is not taken as a canvas click.
    const QRegularExpression themeId(
        QStringLiteral("<topic id=\"(\\d+)\" parent=\"-1\"[^>]*text=\"Getting Started\""));
    // The id is read from the document and not assumed. It is asserted to be present because a
    // child that was not saved gives an empty capture too, and two empty texts would compare as
    // equal below.
    const QString themeNumber = themeId.match(document).captured(1);
    ASSERT_FALSE(themeNumber.isEmpty()) << document.left(2000).toStdString();
    // The first text was confirmed with Return, the second by a click elsewhere. Each must hang
    // below the central theme: a child of another topic would mean that a click had changed the
    // selection in between.
    for (const char *text : {"Typed child", "Clicked away"}) {
        const QRegularExpression child(
            QStringLiteral("<topic [^>]*parent=\"(\\d+)\"[^>]*text=\"%1\"").arg(QLatin1String(text)));
        EXPECT_EQ(child.match(document).captured(1), themeNumber) << text;
    }
}

TEST_F(WindowLevelTest, TheOutlineAddsATypedChildAndTheSlidesButtonAddsDefaultSlides) {
    const auto values = runWindowCase("outline-and-slides", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    QFile saved(values.value("after"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << values.value("after").toStdString();
    const QString document = QString::fromUtf8(saved.readAll());
    const QRegularExpression themeId(
        QStringLiteral("<topic id=\"(\\d+)\" parent=\"-1\"[^>]*text=\"Getting Started\""));
    // Found in the same way as in the test of typed topics: the number must not be empty, or a
    // missing "Alpha" would pass as its child.
    const QString themeNumber = themeId.match(document).captured(1);
    ASSERT_FALSE(themeNumber.isEmpty());
    const QRegularExpression child(QStringLiteral("<topic [^>]*parent=\"(\\d+)\"[^>]*text=\"Alpha\""));
    EXPECT_EQ(child.match(document).captured(1), themeNumber) << values.value("outline_grab").toStdString();
    // The slides are kept in a file separate from the map's document, so this check opens a second
    // path; the open itself fails if no slides were written.
    QFile slides(values.value("slides"));
    ASSERT_TRUE(slides.open(QIODevice::ReadOnly)) << values.value("slides_grab").toStdString();
    EXPECT_TRUE(slides.readAll().contains("slide")) << values.value("slides").toStdString();
}

TEST(DesktopEntry, InstallsAValidEntryForTheMapTypeWithItsIcon) {
    if (!toolAvailable("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is missing";
    const QString source = QStringLiteral(QUORVIX_SOURCE_DIR "/packaging/quorvix.desktop");
    const ToolResult check = runTool("desktop-file-validate", {source});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();

    // The install goes into a temporary prefix, so the system is not touched. It takes its files
    // from the build folder, which therefore has to be built completely before this test runs.
    QTemporaryDir prefix;
    const ToolResult install =
        runTool("cmake", {"--install", QStringLiteral(QUORVIX_BUILD_DIR), "--prefix", prefix.path()});
    ASSERT_EQ(install.exitCode, 0) << install.err.toStdString();
    const QDir share(prefix.filePath("share"));
    const QString entry = share.filePath("applications/quorvix.desktop");
    ASSERT_TRUE(QFile::exists(entry));
    // The source entry passed the validator above; the installed copy is checked again because
    // that is the one a desktop reads.
    EXPECT_EQ(runTool("desktop-file-validate", {entry}).exitCode, 0);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("MimeType=application/x-quorvix-mindmap;"));
    // A file manager offers the application for the outside kinds it imports as well.
    const QRegularExpression mimeLine(QStringLiteral("^MimeType=(.*)$"), QRegularExpression::MultilineOption);
    // Values in a desktop entry's list end with a semicolon, so splitting "a;b;" would give an
    // empty third part without SkipEmptyParts. The multiline option makes ^ and $ hold at each
    // line, so only the line of the MimeType key is taken.
    const QStringList types = mimeLine.match(text).captured(1).split(';', Qt::SkipEmptyParts);
    for (const char *type : {"application/x-freemind", "text/x-opml+xml", "text/plain", "application/pdf"})
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;
    // The line end belongs to the text searched for: without it a longer name that starts with
    // "quorvix" would be accepted.
    EXPECT_TRUE(text.contains("Icon=quorvix\n"));
    // In a desktop entry %F stands for a list of files, so several maps opened together in a file
    // manager reach a single start.
    EXPECT_TRUE(text.contains("Exec=quorvix %F\n"));
    // The paths are relative to the share folder; the program itself is reached from there through
    // "../bin".
    for (const char *icon :
         {"icons/hicolor/scalable/apps/quorvix.svg", "icons/hicolor/48x48/apps/quorvix.png",
          "icons/hicolor/256x256/apps/quorvix.png", "mime/packages/quorvix-mindmap.xml", "../bin/quorvix"}) {
        SCOPED_TRACE(icon);
        EXPECT_TRUE(QFile::exists(share.filePath(QString::fromLatin1(icon))));
    }
}

TEST_F(WindowLevelTest, TheEditMenuShowsTranslatedTitlesAndCtrlSSavesTheMap) {
    MindMap probe;
    probe.setEnabled(true);
    MindMapNode *theme = probe.internalAddCentralTheme(QStringLiteral("Getting Started"));
    probe.validateElementStates();
    const QString fill = theme->fillColor().toQColor().name();
    const auto values = runWindowCase("menu-keys", QUORVIX_TEST_SHELL_PATH, work.path(), fill);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    QFile menus(values.value("menus"));
    ASSERT_TRUE(menus.open(QIODevice::ReadOnly)) << values.value("edit_at").toStdString();
    // The menus are reported one line to an entry, with "item" or "bar" in front of the title.
    // contains() on a list compares whole lines, so a title that is only a part of a longer one is
    // not accepted.
    const QStringList lines = QString::fromUtf8(menus.readAll()).split('\n');
    // Titles from the title table, not the English ones the menu was built with.
    EXPECT_TRUE(lines.contains("item Set Main Central Theme"));
    EXPECT_TRUE(lines.contains("item Rotate and Flip"));
    EXPECT_FALSE(lines.contains("item Make Main Central Theme"));
    // The bar holds the "Mind Map" menu exactly once; zero and a doubled menu both fail.
    EXPECT_EQ(lines.filter(QRegularExpression("^bar Mind Map ")).size(), 1);

    // Tab added a topic whose text is being typed (not saved yet); Ctrl+S wrote it with its text.
    auto topics = [](const QString &path) {
        // The tag is counted by its opening text alone. Another element whose name starts the same
        // way would be counted too, but that does not matter, as only counts of the same document
        // at different moments are compared. An unreadable file gives -1, a count no file can
        // have.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count("<topic") : -1;
    };
    // With 10 topics before, the file still has 10 while the new one is being typed, and 11 after
    // Ctrl+S. The first comparison shows that typing alone does not write the file, so the later
    // change comes from the command.
    EXPECT_EQ(topics(values.value("unsaved")), topics(values.value("before")));
    EXPECT_EQ(topics(values.value("saved")), topics(values.value("before")) + 1);
    QFile saved(values.value("saved"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("Saved child"));
}

TEST_F(WindowLevelTest, TheMainWindowKeepsItsInspectorWidthAndShowsTabsWithTheirKeys) {
    const auto values = runWindowCase("editor-window", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    // Toolbar on top; sidebar, canvas and inspector side by side below it.
    const QRect toolbar = paneRect(values.value("first_toolbar"));
    // QRect::right() is left plus width minus 1. Panes that touch therefore satisfy the strict
    // comparisons below: a sidebar from 0 with a width of 220 has its right edge at 219, and the
    // canvas may start at 220.
    const QRect sidebar = paneRect(values.value("first_sidebar"));
    const QRect canvas = paneRect(values.value("first_canvas"));
    const QRect inspector = paneRect(values.value("first_inspector"));
    for (const char *pane : {"first_toolbar", "first_sidebar", "first_canvas", "first_inspector"})
        EXPECT_TRUE(values.value(pane).endsWith(" 1")) << pane << ": " << values.value(pane).toStdString();
    EXPECT_LE(toolbar.bottom(), canvas.top());
    EXPECT_LT(sidebar.right(), canvas.left());
    EXPECT_LT(canvas.right(), inspector.left());
    EXPECT_GT(canvas.width(), inspector.width());
    EXPECT_EQ(values.value("first_tab"), "Outline");
    copyShot(values.value("main_grab"), "main-window-first-run.png");

    EXPECT_EQ(values.value("ctrl5_tab"), "Style");
    // Dragged 100 points to the left, the inspector is 100 points wider, and stays so.
    const QRect dragged = paneRect(values.value("dragged_inspector"));
    // The width after the drag is compared with the width before it, not with a fixed number. The
    // allowance of 3 covers where exactly the pointer took hold of the divider.
    EXPECT_NEAR(dragged.width() - inspector.width(), 100, 3)
        << values.value("dragged_inspector").toStdString();
    // The setting is read as a fractional number while the pane's width is whole, so a difference
    // of up to 1 is accepted. The restarted window, compared with the dragged one below, has to
    // match exactly.
    EXPECT_NEAR(values.value("stored_width").toDouble(), dragged.width(), 1);
    EXPECT_EQ(values.value("stored_tab"), "Style");
    const QRect restarted = paneRect(values.value("restarted_inspector"));
    EXPECT_EQ(restarted.width(), dragged.width());
    EXPECT_EQ(values.value("restarted_tab"), "Style");
    // In the grab after the restart, the old divider's place shows the inspector, not the canvas.
    QImage grab(values.value("restarted_grab"));
    ASSERT_FALSE(grab.isNull());
    const QStringList probe = values.value("divider_probe").split(',');
    ASSERT_EQ(probe.size(), 2);
    // The probe is the place of the divider before the drag. The inspector grew by 100 points to
    // the left, so a point 40 to the left of it now lies inside the inspector. If the pane had
    // only reported the new width without being painted there, this point would still show the
    // canvas.
    const QColor left = grab.pixelColor(probe[0].toInt() - 40, probe[1].toInt());
    // The colour to compare with is taken near the canvas's left edge at the same height. The drag
    // moved only the canvas's right edge, so the position from the first run still lies in the
    // canvas.
    const QColor canvasColour = grab.pixelColor(canvas.left() + 20, probe[1].toInt());
    EXPECT_NE(left, canvasColour) << left.name().toStdString();
}

// Quit with Ctrl+Q and start again: the window's size, the style strip shown and the inspector's
// width are as the user left them.
TEST_F(WindowLevelTest, QuitAndStartKeepTheWindowSizeTheStyleStripAndTheInspectorWidth) {
    const auto values = runWindowCase("window-state", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    EXPECT_EQ(values.value("second_exit"), "0");
    // A window line has exactly four fields, with the size in the last two. Anything else gives an
    // invalid size, which cannot equal the expected one.
    const auto size = [](const QString &window) {
        const QStringList parts = window.split(' ');
        return parts.size() == 4 ? QSize(parts[2].toInt(), parts[3].toInt()) : QSize();
    };
    EXPECT_TRUE(values.value("first_strip").endsWith(" 0")) << "hidden at a first start";
    // The size and the shown strip are what the case sets up before it quits. They are asserted,
    // since a restart that brings back a state that was never reached would say nothing.
    ASSERT_EQ(size(values.value("left_window")), QSize(1100, 660)) << values.value("left_window").toStdString();
    ASSERT_TRUE(values.value("left_strip").endsWith(" 1")) << values.value("left_strip").toStdString();

    // Only the end of the stored frame is compared, because the position in front of the size may
    // depend on the display.
    EXPECT_TRUE(values.value("stored_frame").endsWith(" 1100 660")) << values.value("stored_frame").toStdString();
    EXPECT_EQ(values.value("stored_strip"), "true");
    const QRect inspector = paneRect(values.value("left_inspector"));
    EXPECT_NEAR(values.value("stored_width").toDouble(), inspector.width(), 1);

    EXPECT_EQ(size(values.value("restarted_window")), QSize(1100, 660))
        << values.value("restarted_window").toStdString();
    EXPECT_TRUE(values.value("restarted_strip").endsWith(" 1")) << values.value("restarted_strip").toStdString();
    // The width is compared with the one reported before the quit, not with the stored number, so
    // a rounding error in saving or in reading back would show as a difference.
    EXPECT_EQ(paneRect(values.value("restarted_inspector")).width(), inspector.width());
    copyShot(values.value("restarted_grab"), "window-state-restarted.png");
}

// A click on the selected topic's "..." handle shows its action bar, mapped on the screen above
// the handle; the next click on the canvas closes it and is the canvas's own.
TEST_F(WindowLevelTest, TheActionBarHandleShowsTheBarOnTheScreen) {
    const auto values = runWindowCase("action-bar", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    // Two numbers, measured from the window's corner. No topic selected means no handle and so an
    // empty value, which the assertion explains.
    const QStringList handle = values.value("handle").split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(handle.size(), 2) << "the map opens with a topic selected";
    EXPECT_EQ(values.value("bar_map_state"), "IsViewable");
    const QStringList shown = values.value("bar_screen").split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(shown.size(), 4) << values.value("bar_screen").toStdString();
    const QRect bar(shown[0].toInt(), shown[1].toInt(), shown[2].toInt(), shown[3].toInt());
    // The rectangle is the display's size that runWindowCase asks for, so the two have to be
    // changed together. A bar that ran over an edge of the screen would not be contained in it.
    EXPECT_TRUE(QRect(0, 0, 1280, 800).contains(bar)) << bar.x() << "," << bar.y() << " " << bar.width() << "x"
                                                      << bar.height();
    EXPECT_GT(bar.width(), 120) << "two rows of six segments";
    EXPECT_LT(bar.height(), 120);
    const QStringList window = values.value("window").split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(window.size(), 4);
    // The bar is reported in screen coordinates and the handle in those of the window, so the
    // window's origin is added. A window at (100, 50) with the handle at (400, 300) puts the
    // handle at (500, 350), and the bar's lower edge may then lie at 370 at most.
    const QPoint handleOnScreen(window[0].toInt() + handle[0].toInt(), window[1].toInt() + handle[1].toInt());
    EXPECT_LE(bar.bottom(), handleOnScreen.y() + 20) << "the bar opens above its topic";
    EXPECT_LT(std::abs(bar.center().x() - handleOnScreen.x()), 300);
    copyShot(values.value("bar_grab"), "action-bar.png");
    EXPECT_EQ(values.value("bar_after_click"), "0");
    EXPECT_EQ(values.value("tool_after_click"), "0") << "the click on the canvas selected nothing";
}

TEST_F(WindowLevelTest, TheSearchShortcutOpensTheBarWhoseTextSelectsTheFirstMatchAndTwoEscapesClose) {
    const auto values = runWindowCase("search-bar", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    // If the topic had been selected from the start, finding it selected after the search would
    // prove nothing.
    EXPECT_NE(values.value("selected_before"), "Topics");
    EXPECT_EQ(values.value("bar_opened"), "1");
    EXPECT_EQ(values.value("selected"), "Topics");
    // The bar sits at the canvas's top edge, and shows in the grab over the canvas's background.
    const QStringList bar = values.value("bar_at").split(' ');
    ASSERT_EQ(bar.size(), 4) << values.value("bar_at").toStdString();
    QImage grab(values.value("search_grab"));
    ASSERT_FALSE(grab.isNull());
    copyShot(values.value("search_grab"), "search-bar-typed.png");
    const QRect barRect(bar[0].toInt(), bar[1].toInt(), bar[2].toInt(), bar[3].toInt());
    EXPECT_GT(barRect.height(), 20);
    // Two points in the same column are compared, one inside the bar and one 40 below it. A bar
    // reported as "300 40 700 30" ends at 69, so the points are (304, 54) and (304, 109). Staying
    // 4 from the left edge keeps clear of the bar's contents.
    const QColor inBar = grab.pixelColor(barRect.left() + 4, barRect.center().y());
    const QColor below = grab.pixelColor(barRect.left() + 4, barRect.bottom() + 40);
    EXPECT_NE(inBar, below) << inBar.name().toStdString();
    // The first Escape leaves the bar open and the second one closes it; checking only the end
    // would not notice a bar that closed at once.
    EXPECT_EQ(values.value("bar_after_first_escape"), "1");
    EXPECT_EQ(values.value("bar_after_second_escape"), "0");
}

TEST_F(WindowLevelTest, ThePresentationModeFillsTheScreenAndEscapeRestoresTheWindow) {
    const auto values = runWindowCase("presentation", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    const QString screen = values.value("screen");
    ASSERT_FALSE(screen.isEmpty());
    const QString before = values.value("before");
    ASSERT_FALSE(before.isEmpty());
    // A window that already filled the screen could not show a change, and the comparison after
    // Escape would hold even if nothing had happened.
    EXPECT_NE(before, screen);
    EXPECT_EQ(values.value("state_presenting"), "fullscreen") << values.value("item_at").toStdString();
    // The screen's size comes from the window manager; a bare X server leaves the window as it was.
    if (values.value("window_manager") == QLatin1String("yes"))
        EXPECT_EQ(values.value("presenting"), screen);
    // The inspector goes for the presentation.
    EXPECT_TRUE(values.value("inspector_presenting").endsWith(QLatin1String(" 0")))
        << values.value("inspector_presenting").toStdString();
    copyShot(values.value("presentation_grab"), "presentation-mode.png");
    // The whole geometry is compared, position as well as size, so a window that comes back with
    // its size but in another place fails.
    EXPECT_EQ(values.value("after"), before);
    EXPECT_EQ(values.value("state_after"), "normal");
}

// The first start shows the getting-started map centred in the canvas the window settles on, with
// the map list and the inspector beside it: Center Map, given afterwards, moves nothing.
TEST_F(WindowLevelTest, TheFirstStartShowsTheMapCentredInTheSettledCanvas) {
    MindMap probe;
    probe.setEnabled(true);
    MindMapNode *theme = probe.internalAddCentralTheme(QStringLiteral("Getting Started"));
    probe.validateElementStates();
    const QString fill = theme->fillColor().toQColor().name();
    const auto values = runWindowCase("first-view-centred", QUORVIX_TEST_SHELL_PATH, work.path(), fill);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    copyShot(values.value("first_grab"), "first-start-map.png");
    // Both places are found by the theme's fill, once at the first start and once after Center
    // Map. The command itself is the measure for "centred", so the test does not have to calculate
    // the canvas's middle.
    const QStringList first = values.value("first_theme").split(QLatin1Char(','));
    const QStringList centred = values.value("centred_theme").split(QLatin1Char(','));
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(centred.size(), 2);
    const QRect canvas = paneRect(values.value("canvas"));
    // The theme lies inside the canvas, with the panes on both sides of it.
    EXPECT_TRUE(canvas.contains(first[0].toInt(), first[1].toInt())) << values.value("canvas").toStdString();
    // A canvas that starts right of the window's edge has the map list beside it. Without this
    // check a first view centred before the side panes took their room could look right.
    EXPECT_GT(canvas.left(), 0);
    EXPECT_NEAR(first[0].toInt(), centred[0].toInt(), 2) << values.value("item_at").toStdString();
    EXPECT_NEAR(first[1].toInt(), centred[1].toInt(), 2) << values.value("item_at").toStdString();
}

TEST_F(WindowLevelTest, IdeasTypedIntoTheBrainstormBarBecomeCentralThemesAndEscapeClosesIt) {
    const auto values = runWindowCase("brainstorm-bar", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    EXPECT_EQ(values.value("bar_opened"), "1") << values.value("item_at").toStdString();
    copyShot(values.value("brainstorm_grab"), "brainstorm-bar-ideas.png");
    EXPECT_EQ(values.value("bar_after_escape"), "0");
    QFile saved(values.value("saved"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << values.value("saved").toStdString();
    const QString document = QString::fromUtf8(saved.readAll());
    for (const char *idea : {"First idea", "Second idea", "Third idea"}) {
        // Parent -1 makes a topic a central theme. Both attributes have to stand in one tag, so an
        // idea that was added as a child of another topic does not match.
        const QRegularExpression theme(QStringLiteral("<topic [^>]*parent=\"-1\"[^>]*text=\"%1\"")
                                           .arg(QString::fromLatin1(idea)));
        EXPECT_TRUE(theme.match(document).hasMatch()) << idea << "\n" << document.left(2000).toStdString();
    }
    // The three ideas and the getting-started theme that was there before. A fifth one would mean
    // that an idea had been added twice or that an empty line had become a theme.
    EXPECT_EQ(document.count(QRegularExpression(QStringLiteral("<topic [^>]*parent=\"-1\""))), 4);
}

TEST_F(WindowLevelTest, TheCrossLinkCommandShowsTheModeBarWhichEscapeOrItsCloseButtonEnds) {
    MindMap probe;
    probe.setEnabled(true);
    MindMapNode *theme = probe.internalAddCentralTheme(QStringLiteral("Getting Started"));
    probe.validateElementStates();
    const QString fill = theme->fillColor().toQColor().name();
    const auto values = runWindowCase("cross-link-mode", QUORVIX_TEST_SHELL_PATH, work.path(), fill);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("exit"), "0");
    EXPECT_EQ(values.value("selected"), "Getting Started");
    EXPECT_EQ(values.value("mode_bar"), "1") << values.value("item_at").toStdString();
    copyShot(values.value("mode_bar_grab"), "cross-link-mode-bar.png");
    // Escape goes to the widget that has the keyboard focus, so the canvas must hold it while the
    // bar shows; otherwise the key would not end the mode.
    EXPECT_EQ(values.value("focus"), "quorvix::MindMapEditor mapCanvas");
    EXPECT_EQ(values.value("mode_bar_after_escape"), "0");
    // The mode is started a second time because each way of ending it needs a bar that is open:
    // Escape the first time, the close button now.
    EXPECT_EQ(values.value("mode_bar_again"), "1");
    EXPECT_EQ(values.value("mode_bar_after_close"), "0") << values.value("close_at").toStdString();
}

// The local store's sidebar in the application's window, over the real store.
struct ExplorerWindow : WindowLevelTest {};

TEST_F(ExplorerWindow, AClickOnAMapRowShowsItAndTheToolbarSearchFindsItByTitle) {
    const auto values = runWindowCase("explorer-click-and-search", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    // The titles are read from the window and not written down here, so the test does not depend
    // on how a new map is named. They are asserted not to be empty and to differ, as equal ones
    // could not show which map a click brought up.
    const QString first = values.value("first_shown"), made = values.value("new_shown");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(values.value("first_rows").split('|').contains(first)) << values.value("first_rows").toStdString();
    copyShot(values.value("sidebar_grab"), "explorer-sidebar.png");
    // Ctrl+N made a second map and shows it; a click on the first one's row shows that again.
    ASSERT_FALSE(made.isEmpty());
    ASSERT_NE(made, first);
    EXPECT_TRUE(values.value("new_rows").split('|').contains(made)) << values.value("new_rows").toStdString();
    // The script prints this key only when it could not make the click, so its presence is the
    // failure and its value tells why.
    EXPECT_FALSE(values.contains("click_failed")) << values.value("click_failed").toStdString();
    EXPECT_EQ(values.value("clicked_shown"), first);
    // Return in the search field lists the match alone, not the first map.
    const QString searched = values.value("search_for");
    ASSERT_FALSE(searched.isEmpty());
    EXPECT_EQ(values.value("search_text"), searched);
    // Rows are joined with a bar, so being equal to a single title means that the list holds this
    // row and no other.
    EXPECT_EQ(values.value("search_rows"), searched);
    copyShot(values.value("search_grab"), "explorer-search.png");
    // A click on the result shows the map and ends the search.
    EXPECT_EQ(values.value("picked_shown"), searched);
    EXPECT_TRUE(values.value("picked_text").isEmpty()) << values.value("picked_text").toStdString();
    const QStringList after = values.value("picked_rows").split('|');
    EXPECT_TRUE(after.contains(first) && after.contains(searched)) << values.value("picked_rows").toStdString();
    EXPECT_EQ(values.value("exit"), "0");
}

TEST_F(ExplorerWindow, AClickOnTheMainWindowClosesTheMoveToPickerAndMovesNothing) {
    const auto values = runWindowCase("explorer-picker", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("picker_shown"), "1") << values.value("menu_item_at").toStdString();
    copyShot(values.value("picker_grab"), "explorer-move-picker.png");
    EXPECT_EQ(values.value("picker_after_click"), "0");
    EXPECT_FALSE(values.value("shown_after").isEmpty());
    EXPECT_EQ(values.value("exit"), "0");
    // The store's index is copied before and after the click and compared byte by byte: a map
    // filed in another folder, or an order that changed, would show as a difference.
    QFile before(values.value("index_before")), after(values.value("index_after"));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly)) << values.value("index_before").toStdString();
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), after.readAll());
}

// Three map files in a folder of the check's own, named so that a plain sort
// and the name order differ ("map 9" before "map 10", case ignored).
static QString writeThreeMapFiles(const QString &work) {
    // The folder is created for these files alone, so the list in the tab can be compared as a
    // whole.
    const QString folder = QDir(work).filePath(QStringLiteral("maps"));
    QDir().mkpath(folder);
    // A plain sort by character codes gives "Zulu trip", "map 10", "map 9", since capitals come
    // before small letters and 1 before 9. The name order is the exact reverse: "map 9", "map 10",
    // "Zulu trip". A tab that used the wrong order cannot pass by chance.
    for (const char *name : {"Zulu trip", "map 10", "map 9"}) {
        QvrxArchiveWriter writer(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".qvrx")));
        writer.addMindMapDocumentData(mapDocumentWithTexts(QString::fromLatin1(name), {QStringLiteral("Child")}));
        // One file that could not be written gives up the whole folder, since the tests compare
        // the complete list of three.
        if (writer.getArchiveData().isNull())
            return QString();
    }
    return folder;
}

TEST_F(ExplorerWindow, MapFilesFromTheCommandLineShowInTheFilesTabByNameAndAClickShowsOne) {
    const QString folder = writeThreeMapFiles(work.path());
    ASSERT_FALSE(folder.isEmpty());
    // The case is given the folder and not a single file; the script passes the map files in it to
    // the application.
    const auto values = runWindowCase("files-tab-open", QUORVIX_TEST_SHELL_PATH, work.path(), folder);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_EQ(values.value("rows"), "map 9.qvrx|map 10.qvrx|Zulu trip.qvrx");
    copyShot(values.value("files_grab"), "files-tab.png");
    const QString clicked = values.value("clicked");
    ASSERT_FALSE(clicked.isEmpty()) << values.value("shown_before").toStdString();
    // The clicked row must not be the map that is shown already, or the check after the click
    // would hold without the click doing anything.
    EXPECT_NE(clicked, values.value("shown_before"));
    EXPECT_FALSE(values.contains("click_failed"));
    EXPECT_EQ(values.value("shown_after"), clicked);
    EXPECT_EQ(values.value("exit"), "0");
}

TEST_F(ExplorerWindow, F2RenamesAMapFileOnDiskAndDeleteMovesItToTheDesktopTrash) {
    const QString folder = writeThreeMapFiles(work.path());
    ASSERT_FALSE(folder.isEmpty());
    const auto values = runWindowCase("files-tab-rename-delete", QUORVIX_TEST_SHELL_PATH, work.path(), folder);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    // The editor shows the name without its extension; the colon typed is refused.
    EXPECT_TRUE(values.value("editor").endsWith(" map 9")) << values.value("editor").toStdString();
    copyShot(values.value("editor_grab"), "files-tab-rename-editor.png");
    // Split into whole names, so that "newname.qvrx" is not found inside a longer one. The old
    // name has to be gone as well, which tells a rename from a copy.
    const QStringList renamed = values.value("files_after_rename").split('|');
    EXPECT_TRUE(renamed.contains("newname.qvrx")) << values.value("files_after_rename").toStdString();
    EXPECT_FALSE(renamed.contains("map 9.qvrx"));
    EXPECT_TRUE(values.value("rows_after_rename").split('|').contains("newname.qvrx"))
        << values.value("rows_after_rename").toStdString();
    // The question names the file; confirmed, the file is in the trash and out of the list.
    EXPECT_TRUE(values.value("question").contains("newname.qvrx")) << values.value("question").toStdString();
    // The file must be in the trash and no longer in its folder. Either check alone would accept a
    // copy in the trash or a file deleted for good.
    EXPECT_TRUE(values.value("trash").split('|').contains("newname.qvrx")) << values.value("trash").toStdString();
    EXPECT_FALSE(values.value("files_after_delete").split('|').contains("newname.qvrx"));
    EXPECT_EQ(values.value("rows_after_delete"), "map 10.qvrx|Zulu trip.qvrx");
    EXPECT_EQ(values.value("exit"), "0");
}

TEST_F(ExplorerWindow, TheCloudListEntersAndLeavesFoldersAndANarrowBarListsItsHiddenFolders) {
    const auto values = runWindowCase("cloud-browse", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_FALSE(values.contains("sidebar_failed"));
    EXPECT_TRUE(values.value("root_rows").split('|').contains("Maps")) << values.value("root_rows").toStdString();
    // Return on a folder row enters it, Left goes back.
    EXPECT_EQ(values.value("entered"), "/Maps/");
    EXPECT_TRUE(values.value("entered_rows").split('|').contains("Plan.qvrx"));
    EXPECT_EQ(values.value("back"), "/");
    // Three levels down the bar shows every folder; a click on one goes up to it.
    EXPECT_EQ(values.value("deep_crumbs"), "0:TestCloud|3:Maps|3:Clients|2:Reviews");
    copyShot(values.value("wide_grab"), "cloud-bar-wide.png");
    EXPECT_EQ(values.value("crumb_clicked"), "/Maps/Clients/");
    // Narrowed, the bar drops the root and the outer folders behind the back arrow; the
    // folder shown stays. The arrow's menu lists what is hidden, nearest first, then the root.
    const QStringList narrow = values.value("narrow_crumbs").split('|');
    // At least the arrow and the folder shown must be left. How many outer folders fit between
    // them depends on the font's width, so the test does not fix their number.
    ASSERT_GE(narrow.size(), 2) << values.value("narrow_crumbs").toStdString();
    EXPECT_EQ(narrow.first(), "1:");
    EXPECT_EQ(narrow.last(), "2:Reviews");
    copyShot(values.value("narrow_grab"), "cloud-bar-narrow.png");
    // The expected menu is worked out from what the narrow bar still shows. If it reads
    // "1:|3:Clients|2:Reviews", only Maps is hidden, and the menu has to be "Maps|TestCloud". The
    // loop names Clients before Maps, which is the order from the nearest folder outwards.
    QStringList hidden;
    for (const char *folder : {"Clients", "Maps"})
        if (!narrow.contains(QStringLiteral("3:") + QLatin1String(folder)))
            hidden << QLatin1String(folder);
    // With nothing hidden the menu would hold the root alone, and the order of the folders would
    // not be tested.
    ASSERT_FALSE(hidden.isEmpty()) << values.value("narrow_crumbs").toStdString();
    EXPECT_EQ(values.value("arrow_menu"), (hidden << "TestCloud").join('|'));
    copyShot(values.value("menu_grab"), "cloud-bar-arrow-menu.png");
    EXPECT_EQ(values.value("exit"), "0");
}

TEST_F(ExplorerWindow, TheCloudContextMenuRenamesThroughTheNameDialogAndASearchDisablesTheBar) {
    const auto values = runWindowCase("cloud-commands", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    const QStringList menu = values.value("context_menu").split('|');
    EXPECT_TRUE(menu.contains("Rename")) << values.value("context_menu").toStdString();
    EXPECT_TRUE(menu.contains("Delete")) << values.value("context_menu").toStdString();
    copyShot(values.value("menu_grab"), "cloud-context-menu.png");
    EXPECT_FALSE(values.value("dialog").isEmpty());
    copyShot(values.value("dialog_grab"), "cloud-rename-dialog.png");
    // The colon typed into the dialog never reaches the service.
    EXPECT_TRUE(values.value("calls").split('|').contains(
        "renameFile(/Maps/Clients/,true,Clients,newname,/Maps/)"))
        << values.value("calls").toStdString();
    // The bar is usable before the search, so the 0 during it is a change made by the search and
    // not a bar that was disabled from the start.
    EXPECT_EQ(values.value("bar_before_search"), "1");
    EXPECT_EQ(values.value("bar_searching"), "0");
    EXPECT_EQ(values.value("search_rows"), "Plan.qvrx");
    copyShot(values.value("search_grab"), "cloud-search.png");
    EXPECT_EQ(values.value("exit"), "0");
}

namespace {

// What xmllint reads at the XPath in the file (a string or a number).
QString xpathInFile(const QString &file, const QString &xpath) {
    // A string() over a missing node and a failed xmllint, such as for a missing file, both answer
    // empty. A count() answers "0" for a missing node, so use it where "none" has to be told from
    // "could not be read".
    const ToolResult lint = runTool("xmllint", {"--xpath", xpath, file});
    return lint.exitCode == 0 ? QString::fromUtf8(lint.out).trimmed() : QString();
}

QString readWholeFile(const QString &path) {
    QFile file(path);
    // An unreadable file gives a null text, and two of those are equal. Whoever compares two files
    // has to make sure first that one of them is not empty.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST_F(ExplorerWindow, AMapDraggedOntoANewFolderIsFiledThereAndStaysThereAfterARestart) {
    QUORVIX_REQUIRE_TOOL(toolAvailable("xmllint"), "xmllint");
    const auto values = runWindowCase("explorer-drag-to-folder", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    const QString first = values.value("first_shown");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_FALSE(values.contains("folder_failed")) << values.value("folder_rows").toStdString();
    EXPECT_FALSE(values.contains("filed_timeout")) << values.value("drag").toStdString();
    copyShot(values.value("dropped_grab"), "explorer-drag-to-folder.png");
    EXPECT_EQ(values.value("exit"), "0");
    // The index written at the quit files the map in the folder, and only there.
    const QString index = values.value("index_at_quit");
    // The path accepts the folder at any depth but wants the map directly inside it. The count
    // below then looks through the whole index, so a map that was filed in the folder and also
    // left in its old place gives 2 and fails.
    EXPECT_EQ(xpathInFile(index, "string(//folder[@name='Projects']/diagram/@name)"), first)
        << readWholeFile(index).toStdString();
    // The title is placed between single quotes in the XPath, so it must not contain one itself.
    EXPECT_EQ(xpathInFile(index, QStringLiteral("count(//diagram[@name='%1'])").arg(first)), "1");
    // The restart reads it back: the map shows, inside the folder.
    EXPECT_EQ(values.value("restarted_shown"), first);
    // A row inside a folder is indented, so its x is larger than the folder's. Values that were
    // not printed convert to 0 and fail the strict comparison.
    EXPECT_GT(values.value("restarted_map_x").toInt(), values.value("restarted_folder_x").toInt())
        << values.value("restarted_map_x").toStdString();
    EXPECT_EQ(values.value("restarted_exit"), "0");
}

TEST_F(ExplorerWindow, DragsFromAnotherProgramOntoAFolderRowMoveNothing) {
    QUORVIX_REQUIRE_TOOL(toolAvailable("xmllint"), "xmllint");
    // A file no importer takes: the window opens map and outline files dropped anywhere on it,
    // which is not this check.
    const QString file = QDir(work.path()).filePath("notes.dat");
    QFile notes(file);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("notes\n");
    notes.close();
    // The script is a child process and inherits the environment, so the path of the drag source
    // has to be set before the case is run. It stays set for later tests of the same process.
    qputenv("QUORVIX_DRAG_SOURCE", QUORVIX_DRAG_SOURCE_PATH);
    const auto values = runWindowCase("explorer-outside-drag", QUORVIX_TEST_SHELL_PATH, work.path(), file);
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    EXPECT_FALSE(values.contains("folder_failed"));
    EXPECT_FALSE(values.contains("folder_saved_timeout"));
    ASSERT_FALSE(values.value("guid").isEmpty());
    // Both drags ran to their end over the folder row and were refused.
    for (const char *drag : {"uri", "own"}) {
        SCOPED_TRACE(drag);
        EXPECT_FALSE(values.contains(QStringLiteral("%1_window").arg(QLatin1String(drag))));
        // The drag source has to report that it entered a target at least once. Without that,
        // "ignore" could also come from a drag that was dropped before it reached the window.
        EXPECT_GE(values.value(QStringLiteral("%1_entered").arg(QLatin1String(drag))).toInt(), 1);
        EXPECT_EQ(values.value(QStringLiteral("%1_result").arg(QLatin1String(drag))), "ignore")
            << values.value("target").toStdString();
    }
    EXPECT_EQ(values.value("windows_after"), "1");
    EXPECT_EQ(values.value("exit"), "0");
    const QString before = readWholeFile(values.value("index_before"));
    // Asserted before the comparison: two indexes that could not be read would both be empty and
    // would count as unchanged.
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(readWholeFile(values.value("index_after")), before);
    // The folder of the case exists in the index and holds no map; the comparison above covers the
    // rest of the index.
    EXPECT_EQ(xpathInFile(values.value("index_after"), "count(//folder[@name='Projects']/diagram)"), "0");
}

TEST_F(ExplorerWindow, ADoubleClickOnAFolderInTheMoveToPickerMovesTheMapThere) {
    QUORVIX_REQUIRE_TOOL(toolAvailable("xmllint"), "xmllint");
    const auto values = runWindowCase("explorer-picker-double-click", QUORVIX_TEST_SHELL_PATH, work.path());
    if (values.isEmpty())
        GTEST_SKIP() << "no X display tools";
    const QString first = values.value("first_shown");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_FALSE(values.contains("folder_failed"));
    EXPECT_TRUE(values.value("picker_rows").split('|').contains("Projects"))
        << values.value("picker_rows").toStdString() << " " << values.value("menu_item_at").toStdString();
    // The double click has to close the picker by itself, with the map filed in the same step; no
    // further button is pressed for it.
    EXPECT_EQ(values.value("picker_after"), "0") << values.value("folder_at").toStdString();
    EXPECT_FALSE(values.contains("filed_timeout"));
    // Moving the map changes where it is filed, not what is shown: the window still has the same
    // map open afterwards.
    EXPECT_EQ(values.value("shown_after"), first);
    EXPECT_EQ(values.value("exit"), "0");
    EXPECT_EQ(xpathInFile(values.value("index"), "string(//folder[@name='Projects']/diagram/@name)"), first)
        << readWholeFile(values.value("index")).toStdString();
}
