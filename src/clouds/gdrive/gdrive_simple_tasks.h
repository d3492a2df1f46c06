#pragma once

#include <QString>

#include <functional>
#include <memory>

#include "clouds/gdrive/gdrive_error.h"
#include "clouds/http/cloud_http_client.h"
#include "clouds/kit/cloud_id_drive_task.h"

namespace quorvix {

class GDrive;
class GDriveFileInfoItem;

// One of the user's commands on Drive that needs no file content: create a
// folder, rename, move to the trash, move to another folder. The service makes
// one task per command, registers it as a user task and starts it. The task
// sends its request(s), and only once Drive confirmed the change brings the
// file-info cache, the folder cache and the open editors up to date; files
// that were never uploaded are renamed or deleted locally without a request
// (a move needs the network even then). Every command ends in exactly one
// report: an error notification followed by the delegate's
// cloudTaskCompleted(), or, on success, a feedback item and cloudTaskCompleted().
// A request that Drive kept throttling ends with "try again later".
// cancel() stops the request without a report. Main thread only.
class GDriveSimpleTasks : public CloudIdDriveTask<GDrive> {
public:
    GDriveSimpleTasks(GDrive *service, CloudTaskCompletedDelegate *delegate); // initWithDelegate:
    ~GDriveSimpleTasks() override;

    bool busy() const override { return m_serviceTicket.isRunning(); }
    bool isReusableAfterCancel() const override { return false; }
    void cancel() override;

    // The service has made the name unique (a folder name is made unique here).
    void addFolder(const QString &name, const QString &parentFolderId);
    void renameFile(const QString &fileId, bool isFolder, const QString &newName,
                    const QString &parentFolderId);
    void deleteFile(const QString &fileId, bool isFolder, const QString &parentFolderId);
    void moveFile(const QString &fileId, bool isFolder, const QString &fromFolder, const QString &toFolder);
    void moveRefused(const QString &message) override {
        m_texts = &CloudMoveTexts;
        failed(message);
    }

    // The message of a failed request: "try again later" when Drive kept
    // throttling it or kept failing, else the error's default message.
    static QString errorMessage(const GDriveError &error);

private:
    const CloudCommandTexts &texts() const override { return *m_texts; }
    // The start of the command `texts` names: false when it has ended (at
    // work, signed out, offline with `networkFirst`; on an item, a file never
    // uploaded, which `local` changes here alone, or offline). Else its
    // progress shows and its request may go.
    bool start(const CloudCommandTexts &texts, bool networkFirst);
    bool startOnItem(const CloudCommandTexts &texts, bool networkFirst, const QString &fileId, bool isFolder,
                     const std::function<void(const std::shared_ptr<GDriveFileInfoItem> &record)> &local);
    // Forgets the ticket and ends the progress text.
    void answered();
    // Drive no longer has the item: forgets it here; the message for the user.
    QString itemGone(const QString &fileId, bool isFolder, const QString &parentFolderId);
    void handleMoveError(const QString &fileId, bool isFolder, const QString &parentFolder,
                         const GDriveError &error);
    void sendMove(const QString &fileId, bool isFolder, const QString &fromFolder, const QString &toFolder,
                  const QStringList &parents);

    CloudHttpCall m_serviceTicket;
    const CloudCommandTexts *m_texts = &CloudAddFolderTexts;
};

} // namespace quorvix
