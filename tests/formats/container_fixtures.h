#pragma once

// Shared pieces of the container and working-copy tests: a rich map with real
// pictures and slides, and zip files crafted with python's zipfile.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <memory>

#include "formats/document/slides_filer.h"
#include "model/custom_image_store.h"
#include "model/image_utilities.h"
#include "model/map_slide.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_image.h"
#include "rich_map.h"
#include "support/test_support.h"

namespace quorvix::test {

// The container's map and slides entries.
inline const QString kMap = QStringLiteral("document/mindmap.xml");
inline const QString kSlides = QStringLiteral("document/slides.xml");

// A small PNG that differs by seed.
inline QByteArray picturePng(int seed, int size = 48) {
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 200, 200));
    QPainter painter(&image);
    painter.fillRect(seed % size, 0, 3, size, Qt::black);
    painter.end();
    return encodePngDeterministic(image);
}

// The rich map with two real pictures from its own store, a custom icon and a
// slide of two topics.
struct PictureMap {
    std::shared_ptr<CustomImageStore> store;
    std::unique_ptr<MindMap> map;
    std::unique_ptr<MapSlides> slides;
    QStringList pictureKeys;

    explicit PictureMap(const QString &imagesDirectory) {
        QDir().mkpath(imagesDirectory);
        store = std::make_shared<CustomImageStore>(imagesDirectory);
        map = std::make_unique<MindMap>(nullptr, store);
        buildRichMap(*map);
        for (int i = 0; i < 3; ++i)
            pictureKeys << store->storeImagePngData(picturePng(i + 1));
        MindMapNode *theme = map->centralThemes().first().get();
        theme->addCustomImage(pictureKeys[0], pictureKeys[1])->setRelLocation(QPointF(0, 80));
        theme->setIconName(QLatin1Char('#') + pictureKeys[2]);
        slides = std::make_unique<MapSlides>(map.get());
        MapSlide *slide = slides->add();
        slide->captureState({theme, map->centralThemes().last().get()});
    }
};

// Entries of a crafted zip: the data as hex, or a count of zero bytes.
struct CraftEntry {
    QString name;
    QByteArray data;
    int zeros = 0;
};

// Builds a zip with python's zipfile and, when asked, patches one entry's CRC
// or uncompressed size in its local and central headers.
inline bool craftZip(const QString &path, const QList<CraftEntry> &entries, const QJsonObject &patch = {}) {
    static const char *script = R"py(
import json, struct, sys, zipfile
job = json.load(sys.stdin)
with zipfile.ZipFile(job["path"], "w", zipfile.ZIP_DEFLATED) as z:
    for e in job["entries"]:
        data = bytes.fromhex(e["hex"]) if "hex" in e else bytes(e.get("zeros", 0))
        z.writestr(zipfile.ZipInfo(e["name"], (2020, 5, 6, 7, 8, 10)), data, zipfile.ZIP_DEFLATED)
patch = job.get("patch")
if patch:
    raw = bytearray(open(job["path"], "rb").read())
    for sig, base in ((b"PK\x03\x04", 14), (b"PK\x01\x02", 16)):
        pos = -1
        for _ in range(patch["entry"] + 1):
            pos = raw.find(sig, pos + 1)
        for key, off in (("crc", 0), ("size", 8)):
            if key in patch:
                struct.pack_into("<I", raw, pos + base + off, patch[key])
    open(job["path"], "wb").write(bytes(raw))
)py";
    QJsonArray list;
    for (const CraftEntry &e : entries) {
        QJsonObject item{{"name", e.name}};
        if (e.zeros)
            item["zeros"] = e.zeros;
        else
            item["hex"] = QString::fromLatin1(e.data.toHex());
        list.append(item);
    }
    QJsonObject job{{"path", path}, {"entries", list}};
    if (!patch.isEmpty())
        job["patch"] = patch;
    const ToolResult result = runTool("python3", {"-c", script}, QJsonDocument(job).toJson());
    if (result.exitCode != 0)
        ADD_FAILURE() << result.err.constData();
    return result.exitCode == 0;
}

// Everything below the folder, as sorted relative paths (links not entered).
inline QStringList treeOf(const QString &folder) {
    QStringList found;
    const QDir dir(folder);
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        found << info.fileName();
        if (info.isDir() && !info.isSymLink())
            for (const QString &child : treeOf(info.filePath()))
                found << info.fileName() + "/" + child;
    }
    found.sort();
    return found;
}

// The entry names, in order, as python's zipfile lists them.
inline QStringList pythonEntryNames(const QString &path, bool requireDeflate = true) {
    const ToolResult result =
        runTool("python3", {"-c",
                            "import sys, zipfile\n"
                            "z = zipfile.ZipFile(sys.argv[1])\n"
                            "bad = z.testzip()\n"
                            "assert bad is None, bad\n"
                            "for i in z.infolist():\n"
                            "    assert not " +
                                QString(requireDeflate ? "i.compress_type != 8" : "False") +
                                ", i.filename\n"
                                "    assert not (i.flag_bits & 1), i.filename\n"
                                "    print(i.filename)\n",
                            path});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    return QString::fromUtf8(result.out).split('\n', Qt::SkipEmptyParts);
}

} // namespace quorvix::test
