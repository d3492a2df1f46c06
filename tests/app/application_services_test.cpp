// The application's own services: maps anywhere on disk opened, edited and
// saved in place from an editor, and the recent list the File menu shows.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include "app/application_services.h"
#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app_test_support.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "store/document_services.h"
#include "store/mind_map_providers.h"
#include "support/outside_tools.h"
#include "window/shell/editor_window_controller.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ApplicationServicesTest : ::testing::Test {
    QTemporaryDir sandbox;
    std::shared_ptr<ApplicationServices> services;
    std::unique_ptr<QvrDocumentController> controller;

    void SetUp() override {
        // Each test runs in a process of its own: the data root is the sandbox's.
        qputenv("QUORVIX_DATA_ROOT", sandbox.filePath(QStringLiteral("data")).toUtf8());
        QDir().mkpath(sandbox.filePath(QStringLiteral("data")));
        services = std::make_shared<ApplicationServices>();
        controller = std::make_unique<QvrDocumentController>(services);
        controller->setWindowHostFactory([](QV1EditorDocument *) { return new RecordingWindowHost; });
        controller->setTerminateHandler([] {});
        controller->init();
    }
    void TearDown() override { controller.reset(); }

    QString mapFile(const QString &name, const QString &theme) {
        const QString path = sandbox.filePath(name);
        QvrxArchiveWriter writer(path);
        writer.addMindMapDocumentData(mapDocumentWithTexts(theme, {QStringLiteral("child")}));
        EXPECT_FALSE(writer.getArchiveData().isEmpty());
        return path;
    }
};

TEST_F(ApplicationServicesTest, AMapOnDiskIsOpenedEditedAndSavedInPlaceFromTheEditor) {
    EXPECT_EQ(services->dataRootDirectory(), sandbox.filePath(QStringLiteral("data")));
    const auto files = MindMapProviders::instance().getProviderById(QStringLiteral("Files"));
    ASSERT_TRUE(files);
    EXPECT_TRUE(MindMapProviders::instance().getProviderById(QStringLiteral("Local")));

    const QString path = mapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"));
    QuorvixError error;
    const QString id = services->openFileWithFilesProvider(path, &error);
    ASSERT_EQ(id, path) << error.description.toStdString();

    QV1EditorDocument *editor = controller->verifySingletonDocumentVisible();
    ASSERT_TRUE(editor);
    editor->openStorage(files.get(), id, QVariant());
    ASSERT_TRUE(editor->mindMap()->mainCentralTheme());
    EXPECT_EQ(editor->mindMap()->mainCentralTheme()->text(), QStringLiteral("Plan"));

    editor->mindMap()->prepareUndoableOperation(QStringLiteral("action_edit"));
    editor->mindMap()->mainCentralTheme()->setText(QStringLiteral("Plan, edited"), TextFormatPlain);
    ASSERT_TRUE(editor->commitEditor(&error)) << error.description.toStdString();

    QvrxArchiveReader reader(fileBytes(path));
    EXPECT_TRUE(reader.extractMindMapDocument().contains("Plan, edited"));
    if (toolAvailable(QStringLiteral("unzip"))) {
        EXPECT_EQ(runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), path}).exitCode, 0);
    }

    // The recent list keeps the file and comes back after a restart of the services.
    EXPECT_EQ(services->recentFiles(), QStringList{path});
    const QString other = mapFile(QStringLiteral("Other.qvrx"), QStringLiteral("Other"));
    services->openFileWithFilesProvider(other, &error);
    EXPECT_EQ(services->recentFiles(), (QStringList{other, path}));
    EXPECT_TRUE(
        QFile::exists(sandbox.filePath(QStringLiteral("data/documentservices-bookmarks/fileInfo.xml"))));
}

TEST_F(ApplicationServicesTest, AMissingFileIsReportedAndNothingIsRecorded) {
    QuorvixError error;
    EXPECT_TRUE(
        services->openFileWithFilesProvider(sandbox.filePath(QStringLiteral("none.qvrx")), &error).isEmpty());
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(services->recentFiles().contains(sandbox.filePath(QStringLiteral("none.qvrx"))));
    EXPECT_TRUE(services->createCleanupLocalImagesProcess());
}

TEST_F(ApplicationServicesTest, TheFileMenuOpensRecentMaps) {
    controller->setWindowHostFactory(nullptr); // a real window with its menus
    QV1EditorDocument *editor = controller->verifySingletonDocumentVisible();
    auto *window = dynamic_cast<EditorWindowController *>(editor->windowHost());
    ASSERT_TRUE(window);
    auto *recent = window->window()->findChild<QMenu *>(QStringLiteral("recentFilesMenu"));
    ASSERT_TRUE(recent);
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 1);
    EXPECT_FALSE(recent->actions().first()->isEnabled()); // "No Recent Maps"

    QuorvixError error;
    const QString first = mapFile(QStringLiteral("First.qvrx"), QStringLiteral("First"));
    const QString second = mapFile(QStringLiteral("Second.qvrx"), QStringLiteral("Second"));
    services->openFileWithFilesProvider(first, &error);
    services->openFileWithFilesProvider(second, &error);
    emit recent->aboutToShow();
    ASSERT_EQ(recent->actions().size(), 2);
    EXPECT_EQ(recent->actions().at(0)->text(), QStringLiteral("Second.qvrx"));
    recent->actions().at(1)->trigger();
    ASSERT_TRUE(editor->mindMap()->mainCentralTheme());
    EXPECT_EQ(editor->mindMap()->mainCentralTheme()->text(), QStringLiteral("First"));
}

} // namespace
