#pragma once

#include <QFileInfo>
#include <QString>

#include "clouds/kit/cloud_paths.h"
#include "clouds/kit/cloud_user_task.h"
#include "store/cloud/cloud_local_copies.h"

namespace quorvix {

// The user commands of a service known by paths (a new folder, a delete, a
// move), over the service's user task `Base`: a CloudStatefulCommandTask
// that also gives
//   service()                    the service (fileInfo(), networkAvailable(), …),
//                                null once it is gone
//   connectedNow()               signed in, taking what the requests need
//   refusal(path)                why a path may not be changed here; null when it may
//   parentFolderOf(path)         the folder whose listing shows the item (static)
// and whose clearState() forgets what its requests needed. A command keeps
// the item's path (a move's source), a move's target and whether the item is
// a folder, all forgotten as the task starts afresh; its end names the item
// and refreshes the listing of the item's folder.
template <class Base, const CloudCommandTexts &Texts>
class CloudPathCommandTask : public CloudCommandTask<Base, Texts> {
public:
    using CloudCommandTask<Base, Texts>::CloudCommandTask;

    QString path() const { return m_path; }

protected:
    void clearState() override {
        Base::clearState();
        m_path.clear();
        m_target.clear();
        m_isFolder = false;
    }
    // Step 1 of a start: false when the service is gone or the task has
    // reported (it was at work); else the item is the one asked for.
    bool startWith(const QString &path, bool isFolder, const QString &target = QString()) {
        if (!this->service() || !this->startAfresh())
            return false;
        m_path = path;
        m_target = target;
        m_isFolder = isFolder;
        return true;
    }
    // Ends the command when a path may not be changed here.
    bool endIfRefused(const QString &path) {
        const QString refusal = this->refusal(path);
        if (!refusal.isNull())
            this->end(refusal);
        return !refusal.isNull();
    }
    static QString twoLines(const QString &first, const QString &second) {
        return QStringLiteral("%1\n%2").arg(first, second);
    }

    QString m_path;
    QString m_target;
    bool m_isFolder = false;
};

// Makes the folder m_path; the failure names the folder first.
template <class Base> class CloudPathAddFolderTask : public CloudPathCommandTask<Base, CloudAddFolderTexts> {
public:
    using CloudPathCommandTask<Base, CloudAddFolderTexts>::CloudPathCommandTask;

protected:
    CloudCommandEnd commandEnd(const QString &error) const override {
        return {.failureMessage = this->twoLines(this->m_path, error),
                .successMessage = this->m_path,
                .changedFolder = Base::parentFolderOf(this->m_path)};
    }
};

// Deletes the file or folder m_path on the service, then forgets it here.
// A file that was never uploaded is only forgotten here.
template <class Base> class CloudPathDeleteTask : public CloudPathCommandTask<Base, CloudDeleteTexts> {
public:
    using CloudPathCommandTask<Base, CloudDeleteTexts>::CloudPathCommandTask;

protected:
    // The start of a delete: false when the command has ended (the task was
    // at work, signed out, a path refused, a file never uploaded, offline);
    // else the task is busy and its request may go.
    bool startDelete(const QString &path, bool isFolder) {
        if (!this->startWith(path, isFolder) || !this->endUnlessConnected(this->connectedNow()) ||
            this->endIfRefused(path) || this->endIfNeverUploaded(this->service(), path, isFolder) ||
            !this->endUnlessOnline(this->service()->networkAvailable()))
            return false;
        this->setBusy(true);
        return true;
    }
    // The service no longer has the item (known here as `path`): it goes here too.
    void deleted(const QString &path) {
        forgetCloudPath(this->service(), path, this->m_isFolder);
        this->end(QString());
    }
    CloudCommandEnd commandEnd(const QString &error) const override {
        return {.failureMessage = this->twoLines(error, cloudPathName(this->m_path)),
                .successMessage = this->m_path,
                .changedFolder = Base::parentFolderOf(this->m_path)};
    }
};

// Moves or renames m_path to m_target; a failure shows no icon.
template <class Base> class CloudPathMoveTask : public CloudPathCommandTask<Base, CloudMoveTexts> {
public:
    using CloudPathCommandTask<Base, CloudMoveTexts>::CloudPathCommandTask;

    QString target() const { return this->m_target; }

protected:
    CloudCommandEnd commandEnd(const QString &error) const override {
        return {.failureMessage = this->twoLines(this->m_path, error),
                .successMessage = this->twoLines(this->m_path, this->m_target),
                .changedFolder = Base::parentFolderOf(this->m_path),
                .failureIcon = false};
    }
};

// A folder a service known by paths no longer has: the maps below it with
// changes made here go to the local store first, as a gone file's do. `index`
// holds the records (path(), isNew()), `provider` their cached copies, `key` makes two paths comparable as the
// service compares them, `changedHere` tells a recorded copy changed since its
// last transfer. True when every one was kept, so the folder may be forgotten.
template <class Index, class Provider, class Key, class ChangedHere>
bool keepChangesBelowGoneCloudFolder(Index *index, Provider *provider, const QString &folder, Key key,
                                     ChangedHere changedHere) {
    const QString below = key(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    bool kept = true;
    for (const auto &record : index->itemsList()) {
        if (!key(record->path()).startsWith(below))
            continue;
        CloudFileGone gone;
        gone.provider = provider;
        gone.fileId = record->path();
        gone.cachePath = provider->cacheFilePathForFileId(record->path());
        gone.name = cloudPathName(record->path());
        gone.extension = QFileInfo(gone.name).suffix();
        gone.changedHere = [record, changedHere] { return record->isNew() || changedHere(*record); };
        kept = keepChangesOfFileGoneFromCloud(gone) && kept;
    }
    return kept;
}

} // namespace quorvix
