#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "clouds/http/cloud_http_client.h"
#include "clouds/kit/cloud_path_resolver.h"

namespace quorvix {

class GDrive;
class GDrivePathResolverTask;

// How a path resolver reports: the path, the Drive id (null when the path
// could not be resolved) and the caller's tag, info and editor id unchanged.
class GDrivePathResolverDelegate {
public:
    virtual ~GDrivePathResolverDelegate() = default;
    virtual void pathResolver(GDrivePathResolverTask *resolver, const QString &filePath,
                              const QString &gdriveId, int tag, const QVariant &info,
                              const QString &editorId) = 0;
};

// Turns a path-based link ("/Projects/Notes/Plan.qvrx" below My Drive,
// "/sharedWithMe/Team/Plan.qvrx" in Shared with Me) into the Drive id of the
// file. It walks the folder cache down the path's folders, names matched
// ignoring case, and looks the file up in the file-info cache and the
// folder's last listing. A step the caches do not know asks Drive for the
// folder's contents once (folders only while walking, everything for the
// file); what Drive answers stays in the folder cache. Offline, a step that
// needs Drive fails at once. Ends in exactly one delegate call unless
// cancelled. Main thread only.
class GDrivePathResolverTask : public CloudPathResolverTask {
public:
    // Seconds between a refresh's answer and the next step.
    static constexpr int ContinueDelayMs = 1;

    GDrivePathResolverTask(GDrive *service, GDrivePathResolverDelegate *delegate, const QString &filePath,
                           int tag, const QVariant &info,
                           const QString &editorId); // initWithDelegate:filePath:tag:info:editorId:
    ~GDrivePathResolverTask() override;

    bool busy() const override { return m_serviceTicket.isRunning(); }
    bool isReusableAfterCancel() const override { return false; }
    void cancel() override;

    void execute();
    // Ends the progress and reports failure.
    void terminate();

private:
    void processFolderStack();
    void locateFileInCurrentParent();
    void refreshCurrentParentFolder(bool withFiles);
    void resolved(const QString &gdriveId);

    GDrive *m_service;
    GDrivePathResolverDelegate *m_delegate;
    QStringList m_folderStack;
    QString m_parentFolderId;
    CloudHttpCall m_serviceTicket;
    bool m_refreshing = false;
    bool m_finished = false;
    // Renewed with every cancel: an answer or continuation of before is dropped.
    CloudTaskLife m_life;
};

} // namespace quorvix
