// The freedesktop thumbnailer command, run as the file manager runs it, on maps
// and on files it must refuse; then installed into a staging folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include <signal.h>

#include "formats/container_fixtures.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "platform/process_limits.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// Starts the thumbnailer as a separate process and judges it by what a caller can see: exit code,
// standard error, the output file and what is left in its temporary folder. The suite writes its
// input files once, and each test gets fresh folders for TMPDIR and the thumbnails. Most tests go
// through runCommand(), which is startCommand() followed by finish(); those that watch, signal or
// overlap running commands use the two halves. The tests expect exit code 0 for a thumbnail, 1 for
// a file that gives none and 2 for a refused command line.
struct CommandRun {
    int exitCode = -1;
    QByteArray err;
};

// Runs the command with a private TMPDIR, so that the working folders it leaves can be counted.
std::unique_ptr<QProcess> startCommand(const QString &program, const QStringList &arguments,
                                       const QString &tmp) {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    // A value set in the developer's environment must not reach the command, which has to find its
    // resources on its own.
    env.remove(QStringLiteral("QUORVIX_RESOURCES"));
    process->setProcessEnvironment(env);
    // Returns without waiting. A program that cannot be started shows up later, in finish(), as
    // exit code -1.
    process->start(program, arguments);
    return process;
}

CommandRun finish(QProcess &process) {
    CommandRun run;
    // False covers both a timeout of eleven minutes and a program that never started. The run then
    // keeps exit code -1 and an empty message, which none of the checks on an exit code accept.
    if (!process.waitForFinished(660000)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        process.waitForFinished();
        return run;
    }
    run.err = process.readAllStandardError();
    // The exit code means nothing after a crash, so a crash becomes -1 as well. A test that
    // expects 1 for a refused file therefore fails when the command crashed over it.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

CommandRun runCommand(const QStringList &arguments, const QString &tmp,
                      const QString &program = QStringLiteral(QUORVIX_THUMBNAILER_PATH)) {
    auto process = startCommand(program, arguments, tmp);
    return finish(*process);
}

QStringList folderEntries(const QString &path) {
    // Hidden entries are listed too, so a leftover with a leading dot also counts.
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// identify's view of a picture: format, width and height.
struct Identified {
    QString format;
    int width = 0;
    int height = 0;
};

Identified identify(const QString &path) {
    // For a PNG of 128 by 96 the output is "PNG 128 96", which splits into the three parts
    // expected below.
    const ToolResult r =
        runTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path});
    const QStringList parts = QString::fromUtf8(r.out).split(QLatin1Char(' '));
    // A failed run, or output of another shape, gives an empty format and zero sizes, which the
    // callers' checks turn into a failure.
    if (r.exitCode != 0 || parts.size() != 3)
        return {};
    return {parts[0], parts[1].toInt(), parts[2].toInt()};
}

int distinctColours(const QString &path) {
    // An unreadable file gives a null image of height 0, so the loops do not run and the count is
    // 0. Otherwise every second pixel of every second row is sampled, which is enough to tell a
    // drawing from a blank.
    const QImage image(path);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

// A plain map of `count` topics, eight children to a topic: tens of thousands
// of them take the drawing seconds and hundreds of mebibytes.
QByteArray manyTopicsMap(int count) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><quorvix-mindmaps doc-version=\"3\"><mindmap>"
                     "<topics><topic id=\"0\" text=\"root\" x=\"0\" y=\"0\"/>";
    // The root is topic 0, so `count` includes it. The parent of topic i is (i - 1) / 8: topics 1
    // to 8 hang from 0, 9 to 16 from 1. A parent thus always comes before its children in the
    // document.
    for (int i = 1; i < count; ++i)
        xml += "<topic id=\"" + QByteArray::number(i) + "\" parent=\"" + QByteArray::number((i - 1) / 8) +
               "\" text=\"topic number " + QByteArray::number(i) + "\"/>";
    return xml + "</topics></mindmap></quorvix-mindmaps>";
}

