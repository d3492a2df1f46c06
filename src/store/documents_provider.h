#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QUrl>

#include <memory>

#include "store/mind_map_provider.h"

namespace quorvix {

class DocumentServices;
class DocumentsStorage;
class MindMapSearchCache;

// The provider of map files anywhere on disk ("Files"): a map is named by its
// file's absolute path. Made and registered by DocumentServices.
class DocumentsProvider : public MindMapProvider {
public:
    explicit DocumentsProvider(DocumentServices *services); // initDefault
    ~DocumentsProvider() override;

    QString title() const override;
    QImage iconImage() const override;
    QImage largeIcon() const override;
    bool enabled() const override { return true; }
    void setEnabled(bool enabled) override { (void)enabled; }
    bool isAsynchrone() const override { return true; }
    ProviderCapabilities capabilities() const override;
    bool hasCaseSensitiveIds() const override { return true; }
    bool hasCaseSensitivePathLinks() const override { return true; }

    // From the last storage to the first: a storage whose file is gone is
    // disposed of, the others check for outside changes.
    void validateOpenStorages() override;
    QStringList getOpenStorageFileIds() const;
    void documentSaved(const QString &mindMapId);
    MindMapStoragePtr createStorage(const QString &mindMapId) override;
    QString createNewMindMapWithReference(MindMapStorage *reference, const QString &templateFile,
                                          const QString &title) override;
    // Asks for the new file's place (save panel), saves the data there and
    // records it; answers its id or null.
    QString createNewMindMapWithData(const QByteArray &data, const QString &directory, const QString &title);
    // A copy of the file next to it ("<name> Copy" proposed); answers its id or null.
    QString duplicateMindMap(const QString &mindMapId);
    void duplicateMindMap(MindMapStorage *storage, const QString &editorId) override;
    void fileMovedFromURL(const QUrl &from, const QUrl &to);
    std::shared_ptr<MindMapListInfo> getMindMapListInfo(const QString &mindMapId) override;
    bool isValidMapId(const QString &mindMapId) const override;
    QUrl getSourceFileURL(const QString &mindMapId) const override;
    void asyncOpenStorage(const QString &mindMapId, const OpenInfo &info, const QString &editorId) override;
    // Opens a linked document through the checked link opener.
    void openCloudLink(const QString &path) override;
    QString uploadMediaFromPath(const QString &localPath, const QString &targetName,
                                MindMapStorage *reference) override;
    // The path itself when free, else "name (1).ext", "name (2).ext", ...
    static QString uniqueFilePath(const QString &path);
    void prepareCopyToCloud(int count, const CopyDecision &completion) override;
    void getImageFromLink(const QString &link, const ImageAvailable &onAvailable) override;
    QByteArray getMindMapXmlScanData(const QString &mindMapId) override;
    std::shared_ptr<MindMapSearchCache> buildSearchCache() override;
    void dropSearchCache() override;

    DocumentServices *services() const { return m_services; }
    QList<std::shared_ptr<DocumentsStorage>> documentStorages() const;

    // Watches the file of an open storage and its folder (counted per path),
    // so that a change from outside reaches the editor at once rather than at
    // the next periodic check.
    void watchFile(const QString &path, bool watch);
    QStringList watchedFiles() const { return m_watchedFiles.keys(); }

private:
    void watchPath(const QString &path, bool watch);
    void watchedPathChanged(const QString &path);

    DocumentServices *m_services;
    std::shared_ptr<MindMapSearchCache> m_searchCache;
    QFileSystemWatcher m_watcher;
    QHash<QString, int> m_watchedFiles;
    QHash<QString, int> m_watchCounts; // files and folders
};

} // namespace quorvix
