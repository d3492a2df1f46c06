#pragma once

// A provider over one folder of map documents, as the local store keeps
// them: each storage reads "<id>.xml" and saves the map document there
// atomically, through the same streamed write as the local store. For the
// application benchmarks and the start-up probe.
#include <QDir>
#include <QSaveFile>

#include "formats/document/qvrx_mind_map_writer.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"

namespace quorvix::bench {

class FolderStorage : public MindMapStorage {
public:
    FolderStorage(MindMapProvider *provider, const QString &id, const QString &folder)
        : MindMapStorage(provider, id), m_folder(folder) {}
    QString guid() const override { return id(); }
    QString title() const override { return id(); }
    QUrl mindMapFileUrl() const override {
        return QUrl::fromLocalFile(QDir(m_folder).filePath(id() + QStringLiteral(".xml")));
    }
    // As the local store saves a map: its document streamed into an atomic file write.
    bool commitMindMap(MindMap *map, MapSlides *, QuorvixError *) override {
        return QvrxMindMapWriter::writeMindMapToFile(map, mindMapFileUrl().toLocalFile());
    }

private:
    QString m_folder;
};

class FolderProvider : public MindMapProvider {
public:
    explicit FolderProvider(const QString &folder) : MindMapProvider(ProviderType::Local), m_folder(folder) {
        QDir().mkpath(folder);
    }
    bool isAsynchrone() const override { return false; }
    MindMapStoragePtr createStorage(const QString &id) override {
        return MindMapStorage::make<FolderStorage>(this, id, m_folder);
    }
    QUrl getSourceFileURL(const QString &id) const override {
        return QUrl::fromLocalFile(QDir(m_folder).filePath(id + QStringLiteral(".xml")));
    }
    bool isValidMapId(const QString &id) const override {
        return QFile::exists(getSourceFileURL(id).toLocalFile());
    }
    // Writes the map's document under the id.
    bool addMap(const QString &id, MindMap *map) {
        const QByteArray xml = QvrxMindMapWriter::writeMindMap(map);
        QSaveFile file(getSourceFileURL(id).toLocalFile());
        return file.open(QIODevice::WriteOnly) && file.write(xml) == xml.size() && file.commit();
    }
    QString folder() const { return m_folder; }

private:
    QString m_folder;
};

// The generated balanced map of `count` topics, laid out strictly to the right.
inline void generateStrictMap(MindMap &map, int count) {
    generateMap(map, MapShape::Balanced, count, true);
    map.rethinkCentralThemes();
    map.centralThemes().first()->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
    map.validateElementStates();
}

// That map as the provider's map `id` (written once).
inline void addStrictMap(FolderProvider &provider, const QString &id, int count) {
    if (provider.isValidMapId(id))
        return;
    MindMap map;
    generateStrictMap(map, count);
    provider.addMap(id, &map);
}

} // namespace quorvix::bench
