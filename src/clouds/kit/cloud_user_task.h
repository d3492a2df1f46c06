#pragma once

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>

#include <memory>
#include <type_traits>
#include <utility>

#include "clouds/http/cloud_http_client.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_task.h"
#include "store/mind_map_provider.h"

namespace quorvix {

class MindMapStorage;

// What the services' tasks share: the one progress text of a task at work,
// the guard that keeps an answer from reaching a task that went away or was
// started afresh, and the one report of a user command's end (new folder,
// delete, rename, move).

// A task that shows one progress text while it works: set busy, the text
// appears in the feedback centre; cleared, it ends. `Base` is `CloudTask` or a
// service's own task base.
template <class Base = CloudTask> class CloudBusyTask : public Base {
public:
    using Base::Base;

    bool busy() const override { return m_busy; }
    void setBusy(bool busy) {
        if (busy == m_busy)
            return;
        m_busy = busy;
        this->setProgress(busy ? progressText() : QString());
    }

protected:
    virtual QString progressText() const = 0;

private:
    bool m_busy = false;
};

// The life of a task's answers: a callback wrapped by guard(), or a step run
// later(), runs only while the task lives and was not renewed (cancelled or
// restarted) since.
class CloudTaskLife {
public:
    template <class F> auto guard(F f) const {
        return [life = std::weak_ptr<char>(m_token), f = std::move(f)](auto &&...args) {
            if (life.lock())
                f(std::forward<decltype(args)>(args)...);
        };
    }
    // Runs `f` on the event loop after `ms` milliseconds.
    template <class F> void later(int ms, F f) const { QTimer::singleShot(ms, guard(std::move(f))); }
    // Every callback wrapped before stays silent from now on.
    void renew() { m_token = std::make_shared<char>(); }

private:
    std::shared_ptr<char> m_token = std::make_shared<char>();
};

// What a user command is called in the feedback centre: its progress text
// while it runs, and the provider's titles of its failure and of its success;
// `operation` is its name in messages for developers ("moveFile").
struct CloudCommandTexts {
    const char *progressKey;
    QString (MindMapProvider::*failureTitleOf)() const;
    QString (MindMapProvider::*successTitleOf)() const;
    const char *operation;

