/*
 * Confirms at start-up which Drive account is in use by asking for the root folder and comparing
 * its id with the one in the folder cache. A matching or first id is recorded and the task
 * completes after a short delay. A failure is tolerated when a root id is already known and ends
 * the task otherwise. A different id means another account: unsent maps are moved to the local
 * store, the service is disconnected and the user is told.
 */
#include "clouds/gdrive/gdrive_initialization_task.h"

#include <QTimer>

#include "clouds/gdrive/gdrive.h"
#include "clouds/gdrive/gdrive_auth_helper.h"
#include "clouds/gdrive/gdrive_client.h"
#include "clouds/gdrive/gdrive_folder_cache.h"
#include "clouds/gdrive/gdrive_provider.h"
#include "model/feedback_center.h"
#include "platform/string_table.h"
#include "store/object_format.h"

namespace quorvix {

// Without a delegate of its own the task reports to the service.
GDriveInitializationTask::GDriveInitializationTask(GDrive *service, CloudInitializationTaskDelegate *delegate)
    : CloudReportingInitializationTask(delegate ? delegate : service), m_service(service) {}

void GDriveInitializationTask::delayedCompleted() {
    // The timer takes milliseconds, hence the factor 1000.
    QTimer::singleShot(int(DelayedCompletionSeconds * 1000), m_life.guard([this] { completed(true); }));
}

void GDriveInitializationTask::execute() {
    checkGDriveRoot();
}

void GDriveInitializationTask::checkGDriveRoot() {
    // A known account works offline.
    if (m_service->folderCache()->hasRealGDriveRootFolderId() && !m_service->networkAvailable()) {
        completed(true);
        return;
    }
    refreshRootMetadata();
}

void GDriveInitializationTask::refreshRootMetadata() {
    // When called from checkGDriveRoot(), being offline here means that no real root id is known,
    // so there is no account to work with.
    if (!m_service->networkAvailable()) {
        terminate();
        return;
    }
    // The files.get of "root".
    m_call = m_service->authHelper()->driveService()->getFile(
        GDriveFolderCache::RootId, GDriveClient::FolderFields,
        m_life.guard([this](const QJsonObject &file, const GDriveError &error) { rootAnswered(file, error); }));
}

void GDriveInitializationTask::rootAnswered(const QJsonObject &file, const GDriveError &error) {
    m_call = CloudHttpCall();
    GDriveFolderCache *folders = m_service->folderCache();
    if (!error.isNull()) {
        // With a known root id the cached tree is still usable, so a failed request counts as
        // success; without one there is nothing to start from.
        if (folders->hasRealGDriveRootFolderId())
            delayedCompleted();
        else
            terminate();
        return;
    }
    const QString answered = file.value(QStringLiteral("id")).toString();
    const QString known = folders->realGDriveRootFolderId();
    // With "A" known, the answer "A" goes on below and "B" is a change of account. On a first
    // sign-in nothing is known, so the answer is not taken for a change.
    if (!answered.isEmpty() && !known.isEmpty() && answered != known) {
        // Another account than the one whose files are cached: what was not
        // uploaded yet goes into the local store before the caches are dropped.
        m_delegate = nullptr;
        GDrive *service = m_service;
        const int moved = service->moveUnsentMapsToLocalStore();
        GDriveProvider *provider = service->gdriveProvider();
        QString message = localizedString(QStringLiteral("gdrive_personality_change_detected"));
        // The second paragraph, with the number of maps and the provider's title, appears only
        // when something was moved.
        if (moved > 0)
            message += QStringLiteral("\n\n") +
                       stringWithObjectFormat(localizedString(QStringLiteral("gdrive_unsent_maps_moved_fmt")),
                                              {QString::number(moved), provider->title()});
        // The icon and text are fetched into locals before disconnecting, because the notice is
        // put together after it, when this task's members can no longer be read.
        const QImage icon = provider->iconImage();
        // Disconnecting lets this task go: nothing of it is touched afterwards.
        service->performDeauthorize();
        auto item = std::make_shared<FeedbackItem>(
            localizedString(QStringLiteral("gdrive_authorizing_state")), message, FeedbackStateWarning, icon);
        FeedbackCenter::feedbackCenter().showEditorNotification(item);
        return;
    }
    // Recorded before the completion is scheduled, so that the folder cache already uses the real
    // root id when the delegate is told.
    folders->setRealGDriveRootFolderId(answered);
    delayedCompleted();
}

} // namespace quorvix
