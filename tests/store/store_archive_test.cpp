// Store archives: the whole store packed into one zip file and merged back
// into the same or another store, and archives made to break out of it.
#include <QBuffer>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "formats/unzip_archive.h"
#include "formats/zip_archive.h"
#include "store/mind_map_info_item.h"
#include "store/store_fixture.h"
#include "styles/custom_style_sheet.h"
#include "styles/style_manager.h"
#include "support/outside_tools.h"
#include "support/test_support.h"

#include <unistd.h>

namespace quorvix::test {
namespace {

// A small PNG stored under the SHA-1 of its bytes, as the picture store names them.
QString addPicture(const QString &folder, QRgb colour) {
    // The colour decides the bytes and so the name; two calls with different colours give two
    // pictures.
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The name is computed from the encoded file, not from the pixels. An import compares the two,
    // so a picture stored under any other name would be refused.
    const QString key = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha1).toHex());
    QDir().mkpath(folder);
    writeAll(QDir(folder).filePath(key + QStringLiteral(".png")), png);
    return key;
}

// Every file below the folder, relative to it.
QStringList filesBelow(const QString &folder) {
    QStringList files;
    // Hidden adds names with a leading dot, and System adds links whose target does not exist.
    // Without them a stray file of either kind would escape the before-and-after comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, so the names are sorted to make two listings comparable.
    files.sort();
    return files;
}

// Gives the archive tests a second store next to the one of the base fixture. A test usually fills
// the first store, exports it, switches with openOtherStore and imports there, while "paths" goes
// on pointing to the first root for comparisons.
class StoreArchiveTest : public StoreTest {
protected:
    QString archivePath(const QString &name = QStringLiteral("store.qvrstore")) const {
        return sandbox.filePath(name);
    }

    // A second data root, as on another computer; its store becomes the shared one.
    void openOtherStore() {
        // The first store is let go before the shared picture folder moves to the other root. The
        // picture store is set up through a static call, so it has to change before the import, or
        // pictures would land in the first root. A second call uses the same folder and thus
        // reopens the other store with what it holds.
        store.reset();
        otherPaths = std::make_unique<AppPaths>(otherSandbox.filePath(QStringLiteral("Quorvix")));
        CustomImageStore::initLocalImageStore(otherPaths->localImagesDirectory());
        store =
            std::make_unique<MindMapStore>(otherPaths->documentsDirectory(), otherPaths->cachesDirectory());
    }

    // Folder titles and map titles of the tree, depth first, indented by level.
    static QStringList outline(const MindMapStoreFolder *folder, int level = 0) {
        // Children are listed in their stored order, so comparing two outlines checks nesting and
        // order as well as titles. A map in a folder at the root is indented by two spaces, as in
        // "  Budget". The cast is valid only because isFolder is asked first.
        QStringList lines;
        for (const MindMapStoreItemPtr &child : folder->children()) {
            lines << QString(level * 2, QLatin1Char(' ')) + child->title();
            if (child->isFolder())
                lines << outline(static_cast<const MindMapStoreFolder *>(child.get()), level + 1);
        }
        return lines;
    }

    // A store with nested folders, a binned map, slides, a picture and a style sheet.
    void fillStore() {
        // A null parent puts the folder at the root. Together the items make seven files to pack:
        // four maps, one slides file, one picture and one style sheet.
        const MindMapStoreFolderPtr work = store->addNewFolder(nullptr, QStringLiteral("Work"));
        const MindMapStoreFolderPtr plans = store->addNewFolder(work.get(), QStringLiteral("Plans"));
        addMap(QStringLiteral("Budget"), work.get());
        const MindMapInfoItemPtr roadmap = addMap(QStringLiteral("Roadmap"), plans.get());
        writeAll(roadmap->slidesFilePath(), "<slides/>");
        addMap(QStringLiteral("Loose"));
        const MindMapInfoItemPtr old = addMap(QStringLiteral("Old"));
        // The map goes to the bin by a change of parent and remains a map of the store, so it is
        // exported and counted like the others.
        old->setParent(store->assureRecycleBin().get());
        pictureKey = addPicture(paths->localImagesDirectory(), qRgb(200, 30, 30));
        auto sheet = CustomStyleSheet::initWithStyle(*StyleManager::styleManager()->defaultStyle());
        sheet->setFileName(storeFile(QStringLiteral("Evening Tint.qvrstyle")));
        // A failing ASSERT leaves only this helper, not the test that called it; the test would go
        // on with a partly filled store.
        ASSERT_TRUE(sheet->saveToFile());
        // Neither an upper-case extension nor another kind of file is packed.
        writeAll(storeFile(QStringLiteral("0123456789ABCDEF01234567.QVRX")), mapXml("x", "Upper"));
        writeAll(storeFile(QStringLiteral("notes.txt")), "text");
    }