// The children of a running process, from the kernel's list.
QList<qint64> childProcesses(qint64 pid) {
    QList<qint64> children;
    // The kernel keeps this list per thread, and the path names the main thread, so children
    // started by another thread are not in it. When the process is gone the file cannot be read
    // and the list is empty.
    const QByteArray list = readFile(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    // The kernel ends the list with a space, which leaves a blank last item to pass over.
    for (const QByteArray &item : list.split(' '))
        if (!item.trimmed().isEmpty())
            children << item.trimmed().toLongLong();
    return children;
}

// The soft address-space limit in /proc/PID/limits: bytes, -1 for unlimited, 0 when unreadable.
qint64 addressSpaceLimit(qint64 pid) {
    const QByteArray limits = readFile(QStringLiteral("/proc/%1/limits").arg(pid));
    for (const QByteArray &line : limits.split('\n')) {
        if (!line.startsWith("Max address space"))
            continue;
        // The columns are padded with spaces, and the limit's own name is three words. Simplified
        // and split, the line gives Max, address, space, then the soft limit at index 3 and the
        // hard one after it.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 4)
            return 0;
        return fields[3] == "unlimited" ? -1 : fields[3].toLongLong();
    }
    return 0;
}

class Thumbnailer : public ::testing::Test {
protected:
    // Runs once before the tests of this suite. They share these files and only read them, so a
    // test that changed one would disturb those after it.
    static void SetUpTestSuite() {
        fixtures = new QTemporaryDir;
        PictureMap rich(fixtures->filePath(QStringLiteral("images")));
        containerBytes = rich.map->dataOfType(MindMapFormatQvrx);
        plainBytes = rich.map->dataOfType(MindMapFormatXml);
        // The signature a zip file starts with. It proves that the container fixtures really are
        // containers, so that the tests cover both ways of reading a map.
        ASSERT_TRUE(containerBytes.startsWith("PK\x03\x04"));
        ASSERT_FALSE(plainBytes.isEmpty());
        QByteArray damaged = containerBytes;
        // Changes bytes 40, 47, 54 and so on, and leaves the first and last 40 as they are: the
        // file still begins and ends like a zip, and the damage is inside. The XOR with a value
        // other than zero changes each byte it touches.
        for (qsizetype i = 40; i < damaged.size() - 40; i += 7)
            damaged[i] = char(damaged[i] ^ 0x5a);
        ASSERT_TRUE(writeFile(fixture("pictures.qvrx"), containerBytes));
        ASSERT_TRUE(writeFile(fixture("plain.QVRX"), plainBytes));
        ASSERT_TRUE(writeFile(fixture("damaged.qvrx"), damaged));
        ASSERT_TRUE(writeFile(fixture("truncated.qvrx"), plainBytes.left(plainBytes.size() / 2)));
        // The content is a good map; its name alone is the reason to refuse it.
        ASSERT_TRUE(writeFile(fixture("notes.txt"), plainBytes));
        ASSERT_TRUE(writeFile(fixture("outline.opml"),
                              "<?xml version=\"1.0\"?><opml version=\"2.0\"><head/><body>"
                              "<outline text=\"Plans\"><outline text=\"Spring\"/><outline text=\"Summer\">"
                              "<outline text=\"Beach\"/></outline><outline text=\"Autumn\"/></outline>"
                              "</body></opml>"));
        ASSERT_TRUE(writeFile(fixture("ideas.mm"),
                              "<map version=\"1.0.1\"><node TEXT=\"Ideas\"><node TEXT=\"One\" POSITION=\"right\">"
                              "<icon BUILTIN=\"idea\"/><node TEXT=\"Deeper\"/></node><node TEXT=\"Two\" "
                              "POSITION=\"left\"/><node TEXT=\"Three\"/></node></map>"));
        // Well-formed XML with the right root element but no body, so there is no outline to draw.
        ASSERT_TRUE(writeFile(fixture("nobody.opml"),
                              "<?xml version=\"1.0\"?><opml version=\"2.0\"><head/></opml>"));
        // Element names in XML are case-sensitive, so this root is not the one a FreeMind map has.
        ASSERT_TRUE(writeFile(fixture("wrong-root.mm"), "<MAP><node TEXT=\"a\"/></MAP>"));
        // Renamed: read by what they hold.
        ASSERT_TRUE(writeFile(fixture("pictures-renamed.mm"), containerBytes));
        // FreeMind content under the map extension, the counterpart of the container renamed to
        // .mm above.
        ASSERT_TRUE(QFile::copy(fixture("ideas.mm"), fixture("ideas-renamed.qvrx")));
        ASSERT_TRUE(writeFile(fixture("picture.qvrx"), picturePng(2)));
        ASSERT_TRUE(writeFile(fixture("empty.qvrx"), QByteArray()));
        // Larger than the plug-in reads (sparse: no disk space used).
        QFile big(fixture("huge.qvrx"));
        // The file starts as a plain map and is then stretched to 100 MiB.
        ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.write(plainBytes) == plainBytes.size());
        ASSERT_TRUE(big.resize(100ll * 1024 * 1024));
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir removes the folder with all the fixtures in it.
        delete fixtures;
        fixtures = nullptr;
    }
    static QString fixture(const char *name) { return fixtures->filePath(QString::fromLatin1(name)); }

    QTemporaryDir tmp; // the command's TMPDIR
    QTemporaryDir out; // where the thumbnails go

    static QTemporaryDir *fixtures;
    static QByteArray containerBytes;
    static QByteArray plainBytes;
};

