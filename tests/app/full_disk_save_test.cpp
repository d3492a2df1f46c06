// The editor on a full disk: saving a map of the store and a map file
// anywhere on disk fails visibly, the map stays modified and the files on
// disk stay as they were. The child process runs with a file size limit below
// every map, so each final write fails with EFBIG as a full disk fails with
// ENOSPC.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include "app/application_services.h"
#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app_test_support.h"
#include "formats/container/qvrx_archive_writer.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "store/local_provider.h"
#include "store/mind_map_info_item.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_store.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

// Run by TheEditorShowsAFailedSaveOnAFullDiskAndKeepsTheMapModified in a process of its own.
TEST(FullDiskSave, DISABLED_EditorChild) {
    QTemporaryDir sandbox;
    qputenv("QUORVIX_DATA_ROOT", sandbox.filePath(QStringLiteral("data")).toUtf8());
    QDir().mkpath(sandbox.filePath(QStringLiteral("data")));
    auto services = std::make_shared<ApplicationServices>();
    QvrDocumentController controller(services);
    RecordingWindowHost *host = nullptr;
    controller.setWindowHostFactory([&host](QV1EditorDocument *) { return host = new RecordingWindowHost; });
    controller.setTerminateHandler([] {});
    controller.init();
    QV1EditorDocument *editor = controller.verifySingletonDocumentVisible();
    ASSERT_TRUE(editor && host);

    // A map of the local store and a map file anywhere on disk.
    MindMapStore *store = MindMapStore::sharedStore();
    ASSERT_TRUE(store);
    const MindMapInfoItemPtr item = store->createMindMapInfoItemAndAssignGuid(nullptr);
    ASSERT_TRUE(
        item->commitQvrxXmlData(mapDocumentWithTexts(QStringLiteral("Stored"), {QStringLiteral("a")})));
    const QString plan = sandbox.filePath(QStringLiteral("Plan.qvrx"));
    {
        QvrxArchiveWriter writer(plan);
        writer.addMindMapDocumentData(mapDocumentWithTexts(QStringLiteral("Plan"), {QStringLiteral("b")}));
        ASSERT_FALSE(writer.getArchiveData().isEmpty());
    }
    QuorvixError openError;
    const QString planId = services->openFileWithFilesProvider(plan, &openError);
    ASSERT_EQ(planId, plan);

    const struct {
        const char *kind;
        QString provider;
        QString id;
        QString file;
    } cases[] = {
        {"store map", QStringLiteral("Local"), item->guid(), item->mindMapFilePath()},
        {"Files map", QStringLiteral("Files"), planId, plan},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        editor->openStorage(MindMapProviders::instance().getProviderById(c.provider).get(), c.id, QVariant());
        ASSERT_TRUE(editor->mindMap()->mainCentralTheme());
        editor->mindMap()->prepareUndoableOperation(QStringLiteral("action_edit"));
        editor->mindMap()->mainCentralTheme()->setText(QStringLiteral("Edited on a full disk"),
                                                       TextFormatPlain);
        ASSERT_TRUE(editor->isDocumentEdited());
        const QByteArray before = fileBytes(c.file);
        const QStringList namesBefore = fileNamesIn(QFileInfo(c.file).absolutePath());
        host->errors.clear();
        {
            FileSizeLimit limit(24);
            ASSERT_TRUE(limit.isActive());
            editor->saveDocument();
        }
        ASSERT_EQ(host->errors.size(), 1) << "the failure is shown";
        const QuorvixError &shown = host->errors.first();
        EXPECT_TRUE(shown.failureReason.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
            << shown.description.toStdString() << " / " << shown.failureReason.toStdString();
        EXPECT_TRUE(editor->isDocumentEdited()) << "the map stays modified";
        EXPECT_EQ(fileBytes(c.file), before) << "the old file is whole";
        EXPECT_EQ(fileNamesIn(QFileInfo(c.file).absolutePath()), namesBefore) << "no temporary file is left";

        // With room again the same save goes through.
        editor->saveDocument();
        EXPECT_EQ(host->errors.size(), 1);
        EXPECT_FALSE(editor->isDocumentEdited());
        EXPECT_NE(fileBytes(c.file), before);
    }

    // A map file opened while the disk of the working copies is full: the map file was read, and
    // the editor says that its working copy could not be written, where it said the file was unreadable.
    const QString trip = sandbox.filePath(QStringLiteral("Trip.qvrx"));
    {
        QvrxArchiveWriter writer(trip);
        writer.addMindMapDocumentData(mapDocumentWithTexts(QStringLiteral("Trip"), {QStringLiteral("c")}));
        ASSERT_FALSE(writer.getArchiveData().isEmpty());
    }
    const QString tripId = services->openFileWithFilesProvider(trip, &openError);
    ASSERT_EQ(tripId, trip);
    host->errors.clear();
    {
        FileSizeLimit limit(24);
        ASSERT_TRUE(limit.isActive());
        editor->openStorage(MindMapProviders::instance().getProviderById(QStringLiteral("Files")).get(), tripId,
                            QVariant());
    }
    ASSERT_FALSE(host->errors.isEmpty()) << "the failure is shown";
    const QuorvixError &shown = host->errors.first();
    EXPECT_EQ(shown.description, localizedString(QStringLiteral("map_working_copy_not_written_error")));
    EXPECT_TRUE(shown.failureReason.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << shown.failureReason.toStdString();
}

TEST(FullDiskSave, TheEditorShowsAFailedSaveOnAFullDiskAndKeepsTheMapModified) {
    const ChildTestResult child = runTestInChildProcess(QStringLiteral("FullDiskSave.DISABLED_EditorChild"));
    EXPECT_TRUE(child.passed) << child.output.constData();
}