    // The other store and the crafted archives live here, apart from the first sandbox, so a
    // listing of one is not disturbed by files of the other.
    QTemporaryDir otherSandbox;
    std::unique_ptr<AppPaths> otherPaths;
    QString pictureKey;
};

TEST_F(StoreArchiveTest, RoundTripRestoresMapsFoldersPicturesAndStylesAndASecondImportAddsNothing) {
    fillStore();
    // Taken before the export, as the measure for both imports and for the restart.
    const QStringList tree = outline(store->rootFolder().get());
    QuorvixError error;
    ASSERT_TRUE(store->exportToArchive(archivePath(), &error)) << error.description.toStdString();

    UnzipArchive unzip;
    ASSERT_TRUE(unzip.UnzipOpenFile(archivePath()));
    QStringList entries;
    ASSERT_TRUE(unzip.readContainedFiles(entries));
    entries.sort();
    // Seven packed files plus the folder index.
    EXPECT_EQ(entries.size(), 8) << entries.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(entries.contains(QStringLiteral("folder-index.xml")));
    EXPECT_TRUE(entries.contains(QStringLiteral("images/") + pictureKey + QStringLiteral(".png")));
    EXPECT_TRUE(entries.contains(QStringLiteral("Evening Tint.qvrstyle")));
    // The search is case-sensitive, so the regular ".qvrx" entries do not trigger it.
    EXPECT_FALSE(entries.join(QLatin1Char(' ')).contains(QStringLiteral("QVRX")));
    EXPECT_FALSE(entries.contains(QStringLiteral("notes.txt")));
    unzip.UnzipCloseFile();
    // A separate program checks the archive as well, so an error shared by the project's own zip
    // writer and reader does not go unnoticed.
    if (toolAvailable(QStringLiteral("unzip"))) {
        const ToolResult tested = runTool(QStringLiteral("unzip"), {QStringLiteral("-t"), archivePath()});
        EXPECT_EQ(tested.exitCode, 0) << tested.out.constData();
    } else {
        QUORVIX_REQUIRE_TOOL(false, "unzip");
    }

    openOtherStore();
    const std::optional<MindMapStoreImportResult> result = store->importFromArchive(archivePath(), &error);
    ASSERT_TRUE(result) << error.description.toStdString();
    // Budget, Roadmap, Loose and Old. The slides file has no count of its own here, although it
    // counts as a file when it is skipped later.
    EXPECT_EQ(result->mindMapsImported(), 4);
    EXPECT_EQ(result->customStylesImported(), 1);
    EXPECT_EQ(result->customImagesImported(), 1);
    EXPECT_EQ(result->skippedFiles(), 0);
    EXPECT_EQ(store->count(), 4);
    EXPECT_EQ(outline(store->rootFolder().get()), tree);
    // The bin must arrive as the bin and not as an ordinary folder that merely has its title.
    ASSERT_TRUE(store->recycleBin());
    EXPECT_EQ(store->recycleBin()->folderKind(), StoreFolderKind::RecycleBin);
    EXPECT_TRUE(QFile::exists(QDir(otherPaths->localImagesDirectory()).filePath(pictureKey + ".png")));
    // Files keep the dates of their entries.
    const MindMapInfoItemPtr first = store->mindMaps().first();
    // Map files keep their names on import, so the original is found under the same name in the
    // first root. Zip entries store times in steps of two seconds, hence the tolerance.
    const QFileInfo original(QDir(paths->documentsDirectory()).filePath(first->mindMapFile()));
    EXPECT_LE(qAbs(QFileInfo(first->mindMapFilePath()).lastModified().secsTo(original.lastModified())), 2);

    // Imported again: every accepted entry already exists.
    const std::optional<MindMapStoreImportResult> again = store->importFromArchive(archivePath());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->mindMapsImported() + again->customStylesImported() + again->customImagesImported(), 0);
    EXPECT_EQ(again->skippedFiles(), 7); // 4 maps, 1 slides file, 1 style, 1 picture
    EXPECT_EQ(outline(store->rootFolder().get()), tree);

    // The tree is remembered by the next launch.
    restart();
    EXPECT_EQ(outline(store->rootFolder().get()), tree);
}