QTemporaryDir *Thumbnailer::fixtures = nullptr;
QByteArray Thumbnailer::containerBytes;
QByteArray Thumbnailer::plainBytes;

TEST_F(Thumbnailer, MapsGiveDrawnPngsWithinTheRequestedSize) {
    // identify reads the pictures independently of Qt, which wrote them, so the format and size
    // are not judged by the same library.
    ASSERT_TRUE(toolAvailable(QStringLiteral("identify")));
    struct Case {
        const char *file;
        int size;
    };
    for (const Case &c : {Case{"pictures.qvrx", 128}, Case{"pictures.qvrx", 256}, Case{"plain.QVRX", 64},
                          Case{"outline.opml", 128}, Case{"ideas.mm", 128}, Case{"pictures-renamed.mm", 128},
                          Case{"ideas-renamed.qvrx", 128}}) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.size));
        const QString output = out.filePath(QStringLiteral("thumb.png"));
        // The cases share one output name. Without this, a run that wrote nothing would be judged
        // by the picture of the case before it.
        QFile::remove(output);
        const CommandRun run =
            runCommand({QStringLiteral("-s"), QString::number(c.size), fixture(c.file), output}, tmp.path());
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        const Identified picture = identify(output);
        EXPECT_EQ(picture.format, QStringLiteral("PNG"));
        EXPECT_GT(picture.width, 0);
        // The size bounds both sides and is not required of either, since a map that is wider than
        // tall may give a lower picture.
        EXPECT_LE(picture.width, c.size);
        EXPECT_GT(picture.height, 0);
        EXPECT_LE(picture.height, c.size);
        EXPECT_GT(distinctColours(output), 4) << "the map is drawn, not a blank picture";
        EXPECT_EQ(folderEntries(tmp.path()), QStringList()) << "the working folder is removed";
        EXPECT_EQ(folderEntries(out.path()), QStringList{QStringLiteral("thumb.png")})
            << "only the output is written";
    }
}

TEST_F(Thumbnailer, FilesThatAreNoReadableMapGetNoThumbnailAndLeaveTheOutputAlone) {
    for (const char *file : {"damaged.qvrx", "truncated.qvrx", "notes.txt", "nobody.opml", "wrong-root.mm",
                             "empty.qvrx", "huge.qvrx", "missing.qvrx", "picture.qvrx"}) {
        SCOPED_TRACE(file);
        const QString output = out.filePath(QStringLiteral("thumb.png"));
        // Written anew for each file. It must survive the failed run, so the command may not empty
        // or replace the output before it has a finished picture.
        ASSERT_TRUE(writeFile(output, "previous"));
        const CommandRun run =
            runCommand({QStringLiteral("-s"), QStringLiteral("128"), fixture(file), output}, tmp.path());
        // Exactly 1, so a crash (-1) or a complaint about the command line (2) does not pass as a
        // refusal.
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("quorvix-thumbnailer:")) << run.err.constData();
        EXPECT_EQ(readFile(output), QByteArray("previous"));
        EXPECT_EQ(folderEntries(tmp.path()), QStringList());
        // A half-written picture left beside the output would show here as a second entry.
        EXPECT_EQ(folderEntries(out.path()), QStringList{QStringLiteral("thumb.png")});
    }
}

