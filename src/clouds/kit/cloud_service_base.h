#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "clouds/auth/cloud_desktop_sign_in.h"
#include "clouds/kit/cloud_cache_sweep.h"
#include "store/cloud/cloud_service.h"

namespace quorvix {

class CloudProviderBase;

// What a service that signs in through the desktop sign-in is made with;
// every member may stay empty for the program's own.
template <class Settings> struct CloudOAuthServiceEnvironment {
    CloudServiceEnvironment cloud;
    std::optional<Settings> settings;            // the user defaults' when empty
    CloudDesktopSignIn::OpenBrowser openBrowser; // the system browser when empty
};

// The one shared instance of a service class, as the program and the tests
// hold it: `Service` derives from this beside its service base and is made
// from an `Environment` (every member may stay empty for the program's own).
template <class Service, class Environment> class CloudSharedService {
public:
    // The shared service; the first call makes it with the program's own environment.
    static Service *instance() { return sharedInstance().get(); }
    // The shared service as the explorers hold it (made on the first call).
    static std::shared_ptr<Service> sharedInstance() {
        if (!slot())
            makeShared({});
        return slot();
    }
    static Service *existingInstance() { return slot().get(); }
    // Makes the shared service over another environment (tests), replacing
    // any other. It is known as soon as it exists, so that everything its
    // init() makes finds it.
    static std::shared_ptr<Service> makeShared(const Environment &environment) {
        releaseShared();
        return CloudService::makeSharedInstance(slot(), environment);
    }
    // Ends the shared service's session and lets it go.
    static void releaseShared() {
        std::shared_ptr<Service> service = std::exchange(slot(), nullptr);
        if (service)
            service->releaseSharedService();
    }

private:
    static std::shared_ptr<Service> &slot() {
        static std::shared_ptr<Service> service;
        return service;
    }
};

// What the four services do alike above the cloud framework: the provider's
// cached copies, the operations that fetch a file's newest version first
// (offline availability, duplicate, copy to another cloud, import), the
// answer of a path resolver and the question asked before signing out. A
// service says which provider it has and how its file index records the
// offline flag; it overrides an operation only where it does more.
class CloudServiceBase : public CloudService {
    Q_OBJECT
public:
    using CloudService::CloudService;

    using ConfirmationHandler = std::function<bool(const QString &, const QString &, const QString &)>;
    // Asks before signing out (the shell sets it; without one, sign-out asks nothing).
    void setConfirmationHandler(ConfirmationHandler handler) { m_confirmationHandler = std::move(handler); }
    ConfirmationHandler confirmationHandler() const { return m_confirmationHandler; }

    // ---- the provider's cached copies ----
    QString cachedFilePathForFileId(const QString &fileId) const override;
    QString providerCacheRootDirectory() const override;
    MindMapStoragePtr createTempStorage(const QString &fileId) override;
    QString createNewMindMapInFolder(const QString &folderId, const QString &title,
                                     const QByteArray &data) override;

    // ---- the operations on the newest version, through the downloader ----
    // Off: the copy stays, the cache manager may evict it; on: downloaded first.
    void setOffLineAvailable(const QString &fileId, bool value) override;
    void duplicateFile(const QString &fileId, const QString &editorId) override;
    void copyToCloud(const QString &fileId, MindMapProvider *targetProvider,
                     const QString &targetDirectory) override;
    void importNonNativeMindMap(const QString &fileId, const QString &editorId) override;

    // Ends the shared instance's session (CloudSharedService::releaseShared).
    virtual void releaseSharedService();

    // The periodic work, then the service's own (checkOwnPendingEvents) while
    // it is active and not shutting down.
    void checkPendingEvents() override;

    // ---- the local traces of a file ----
    // The cached copy was replaced by a download: open storages reload, the thumbnail goes.
    void fileExternallyChanged(const QString &fileId);
    // The file's kept thumbnail goes from the picture store.
    virtual void deleteThumbnail(const QString &fileId);

    // ---- new maps their server did not keep whole ----
    // What the first upload of a map made here left on the server when the
    // server did not keep it whole: the item it made (where the service names
    // items by id) and that item's version. The file is this program's own,
    // so the map's next upload replaces exactly that version under the same
    // name instead of taking a free name beside it; a file that changed since
    // is someone else's and is never written over. Kept in the map's record
    // of the file index, across restarts (CloudFileIndexService).
    struct UnkeptUpload {
        QString itemId;
        QString version;
        bool isNull() const { return version.isEmpty(); }
    };

