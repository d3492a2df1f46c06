// Maps of other formats found in a cloud become native maps beside them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "cloud_test_support.h"
#include "formats/container/qvrx_archive_reader.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "support/test_support.h"

using namespace quorvix;
using namespace quorvix::test;

namespace {

// The tests put files of other formats into the cache of a fake cloud service, ask the service to
// import them, and judge the result by what it recorded: maps created, documents opened and
// messages shown. SetUp() makes a fresh service and cache folder for each test, and a file id
// doubles as the path below that folder. The thumbnail test instead hands the service a
// FileStorage through its tempStorage hook and checks that the storage is closed and let go
// afterwards.
class CloudImportTest : public CloudFixture {
protected:
    void SetUp() override {
        CloudFixture::SetUp();
        service = makeService();
        service->cacheDirectory = m_root.filePath(QStringLiteral("cache"));
        // QFile creates no missing folders, so put() could open nothing below /Maps without this
        // step.
        QDir().mkpath(service->cacheDirectory + QStringLiteral("/Maps"));
    }
    // The id starts with a slash and is simply appended: "/Maps/list.TXT" lands in the cache's
    // Maps folder. The file is closed on return, so its bytes are on disk before an import reads
    // them. A failed open ends put() alone; the calling test runs on.
    void put(const QString &fileId, const QByteArray &data) {
        QFile file(service->cacheDirectory + fileId);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    std::shared_ptr<FakeCloudService> service;
};

} // namespace

TEST_F(CloudImportTest, OutlinesBecomeNativeMapsInTheSameFolder) {
    put(QStringLiteral("/Maps/Ideas.opml"),
        R"(<?xml version="1.0"?><opml version="2.0"><head><title>Ideas</title></head><body>)"
        R"(<outline text="Garden"><outline text="Roses"/></outline></body></opml>)");
    QFile freemind(dataPath(QStringLiteral("conversions/project.mm")));
    ASSERT_TRUE(freemind.open(QIODevice::ReadOnly));
    put(QStringLiteral("/Maps/project.v2.mm"), freemind.readAll());
    // The upper-case suffix checks that the format is recognised whatever the case of its
    // extension.
    put(QStringLiteral("/Maps/list.TXT"), "Trip\n\tPack\n\tBook\n");

    const QStringList files = {QStringLiteral("Ideas.opml"), QStringLiteral("project.v2.mm"),
                               QStringLiteral("list.TXT")};
    for (const QString &name : files) {
        service->performImportNonNativeMindMap(QStringLiteral("/Maps/") + name, name,
                                               QStringLiteral("/Maps/") + name, QStringLiteral("/Maps"),
                                               QStringLiteral("EditorDocument_1"));
    }
    EXPECT_TRUE(feedback.shown.isEmpty());
    ASSERT_EQ(service->created.size(), 3);
    // Each entry is the new map's path, "@" and the document id passed in. Just the last suffix
    // gives way to the native one, so "project.v2.mm" becomes "project.v2.qvrx" and keeps its
    // inner dot.
    EXPECT_EQ(service->opened,
              QStringList({"/Maps/Ideas.qvrx@EditorDocument_1", "/Maps/project.v2.qvrx@EditorDocument_1",
                           "/Maps/list.qvrx@EditorDocument_1"}));
    for (const auto &[folder, title, data] : service->created) {
        SCOPED_TRACE(title.toStdString());
        EXPECT_EQ(folder, "/Maps");
        QvrxArchiveReader reader(data);
        ASSERT_TRUE(reader.isValid());
        // The list must match exactly: a converted outline holds the map document and no further
        // entries.
        EXPECT_EQ(reader.files(), QStringList({"document/mindmap.xml"}));
    }
}

TEST_F(CloudImportTest, WhatCannotBeConvertedIsReported) {
    put(QStringLiteral("/Maps/notes.docx"), "PK\x03\x04");
    put(QStringLiteral("/Maps/outline.pdf"), "%PDF-1.4");
    put(QStringLiteral("/Maps/broken.opml"), "<opml><body>");
    struct Case {
        QString fileId;
        QString cloudPath;
        QString message;
    };
    // The messages tell three failures apart: no bytes to read, a suffix without an importer, and
    // a known format whose content does not convert.
    const Case cases[] = {
        {QString(), QString(), "The file could not be read"},
        {QStringLiteral("/Maps/missing.opml"), QString(), "The file could not be read"},
        {QStringLiteral("/Maps/notes.docx"), QString(), "Unsupported mind map format"},
        {QStringLiteral("/Maps/outline.pdf"), QString(), "The file could not be converted into a map"},
        {QStringLiteral("/Maps/broken.opml"), QString(), "The file could not be converted into a map"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileId.toStdString());
        // Cleared for each case, so that the count of one below belongs to this case alone.
        feedback.shown.clear();
        // A null id has no last path section to take a name from. "x.opml" gives that case a
        // supported suffix, which leaves the id as the cause of the failure.
        const QString name =
            c.fileId.isNull() ? QStringLiteral("x.opml") : c.fileId.section(QLatin1Char('/'), -1);
        service->performImportNonNativeMindMap(c.fileId, name, c.cloudPath, QStringLiteral("/Maps"),
                                               QString());
        ASSERT_EQ(feedback.shown.size(), 1);
        EXPECT_EQ(feedback.shown.first().second, c.message);
    }
    EXPECT_TRUE(service->created.isEmpty());
}

namespace {

// A storage over a map document file, as a cloud unpacks one.
class FileStorage : public MindMapStorage {
public:
    FileStorage(MindMapProvider *provider, const QString &id, QString path)
        : MindMapStorage(provider, id), m_path(std::move(path)) {}
    QUrl mindMapFileUrl() const override { return QUrl::fromLocalFile(m_path); }
    QString guid() const override { return QStringLiteral("thumbnail-map"); }
    // Counts the call and still runs the base close, which the storage needs to end properly.
    void close() override {
        ++closes;
        MindMapStorage::close();
    }
    int closes = 0;

private:
    QString m_path;
};

} // namespace

TEST_F(CloudImportTest, ThumbnailsAreDrawnFromTheCachedMapAndKept) {
    const QString path = m_root.filePath(QStringLiteral("mindmap.xml"));
    {
        MindMap map(nullptr, CustomImageStore::nullImageStore());
        map.newMindMap(QStringLiteral("thumbnail-map"), true, QStringLiteral("Holiday"));
        // The enclosing block closes this file before the service reads it; until then written
        // bytes may still sit in the buffer.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(map.dataOfType(MindMapFormatXml));
    }
    std::shared_ptr<FileStorage> storage;
    service->tempStorage = [&](const QString &fileId) -> MindMapStoragePtr {
        if (fileId != QLatin1String("/Maps/Holiday.qvrx"))
            return nullptr;
        // The test keeps its own reference, so the close count can still be read after the service
        // has dropped the storage.
        storage = MindMapStorage::make<FileStorage>(service->provider().get(), fileId, path);
        return storage;
    };
    const QString hash = QStringLiteral("rev-0123456789abcdef_2");
    const QImage image = service->createThumbnail(QStringLiteral("/Maps/Holiday.qvrx"), hash);
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->closes, 1);
    EXPECT_TRUE(service->provider()->storages().isEmpty()) << "the storage is disposed of";
    EXPECT_EQ(service->thumbnailWithHash(hash).size(), image.size());
    // A hash that would lead out of the thumbnail folder gets a null path.
    EXPECT_TRUE(service->thumbnailFilePath(QStringLiteral("../escape")).isNull());
    EXPECT_TRUE(QFileInfo(service->thumbnailImages()->imagesDirectory()).fileName() ==
                "testcloud-thumbnails");
    // An image is already kept under this hash, yet the result is null: an id without a storage is
    // not answered with the kept image.
    EXPECT_TRUE(service->createThumbnail(QStringLiteral("/Maps/none.qvrx"), hash).isNull());
}