TEST_F(StoreArchiveTest, ImportMergesIntoExistingFoldersAndLeavesTheUsersMapsWhereTheyAre) {
    // The archive will hold one map inside "Work" and one at the root.
    const MindMapStoreFolderPtr work = store->addNewFolder(nullptr, QStringLiteral("Work"));
    addMap(QStringLiteral("Budget"), work.get());
    addMap(QStringLiteral("Unfiled"));
    ASSERT_TRUE(store->exportToArchive(archivePath()));

    // The other store has its own "Work" (another id) and already holds "Unfiled".
    openOtherStore();
    const MindMapStoreFolderPtr ownWork = store->addNewFolder(nullptr, QStringLiteral("Work"));
    addMap(QStringLiteral("Mine"), ownWork.get());
    const std::optional<MindMapStoreImportResult> result = store->importFromArchive(archivePath());
    ASSERT_TRUE(result);
    // Budget and Unfiled are new to this store; the map Mine is not in the archive and does not
    // count.
    EXPECT_EQ(result->mindMapsImported(), 2);
    // Folders are matched by title, so there is one "Work" and not two. The imported Budget goes
    // behind Mine, which keeps its place.
    EXPECT_EQ(outline(store->rootFolder().get()),
              (QStringList{QStringLiteral("Work"), QStringLiteral("  Mine"), QStringLiteral("  Budget"),
                           QStringLiteral("Unfiled")}));

    // Maps the archive's index does not mention go to the end of the root.
    openOtherStore(); // same data root again: the store as it was left
    // Mine, Budget and Unfiled are still there after the store was closed and opened again.
    EXPECT_EQ(store->count(), 3);
}

TEST_F(StoreArchiveTest, EmptyStoreExportsOnlyTheFolderIndexAndANonZipFileImportsNothing) {
    ASSERT_TRUE(store->exportToArchive(archivePath()));
    UnzipArchive unzip;
    ASSERT_TRUE(unzip.UnzipOpenFile(archivePath()));
    QStringList entries;
    ASSERT_TRUE(unzip.readContainedFiles(entries));
    // Even without any map the index is written, so the archive is never without entries.
    EXPECT_EQ(entries, QStringList{QStringLiteral("folder-index.xml")});

    writeAll(archivePath(QStringLiteral("plain.qvrstore")), "no zip here");
    const std::optional<MindMapStoreImportResult> result =
        store->importFromArchive(archivePath(QStringLiteral("plain.qvrstore")));
    // A file that is no zip gives a result with zero counts, not an error. That differs from a
    // refused archive, which gives no result and sets an error code.
    ASSERT_TRUE(result);
    EXPECT_EQ(result->mindMapsImported() + result->skippedFiles() + result->customImagesImported(), 0);
}

TEST_F(StoreArchiveTest, ExportThatCannotPackAFileFailsButStillPacksTheRest) {
    // One readable map, to show that the broken one does not keep it out of the archive.
    addMap(QStringLiteral("Kept"));
    // A map file that opens but cannot be read (reading this file at its start always fails).
    ASSERT_EQ(
        ::symlink("/proc/self/mem",
                  QFile::encodeName(storeFile(QStringLiteral("ABCDEF0123456789ABCDEF01.qvrx"))).constData()),
        0);
    QuorvixError error;
    // The failure is reported, yet the archive is finished and can be opened. A caller must
    // therefore not take the existence of the file as a sign of success.
    EXPECT_FALSE(store->exportToArchive(archivePath(), &error));
    EXPECT_EQ(error.code, StoreArchiveExportFailedError);
    UnzipArchive unzip;
    ASSERT_TRUE(unzip.UnzipOpenFile(archivePath()));
    QStringList entries;
    ASSERT_TRUE(unzip.readContainedFiles(entries));
    EXPECT_EQ(entries.size(), 2); // the readable map and the folder index
}

// ---- archives from outside ----

struct CraftedEntry {
    // The name is held as raw bytes, so an entry can have a name that the store's own export would
    // not write.
    QByteArray name;
    QByteArray data;
    bool symlink = false;
};