    // The name of a duplicate: "Plan.qvrx" → "Plan Copy.qvrx", "Notes" → "Notes Copy".
    static QString duplicateName(const QString &name);
    // A link to a PDF page ("….pdf#page=3", also ".PDF?…") split into the
    // file's path and the page's parameters (null for any other link).
    static std::pair<QString, QString> splitPdfPageLink(const QString &link);

protected:
    // The service's own periodic work.
    virtual void checkOwnPendingEvents() {}
    // The service's provider; null before instantiateProvider().
    virtual CloudProviderBase *cloudProvider() const = 0;
    // The name of the file's thumbnail in the picture store.
    virtual QString thumbnailHashForFileId(const QString &fileId) const = 0;
    // A map opens from its cached copy at once, else once it is downloaded
    // (nothing before the service is initialised).
    void openFromCacheOrDownload(const QString &fileId, const QVariant &info, const QString &editorId);
    // What a sign-in calls when it ended: the service follows its authorisation, while it lives.
    std::function<void()> authorizationChangedCallback();
    // The user is told that the service is disconnected: `message`, or that
    // signing in again is needed.
    void showDisconnected(const QString &message = QString()) const;
    // Sets the offline flag of the file's record.
    virtual void setRecordOfflineAvailable(const QString &fileId, bool value) = 0;
    // A resolver of path-based links answered: true when it found the file's
    // id, else the user is told the path was not found.
    bool pathResolverEnded(CloudTask *resolver, const QString &filePath, const QString &fileId);
    // The files of a synchronisation pass, in the index's order: each file
    // never uploaded or changed here, and in the periodic pass also each file
    // whose map is open in an editor (ids compared in the form `openKey`
    // gives, when given) or that is kept offline.
    template <class Items, class IdOf, class ChangedHere>
    QStringList filesToSynchronize(const Items &items, bool periodic, QString (*openKey)(const QString &),
                                   IdOf idOf, ChangedHere changedHere) const {
        QSet<QString> open;
        if (periodic)
            open = cloudEditorStorageIds(provider().get(), openKey);
        QStringList ids;
        for (const auto &item : items) {
            const QString id = idOf(*item);
            if ((periodic && (open.contains(openKey ? openKey(id) : id) || item->offlineAvailable())) ||
                item->isNew() || changedHere(*item))
                ids << id;
        }
        return ids;
    }
    // The name, or "name (n)" with the first n for which `taken` says no.
    static QString firstFreeFolderName(const QString &name, const std::function<bool(const QString &)> &taken);

    // ---- user tasks ----
    // Registers the task as the user task and hands it back; null (nothing
    // registered) for no task or while another user task runs.
    template <class Task> std::shared_ptr<Task> beginUserTask(std::shared_ptr<Task> task) {
        if (!task || !checkUserTaskIdle())
            return nullptr;
        userTaskStarted(task);
        return task;
    }
    // Makes a task of `Task` for a user command and begins it; null while
    // another user task runs.
    template <class Task, class... Args> std::shared_ptr<Task> startUserTask(Args &&...args) {
        if (!checkUserTaskIdle())
            return nullptr;
        return beginUserTask(std::make_shared<Task>(std::forward<Args>(args)...));
    }

    // A duplicate is written by the provider as a new file of the plan's folder.
    QString createDuplicate(const DuplicatePlan &plan, const QByteArray &data) override;

    // ---- the file index ----
    // The file of that name in "AppSupport"; empty without that folder.
    QString appSupportFile(const QString &name) const;

private:
    ConfirmationHandler m_confirmationHandler;
};

// A service class with its own handler of PDF page links ("path#page=3"),
// which the user interface installs; `Tag` tells the classes apart.
template <class Tag> class CloudPdfLinkService : public CloudServiceBase {
public:
    using CloudServiceBase::CloudServiceBase;

    // Answers whether the preview opened.
    static void setPdfLinkHandler(PdfLinkHandler handler) { pdfLinkHandlerSlot() = std::move(handler); }

protected:
    PdfLinkHandler pdfLinkHandler() const override { return pdfLinkHandlerSlot(); }

private:
    static PdfLinkHandler &pdfLinkHandlerSlot() {
        static PdfLinkHandler handler;
        return handler;
    }
};

} // namespace quorvix
