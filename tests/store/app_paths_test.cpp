/*
 * Builds AppPaths objects over roots inside a QTemporaryDir, compares their answers with paths
 * spelled out from that root, and then looks at the disk. The constructor does the folder work, so
 * two objects made one after the other on the same root stand for two runs of the program. The
 * last two tests change state shared by the whole process, the current folder and an environment
 * variable, and put back or clear it at their end because later tests would see it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "store/app_paths.h"
#include "support/test_support.h"

using quorvix::AppPaths;

namespace {

// Leaves an empty file at the path, since WriteOnly truncates what was there. A failed ASSERT
// returns from this helper only, so the calling test goes on with the failure recorded.
void touch(const QString &path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(AppPaths, FirstRunMakesTheFoldersAndEveryRunEmptiesTheScratchFolder) {
    QTemporaryDir sandbox;
    const QString root = sandbox.filePath(QStringLiteral("data/Quorvix")); // its parent does not exist yet
    {
        // The block ends the first object's life before the second one is made, as one run ends
        // before the next begins.
        const AppPaths first(root);
        EXPECT_TRUE(first.documentsDirectoryCreated());
        EXPECT_EQ(first.quorvixStoreRootPath(), root);
        EXPECT_EQ(first.documentsDirectory(), root + QStringLiteral("/Mind Maps"));
        for (const QString &folder :
             {first.documentsDirectory(), first.localImagesDirectory(), first.customIconsDirectory(),
              first.clipboardImagesDirectory(), first.scratchDirectory(), first.cachesDirectory(),
              first.imageSourcesDirectory()}) {
            SCOPED_TRACE(folder.toStdString());
            EXPECT_TRUE(QFileInfo(folder).isDir());
            EXPECT_TRUE(folder.startsWith(root + QLatin1Char('/')));
        }
        EXPECT_EQ(first.localImagesDirectory(), first.documentsDirectory() + QStringLiteral("/Images"));
        EXPECT_EQ(first.cachesDirectory(), root + QStringLiteral("/Caches"));
        // One file directly in the scratch folder and one inside a subfolder, to tell apart what
        // the next run removes.
        touch(first.scratchDirectory() + QStringLiteral("/mail.pdf"));
        ASSERT_TRUE(QDir(first.scratchDirectory()).mkdir(QStringLiteral("kept")));
        touch(first.scratchDirectory() + QStringLiteral("/kept/inner.txt"));
    }
    const AppPaths second(root);
    EXPECT_FALSE(second.documentsDirectoryCreated());
    // Only mail.pdf is gone: the emptying takes files directly in the scratch folder and leaves
    // subfolders with their contents.
    EXPECT_EQ(QDir(second.scratchDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("kept")}));
    EXPECT_TRUE(QFile::exists(second.scratchDirectory() + QStringLiteral("/kept/inner.txt")));
}

TEST(AppPaths, UniqueScratchNamesAndSubfoldersInCanonicalForm) {
    QTemporaryDir sandbox;
    const AppPaths paths(sandbox.filePath(QStringLiteral("Quorvix")));
    const QString scratch = paths.scratchDirectory();
    EXPECT_EQ(paths.uniqueFileInScratchDirectory(QStringLiteral("report.pdf")),
              scratch + QStringLiteral("/report.pdf"));
    touch(scratch + QStringLiteral("/report.pdf"));
    touch(scratch + QStringLiteral("/report(1).pdf"));
    // The number goes before the suffix and counts up past taken names: report.pdf and
    // report(1).pdf exist, so 2 is the first free one.
    EXPECT_EQ(paths.uniqueFileInScratchDirectory(QStringLiteral("report.pdf")),
              scratch + QStringLiteral("/report(2).pdf"));
    touch(scratch + QStringLiteral("/notes"));
    EXPECT_EQ(paths.uniqueFileInScratchDirectory(QStringLiteral("notes")),
              scratch + QStringLiteral("/notes(1)"));
    EXPECT_FALSE(QFile::exists(scratch + QStringLiteral("/report(2).pdf"))) << "nothing is created";

    // Both spellings look alike on screen but differ as strings: one code point against an e
    // followed by a combining accent. Either must lead to the one decomposed folder.
    const QString composed = QStringLiteral("Caf\u00e9-thumbnails");
    const QString decomposed = QStringLiteral("Cafe\u0301-thumbnails");
    const QString made = paths.quorvixStoreSubDirPath(composed);
    EXPECT_EQ(made, paths.quorvixStoreRootPath() + QLatin1Char('/') + decomposed);
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_EQ(paths.quorvixStoreSubDirPath(decomposed), made);
    EXPECT_EQ(paths.appSupportDirectory(), paths.quorvixStoreRootPath() + QStringLiteral("/AppSupport"));

    // Whatever exists at the path is answered as it is.
    touch(paths.quorvixStoreRootPath() + QStringLiteral("/plain-file"));
    EXPECT_EQ(paths.quorvixStoreSubDirPath(QStringLiteral("plain-file")),
              paths.quorvixStoreRootPath() + QStringLiteral("/plain-file"));
}

TEST(AppPaths, WithoutAnAbsoluteDataRootThereAreNoPaths) {
    QTemporaryDir sandbox;
    const QString before = QDir::currentPath();
    // A relative root that was resolved after all would leave its folders here, where the check at
    // the end finds them.
    QDir::setCurrent(sandbox.path());
    for (const QString &root : {QString(), QStringLiteral("relative/Quorvix")}) {
        SCOPED_TRACE(root.toStdString());
        const AppPaths paths(root);
        EXPECT_TRUE(paths.quorvixStoreRootPath().isNull());
        EXPECT_TRUE(paths.documentsDirectory().isNull());
        EXPECT_TRUE(paths.scratchDirectory().isNull());
        EXPECT_TRUE(paths.cachesDirectory().isNull());
        EXPECT_TRUE(paths.quorvixStoreSubDirPath(QStringLiteral("templates")).isNull());
        EXPECT_TRUE(paths.uniqueFileInScratchDirectory(QStringLiteral("a.png")).isNull());
    }
    EXPECT_TRUE(QDir(sandbox.path()).isEmpty()) << "nothing was made in the current folder";
    // The checks above are EXPECTs, so this line is reached even after one of them fails.
    QDir::setCurrent(before);
}

TEST(AppPaths, TheSharedDataRootIsQuorvixInTheUserDataFolder) {
    // The test programs point XDG_DATA_HOME at a private folder.
    const QString userData = qEnvironmentVariable("XDG_DATA_HOME");
    ASSERT_FALSE(userData.isEmpty());
    qunsetenv("QUORVIX_DATA_ROOT");
    EXPECT_EQ(AppPaths::userDataRootPath(), QDir::cleanPath(userData + QStringLiteral("/Quorvix")));
    // A relative override yields no root at all; it does not fall back to XDG_DATA_HOME.
    qputenv("QUORVIX_DATA_ROOT", "relative/root");
    EXPECT_TRUE(AppPaths::userDataRootPath().isNull());
    qunsetenv("QUORVIX_DATA_ROOT");
}
