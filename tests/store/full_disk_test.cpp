// Saves on a disk that takes no more bytes: every kind of file the store
// writes answers the failure with the system's reason, keeps the old file
// byte for byte and leaves no temporary file behind. The child process runs
// with a file size limit below each payload, so its final write fails with
// EFBIG as a full disk fails with ENOSPC.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>

#include "files_fixture.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/feedback_progress_delegate.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "store/cloud/sync_queue_file.h"
#include "store/document_file_info_cache_filer.h"
#include "store/document_services.h"
#include "store/document_url_cache.h"
#include "store/documents_provider.h"
#include "store/documents_storage.h"
#include "store/local_mind_map_storage.h"
#include "store/local_provider.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

constexpr qint64 kLimit = 24; // bytes; every payload below is larger

QString tooLarge() {
    return QString::fromLocal8Bit(std::strerror(EFBIG));
}

// One kind of file: the file and its folder, and a save that answers whether it
// succeeded (with the error's text when it has one).
struct SaveCase {
    const char *kind;
    QString file;
    std::function<bool(QString *reason)> save;
};

// A map with enough topics that the file is well past the limit.
void grow(MindMap *map, const QString &text) {
    MindMapNode *theme = map->centralThemes().first().get();
    for (int i = 0; i < 20; ++i)
        map->addNode(theme, QPointF(200, 30 * i))->setText(text.arg(i), TextFormatPlain);
}

// The map file opened through the Files provider, as the editor opens it; null when it did not open.
std::shared_ptr<DocumentsStorage> openMapFile(DocumentServices &services, const QString &path) {
    auto files = std::dynamic_pointer_cast<DocumentsStorage>(
        services.provider()->createStorage(services.openURL(QUrl::fromLocalFile(path))));
    if (files)
        files->open();
    return files && files->isOpen() ? files : nullptr;
}

} // namespace