// Writes the entries with Python's zipfile, which takes any name as it is;
// a declared size can then be raised past the caps.
bool craftArchive(const QString &path, const QList<CraftedEntry> &entries, quint32 declaredSize = 0) {
    // Names and contents are put into the script as hex digits, so quotes, backslashes or line
    // breaks in them cannot change the Python code.
    QByteArray script = "import sys, zipfile, struct\n"
                        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n";
    for (const CraftedEntry &entry : entries) {
        script += "i = zipfile.ZipInfo(" + QByteArray("bytes.fromhex('") + entry.name.toHex() +
                  "').decode('utf-8'))\n";
        // The upper half of the external attributes holds the Unix file mode, here that of a
        // symbolic link. The entry's data is then the target of the link.
        if (entry.symlink)
            script += "i.create_system = 3\ni.external_attr = 0o120777 << 16\n";
        script += "i.compress_type = zipfile.ZIP_DEFLATED\n";
        script += "z.writestr(i, bytes.fromhex('" + entry.data.toHex() + "'))\n";
    }
    script += "z.close()\n";
    // Zero leaves the archive as it is. The uncompressed size stands 24 bytes after the start of a
    // central-directory record; the data itself stays small, so only the claim is large.
    if (declaredSize) {
        // Every central-directory record claims the size.
        script += "d = bytearray(open(sys.argv[1], 'rb').read())\n"
                  "p = d.find(b'PK\\x01\\x02')\n"
                  "while p >= 0:\n"
                  "    struct.pack_into('<I', d, p + 24, " +
                  QByteArray::number(declaredSize) +
                  ")\n"
                  "    p = d.find(b'PK\\x01\\x02', p + 4)\n"
                  "open(sys.argv[1], 'wb').write(d)\n";
    }
    // With -c, Python puts the next argument in sys.argv[1], which is where the script looks for
    // the path. A script that fails ends with another exit code and so gives false.
    return runTool(systemPython(), {QStringLiteral("-c"), QString::fromUtf8(script), path}).exitCode == 0;
}

TEST_F(StoreArchiveTest, CraftedArchivesAreRefusedWithNothingWrittenOutsideTheStore) {
    QUORVIX_REQUIRE_TOOL(toolAvailable(systemPython()), "python3");
    // The content is a valid map, so a refusal can only come from the name, the link or the
    // declared size.
    const QByteArray map = mapXml(QStringLiteral("0123456789ABCDEF0123ABCD"), QStringLiteral("Evil"));
    struct Case {
        const char *label;
        QList<CraftedEntry> entries;
        quint32 declaredSize;
    };
    // In "images/../../x.png" the first ".." only leads back to the top and the second one leaves
    // it, so looking at the start of a name is not enough. Backslashes have to count as separators
    // too. The last case has an ordinary name and fails for its claimed size alone.
    const QList<Case> cases = {
        {"parent folder", {{"../0123456789ABCDEF0123ABCD.qvrx", map}}, 0},
        {"backslash parent", {{"..\\..\\0123456789ABCDEF0123ABCD.qvrx", map}}, 0},
        {"absolute", {{"/tmp/0123456789ABCDEF0123ABCD.qvrx", map}}, 0},
        {"picture parent", {{"images/../../x.png", "png"}}, 0},
        {"symbolic link", {{"0123456789ABCDEF0123ABCD.qvrx", "/etc/passwd", true}}, 0},
        {"huge declared size", {{"0123456789ABCDEF0123ABCD.qvrx", map}}, 0xFFFFFFF0u},
    };
    // The listing is taken before the first case. The crafted archive is written to the other
    // sandbox and so does not show up in it.
    const QStringList before = filesBelow(sandbox.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const QString path = otherSandbox.filePath(QStringLiteral("crafted.qvrstore"));
        QFile::remove(path);
        ASSERT_TRUE(craftArchive(path, c.entries, c.declaredSize));
        QuorvixError error;
        // One bad entry of this kind refuses the whole archive, unlike the odd names in the next
        // test, which are left out one by one.
        EXPECT_FALSE(store->importFromArchive(path, &error));
        // The link case also declares no size, so it has to be tested first in the checks below.
        // The size case matches neither branch, and only its code is checked.
        EXPECT_EQ(error.code, StoreArchiveRefusedError) << error.description.toStdString();
        // A link is named as one, not as a path that leaves the folder.
        if (c.entries.first().symlink)
            EXPECT_TRUE(error.description.contains(QStringLiteral("is a link")))
                << error.description.toStdString();
        else if (c.declaredSize == 0)
            EXPECT_TRUE(error.description.contains(QStringLiteral("outside")))
                << error.description.toStdString();
        EXPECT_EQ(store->count(), 0);
        EXPECT_EQ(filesBelow(sandbox.path()), before);
    }
}