TEST_F(Thumbnailer, WrongCommandLinesAreRefused) {
    const QString output = out.filePath(QStringLiteral("thumb.png"));
    const QString input = fixture("pictures.qvrx");
    // In order: no size, a size of zero, one too large, one with a letter after the number, no
    // output, an unknown option, a memory limit too small, and -m followed by a path where its
    // number belongs.
    const QList<QStringList> lines = {
        {input, output},
        {QStringLiteral("-s"), QStringLiteral("0"), input, output},
        {QStringLiteral("-s"), QStringLiteral("99999"), input, output},
        {QStringLiteral("-s"), QStringLiteral("12x"), input, output},
        {QStringLiteral("-s"), QStringLiteral("128"), input},
        {QStringLiteral("-s"), QStringLiteral("128"), QStringLiteral("-x"), input, output},
        {QStringLiteral("-m"), QStringLiteral("12"), QStringLiteral("-s"), QStringLiteral("128"), input,
         output},
        {QStringLiteral("-s"), QStringLiteral("128"), QStringLiteral("-m"), input, output},
    };
    for (const QStringList &line : lines) {
        SCOPED_TRACE(line.join(QLatin1Char(' ')).toStdString());
        // 2 keeps a wrong command line apart from a file that gives no thumbnail. The input is a
        // good map, so only the arguments can be the cause.
        EXPECT_EQ(runCommand(line, tmp.path()).exitCode, 2);
        EXPECT_FALSE(QFileInfo::exists(output));
    }
}

TEST_F(Thumbnailer, AFileUrlIsReadLikeAPath) {
    const QString output = out.filePath(QStringLiteral("thumb.png"));
    const QString url = QUrl::fromLocalFile(fixture("pictures.qvrx")).toString();
    EXPECT_EQ(runCommand({QStringLiteral("-s"), QStringLiteral("96"), url, output}, tmp.path()).exitCode, 0);
    EXPECT_EQ(identify(output).format, QStringLiteral("PNG"));
}

TEST_F(Thumbnailer, ADrawingOverTheTimeLimitIsStoppedAndCleanedUp) {
    const QString output = out.filePath(QStringLiteral("thumb.png"));
    // The map is one that the other tests draw, so the limit of 1 is what stops it here.
    const CommandRun run = runCommand({QStringLiteral("-t"), QStringLiteral("1"), QStringLiteral("-s"),
                                       QStringLiteral("128"), fixture("pictures.qvrx"), output},
                                      tmp.path());
    EXPECT_EQ(run.exitCode, 1);
    // The exit code is the same as for an unreadable file, so the message has to tell the time
    // limit apart.
    EXPECT_TRUE(run.err.contains("too long")) << run.err.constData();
    EXPECT_FALSE(QFileInfo::exists(output));
    EXPECT_EQ(folderEntries(tmp.path()), QStringList());
}