// Run by EverySaveOnAFullDiskFailsAndKeepsTheOldFile in a process of its own.
TEST_F(FilesTest, DISABLED_FullDiskChild) {
    CustomImageStore::initLocalImageStore(paths->localImagesDirectory());
    MindMapStore store(paths->documentsDirectory(), paths->cachesDirectory());
    DocumentServices services(*paths);
    QList<SaveCase> cases;

    // A map of the local store, open in a storage.
    const MindMapInfoItemPtr item = store.createMindMapInfoItemAndAssignGuid(nullptr);
    ASSERT_TRUE(item->commitQvrxXmlData(mapXml(item->guid(), QStringLiteral("Stored"))));
    auto local = store.localProvider()->createStorage(item->guid());
    local->open();
    MindMap storedMap(nullptr, MindMapInfoItem::storeImageStore());
    ASSERT_TRUE(storedMap.readFromData(readAll(item->mindMapFilePath()), item->guid(), MindMapFormatXml));
    grow(&storedMap, QStringLiteral("stored topic %1"));
    cases.append({"store map", item->mindMapFilePath(), [&](QString *reason) {
                      QuorvixError error;
                      const bool saved = local->commitMindMap(&storedMap, nullptr, &error);
                      *reason = error.description + QLatin1Char(' ') + error.failureReason;
                      return saved;
                  }});

    // A map file anywhere on disk, open through the Files provider.
    const QString plan = writeMapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"));
    auto files = std::dynamic_pointer_cast<DocumentsStorage>(
        services.provider()->createStorage(services.openURL(QUrl::fromLocalFile(plan))));
    ASSERT_TRUE(files);
    files->open();
    ASSERT_TRUE(files->isOpen());
    MindMap fileMap(nullptr, files->imageStore());
    ASSERT_TRUE(fileMap.readFromData(readAll(files->cacheMindMapFileName()), QString(), MindMapFormatXml));
    grow(&fileMap, QStringLiteral("file topic %1"));
    cases.append({"Files map", plan, [&](QString *reason) {
                      QuorvixError error;
                      const bool saved = files->commitMindMap(&fileMap, nullptr, &error);
                      *reason = error.description + QLatin1Char(' ') + error.failureReason;
                      return saved;
                  }});

    // The store's folder tree.
    store.addNewFolder(nullptr, QStringLiteral("Before"));
    ASSERT_TRUE(store.saveFolderIndexFile());
    cases.append({"folder index", store.folderIndexFileName(), [&](QString *) {
                      store.addNewFolder(nullptr, QStringLiteral("After"));
                      return store.saveFolderIndexFile();
                  }});

    // The recent list of map files.
    DocumentURLCache *recent = services.urlCache();
    ASSERT_TRUE(QFileInfo::exists(recent->fileName()));
    cases.append({"recent list", recent->fileName(), [&](QString *) {
                      recent->update(docPath(QStringLiteral("Other.qvrx")),
                                     QUrl::fromLocalFile(docPath(QStringLiteral("Other.qvrx"))));
                      return DocumentFileInfoCacheFiler::saveCache(recent);
                  }});

    // A cloud's sync queue.
    const QString queue = sandbox.filePath(QStringLiteral("queue.json"));
    ASSERT_TRUE(
        SyncQueueFile::write(queue, {{SyncQueueItem(QStringLiteral("/first.qvrx"), CloudSyncMode::Sync)}}));
    cases.append({"sync queue", queue, [&](QString *reason) {
                      QuorvixError error;
                      const bool saved = SyncQueueFile::write(
                          queue,
                          {{SyncQueueItem(QStringLiteral("/first.qvrx"), CloudSyncMode::Sync),
                            SyncQueueItem(QStringLiteral("/second.qvrx"), CloudSyncMode::Upload)}},
                          &error);
                      *reason = error.description + QLatin1Char(' ') + error.failureReason;
                      return saved;
                  }});

    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.kind);
        const QString folder = QFileInfo(c.file).absolutePath();
        const QByteArray before = readAll(c.file);
        ASSERT_GT(before.size(), kLimit);
        const QStringList namesBefore = fileNamesIn(folder);
        QString reason;
        bool saved = true;
        {
            FileSizeLimit limit(kLimit);
            ASSERT_TRUE(limit.isActive());
            saved = c.save(&reason);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(readAll(c.file), before) << "the old file is whole";
        EXPECT_EQ(fileNamesIn(folder), namesBefore) << "no temporary file is left";
        if (!reason.trimmed().isEmpty()) {
            EXPECT_TRUE(reason.contains(tooLarge())) << reason.toStdString();
        }
    }
    local->dispose();
    files->dispose();
}

TEST(FullDisk, EverySaveOnAFullDiskFailsAndKeepsTheOldFile) {
    const ChildTestResult child = runTestInChildProcess(QStringLiteral("FilesTest.DISABLED_FullDiskChild"));
    EXPECT_TRUE(child.passed) << child.output.constData();
}

