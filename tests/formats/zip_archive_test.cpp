/*
 * Checks that archives from ZipArchive can be read by outside tools as well as by UnzipArchive,
 * and that UnzipArchive refuses entries that are damaged, too large or named to land outside the
 * target folder. Writing follows a fixed order of create, add and close, and the result is read
 * only after the close has finished the archive. Archives that ZipArchive would not write are
 * built by a python script, which can also falsify header fields afterwards. The tests therefore
 * need python3, and they work in temporary folders or in memory. Failures are compared by error
 * code, so each kind of refusal stays distinguishable.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdlib>

#include "formats/unzip_archive.h"
#include "formats/zip_archive.h"
#include "platform/quorvix_error.h"
#include "support/test_support.h"

using namespace quorvix;
using quorvix::test::runTool;

namespace {

// The size is also the seed, so a given size yields the same bytes on every run and two calls with
// one size return equal data. Such bytes hardly deflate, which the size-limit test relies on.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// A file that cannot be opened gives a null array, so a comparison with non-empty expected content
// fails instead of crashing.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as failure. The file is closed when the function returns, so callers can
// use the path at once.
bool writeAll(const QString &path, const QByteArray &data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Builds a zip file with python's zipfile module and then, when asked, patches
// the CRC or the sizes of one entry in both its local and central header.
// The job is JSON: {"path", "entries": [{"name", "hex" | "zeros", "symlink"}],
// "patch": {"entry", "crc" | "size" | "compressed"}}.
const char *kCraftScript = R"py(
import json, struct, sys, zipfile
job = json.load(sys.stdin)
with zipfile.ZipFile(job["path"], "w", zipfile.ZIP_DEFLATED) as z:
    for e in job["entries"]:
        data = bytes.fromhex(e["hex"]) if "hex" in e else bytes(e.get("zeros", 0))
        info = zipfile.ZipInfo(e["name"], (2020, 5, 6, 7, 8, 10))
        info.compress_type = zipfile.ZIP_DEFLATED
        if e.get("symlink"):
            info.create_system = 3
            info.external_attr = 0o120777 << 16
        z.writestr(info, data)
patch = job.get("patch")
if patch:
    raw = bytearray(open(job["path"], "rb").read())
    index = patch["entry"]
    for sig, base in ((b"PK\x03\x04", 14), (b"PK\x01\x02", 16)):
        pos = -1
        for _ in range(index + 1):
            pos = raw.find(sig, pos + 1)
        for key, off in (("crc", 0), ("compressed", 4), ("size", 8)):
            if key in patch:
                struct.pack_into("<I", raw, pos + base + off, patch[key])
    open(job["path"], "wb").write(bytes(raw))
)py";

// One entry for the python script. The data field is ignored when zeros is not 0, so a 3 MiB entry
// travels as a number instead of 6 million hex digits.
struct CraftEntry {
    QString name;
    QByteArray data;
    int zeros = 0;
    // Marks the entry as a Unix symbolic link; its data is then the link's target.
    bool symlink = false;
};

// The optional patch falsifies header fields after the archive is written. With entry 0 and size
// 10, the script writes 10 at offset 14 + 8 = 22 of the first local header and at 16 + 8 = 24 of
// the first central one. The two headers still agree, so a reader cannot spot the lie by comparing
// them.
bool craftZip(const QString &path, const QList<CraftEntry> &entries, const QJsonObject &patch = {}) {
    QJsonArray list;
    for (const CraftEntry &e : entries) {
        QJsonObject item{{"name", e.name}, {"symlink", e.symlink}};
        // JSON strings cannot carry arbitrary bytes, so data is sent as hex. An entry with neither
        // zeros nor data sends an empty hex string and becomes an empty entry.
        if (e.zeros)
            item["zeros"] = e.zeros;
        else
            item["hex"] = QString::fromLatin1(e.data.toHex());
        list.append(item);
    }
    QJsonObject job{{"path", path}, {"entries", list}};
    if (!patch.isEmpty())
        job["patch"] = patch;
    // The script is passed as an argument, which leaves standard input free for the job.
    const auto result = runTool("python3", {"-c", kCraftScript}, QJsonDocument(job).toJson());
    if (result.exitCode != 0)
        ADD_FAILURE() << result.err.constData();
    // The failure with python's own message is already recorded, and callers assert on the result
    // so that they do not go on without an archive.
    return result.exitCode == 0;
}

// Everything below the folder, as relative paths.
QStringList treeOf(const QString &folder) {
    QStringList found;
    QDir dir(folder);
    // Hidden and system entries are included so that dot files and broken links left by an
    // extraction show up too.
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        found << info.fileName();
        // A link is listed but not entered, so the result holds nothing from outside the folder
        // and a link loop cannot recurse for ever.
        if (info.isDir() && !info.isSymLink())
            for (const QString &child : treeOf(info.filePath()))
                found << info.fileName() + "/" + child;
    }
    // Sorted because callers compare the result with fixed lists, while the recursion adds
    // children after their own folder.
    found.sort();
    return found;
}

} // namespace

TEST(ZipArchive, WrittenArchivePassesOutsideToolsAndReadsBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.zip");
    const QByteArray xml = QByteArray("\xEF\xBB\xBF<quorvix-mindmaps/>").repeated(200);
    // Longer than 65535 bytes, the most that one stored deflate block can hold.
    const QByteArray binary = randomBytes(70000);
    // Zip times count in steps of two seconds, so the even 26 survives unchanged; an odd second
    // could not.
    const QDateTime date(QDate(2021, 3, 14), QTime(15, 9, 26));
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.CreateZipFile2(path));
        EXPECT_TRUE(zip.addDataToZip(xml, date, "document/mindmap.xml"));
        // An invalid date does not stop the entry. It is stored as day 0 of January 1980, as the
        // python listing below expects.
        EXPECT_TRUE(zip.addDataToZip(binary, QDateTime(), "images/0123abcd.png"));
        // Empty but not null. Null data is refused, as a later test shows.
        EXPECT_TRUE(zip.addDataToZip(QByteArray(""), date, "empty.txt"));
        // Python reads names as UTF-8 only when the entry carries the UTF-8 flag, so the listing
        // below also proves that the flag is set.
        EXPECT_TRUE(zip.addDataToZip(QString("Grüße").toUtf8(), date, "Ünïcode/名前.txt"));
        ASSERT_TRUE(zip.CloseZipFile2());
    }
    if (quorvix::test::toolAvailable("unzip")) {
        const auto tested = runTool("unzip", {"-t", path});
        EXPECT_EQ(tested.exitCode, 0) << tested.out.constData();
    }
    if (quorvix::test::toolAvailable("zipinfo")) {
        const auto info = runTool("zipinfo", {path});
        ASSERT_EQ(info.exitCode, 0);
        // Keeps the lines that name the fat host system, which drops the heading and the totals,
        // so one line per entry should remain.
        const QStringList lines = QString::fromUtf8(info.out).split('\n', Qt::SkipEmptyParts).filter(" fat ");
        // Must be an ASSERT, since the lines are indexed below.
        ASSERT_EQ(lines.size(), 4) << info.out.constData();
        for (const QString &line : lines)
            EXPECT_TRUE(line.contains(" def")) << line.toStdString(); // deflated
        EXPECT_TRUE(lines[0].endsWith("document/mindmap.xml"));
        EXPECT_TRUE(lines[1].endsWith("images/0123abcd.png"));
    }
    // Names in order, the deflate method, and the stored dates as python sees them.
    const auto py = runTool("python3", {"-c", R"py(
import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print(i.filename, i.compress_type, i.date_time, i.extra == b"", i.comment == b"", i.external_attr)
)py",
                                        path});
    ASSERT_EQ(py.exitCode, 0) << py.err.constData();
    // Method 8 is deflate, used even for the empty entry. The last three columns demand no extra
    // field, no comment and no external attributes.
    EXPECT_EQ(py.out.toStdString(), "document/mindmap.xml 8 (2021, 3, 14, 15, 9, 26) True True 0\n"
                                    "images/0123abcd.png 8 (1980, 1, 0, 0, 0, 0) True True 0\n"
                                    "empty.txt 8 (2021, 3, 14, 15, 9, 26) True True 0\n"
                                    "Ünïcode/名前.txt 8 (2021, 3, 14, 15, 9, 26) True True 0\n");

    UnzipArchive unzip;
    ASSERT_TRUE(unzip.UnzipOpenFile(path));
    // The list starts with an entry to show that readContainedFiles appends and does not clear
    // what the caller already had.
    QStringList names{"already there"};
    ASSERT_TRUE(unzip.readContainedFiles(names));
    EXPECT_EQ(names, (QStringList{"already there", "document/mindmap.xml", "images/0123abcd.png", "empty.txt",
                                  "Ünïcode/名前.txt"}));
    EXPECT_EQ(unzip.extractFileData("document/mindmap.xml"), xml);
    EXPECT_EQ(unzip.extractFileData("IMAGES/0123ABCD.PNG"), binary); // any letter case finds it
    const QByteArray empty = unzip.extractFileData("empty.txt");
    // Null means that extraction failed, so an entry without content must come back as empty but
    // not null.
    EXPECT_FALSE(empty.isNull());
    EXPECT_TRUE(empty.isEmpty());
    QuorvixError error;
    EXPECT_TRUE(unzip.extractFileData("missing.xml", &error).isNull());
    EXPECT_EQ(error.code, ArchiveErrorNotFound);
    EXPECT_TRUE(unzip.UnzipCloseFile());
}

TEST(ZipArchive, InMemoryRoundTripIsReadableByPython) {
    ZipArchive zip;
    ASSERT_TRUE(zip.CreateZipInMemory());
    // Six bytes repeated 100000 times make 600000, so the limit below is 30000 bytes for the whole
    // archive.
    const QByteArray big = QByteArray("topic ").repeated(100000);
    ASSERT_TRUE(zip.addDataToZip(big, QDateTime::currentDateTime(), "document/mindmap.xml"));
    ASSERT_TRUE(zip.addDataToZip("slides", QDateTime(), "document/slides.xml"));
    ASSERT_TRUE(zip.CloseZipFile2());
    // Taken after the close, because the central directory, without which a zip cannot be read, is
    // written last.
    const QByteArray data = zip.zipData();
    ASSERT_TRUE(data.startsWith("PK\x03\x04"));
    EXPECT_LT(data.size(), big.size() / 20); // really deflated

    const auto py =
        runTool("python3",
                {"-c", "import io,sys,zipfile; z=zipfile.ZipFile(io.BytesIO(sys.stdin.buffer.read()));"
                       "print(z.testzip(), len(z.read('document/mindmap.xml')))"},
                data);
    // testzip returns None when every checksum fits, so the expected output is "None 600000".
    EXPECT_EQ(py.out.trimmed(), QByteArray("None ") + QByteArray::number(big.size()));

    UnzipArchive unzip;
    ASSERT_TRUE(unzip.UnzipOpenData(data));
    QStringList names;
    ASSERT_TRUE(unzip.readContainedFiles(names));
    EXPECT_EQ(names, (QStringList{"document/mindmap.xml", "document/slides.xml"}));
    EXPECT_EQ(unzip.extractFileData("Document/MindMap.xml"), big);
    EXPECT_EQ(unzip.extractFileData("document/slides.xml"), "slides");
}

// A refused call must report its reason and leave the writer usable. Closing differs between the
// two classes: a writer that never created an archive fails, while a reader that never opened one
// succeeds.
TEST(ZipArchive, RefusesWhatItCannotWriteAndReportsClosingState) {
    ZipArchive idle;
    QuorvixError error;
    EXPECT_FALSE(idle.CloseZipFile2(&error)); // never created a file
    EXPECT_EQ(error.code, ArchiveErrorNotOpen);
    EXPECT_FALSE(idle.addDataToZip("x", QDateTime(), "a.txt"));
    UnzipArchive neverOpened;
    EXPECT_TRUE(neverOpened.UnzipCloseFile());

    ZipArchive zip;
    ASSERT_TRUE(zip.CreateZipInMemory());
    EXPECT_FALSE(zip.addDataToZip(QByteArray(), QDateTime(), "nil.txt")); // nil data
    // Covers a step upwards, an absolute path, a backslash, a drive letter and an empty name. In
    // "a/../../b" one step down is followed by two up, so it ends above the start although it
    // begins harmlessly.
    for (const QString name : {"../up.txt", "/abs.txt", "a\\b.txt", "C:/x.txt", "a/../../b", ""}) {
        SCOPED_TRACE(name.toStdString());
        // Reset on each pass so that the code from the previous name cannot satisfy the check.
        error = {};
        EXPECT_FALSE(zip.addDataToZip("x", QDateTime(), name, &error));
        EXPECT_EQ(error.code, ArchiveErrorInvalidName);
    }
    EXPECT_TRUE(zip.addDataToZip("kept", QDateTime(), "kept.txt")); // still usable
    ASSERT_TRUE(zip.CloseZipFile2());
    UnzipArchive unzip;
    ASSERT_TRUE(unzip.UnzipOpenData(zip.zipData()));
    QStringList names;
    ASSERT_TRUE(unzip.readContainedFiles(names));
    // Only the accepted entry is listed, so the refused calls left no partial entries behind.
    EXPECT_EQ(names, QStringList{"kept.txt"});

    QTemporaryDir dir;
    // Missing parent folders are not created; the call fails instead.
    EXPECT_FALSE(ZipArchive().CreateZipFile2(dir.filePath("no/such/folder/a.zip"), &error));
    EXPECT_EQ(error.code, ArchiveErrorCannotOpen);
    EXPECT_FALSE(ZipArchive().addFileToZip(dir.filePath("missing"), "m"));
}

TEST(ZipArchive, AddsFilesWithTheirModificationDate) {
    QTemporaryDir dir;
    const QString source = dir.filePath("picture.png");
    ASSERT_TRUE(writeAll(source, "png bytes"));
    // The second is even again, since zip times have a resolution of two seconds.
    const QDateTime stamp(QDate(2019, 12, 31), QTime(23, 58, 4));
    {
        // Setting the time needs an open file, and the block closes it before the archive reads
        // it. It comes after the content is written, because a later write would move the date.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    ZipArchive zip;
    ASSERT_TRUE(zip.CreateZipFile2(dir.filePath("a.zip")));
    ASSERT_TRUE(zip.addFileToZip(source, "images/picture.png"));
    ASSERT_TRUE(zip.CloseZipFile2());
    const auto py = runTool("python3", {"-c",
                                        "import sys,zipfile; i=zipfile.ZipFile(sys.argv[1]).infolist()[0];"
                                        "print(i.filename, i.date_time)",
                                        dir.filePath("a.zip")});
    // The entry holds the local wall-clock time of the file, with no shift to UTC.
    EXPECT_EQ(py.out.trimmed(), "images/picture.png (2019, 12, 31, 23, 58, 4)");
}

TEST(ZipArchive, ArchiveThatWouldPassItsSizeLimitIsRefusedAndStaysValid) {
    QTemporaryDir dir;
    const QString path = dir.filePath("limited.zip");
    ZipArchive zip;
    // With chunks of 45 KiB, two make 90 KiB and fit under the 100 KiB limit, while a third would
    // bring the archive to 135 KiB.
    zip.setMaximumArchiveSize(100 * 1024);
    ASSERT_TRUE(zip.CreateZipFile2(path));
    const QByteArray chunk = randomBytes(45 * 1024); // does not deflate
    EXPECT_TRUE(zip.addDataToZip(chunk, QDateTime(), "one.bin"));
    EXPECT_TRUE(zip.addDataToZip(chunk, QDateTime(), "two.bin"));
    QuorvixError error;
    EXPECT_FALSE(zip.addDataToZip(chunk, QDateTime(), "three.bin", &error));
    EXPECT_EQ(error.code, ArchiveErrorTooLarge);
    // The refused chunk must not count towards the size, or this small entry would be turned away
    // as well.
    EXPECT_TRUE(zip.addDataToZip("small", QDateTime(), "small.txt"));
    ASSERT_TRUE(zip.CloseZipFile2());
    // The limit covers the finished file, including the central directory that the close adds
    // after the last entry.
    EXPECT_LE(QFileInfo(path).size(), 100 * 1024);
    EXPECT_EQ(runTool("unzip", {"-t", path}).exitCode, 0);
    // The real limit cannot be raised past what the format holds.
    zip.setMaximumArchiveSize(std::numeric_limits<quint64>::max());
    // A larger request is accepted but cut down to the format's own limit.
    EXPECT_EQ(zip.maximumArchiveSize(), ZipArchive::kFormatSizeLimit);
}

TEST(ZipArchiveDeathTest, CrashWhileSavingLeavesThePreviousFileIntact) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    const QString path = dir.filePath("map.zip");
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.CreateZipFile2(path));
        ASSERT_TRUE(zip.addDataToZip("old", QDateTime(), "old.txt"));
        ASSERT_TRUE(zip.CloseZipFile2());
    }
    // Whole bytes are kept instead of a listing, so any change to the file shows, even one that
    // leaves a valid archive.
    const QByteArray before = readAll(path);
    EXPECT_EXIT(
        {
            ZipArchive zip;
            zip.CreateZipFile2(path);
            zip.addDataToZip(randomBytes(200000), QDateTime(), "new.bin");
            std::_Exit(3); // dies before the archive is finished
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(readAll(path), before);

    // Also while an archive is being written in this process, the old file stays.
    ZipArchive zip;
    ASSERT_TRUE(zip.CreateZipFile2(path));
    ASSERT_TRUE(zip.addDataToZip("new", QDateTime(), "new.txt"));
    // Creating and adding must leave the target path alone; the new content takes the old file's
    // place only with the close.
    EXPECT_EQ(readAll(path), before);
    ASSERT_TRUE(zip.CloseZipFile2());
    UnzipArchive unzip;
    ASSERT_TRUE(unzip.UnzipOpenFile(path));
    EXPECT_EQ(unzip.extractFileData("new.txt"), "new");
}

// Covers an archive with no entries and data that is not a zip at all. A caller cannot mistake
// either for a usable document, because listing the one and opening the other both report failure.
TEST(UnzipArchive, EmptyOrForeignFilesAreRefused) {
    ZipArchive zip;
    ASSERT_TRUE(zip.CreateZipInMemory());
    ASSERT_TRUE(zip.CloseZipFile2());
    // Python confirms that the empty archive is well formed, so the refusal below concerns the
    // missing entries and not a broken file.
    EXPECT_EQ(runTool("python3",
                      {"-c", "import io,sys,zipfile; print(len(zipfile.ZipFile(io.BytesIO("
                             "sys.stdin.buffer.read())).infolist()))"},
                      zip.zipData())
                  .out.trimmed(),
              "0");
    // The zip library does not open an archive without entries at all; either
    // way nothing is listed and the answer is a failure.
    UnzipArchive empty;
    empty.UnzipOpenData(zip.zipData());
    QStringList names;
    EXPECT_FALSE(empty.readContainedFiles(names)); // no entries
    EXPECT_TRUE(names.isEmpty());

    UnzipArchive foreign;
    QuorvixError error;
    EXPECT_FALSE(foreign.UnzipOpenData("<quorvix-mindmaps/>", &error));
    EXPECT_EQ(error.code, ArchiveErrorCannotOpen);
    // Reading after a failed open is allowed and gives null.
    EXPECT_TRUE(foreign.extractFileData("document/mindmap.xml").isNull());
    QTemporaryDir dir;
    EXPECT_FALSE(foreign.UnzipOpenFile(dir.filePath("missing.zip")));
}

// Archives with names that try to leave the target folder: refused as a whole,
// and nothing appears anywhere.
TEST(UnzipArchive, PathTraversalNamesAreRefusedAndNothingIsWritten) {
    // Refusal does not depend on the platform: backslashes and drive letters are rejected although
    // Linux treats them as ordinary characters. "ok/.." resolves to the target folder itself and
    // is refused too.
    const QStringList badNames{"../evil.txt",  "a/../../evil.txt", "/tmp/quorvix-evil.txt",
                               "..\\evil.txt", "C:/evil.txt",      "c:evil.txt",
                               "ok/..",        "dir\\file.txt"};
    for (const QString &bad : badNames) {
        SCOPED_TRACE(bad.toStdString());
        // A new folder for each name, so the listing below cannot show leftovers from an earlier
        // pass.
        QTemporaryDir sandbox;
        const QString archive = sandbox.filePath("crafted.zip");
        // The good entry comes first, so a reader that judged names one at a time would already
        // have listed or written it before meeting the bad one.
        ASSERT_TRUE(craftZip(archive, {{"good.txt", "fine"}, {bad, "evil"}}));
        const QString target = sandbox.filePath("target");

        UnzipArchive unzip;
        // Opening succeeds; names are judged when entries are listed or extracted.
        ASSERT_TRUE(unzip.UnzipOpenFile(archive));
        QStringList names;
        QuorvixError error;
        EXPECT_FALSE(unzip.readContainedFiles(names, &error));
        EXPECT_EQ(error.code, ArchiveErrorInvalidName);
        EXPECT_TRUE(names.isEmpty());
        EXPECT_TRUE(unzip.extractFileData(bad).isNull());
        error = {};
        EXPECT_FALSE(unzip.extractToDirectory(target, &error));
        EXPECT_EQ(error.code, ArchiveErrorInvalidName);
        EXPECT_FALSE(error.description.isEmpty());
        // Only the archive may remain: not even the target folder is created when a name is
        // refused.
        EXPECT_EQ(treeOf(sandbox.path()), QStringList{"crafted.zip"});
        // The absolute name points outside the sandbox, where the listing above would not see it.
        EXPECT_FALSE(QFile::exists("/tmp/quorvix-evil.txt"));
        // The good entry is still reachable on its own.
        EXPECT_EQ(unzip.extractFileData("good.txt"), "fine");
    }
}

TEST(UnzipArchive, ExtractsIntoAFolderWithoutFollowingLinks) {
    QTemporaryDir sandbox;
    const QString archive = sandbox.filePath("tree.zip");
    // The tree includes an explicit folder entry, which must not clash with the file inside it,
    // and a name starting with "./", which is extracted without that prefix.
    ASSERT_TRUE(craftZip(archive, {{"document/mindmap.xml", "<map/>"},
                                   {"images/", ""},
                                   {"images/a.png", "A"},
                                   {"./dot.txt", "dot"},
                                   {"link", "/etc/passwd", 0, true}}));
    const QString target = sandbox.filePath("out");
    UnzipArchive unzip;
    ASSERT_TRUE(unzip.UnzipOpenFile(archive));
    QuorvixError error;
    ASSERT_TRUE(unzip.extractToDirectory(target, &error)) << error.description.toStdString();
    EXPECT_EQ(treeOf(target),
              (QStringList{"document", "document/mindmap.xml", "dot.txt", "images", "images/a.png", "link"}));
    EXPECT_EQ(readAll(target + "/document/mindmap.xml"), "<map/>");
    // A symbolic-link entry becomes a plain file holding the link text.
    EXPECT_FALSE(QFileInfo(target + "/link").isSymLink());
    EXPECT_EQ(readAll(target + "/link"), "/etc/passwd");

    // Links already inside the target folder are never followed, neither as a
    // folder on the way nor as the file itself.
    const QString outside = sandbox.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(writeAll(outside + "/victim.txt", "untouched"));
    // The link is created inside the target folder, linkTarget is relative to the sandbox, and
    // entry is the name stored in the archive.
    struct Case {
        const char *link;
        const char *linkTarget;
        const char *entry;
    };
    // The first case has a linked folder on the way to the file, the second a link in place of the
    // file itself. Following either one would overwrite victim.txt in the outside folder.
    for (const Case &c : {Case{"images", "outside", "images/victim.txt"},
                          Case{"victim.txt", "outside/victim.txt", "victim.txt"}}) {
        SCOPED_TRACE(c.entry);
        const QString folder = sandbox.filePath(QStringLiteral("linked-%1").arg(c.link));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::link(sandbox.filePath(c.linkTarget), folder + "/" + c.link));
        const QString evil = sandbox.filePath(QStringLiteral("evil-%1.zip").arg(c.link));
        ASSERT_TRUE(craftZip(evil, {{c.entry, "overwritten"}}));
        UnzipArchive reader;
        ASSERT_TRUE(reader.UnzipOpenFile(evil));
        error = {};
        EXPECT_FALSE(reader.extractToDirectory(folder, &error));
        // The entry names are valid here, so the refusal comes from what is found on disk and has
        // its own code, apart from ArchiveErrorInvalidName.
        EXPECT_EQ(error.code, ArchiveErrorUnsafePath);
        EXPECT_EQ(readAll(outside + "/victim.txt"), "untouched");
        // Besides the unchanged victim, no new file may appear behind the link.
        EXPECT_EQ(treeOf(outside), QStringList{"victim.txt"});
    }
}

// Entries whose headers lie about their data, or whose data is damaged.
TEST(UnzipArchive, LyingSizesAndBadChecksumsAreRefused) {
    // Fourteen characters repeated 500 times give 7000 bytes, the true size that the patches
    // contradict.
    const QByteArray text = QByteArray("mind map text ").repeated(500);
    // Each case pairs a header patch with the code it must produce. The declared 0xFFFFFF00 bytes
    // exceed the default entry cap of 512 MiB and count as too large, while 10 or 7100 instead of
    // 7000 count as damage. The value is cast to qint64 because it does not fit an int.
    struct Case {
        const char *what;
        QJsonObject patch;
        int code;
    } cases[] = {
        {"huge declared size", {{"entry", 0}, {"size", qint64(0xFFFFFF00u)}}, ArchiveErrorTooLarge},
        {"smaller declared size", {{"entry", 0}, {"size", 10}}, ArchiveErrorDamaged},
        {"larger declared size", {{"entry", 0}, {"size", qint64(text.size() + 100)}}, ArchiveErrorDamaged},
        {"bad crc", {{"entry", 0}, {"crc", 0x12345678}}, ArchiveErrorChecksum},
        {"cut compressed data", {{"entry", 0}, {"compressed", 20}}, ArchiveErrorDamaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir sandbox;
        const QString archive = sandbox.filePath("lying.zip");
        ASSERT_TRUE(craftZip(archive, {{"document/mindmap.xml", text}}, c.patch));
        UnzipArchive unzip;
        // Opening must succeed, since the false values come to light only when the entry is
        // extracted.
        ASSERT_TRUE(unzip.UnzipOpenFile(archive));
        QuorvixError error;
        EXPECT_TRUE(unzip.extractFileData("document/mindmap.xml", &error).isNull());
        EXPECT_EQ(error.code, c.code) << error.description.toStdString();
        error = {};
        EXPECT_FALSE(unzip.extractToDirectory(sandbox.filePath("out"), &error));
        EXPECT_EQ(error.code, c.code);
        // Data that fails its check must not stay on disk under the final name.
        EXPECT_FALSE(QFile::exists(sandbox.filePath("out/document/mindmap.xml")));
    }
}

TEST(UnzipArchive, EntryAndTotalSizeCapsStopZipBombs) {
    QTemporaryDir sandbox;
    const QString archive = sandbox.filePath("bomb.zip");
    // Runs of zeros deflate about a thousandfold, so some 4.4 MiB of content fits in an archive of
    // less than 20000 bytes. The archive's own size therefore says little about what it unpacks
    // to.
    CraftEntry big{"big.bin", {}, 3 * 1024 * 1024};
    CraftEntry medium{"medium.bin", {}, 700 * 1024};
    CraftEntry medium2{"medium2.bin", {}, 700 * 1024};
    ASSERT_TRUE(craftZip(archive, {big, medium, medium2}));
    EXPECT_LT(QFileInfo(archive).size(), 20000);

    UnzipArchive unzip;
    EXPECT_EQ(unzip.maximumEntrySize(), 512ull * 1024 * 1024);
    EXPECT_EQ(unzip.maximumTotalSize(), 2048ull * 1024 * 1024);
    // Both caps are set to 1 MiB, so big.bin breaks the entry cap alone, while the two medium
    // entries pass it and can only fail together.
    unzip.setMaximumEntrySize(1024 * 1024);
    unzip.setMaximumTotalSize(1024 * 1024);
    ASSERT_TRUE(unzip.UnzipOpenFile(archive));
    QuorvixError error;
    EXPECT_TRUE(unzip.extractFileData("big.bin", &error).isNull());
    EXPECT_EQ(error.code, ArchiveErrorTooLarge);
    // The reader adds up what it has extracted across calls: 700 KiB fits, but a second 700 KiB
    // would make 1400 KiB against a total of 1024.
    EXPECT_EQ(unzip.extractFileData("medium.bin").size(), 700 * 1024);
    error = {};
    EXPECT_TRUE(unzip.extractFileData("medium2.bin", &error).isNull()); // total would pass 1 MiB
    EXPECT_EQ(error.code, ArchiveErrorTooLarge);
    error = {};
    EXPECT_FALSE(unzip.extractToDirectory(sandbox.filePath("out"), &error));
    EXPECT_EQ(error.code, ArchiveErrorTooLarge);
    EXPECT_FALSE(QDir(sandbox.filePath("out")).exists()); // checked before anything is written
}