    QString progress() const;
    QString failureTitle(const MindMapProvider &provider) const { return (provider.*failureTitleOf)(); }
    QString successTitle(const MindMapProvider &provider) const { return (provider.*successTitleOf)(); }
};
// The commands every service offers.
extern const CloudCommandTexts CloudAddFolderTexts;
extern const CloudCommandTexts CloudDeleteTexts;
extern const CloudCommandTexts CloudMoveTexts;
extern const CloudCommandTexts CloudRenameTexts;

// The base of a service's tasks of user commands (`Base` is `CloudTask` or
// the service's own task base): the command's texts give the progress text.
template <class Base = CloudTask> class CloudCommandTaskBase : public CloudBusyTask<Base> {
public:
    using CloudBusyTask<Base>::CloudBusyTask;

protected:
    virtual const CloudCommandTexts &texts() const = 0;
    QString progressText() const override { return texts().progress(); }
};

// The task of one command over a service's `CloudCommandTaskBase`: `Texts` says which.
template <class Base, const CloudCommandTexts &Texts> class CloudCommandTask : public Base {
public:
    using Base::Base;

protected:
    const CloudCommandTexts &texts() const override { return Texts; }
};

// Why a folder is not moved into itself or into a folder below it.
QString cloudFolderIntoItselfRefusal();

// A failed command shows its title and message as an editor notification;
// `logged` keeps it in the feedback centre's list too.
void showCloudTaskFailure(const QString &title, const QString &message, const QImage &icon, bool logged);
// A command that succeeded is logged in the feedback centre.
void logCloudTaskSuccess(const QString &title, const QString &message, const QImage &icon);

// The end of a user command, reported once: a null `error` is a success.
struct CloudTaskEnd {
    QString error;
    QString failureTitle;
    QString failureMessage;
    QImage failureIcon;
    bool failureLogged = false;
    QString successTitle;
    QString successMessage;
    QImage successIcon;
};
// Shows the failure or logs the success; true for a success.
bool reportCloudTaskEnd(const CloudTaskEnd &end);

// The record of a file the user acted on that never reached the service
// (a command then changes it here alone); null for a folder or any other file.
template <class Index> auto neverUploadedFile(Index *index, const QString &id, bool isFolder) {
    std::decay_t<decltype(index->get(id))> record = isFolder ? nullptr : index->get(id);
    return record && record->isNew() ? record : nullptr;
}

// The end of a command as its task tells it: the messages of a failure and
// of a success, whether a failure shows the provider's icon, and the folder
// whose listing changed, refreshed after a success or, with
// `refreshAfterFailure`, after any end.
struct CloudCommandEnd {
    QString failureMessage;
    QString successMessage;
    QString changedFolder;
    bool failureIcon = true;
    bool refreshAfterFailure = false;
};

// The task of a service's user commands that keeps what the command works on
// between its requests, telling its `Delegate` (a pointer or QPointer to a
// `CloudTaskCompletedDelegate`) of the end. A start while the task is at work
// only reports; the command's end (`end`) is reported once and never after
// cancel(), which also stops the running request `m_call` and silences the
// answers guarded by `m_life`. The service says where its provider is and how
// a folder's listing is refreshed; each command, how its end is told.
template <class Base, class Delegate> class CloudStatefulCommandTask : public CloudCommandTaskBase<Base> {
public:
    explicit CloudStatefulCommandTask(Delegate delegate) : m_delegate(std::move(delegate)) {}
    ~CloudStatefulCommandTask() override { m_call.cancel(); }

    void cancel() override {
        m_delegate = nullptr;
        m_call.cancel();
        m_life.renew();
        clearState();
        setIdle();
        CloudCommandTaskBase<Base>::cancel();
    }
    bool isCancelled() const { return !m_delegate; }

protected:
    // Forgets what the command worked on.
    virtual void clearState() = 0;
    virtual void setIdle() { this->setBusy(false); }
    virtual const MindMapProvider &commandProvider() const = 0;
    virtual void folderChanged(const QString &folder) = 0;
    // Whether a failure stays in the feedback centre's list too.
    virtual bool logsFailures() const { return false; }
    // How the command's end with `error` (null for a success) is told.
    virtual CloudCommandEnd commandEnd(const QString &error) const = 0;

    // Step 1 of every start: a task at work only reports the end of this
    // command; otherwise its state starts afresh. False when it has reported.
    bool startAfresh() {
        if (this->busy()) {
            reportCompleted();
            return false;
        }
        clearState();
        return true;
    }
    // Tells the delegate the task is over.
    void reportCompleted() {
        if (Delegate delegate = m_delegate)
            delegate->cloudTaskCompleted(this);
    }
    // The checks of a start: unless signed in, or on line, the command ends
    // with the reason and the answer is false.
    bool endUnlessConnected(bool connected) {
        if (!connected)
            end(commandProvider().cloudDisconnectedStateString());
        return connected;
    }
    bool endUnlessOnline(bool online) {
        if (!online)
            end(localizedString(QStringLiteral("no_network_available")));
        return online;
    }
    // A file that never reached the service is only forgotten here, which
    // ends the command; false for any other item.
    template <class Service> bool endIfNeverUploaded(Service *service, const QString &path, bool isFolder) {
        if (!neverUploadedFile(service->fileInfo(), path, isFolder))
            return false;
        service->deleteLocalFile(path);
        end(QString());
        return true;
    }
    // The command's end with `error` (null for a success): nothing once
    // cancelled; otherwise the task goes idle and starts afresh, the end is
    // shown under the command's titles, the changed folder refreshed and the
    // delegate told.
    void end(const QString &error) {
        if (isCancelled())
            return;
        const CloudCommandEnd told = commandEnd(error);
        setIdle();
        clearState();
        const MindMapProvider &provider = commandProvider();
        const QImage icon = provider.iconImage();
        const CloudCommandTexts &texts = this->texts();
        if (reportCloudTaskEnd({error, texts.failureTitle(provider), told.failureMessage,
                                told.failureIcon ? icon : QImage(), logsFailures(),
                                texts.successTitle(provider), told.successMessage, icon}) ||
            told.refreshAfterFailure)
            folderChanged(told.changedFolder);
        reportCompleted();
    }

    Delegate m_delegate;
    CloudHttpCall m_call;
    // Keeps an answer's handler from running once the task went away or was cancelled.
    CloudTaskLife m_life;
};

// What the service would answer for such a file, named `name` in the folder
// `parentId`: the index records it so until the file's first upload.
template <class Metadata, class Record>
Metadata neverUploadedFileAs(const Record &record, const QString &id, const QString &name,
                             const QString &parentId) {
    Metadata metadata(id, record.extension());
    metadata.setName(name);
    metadata.setParentIdentifier(parentId);
    return metadata;
}

// An item the user acted on is gone from the service: a folder is forgotten
// here (`forgetFolder`); a file's copy too (`forgetFile`), unless the file
// never reached the service, whose changes stay. Returns the message for the user.
template <class Index, class ForgetFolder, class ForgetFile>
QString forgetCloudItemGone(const MindMapProvider &provider, Index *index, const QString &id, bool isFolder,
                            ForgetFolder forgetFolder, ForgetFile forgetFile) {
    if (isFolder) {
        forgetFolder();
        return provider.folderNotFoundOnCloudError();
    }
    const auto record = index->get(id);
    if (!record || !record->isNew())
        forgetFile();
    return provider.fileNotFoundOnCloudError();
}

// An item of a service known by paths forgotten here: a folder with all
// below it (`directoryDeleted`), or a file's copy (`deleteLocalFile`).
template <class Service> void forgetCloudPath(Service *service, const QString &path, bool isFolder) {
    if (isFolder)
        service->directoryDeleted(path);
    else
        service->deleteLocalFile(path);
}

// The same for an item such a service no longer has, by the rule of
// `forgetCloudItemGone`; returns the message for the user.
template <class Service>
QString forgetCloudPathGone(Service *service, const MindMapProvider &provider, const QString path,
                            bool isFolder) {
    return forgetCloudItemGone(
        provider, service->fileInfo(), path, isFolder, [&] { service->directoryDeleted(path); },
        [&] { service->deleteLocalFile(path); });
}

// The maps open in editors whose storage belongs to `provider`.
QList<MindMapStorage *> openCloudStorages(const MindMapProvider *provider);

// Where a chain of cached parent folders leads.
enum class CloudFolderChain {
    ReachesFolder, // to the folder asked for
    ReachesRoot,   // to the drive's root without passing it
    Broken,        // to an empty parent id or a folder the cache does not know
    Circular       // round in a circle
};
// Follows the cached parents from `parentId` towards `folderId` (ids compared
// as `ids` says). `Folders` gives `get(id)` with `isRootFolder()` and `parentId()`.
template <class Folders>
CloudFolderChain followCloudFolderChain(const Folders *folders, QString parentId, const QString &folderId,
                                        Qt::CaseSensitivity ids) {
    QSet<QString> seen;
    while (!parentId.isEmpty()) {
        if (seen.contains(parentId))
            return CloudFolderChain::Circular;
        seen.insert(parentId);
        if (parentId.compare(folderId, ids) == 0)
            return CloudFolderChain::ReachesFolder;
        const auto *folder = folders->get(parentId);
        if (!folder)
            return CloudFolderChain::Broken;
        if (folder->isRootFolder())
            return CloudFolderChain::ReachesRoot;
        parentId = folder->parentId();
    }
    return CloudFolderChain::Broken;
}

} // namespace quorvix
