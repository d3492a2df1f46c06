#pragma once

// A provider over one folder of map documents, as the local store keeps
// them: each storage reads "<id>.xml" and saves the map document there
// atomically, through the same streamed write as the local store. For the
// application benchmarks and the start-up probe.
#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>

#include <memory>

#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"

#include "formats/document/qvrx_mind_map_writer.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_storage.h"
#include "window/shell/editor_window_controller.h"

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

// The application's document controller over a folder provider of its own, with the one editor
// document it shows in an editor window (not yet shown). The provider is registered for the
// shell's life.
struct EditorWindowShell {
    QTemporaryDir dir;
    std::shared_ptr<FolderProvider> provider = std::make_shared<FolderProvider>(dir.filePath("maps"));
    std::unique_ptr<QvrDocumentController> controller;
    QV1EditorDocument *editor = nullptr;
    EditorWindowController *window = nullptr;

    EditorWindowShell() {
        MindMapProviders::instance().registerProvider(provider);
        controller = std::make_unique<QvrDocumentController>(std::make_shared<ShellServices>());
        editor = controller->verifySingletonDocumentVisible();
        window = dynamic_cast<EditorWindowController *>(editor->windowHost());
    }
    ~EditorWindowShell() {
        controller.reset();
        MindMapProviders::instance().unregisterProvider(provider.get());
    }
};

} // namespace quorvix::bench
