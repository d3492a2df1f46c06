#pragma once

#include <memory>

#include "app/shell_services.h"

namespace quorvix {

class DocumentPanels;

// The application's own services: the data root of AppPaths, the local store
// of maps, the Files provider (maps anywhere on disk and their recent list),
// the iCloud placeholder, the quit-time picture clean-up and the network
// status. Parts that are not built yet keep the neutral answers of ShellServices.
class ApplicationServices : public ShellServices {
public:
    ApplicationServices();
    ~ApplicationServices() override;

    QString dataRootDirectory() const override;
    QString localStoreDirectory() const override;
    void openLocalStore() override;
    void initializeClouds() override;
    void initializeTemplates() override;
    QString importGettingStartedMindMap() override;
    int localStoreMapCount() const override;
    bool localStoreKnowsGuid(const QString &guid) const override;
    QString openFileWithFilesProvider(const QString &path, QuorvixError *error) override;
    // Converts the file (FreeMind, OPML, text and PDF outlines, maps of the
    // program's formats) into a new map of the local store; a failure keeps the
    // conversion's own reason. A cancelled question about a map already in the
    // store answers null without an error.
    QString importDocument(const QString &path, QuorvixError *error) override;
    bool readOutlineFile(const QString &path, OutlineFile *outline) const override;
    QString addMapForOutline() override;
    void removeMapForOutline(const QString &guid) override;
    QStringList recentFiles() const override;
    void forgetRecentFile(const QString &path) override;
    void systemDidWake() override;
    std::shared_ptr<TerminationProcess> createCleanupLocalImagesProcess() override;
    bool keepLocalStoreFolders(QuorvixError *error) override;
    void releaseLocalStore() override;

private:
    std::unique_ptr<DocumentPanels> m_panels;
    bool m_importCancelled = false; // the last import's question was answered with Cancel
};

} // namespace quorvix
