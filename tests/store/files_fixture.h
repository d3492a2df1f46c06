#pragma once

// Temporary folders for the Files provider, the recent list and the cached
// storages: a data root, the documents and the working folders all live in
// the test's own sandbox (the desktop trash is the test program's private one).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "store/app_paths.h"
#include "store/external_provider.h"
#include "store/mind_map_storage.h"
#include "store_fixture.h"

namespace quorvix::test {

// A container holding the map document (and the slides when given).
inline QByteArray containerData(const QByteArray &xml, const QByteArray &slides = QByteArray()) {
    QvrxArchiveWriter writer;
    writer.addMindMapDocumentData(xml);
    if (!slides.isEmpty())
        writer.addSlidesDocumentData(slides);
    return writer.getArchiveData();
}

// The text of the first central theme and its children of an opened storage.
inline QStringList storedTexts(MindMapStorage *storage) {
    MindMap map(nullptr, storage->imageStore());
    if (!map.readFromData(readAll(storage->mindMapFileUrl().toLocalFile()), QString(), MindMapFormatXml))
        return {};
    QStringList texts;
    for (const MindMapNodePtr &node : map.nodes())
        texts << node->text();
    return texts;
}

// The map document inside a container file on disk.
inline QByteArray documentOfContainer(const QString &path) {
    QvrxArchiveReader reader(readAll(path));
    return reader.extractMindMapDocument();
}

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sandbox.isValid());
        root = sandbox.filePath(QStringLiteral("Quorvix"));
        QDir().mkpath(root);
        paths = std::make_unique<AppPaths>(root);
        ExternalProvider::setProviderCacheRootDirectory(storagesRoot());
        docs = sandbox.filePath(QStringLiteral("Documents"));
        QDir().mkpath(docs);
    }
    QString storagesRoot() const { return sandbox.filePath(QStringLiteral("Quorvix/providers/storages")); }
    QString docPath(const QString &name) const { return QDir(docs).filePath(name); }
    // A ".qvrx" file of a map with a theme and child topics.
    QString writeMapFile(const QString &name, const QString &theme, const QStringList &children = {}) {
        const QString path = docPath(name);
        EXPECT_TRUE(writeAll(path, containerData(mapXml(QStringLiteral("G-") + theme, theme, children))));
        return path;
    }

    QTemporaryDir sandbox;
    QString root;
    QString docs;
    std::unique_ptr<AppPaths> paths;
};

} // namespace quorvix::test
