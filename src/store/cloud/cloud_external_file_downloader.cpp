/*
 * Runs one download through a file synchronizer and hands the outcome, with the caller's callback,
 * to a delegate. download() starts the request, and syncCompleted() is the common exit for
 * success, error and cancel. It gives up both the callback and the delegate, so a later report
 * does nothing.
 */
#include "store/cloud/cloud_external_file_downloader.h"

#include <QtGlobal>

#include "store/cloud/cloud_service.h"

namespace quorvix {

CloudExternalFileDownloader::CloudExternalFileDownloader(CloudExternalFileDownloaderDelegate *delegate,
                                                         Completion onCompletion)
    : m_onCompletion(std::move(onCompletion)), m_delegate(delegate) {}

CloudExternalFileDownloader::~CloudExternalFileDownloader() {
    m_onCompletion = nullptr;
    if (m_downloader) {
        // Detached before cancelling, so that a report from the synchronizer cannot reach this
        // object during its destruction.
        m_downloader->setDelegate(nullptr);
        m_downloader->cancel();
    }
}

void CloudExternalFileDownloader::cancel() {
    syncCompleted(nullptr, QString(), QVariant(), QString());
    CloudTask::cancel();
}

void CloudExternalFileDownloader::syncCompleted(CloudTask *task, const QString &fileId,
                                                const QVariant &userInfo, const QString &error) {
    (void)task;
    (void)userInfo;
    CloudExternalFileDownloaderDelegate *delegate = m_delegate;
    Completion completion = std::move(m_onCompletion);
    // Reported at most once.
    m_onCompletion = nullptr;
    // Cleared before the call below, so a nested cancel() finds no delegate and cannot report
    // twice.
    m_delegate = nullptr;
    // Success is a null error string; an empty but non-null one counts as a failure. cancel()
    // passes a null id, so the delegate sees no file then either.
    if (delegate)
        delegate->externalFileDownloadCompleted(this, completion, error.isNull() ? fileId : QString());
}

void CloudExternalFileDownloader::download(const CloudFileSynchronizerPtr &downloader,
                                           const QString &fileId) {
    // A second call with a synchronizer only warns and leaves the first download running.
    if (m_downloader || !downloader) {
        qWarning("Error in Cloud external file downloader");
        if (!downloader)
            syncCompleted(nullptr, QString(), QVariant(), QStringLiteral("No file synchronizer"));
        return;
    }
    m_downloader = downloader;
    m_downloader->getMostRecentVersionForFileId(fileId, QVariant());
}

} // namespace quorvix