TEST_F(StoreArchiveTest, NamesTheStoreWouldNeverMakeAreLeftOutAndCounted) {
    QUORVIX_REQUIRE_TOOL(toolAvailable(systemPython()), "python3");
    const QString good = QStringLiteral("0123456789ABCDEF0123ABCD");
    const QByteArray picture = "picture bytes";
    // The real hash of the bytes, so that this picture is accepted and the test shows that valid
    // entries get through beside the bad ones.
    const QByteArray key = QCryptographicHash::hash(picture, QCryptographicHash::Sha1).toHex();
    const QList<CraftedEntry> entries = {
        {good.toUtf8() + ".qvrx", mapXml(good, QStringLiteral("Good"))},
        {"images\\" + key + ".png", picture}, // a backslash separates as "/" does
        {"bad name;rm.qvrx", mapXml(QStringLiteral("x"), QStringLiteral("Bad"))},
        {".hidden.qvwx", "<slides/>"},
        {"images/not-a-key.png", "png"},
        {"images/0000000000000000000000000000000000000000.png", "not the bytes of that name"},
        {"images/sub/0000000000000000000000000000000000000000.png", "ignored"},
        {"images/photo.jpg", "ignored"},
        {"readme.txt", "ignored"},
        {"folder/", ""},
    };
    const QString path = archivePath(QStringLiteral("names.qvrstore"));
    ASSERT_TRUE(craftArchive(path, entries));
    // Odd names do not stop the import; there is a result, with the accepted and the refused
    // entries counted apart.
    const std::optional<MindMapStoreImportResult> result = store->importFromArchive(path);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->mindMapsImported(), 1);
    EXPECT_EQ(result->customImagesImported(), 1);
    // Refused are the map name with a space and a semicolon, the slides name with a leading dot,
    // the picture whose name is no hash and the one whose bytes do not match its name. The deeper
    // picture folder, the jpg, the text file and the folder entry are of no kind the store reads
    // and are passed over without being counted.
    EXPECT_EQ(result->refusedFiles(), 4);
    EXPECT_EQ(storeFileNamesWithExtension(paths->documentsDirectory(), QStringLiteral("qvrx")),
              QStringList{good + QStringLiteral(".qvrx")});
    // The picture entry was written with a backslash but ends up directly in the picture folder
    // under its plain name.
    EXPECT_EQ(filesBelow(paths->localImagesDirectory()), QStringList{QString::fromLatin1(key + ".png")});
    EXPECT_FALSE(QFile::exists(storeFile(QStringLiteral("readme.txt"))));
}

TEST_F(StoreArchiveTest, ExistingNamesAreNeverWrittenThroughEvenADanglingLink) {
    const QString guid = QStringLiteral("0123456789ABCDEF0123ABCD");
    {
        // The archive: one map of that id.
        ZipArchive zip;
        // The block closes and destroys the writer before the import opens the same file.
        ASSERT_TRUE(zip.CreateZipFile2(archivePath()));
        ASSERT_TRUE(zip.addDataToZip(mapXml(guid, QStringLiteral("Archived")), QDateTime::currentDateTime(),
                                     guid + QStringLiteral(".qvrx")));
        ASSERT_TRUE(zip.CloseZipFile2());
    }
    const QString outside = otherSandbox.filePath(QStringLiteral("outside.qvrx"));
    // The link has the name of the map to be imported and points to a file that does not exist. A
    // plain existence check follows links and would call the name free, and writing to it would
    // then create the target outside the store.
    ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                        QFile::encodeName(storeFile(guid + QStringLiteral(".qvrx"))).constData()),
              0);
    const std::optional<MindMapStoreImportResult> result = store->importFromArchive(archivePath());
    ASSERT_TRUE(result);
    // The link counts as an existing file: the entry is skipped like any map that is already
    // there, and the target has not come into being.
    EXPECT_EQ(result->mindMapsImported(), 0);
    EXPECT_EQ(result->skippedFiles(), 1);
    EXPECT_FALSE(QFileInfo::exists(outside));
}

} // namespace
} // namespace quorvix::test