// The drawing runs with an address space well below the machine's memory, so
// that a huge map cannot take the machine's memory for the whole time limit.
TEST_F(Thumbnailer, TheDrawingRunsWithAnAddressSpaceWellBelowTheMachinesMemory) {
    // The map gets a folder of its own: tmp must be empty at the end, and out is for thumbnails.
    QTemporaryDir input;
    const QString map = input.filePath(QStringLiteral("many.qvrx"));
    // Large enough to keep the drawing busy while its process is being looked for below.
    ASSERT_TRUE(writeFile(map, manyTopicsMap(50000)));
    auto process = startCommand(
        QStringLiteral(QUORVIX_THUMBNAILER_PATH),
        {QStringLiteral("-s"), QStringLiteral("256"), map, out.filePath(QStringLiteral("thumb.png"))},
        tmp.path());
    ASSERT_TRUE(process->waitForStarted());
    // The child is seen first with the limits it inherits, then with its own.
    qint64 limit = 0;
    // Goes on while no child was seen (0) or its limit is still unlimited (-1), and stops at the
    // first finite value. With 2 ms between looks, 5000 rounds give it at least ten seconds.
    for (int i = 0; i < 5000 && (limit == 0 || limit == -1); ++i) {
        for (qint64 child : childProcesses(process->processId()))
            limit = addressSpaceLimit(child);
        usleep(2000);
    }
    // Asked to stop, the command stops the drawing and cleans up.
    ::kill(pid_t(process->processId()), SIGTERM);
    // Waits for the command to end, since the working folder can be checked only after its
    // cleanup. How it exits after the signal is not tested.
    finish(*process);
    ASSERT_NE(limit, 0) << "the drawing process was not seen";
    EXPECT_NE(limit, -1) << "the drawing's address space is not limited";
    // Both bounds must hold, and the smaller decides: with 2 GiB of memory a quarter is 512 MiB,
    // while with 16 GiB a quarter would be 4 GiB and the fixed 1 GiB below is the tighter one. The
    // cast comes after -1 has been checked, which would otherwise turn into a huge number.
    EXPECT_LE(quint64(limit), physicalMemorySize() / 4);
    EXPECT_LE(limit, 1024ll * 1024 * 1024);
    EXPECT_EQ(folderEntries(tmp.path()), QStringList());
}

// A map that needs more memory than the drawing may use gives no thumbnail,
// says why, and leaves the output and the temporary folder as they were.
TEST_F(Thumbnailer, AMapNeedingMoreMemoryThanTheLimitGetsNoThumbnail) {
    QTemporaryDir input;
    const QString map = input.filePath(QStringLiteral("many.qvrx"));
    ASSERT_TRUE(writeFile(map, manyTopicsMap(50000)));
    const QString output = out.filePath(QStringLiteral("thumb.png"));
    ASSERT_TRUE(writeFile(output, "previous"));
    // Time enough for a loaded machine: the memory is what runs out.
    const CommandRun run = runCommand({QStringLiteral("-m"), QStringLiteral("200"), QStringLiteral("-t"),
                                       QStringLiteral("600000"), QStringLiteral("-s"), QStringLiteral("256"), map,
                                       output},
                                      tmp.path());
    EXPECT_EQ(run.exitCode, 1);
    // Tells this failure from the time limit, which also exits with 1 but says "too long".
    EXPECT_TRUE(run.err.contains("memory")) << run.err.constData();
    EXPECT_EQ(readFile(output), QByteArray("previous"));
    EXPECT_EQ(folderEntries(tmp.path()), QStringList());
    // The ordinary maps draw within the same limit.
    EXPECT_EQ(runCommand({QStringLiteral("-m"), QStringLiteral("200"), QStringLiteral("-s"),
                          QStringLiteral("256"), fixture("pictures.qvrx"), output},
                         tmp.path())
                  .exitCode,
              0);
    // The output held "previous" until now, so a PNG here shows that the successful run replaced
    // it.
    EXPECT_EQ(identify(output).format, QStringLiteral("PNG"));
}

TEST_F(Thumbnailer, EightParallelRunsAllSucceedAndLeaveNoFolders) {
    // All eight are started before the first is waited for, so they overlap. They share one TMPDIR
    // and two input files, and a clash between their working folders would make a run fail or
    // leave something behind.
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < 8; ++i) {
        const char *file = i % 2 ? "plain.QVRX" : "pictures.qvrx";
        processes.push_back(startCommand(QStringLiteral(QUORVIX_THUMBNAILER_PATH),
                                         {QStringLiteral("-s"), QStringLiteral("128"), fixture(file),
                                          out.filePath(QStringLiteral("t%1.png").arg(i))},
                                         tmp.path()));
    }
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        // Waiting in order is enough: a command that ended earlier keeps its exit code and
        // messages until its turn comes.
        const CommandRun run = finish(*processes[size_t(i)]);
        EXPECT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(identify(out.filePath(QStringLiteral("t%1.png").arg(i))).format, QStringLiteral("PNG"));
    }
    // Checked after the last one has ended, as a running command may still have its working
    // folder.
    EXPECT_EQ(folderEntries(tmp.path()), QStringList());
}

