#pragma once

#include <QDateTime>
#include <QDir>
#include <QStringList>

#include <functional>
#include <memory>

#include "app/shell_services.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "window/shell/editor_window_host.h"

namespace quorvix::test {

class FileTestProvider;

// A map kept as a plain map document "<id>.xml" in the provider's folder;
// its title is the map's own. Saving writes the map document atomically, or
// fails when the provider says so.
class FileTestStorage : public MindMapStorage {
public:
    FileTestStorage(FileTestProvider *provider, const QString &id);
    QString guid() const override { return id(); }
    QString title() const override;
    QUrl mindMapFileUrl() const override;
    QUrl getSlidesFileUrl() const override;
    QByteArray getMindMapExportData() const override;
    bool commitMindMap(MindMap *mindMap, MapSlides *slides, QuorvixError *error = nullptr) override;
    void centralThemeChanged(const QString &title) override;

private:
    FileTestProvider *fileProvider() const;
};

// A synchronous provider over a folder of plain map documents. Its type (and
// so its id) is chosen by the test; ids compare without case unless told.
class FileTestProvider : public MindMapProvider {
public:
    FileTestProvider(ProviderType type, const QString &folder);

    QString title() const override { return QStringLiteral("Test maps"); }
    bool isAsynchrone() const override { return false; }
    bool isInitialized() const override { return initialized; }
    bool enabled() const override { return enabledFlag; }
    bool hasCaseSensitiveIds() const override { return caseSensitiveIds; }
    MindMapStoragePtr createStorage(const QString &storageId) override;
    QUrl getSourceFileURL(const QString &storageId) const override;
    bool isValidMapId(const QString &storageId) const override;
    std::shared_ptr<MindMapListInfo> getMindMapListInfo(const QString &storageId) override;
    QString createNewMindMapWithReference(MindMapStorage *reference, const QString &templateFile,
                                          const QString &title) override;
    // Copies nothing: records the stored file of the map it was asked to copy.
    void duplicateMindMap(MindMapStorage *storage, const QString &editorId) override;

    QString filePath(const QString &id) const { return QDir(folder).filePath(id + QStringLiteral(".xml")); }
    // Writes a map with one central theme of that text, and a child under it
    // for every extra text; answers the id.
    QString addMap(const QString &id, const QString &themeText, const QStringList &childTexts = {});
    // The text of the main central theme of the map file as stored now.
    QString storedThemeText(const QString &id) const;
    // Marks the provider initialised and tells the waiting editors.
    void finishInitialization();

    QString folder;
    bool initialized = true;
    bool enabledFlag = true;
    bool caseSensitiveIds = false;
    bool failCommits = false;
    QStringList commitLog; // ids in the order they were saved
    QList<QByteArray> duplicated; // the stored files the copies were asked of, in order
    QHash<QString, QString> retitled;
};

// Registers a test's provider ahead of any the process registered with the same id.
void registerTestProvider(const std::shared_ptr<MindMapProvider> &provider);

// Registers a provider for the life of the object (as registerTestProvider).
class ScopedProvider {
public:
    explicit ScopedProvider(std::shared_ptr<MindMapProvider> provider);
    ~ScopedProvider();
    MindMapProvider *get() const { return m_provider.get(); }

private:
    std::shared_ptr<MindMapProvider> m_provider;
};

// An editor window without widgets that records what the document tells it.
class RecordingWindowHost : public EditorWindowHost {
public:
    void dispose() override;
    void setDocumentTitle(const QString &title) override { titles << title; }
    void setForcedReadOnly(bool readOnly) override { this->readOnly = readOnly; }
    bool canAutoSave() const override { return autoSaveAllowed; }
    void presentError(const QuorvixError &error) override { errors << error; }
    // Recorded as an error; the Save As it offers is kept for the test to choose.
    void presentSaveFailure(const QuorvixError &error, std::function<void()> saveAs) override {
        errors << error;
        offeredSaveAs = std::move(saveAs);
    }
    // Recorded as an error; answered from saveAsAnswers in turn, then with Discard.
    bool askSaveAsBeforeEditsGo(const QuorvixError &error) override {
        errors << error;
        return !saveAsAnswers.isEmpty() && saveAsAnswers.takeFirst();
    }
    // Recorded as an error; answered from quitAnywayAnswers in turn, then with Cancel.
    bool askQuitAnyway(const QuorvixError &error) override {
        errors << error;
        return !quitAnywayAnswers.isEmpty() && quitAnywayAnswers.takeFirst();
    }
    bool confirmRevertToSaved() override { return revertAnswer; }
    void newDocument() override { ++newDocumentCalls; }
    void closeWindow() override { ++closeCalls; }
    void showWindow() override { ++showCalls; }
    void startProgress(double, const QString &title) override { progressTitles << title; }
    void progress(double, const QString &title) override { progressTitles << title; }
    void endProgress() override { progressTitles << QStringLiteral("end"); }
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double duration) override;

    QStringList titles;
    bool readOnly = false;
    bool autoSaveAllowed = true;
    bool revertAnswer = true;
    int newDocumentCalls = 0;
    int closeCalls = 0;
    int showCalls = 0;
    QList<QuorvixError> errors;
    std::function<void()> offeredSaveAs;
    QList<bool> saveAsAnswers; // true: Save As, false: Discard
    QList<bool> quitAnywayAnswers; // true: Quit Anyway, false: Cancel
    QStringList progressTitles;
    QStringList notifications;
    bool *disposedFlag = nullptr; // set when the document lets go of the host
};

// Shell services over a data root of the test's own, with a local test store.
class TestShellServices : public ShellServices {
public:
    explicit TestShellServices(const QString &dataRoot);
    QString dataRootDirectory() const override { return m_dataRoot; }
    QString localStoreDirectory() const override;
    void openLocalStore() override;
    int localStoreMapCount() const override;
    bool localStoreKnowsGuid(const QString &guid) const override;
    QString importGettingStartedMindMap() override;
    QString openFileWithFilesProvider(const QString &path, QuorvixError *error) override;
    QString importDocument(const QString &path, QuorvixError *error) override;
    QList<QUrl> registeredRedirectUrls() const override { return redirects; }
    void handleAuthorizationUrl(const QUrl &url) override { authorizations << url; }
    std::shared_ptr<TerminationProcess> createCleanupLocalImagesProcess() override;
    QList<std::shared_ptr<TerminationProcess>> startCloudTerminationProcesses() override;
    bool keepLocalStoreFolders(QuorvixError *error) override {
        if (storeFoldersFailure.isEmpty())
            return true;
        if (error)
            error->failureReason = storeFoldersFailure;
        return false;
    }
    void initiateCloudSessions() override {
        ++cloudSessionStarts;
        ShellServices::initiateCloudSessions();
    }

    std::shared_ptr<FileTestProvider> local; // "Local": the store
    std::shared_ptr<FileTestProvider> files; // "Files": map files on disk, registered on demand
    QString gettingStartedTitle = QStringLiteral("Getting Started");
    bool provideGettingStarted = true;
    QList<QUrl> redirects;
    QList<QUrl> authorizations;
    QStringList imported;
    std::shared_ptr<TerminationProcess> cleanupProcess;
    QList<std::shared_ptr<TerminationProcess>> cloudProcesses;
    int cleanupProcessRequests = 0;
    int cloudSessionStarts = 0;
    QString storeFoldersFailure; // the reason the store's folders cannot be written; empty: written

private:
    QString m_dataRoot;
};

// Writes a map document of a map with those topic texts (first the theme).
QByteArray mapDocumentWithTexts(const QString &themeText, const QStringList &childTexts = {});

} // namespace quorvix::test
