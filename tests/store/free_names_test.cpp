// The names the store picks for a new file or folder beside taken ones. Each
// place has its own way of splitting off the extension and of putting in the
// number; these tables hold what each one answers.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <vector>

#include "store/app_paths.h"
#include "store/documents_provider.h"
#include "store/local_store_publisher.h"
#include "store/templates_manager.h"

namespace quorvix::test {
namespace {

struct NameCase {
    const char *wanted;
    std::vector<const char *> taken;
    const char *expected; // the file name answered, in the folder
};

// Makes the taken names as files in the folder, asks for the wanted name and
// removes them again, so that the cases do not see each other's files. A namer
// that adds an extension to the wanted name finds it after the taken and the
// expected names.
void expectFreeNames(const QString &folder, const std::vector<NameCase> &cases,
                     const std::function<QString(const QString &wanted)> &freePath,
                     const QString &extension = QString()) {
    const QDir dir(folder);
    auto path = [&](const char *name) { return dir.filePath(QString::fromUtf8(name) + extension); };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.wanted);
        for (const char *taken : c.taken) {
            QFile file(path(taken));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(freePath(QString::fromUtf8(c.wanted)), path(c.expected));
        for (const char *taken : c.taken)
            QFile::remove(path(taken));
    }
}

// Templates and maps anywhere on disk number before the suffix as QFileInfo finds it.
const std::vector<NameCase> beforeTheSuffix = {
    {"Plan.qvrx", {}, "Plan.qvrx"},
    {"Plan.qvrx", {"Plan.qvrx", "Plan (1).qvrx"}, "Plan (2).qvrx"},
    {"notes", {"notes"}, "notes (1)"},
    {"a.tar.gz", {"a.tar.gz"}, "a.tar (1).gz"},
    {".hidden", {".hidden"}, " (1).hidden"},
    {"Plan.", {"Plan."}, "Plan (1)"},
    {"50%1 off%2.qvrx", {"50%1 off%2.qvrx"}, "50%1 off%2 (1).qvrx"},
};

TEST(FreeNamesTest, TemplatesNumberBeforeTheSuffixInDecomposedForm) {
    QTemporaryDir sandbox;
    const QString folder = sandbox.filePath(QStringLiteral("templates"));
    const TemplatesManager manager(folder);
    expectFreeNames(folder, beforeTheSuffix,
                    [&](const QString &wanted) { return manager.getUniqueTemplatePath(wanted); });
    expectFreeNames(folder, {{"Caf\u00e9.qvrx", {"Cafe\u0301.qvrx"}, "Cafe\u0301 (1).qvrx"}},
                    [&](const QString &wanted) { return manager.getUniqueTemplatePath(wanted); });
}

TEST(FreeNamesTest, MapsOnDiskNumberBeforeTheSuffixAndAFreePathStaysAsGiven) {
    QTemporaryDir sandbox;
    const QString folder = sandbox.path();
    expectFreeNames(folder, beforeTheSuffix, [&](const QString &wanted) {
        return DocumentsProvider::uniqueFilePath(folder + u'/' + wanted);
    });
    const QString unclean = folder + QStringLiteral("//./Plan.qvrx");
    EXPECT_EQ(DocumentsProvider::uniqueFilePath(unclean), unclean);
}

TEST(FreeNamesTest, ScratchFilesNumberWithoutASpaceBeforeTheLastDotNotLeadingTheName) {
    QTemporaryDir sandbox;
    const AppPaths paths(sandbox.filePath(QStringLiteral("Quorvix")));
    expectFreeNames(paths.scratchDirectory(),
                    {
                        {"report.pdf", {"report.pdf", "report(1).pdf"}, "report(2).pdf"},
                        {"a.tar.gz", {"a.tar.gz"}, "a.tar(1).gz"},
                        {".hidden", {".hidden"}, ".hidden(1)"},
                        {"Plan.", {"Plan."}, "Plan(1)."},
                        {"50%1 off%2.pdf", {"50%1 off%2.pdf"}, "50%1 off%2(1).pdf"},
                    },
                    [&](const QString &wanted) { return paths.uniqueFileInScratchDirectory(wanted); });
}

TEST(FreeNamesTest, PublishedMapsAndFoldersNumberTheWholeTitle) {
    QTemporaryDir sandbox;
    const QString folder = sandbox.path();
    // The same titles name folders, and maps with the extension after the number.
    const std::vector<NameCase> titles = {
        {"Plan", {}, "Plan"},
        {"Plan", {"Plan", "Plan (1)"}, "Plan (2)"},
        {"v1.2", {"v1.2"}, "v1.2 (1)"},
    };
    expectFreeNames(folder, titles, [&](const QString &wanted) {
        return LocalStorePublisher::uniqueFolderName(wanted, folder);
    });
    expectFreeNames(
        folder, titles,
        [&](const QString &wanted) { return LocalStorePublisher::uniqueFileName(wanted, folder); },
        QStringLiteral(".qvrx"));
}

} // namespace
} // namespace quorvix::test