// Run by AFullDiskUnderTheWorkingFolderAloneCostsNoSave in a process of its own. The limit lies
// between the zipped map file and its unpacked document, as when the disk of the working folders
// is full while the map file's own disk has room.
TEST_F(FilesTest, DISABLED_FullWorkingFolderChild) {
    DocumentServices services(*paths);
    const QString plan = writeMapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"));
    const auto files = openMapFile(services, plan);
    ASSERT_TRUE(files);
    const QString workingCopy = files->cacheMindMapFileName();
    ASSERT_TRUE(QFileInfo::exists(workingCopy));
    MindMap map(nullptr, files->imageStore());
    ASSERT_TRUE(map.readFromData(readAll(workingCopy), QString(), MindMapFormatXml));
    MindMapNode *theme = map.centralThemes().first().get();
    for (int i = 0; i < 300; ++i)
        map.addNode(theme, QPointF(200, 30 * i))
            ->setText(QStringLiteral("saved topic %1").arg(i), TextFormatPlain);
    const qint64 document = QvrxMindMapWriter::writeMindMap(&map).size();
    const qint64 limit = document / 2;
    ASSERT_GT(limit, containerData(QvrxMindMapWriter::writeMindMap(&map)).size() * 2);

    // Pictures of another store would have to be copied onto that disk: such a map is not saved without them.
    MindMap elsewhere(nullptr,
                      std::make_shared<CustomImageStore>(sandbox.filePath(QStringLiteral("Elsewhere"))));
    ASSERT_TRUE(elsewhere.readFromData(readAll(workingCopy), QString(), MindMapFormatXml));
    elsewhere.centralThemes().first()->setText(QStringLiteral("elsewhere %1").arg(QString(limit, u'x')),
                                               TextFormatPlain);
    const QByteArray before = readAll(plan);
    {
        FileSizeLimit full(limit);
        ASSERT_TRUE(full.isActive());
        EXPECT_FALSE(files->commitMindMap(&elsewhere, nullptr));
    }
    EXPECT_EQ(readAll(plan), before);

    const QString other = docPath(QStringLiteral("Copy.qvrx"));
    const struct {
        const char *kind;
        QString file;
        QString topic;
    } cases[] = {
        {"Save", plan, QStringLiteral("saved topic 299")},
        {"Save As onto a disk with room", other, QStringLiteral("saved as")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        map.addNode(theme, QPointF(-200, 0))->setText(c.topic, TextFormatPlain);
        QuorvixError error;
        bool saved = false;
        {
            FileSizeLimit full(limit);
            ASSERT_TRUE(full.isActive());
            saved = c.file == plan ? files->commitMindMap(&map, nullptr, &error)
                                   : files->commitMindMapAs(&map, nullptr, c.file, &error);
        }
        EXPECT_TRUE(saved) << error.description.toStdString() << " " << error.failureReason.toStdString();
        EXPECT_TRUE(documentOfContainer(c.file).contains(c.topic.toUtf8())) << "the map file holds the edit";
        EXPECT_FALSE(QFileInfo::exists(files->cacheMindMapFileName())) << "no older working copy is left";
    }

    // With room again the working copy is written with the next save.
    ASSERT_TRUE(files->commitMindMap(&map, nullptr));
    EXPECT_EQ(readAll(files->cacheMindMapFileName()), documentOfContainer(other));
    files->dispose();
}

TEST(FullDisk, AFullDiskUnderTheWorkingFolderAloneCostsNoSave) {
    const ChildTestResult child =
        runTestInChildProcess(QStringLiteral("FilesTest.DISABLED_FullWorkingFolderChild"));
    EXPECT_TRUE(child.passed) << child.output.constData();
}

// Run by AFailedSaveOfAMapFileNamesTheFile in a process of its own.
TEST_F(FilesTest, DISABLED_NamedSaveFailureChild) {
    DocumentServices services(*paths);
    const QString plan = writeMapFile(QStringLiteral("Plan.qvrx"), QStringLiteral("Plan"));
    const auto files = openMapFile(services, plan);
    ASSERT_TRUE(files);
    MindMap map(nullptr, files->imageStore());
    ASSERT_TRUE(map.readFromData(readAll(files->cacheMindMapFileName()), QString(), MindMapFormatXml));
    grow(&map, QStringLiteral("topic %1"));
    const QString fresh = docPath(QStringLiteral("New.qvrx"));
    const struct {
        const char *kind;
        QString file;
        const char *reason;
    } cases[] = {
        {"Save over the file", plan, "files_save_failed_reason"},
        {"Save As into a new file", fresh, "files_save_new_failed_reason"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        QuorvixError error;
        bool saved = true;
        {
            FileSizeLimit full(kLimit);
            ASSERT_TRUE(full.isActive());
            saved = c.file == plan ? files->commitMindMap(&map, nullptr, &error)
                                   : files->commitMindMapAs(&map, nullptr, c.file, &error);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(error.description,
                  localizedString(QStringLiteral("files_save_failed")).arg(QFileInfo(c.file).fileName()));
        EXPECT_EQ(error.failureReason,
                  localizedString(QString::fromLatin1(c.reason)) + QLatin1Char(' ') + tooLarge());
    }
    EXPECT_FALSE(QFileInfo::exists(fresh));
    files->dispose();
}

TEST(FullDisk, AFailedSaveOfAMapFileNamesTheFile) {
    const ChildTestResult child =
        runTestInChildProcess(QStringLiteral("FilesTest.DISABLED_NamedSaveFailureChild"));
    EXPECT_TRUE(child.passed) << child.output.constData();
}

// Run by ARenameOnAFullDiskNamesTheMapNotItsFile in a process of its own.
TEST_F(FilesTest, DISABLED_RenameOnFullDiskChild) {
    CustomImageStore::initLocalImageStore(paths->localImagesDirectory());
    MindMapStore store(paths->documentsDirectory(), paths->cachesDirectory());
    const MindMapInfoItemPtr item = store.createMindMapInfoItemAndAssignGuid(nullptr);
    ASSERT_TRUE(item->commitQvrxXmlData(mapXml(item->guid(), QStringLiteral("Welcome"))));
    const QByteArray before = readAll(item->mindMapFilePath());
    ASSERT_GT(before.size(), kLimit);
    QuorvixError error;
    bool renamed = true;
    {
        FileSizeLimit full(kLimit);
        ASSERT_TRUE(full.isActive());
        renamed = item->setCustomTitle(QStringLiteral("Hello"), &error);
    }
    EXPECT_FALSE(renamed);
    EXPECT_EQ(item->title(), QStringLiteral("Welcome"));
    EXPECT_EQ(readAll(item->mindMapFilePath()), before);
    // Said by the map's title and the system's reason, never by the store's file.
    EXPECT_EQ(error.description,
              localizedString(QStringLiteral("store_error_cannot_write")).arg(QStringLiteral("Welcome")));
    EXPECT_EQ(error.failureReason, tooLarge());
    EXPECT_FALSE(error.description.contains(item->guid(), Qt::CaseInsensitive));
}

TEST(FullDisk, ARenameOnAFullDiskNamesTheMapNotItsFile) {
    const ChildTestResult child =
        runTestInChildProcess(QStringLiteral("FilesTest.DISABLED_RenameOnFullDiskChild"));
    EXPECT_TRUE(child.passed) << child.output.constData();
}

// Run by ADuplicateOnAFullDiskNamesTheCopyNotItsFile in a process of its own.
TEST_F(FilesTest, DISABLED_DuplicateOnFullDiskChild) {
    CustomImageStore::initLocalImageStore(paths->localImagesDirectory());
    MindMapStore store(paths->documentsDirectory(), paths->cachesDirectory());
    const MindMapInfoItemPtr item = store.createMindMapInfoItemAndAssignGuid(nullptr);
    ASSERT_TRUE(item->commitQvrxXmlData(mapXml(item->guid(), QStringLiteral("Welcome"))));
    ASSERT_GT(readAll(item->mindMapFilePath()).size(), kLimit);
    const qsizetype maps = store.mindMaps().size();
    struct Shown : FeedbackProgressDelegate {
        void startProgress(double, const QString &) override {}
        void progress(double, const QString &) override {}
        void endProgress() override {}
        void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double) override {
            items << item;
        }
        QList<std::shared_ptr<FeedbackItem>> items;
    } shown;
    FeedbackCenter::feedbackCenter().setDelegate(&shown);
    MindMapInfoItemPtr copy;
    {
        FileSizeLimit full(kLimit);
        ASSERT_TRUE(full.isActive());
        copy = store.duplicateMindMap(item.get());
    }
    FeedbackCenter::feedbackCenter().setDelegate(nullptr);
    EXPECT_FALSE(copy);
    EXPECT_EQ(store.mindMaps().size(), maps);
    const auto &items = shown.items;
    ASSERT_EQ(items.size(), 1);
    // Said by the copy's title and the system's reason, never by the store's file.
    const QString said = items.first()->title();
    const QString opening =
        localizedString(QStringLiteral("store_error_cannot_write")).section(QStringLiteral("%1"), 0, 0);
    EXPECT_TRUE(said.startsWith(opening)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Welcome"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral(".qvrx"), Qt::CaseInsensitive)) << said.toStdString();
    EXPECT_EQ(items.first()->message(), tooLarge());
}

TEST(FullDisk, ADuplicateOnAFullDiskNamesTheCopyNotItsFile) {
    const ChildTestResult child =
        runTestInChildProcess(QStringLiteral("FilesTest.DISABLED_DuplicateOnFullDiskChild"));
    EXPECT_TRUE(child.passed) << child.output.constData();
}
