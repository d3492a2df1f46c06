#pragma once

#include <QString>
#include <QVariant>

#include <memory>

#include "clouds/kit/cloud_path_resolver.h"

namespace quorvix {

class OneDrive;
class OneDrivePathResolverTask;

// Who hears the item id a path resolved to (empty when none).
class OneDrivePathResolverDelegate {
public:
    virtual ~OneDrivePathResolverDelegate() = default;
    virtual void pathResolved(OneDrivePathResolverTask *task, const QString &filePath,
                              const QString &oneDriveId, int tag, const QVariant &info,
                              const QString &editorId) = 0;
};

// Finds the item id of a path below the drive's root ("/Maps/Plan.qvrx"):
// online the Graph's path address "root:/…" (each component percent-encoded),
// and whenever the drive cannot answer, or offline, the folder cache and the
// file-info cache (names compared ignoring case). The caller's tag, info and
// editor id come back unchanged. The answer reaches the delegate on the event
// loop; a cancelled task answers nothing. Main thread only.
class OneDrivePathResolverTask : public CloudPathResolverTask,
                                 public std::enable_shared_from_this<OneDrivePathResolverTask> {
public:
    static constexpr int DeliveryDelayMs = 1;

    OneDrivePathResolverTask(OneDrive *service, OneDrivePathResolverDelegate *delegate,
                             const QString &filePath, int tag, const QVariant &info, const QString &editorId);
    ~OneDrivePathResolverTask() override;

    void cancel() override;
    void execute();
    // The caches' answer; empty when they do not know the path.
    QString offlineResolvePath() const;
    // The relative Graph address of the path; empty for a path that names no
    // item below the root (empty, ".", ".." or empty components).
    static QString graphPathAddress(const QString &filePath);

private:
    void onlineResolvePath();
    void pathResolved(const QString &oneDriveId);

    OneDrive *m_service;
    OneDrivePathResolverDelegate *m_delegate;
    CloudTaskLife m_life;
};

} // namespace quorvix
