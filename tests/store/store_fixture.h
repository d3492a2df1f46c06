#pragma once

// A local store on a temporary data root, restarted in process as the
// application would at its next launch.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>

#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "store/app_paths.h"
#include "store/mind_map_store.h"

namespace quorvix::test {

inline QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeAll(const QString &path, const QByteArray &data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Map XML of a map titled by its central theme, with one topic per text.
inline QByteArray mapXml(const QString &guid, const QString &theme, const QStringList &texts = {}) {
    MindMap map;
    map.newMindMap(guid, true, theme);
    MindMapNode *root = map.centralThemes().first().get();
    qreal y = 0;
    for (const QString &text : texts)
        map.addNode(root, QPointF(200, y += 40))->setText(text, TextFormatPlain);
    return map.dataOfType(MindMapFormatXml);
}

// Runs the event loop until the condition holds or the time is up.
inline bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the step while no file may grow past `bytes`: how a test makes a write
// fail, as root is not stopped by permissions.
inline void withFilesOfAtMost(qint64 bytes, const std::function<void()> &step) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    limit.rlim_cur = rlim_t(bytes);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    step();
    setrlimit(RLIMIT_FSIZE, &old);
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox.isValid());
        root = sandbox.filePath(QStringLiteral("Quorvix"));
        paths = std::make_unique<AppPaths>(root);
        CustomImageStore::initLocalImageStore(paths->localImagesDirectory());
        open();
    }
    void TearDown() override { store.reset(); }

    void open() {
        store = std::make_unique<MindMapStore>(paths->documentsDirectory(), paths->cachesDirectory());
    }
    // The next launch: index files written at quit (or not, as after a crash).
    void restart(bool writeIndexFiles = true) {
        if (writeIndexFiles)
            store->saveIndexToFile();
        store.reset();
        open();
    }
    QString storeFile(const QString &name) const { return QDir(paths->documentsDirectory()).filePath(name); }

    // Adds a map whose file holds the theme as its title.
    MindMapInfoItemPtr addMap(const QString &theme, MindMapStoreFolder *folder = nullptr) {
        MindMapInfoItemPtr item = store->createMindMapInfoItemAndAssignGuid(folder);
        EXPECT_TRUE(item->commitQvrxXmlData(mapXml(item->guid(), theme)));
        return item;
    }
    // Titles of a folder's children in stored order.
    static QStringList titles(const MindMapStoreFolder *folder) {
        QStringList list;
        for (const MindMapStoreItemPtr &child : folder->children())
            list << child->title();
        return list;
    }

    QTemporaryDir sandbox;
    QString root;
    std::unique_ptr<AppPaths> paths;
    std::unique_ptr<MindMapStore> store;
};

} // namespace quorvix::test
