#pragma once

#include <QString>

#include <functional>

#include "store/cloud/cloud_file_synchronizer.h"

namespace quorvix {

class CloudExternalFileDownloaderDelegate;

// Fetches the newest version of one cloud file (a picture, a linked document)
// through a file synchronizer and hands it to its service, which calls the
// callback with the local copy; it reports at most once.
class CloudExternalFileDownloader : public CloudTask, public CloudFileSynchronizerDelegate {
public:
    using Completion = std::function<void(const QString &localPath, const QString &link)>;

    CloudExternalFileDownloader(CloudExternalFileDownloaderDelegate *delegate, Completion onCompletion);
    ~CloudExternalFileDownloader() override;

    bool busy() const override { return m_downloader && m_downloader->busy(); }
    // Reports completion without a file, then stops the progress display.
    void cancel() override;
    void syncCompleted(CloudTask *task, const QString &fileId, const QVariant &userInfo,
                       const QString &error) override;
    // Once per downloader: keeps the synchronizer and asks it for the most recent version.
    void download(const CloudFileSynchronizerPtr &downloader, const QString &fileId);

    CloudFileSynchronizerPtr fileSynchronizer() const { return m_downloader; }

private:
    Completion m_onCompletion;
    CloudExternalFileDownloaderDelegate *m_delegate;
    CloudFileSynchronizerPtr m_downloader;
};

} // namespace quorvix
