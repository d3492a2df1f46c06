#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "clouds/dropbox/dropbox_client.h"
#include "store/cloud/cloud_task.h"

namespace quorvix {

// The base of every Dropbox request task, with the one rule by which a failed
// request becomes a message.
class DropboxTask : public CloudTask {
public:
    ~DropboxTask() override;
    void cancel() override;
    bool isReusableAfterCancel() const override { return false; }
    DropboxClient *dropboxClient() const { return m_dropboxClient; }
    void setDropboxClient(DropboxClient *client) { m_dropboxClient = client; }

    // The first non-empty of: the service's text for the user; the error
    // content; the connection's failure; the route error; "db_unspecified_error".
    // A throttled request or a server failure that outlasted every try gives
    // "cloud_try_again_later": the file stays queued.
    static QString getDBErrorDescription(const DropboxError &error);

protected:
    DropboxClient *m_dropboxClient = nullptr; // not owned: the service's, taken when a request starts
};

// The folder listings of this run, keyed by lower-case folder path: what the
// lister saw last. Only the names are kept here until the lister needs more.
class DropboxBrowsingCache {
public:
    void store(const QString &folder, const QStringList &names);
    // The folder's last listing names the file (compared ignoring case).
    bool contains(const QString &folder, const QString &fileName) const;
    // Forgets the folder and its subfolders.
    void directoryDeleted(const QString &folder);
    void clear() { m_folders.clear(); }

private:
    static QString key(const QString &folder);
    QHash<QString, QStringList> m_folders;
};

} // namespace quorvix