TEST_F(Thumbnailer, InstallPutsEveryPieceWhereTheFreedesktopSpecificationsLookAndTheInstalledCommandRuns) {
    ASSERT_TRUE(toolAvailable(QStringLiteral("xmllint")));
    QTemporaryDir staging;
    // Installs from the build folder, which must already be built, into a prefix that is removed
    // with the test.
    const ToolResult install =
        runTool(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(QUORVIX_BUILD_DIR),
                                          QStringLiteral("--prefix"), staging.path()});
    ASSERT_EQ(install.exitCode, 0) << install.err.constData();
    const QDir root(staging.path());

    const QString command = root.filePath(QStringLiteral("bin/quorvix-thumbnailer"));
    EXPECT_TRUE(QFileInfo(command).isExecutable());
    QStringList libraries;
    // The library folder differs between systems, so the plug-in is searched for at any depth
    // below lib. Exactly one copy must be there.
    QDirIterator it(root.filePath(QStringLiteral("lib")), {QStringLiteral("libquorvix_thumbnails.so")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        libraries << it.next();
    EXPECT_EQ(libraries.size(), 1);
    EXPECT_TRUE(
        QFileInfo::exists(root.filePath(QStringLiteral("share/quorvix/resources/cloud_shape_points.txt"))));

    const QString entry = root.filePath(QStringLiteral("share/thumbnailers/quorvix.thumbnailer"));
    const QStringList lines = QString::fromUtf8(readFile(entry)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The whole file is compared, so an added, missing or reordered line fails; only empty lines
    // are ignored. The file manager fills in %s, %i and %o with the size, the input and the
    // output, so their order must be the one the command takes.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("[Thumbnailer Entry]"),
                                  QStringLiteral("TryExec=quorvix-thumbnailer"),
                                  QStringLiteral("Exec=quorvix-thumbnailer -s %s %i %o"),
                                  QStringLiteral("MimeType=application/x-quorvix-mindmap;application/x-freemind;"
                                                 "text/x-opml+xml;")}));

    const QString mimeXml = root.filePath(QStringLiteral("share/mime/packages/quorvix-mindmap.xml"));
    // Checks that the XML is well formed. Whether it is a valid MIME package is left to the
    // database tool below.
    const ToolResult lint = runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), mimeXml});
    EXPECT_EQ(lint.exitCode, 0) << lint.err.constData();
    // Where the tool is missing, this part is passed over on a developer's machine, but
    // toolAvailable() fails the test when CI is set.
    if (toolAvailable(QStringLiteral("update-mime-database"))) {
        // The MIME database compiler accepts the package and makes the type.
        const ToolResult update =
            runTool(QStringLiteral("update-mime-database"), {root.filePath(QStringLiteral("share/mime"))});
        EXPECT_EQ(update.exitCode, 0) << update.err.constData();
        EXPECT_TRUE(
            QFileInfo::exists(root.filePath(QStringLiteral("share/mime/application/x-quorvix-mindmap.xml"))));
        EXPECT_TRUE(QFileInfo::exists(root.filePath(QStringLiteral("share/mime/application/x-freemind.xml"))));
        // The tool can print a warning and still exit with 0, so its messages are searched for
        // this package's name as well.
        EXPECT_FALSE(update.err.contains("quorvix")) << update.err.constData();
    }

    // The installed command finds its plug-in and its resources on its own.
    const QString output = staging.filePath(QStringLiteral("thumb.png"));
    // Runs the copy in the staging folder instead of the one in the build folder, through the same
    // helper, so QUORVIX_RESOURCES is not set here either.
    const CommandRun run = runCommand(
        {QStringLiteral("-s"), QStringLiteral("128"), fixture("pictures.qvrx"), output}, tmp.path(), command);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(identify(output).format, QStringLiteral("PNG"));
}

} // namespace
