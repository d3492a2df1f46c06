#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "clouds/kit/cloud_user_task.h"
#include "platform/string_table.h"
#include "store/cloud/cloud_task.h"
#include "store/cloud/cloud_service.h"
#include "store/editor_interfaces.h"

namespace quorvix {

// How the user commands of a drive known by ids report, where the drives differ.
struct CloudIdCommandManner {
    // A failure stays in the feedback centre's list too.
    bool logsFailures = false;
    // A success is reported on the event loop (after ReportDelayMs), not at once.
    bool reportsSuccessLater = false;
};

// The base of the user commands of a drive known by ids (`Service` a
// CloudIdDriveService): the start of a command on an item (signed in, on
// line, a file never uploaded changed here alone) and its one report, a
// failure as an editor notification under the command's failure title or a
// success logged under its success title, then the delegate's
// cloudTaskCompleted(). Nothing is reported after cancel(), which also
// silences the steps run `later` by `m_life`.
template <class Service> class CloudIdDriveTask : public CloudCommandTaskBase<CloudTask> {
public:
    CloudIdDriveTask(Service *service, CloudTaskCompletedDelegate *delegate, CloudIdCommandManner manner)
        : m_service(service), m_delegate(delegate), m_manner(manner) {}

    void cancel() override {
        m_delegate = nullptr;
        m_life.renew();
        CloudTask::cancel();
    }
    bool isCancelled() const { return m_delegate == nullptr; }
    CloudTaskCompletedDelegate *delegate() const { return m_delegate; }

    // Milliseconds by which a report waits on the event loop.
    static constexpr int ReportDelayMs = 1;

    // The command ends with that message under its failure title.
    void failed(const QString &message) {
        if (!mayReport())
            return;
        showCloudTaskFailure(texts().failureTitle(provider()), message, provider().iconImage(),
                             m_manner.logsFailures);
        tellDelegate();
    }
    // A move refused here before the drive was asked: it ends with that message.
    virtual void moveRefused(const QString &message) { failed(message); }
    // The same on the event loop.
    void failedSoon(const QString &message) {
        m_life.later(ReportDelayMs, [this, message] { failed(message); });
    }
    // The command succeeded: logged under its success title with that message.
    void succeeded(const QString &message = QString()) {
        if (m_manner.reportsSuccessLater)
            m_life.later(ReportDelayMs, [this, message] { logSuccess(message); });
        else
            logSuccess(message);
    }
    // The delegate hears of the end without feedback (a change made here alone).
    void completedLocally() {
        if (mayReport())
            tellDelegate();
    }

protected:
    Service *service() const { return m_service; }
    const MindMapProvider &provider() const { return *m_service->driveProvider(); }

    // The checks before a request: signed in (`connected`), on line; false
    // when the command has ended with the reason (`soon`: on the event loop).
    bool endUnlessReady(bool connected, bool soon = false) {
        if (!connected) {
            const QString text = provider().cloudDisconnectedStateString();
            soon ? failedSoon(text) : failed(text);
            return false;
        }
        if (!m_service->networkAvailable()) {
            failed(localizedString(QStringLiteral("no_network_available")));
            return false;
        }
        return true;
    }
    // The start of a command on an item: signed in first, and on line with
    // `networkFirst`; a file never uploaded is changed here alone by `local`
    // (the command then ends without a report); then `ready()`, the checks
    // before the request. False when the command has ended.
    template <class Record>
    bool startOnItem(const QString &id, bool isFolder, bool networkFirst,
                     const std::function<void(const Record &record)> &local, const std::function<bool()> &ready,
                     bool soon = false) {
        if (!m_service->isInitialized() || networkFirst) {
            if (!endUnlessReady(m_service->isInitialized(), soon && !networkFirst))
                return false;
        }
        if (const Record record = neverUploadedFile(m_service->fileInfo(), id, isFolder)) {
            local(record);
            completedLocally();
            return false;
        }
        return ready();
    }
    // A file never uploaded renamed or moved: only its record changes
    // (`store` takes what the drive would answer, named `name` in `parent`;
    // its first upload takes both), the listings of `folders` change and the
    // editors hear of it.
    template <class Metadata, class Record, class Store>
    void followNeverUploadedChange(const Record &record, const QString &id, const QString &name,
                                   const QString &parent, const QStringList &folders, Store store) {
        store(neverUploadedFileAs<Metadata>(*record, id, name, parent));
        for (const QString &folder : folders)
            m_service->dispatchFolderChanged(folder);
        EditorInterfaces::mindMapRenamed(m_service->driveProvider(), id, id);
    }

    // Tells the delegate; a drive may keep the task alive meanwhile.
    virtual void tellDelegate() { m_delegate->cloudTaskCompleted(this); }

    // Renewed with every cancel: a step run later of before is dropped.
    CloudTaskLife m_life;

private:
    void logSuccess(const QString &message) {
        if (!mayReport())
            return;
        logCloudTaskSuccess(texts().successTitle(provider()), message, provider().iconImage());
        tellDelegate();
    }
    bool mayReport() { return !isCancelled() && !std::exchange(m_reported, true); }

    Service *m_service;
    CloudTaskCompletedDelegate *m_delegate;
    CloudIdCommandManner m_manner;
    bool m_reported = false;
};

} // namespace quorvix
