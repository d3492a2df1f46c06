#pragma once

#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <type_traits>
#include <utility>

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

// The life of a task's answers: a callback wrapped by guard() runs only while
// the task lives and was not renewed (cancelled or restarted) since.
class CloudTaskLife {
public:
    template <class F> auto guard(F f) const {
        return [life = std::weak_ptr<char>(m_token), f = std::move(f)](auto &&...args) {
            if (life.lock())
                f(std::forward<decltype(args)>(args)...);
        };
    }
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
// the service's own task base): the command's texts give the progress text,
// and "Idle" or that text is the task's state.
template <class Base = CloudTask> class CloudCommandTaskBase : public CloudBusyTask<Base> {
public:
    using CloudBusyTask<Base>::CloudBusyTask;

    virtual QString stateAsString() const { return this->busy() ? progressText() : QStringLiteral("Idle"); }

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
