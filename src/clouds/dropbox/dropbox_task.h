#pragma once

#include <QString>

#include "clouds/dropbox/dropbox_client.h"
#include "store/cloud/cloud_task.h"

namespace quorvix {

class MindMapProvider;

// The base of every Dropbox request task, with the one rule by which a failed
// request becomes a message.
class DropboxTask : public CloudTask {
public:
    ~DropboxTask() override;
    void cancel() override;
    bool isReusableAfterCancel() const override { return false; }

    // The first non-empty of: the service's text for the user; the error
    // content; the connection's failure; the route error; "db_unspecified_error".
    // A throttled request or a server failure that outlasted every try gives
    // "cloud_try_again_later": the file stays queued.
    static QString getDBErrorDescription(const DropboxError &error);
    // The text a user task ends with: as above, except that a throttled
    // request (429, or "too_many_write_operations") asks the user to try again later.
    static QString getTaskErrorDescription(const DropboxError &error);
    // The plain sentence for an account out of space when the service refused
    // for that (a write's "insufficient_space", a move's or copy's
    // "insufficient_quota"), else empty: the one place a refusal for room is
    // told, for the synchronizer and the user tasks alike.
    static QString storageFullDescription(const DropboxError &error, const MindMapProvider *provider);

protected:
    DropboxClient *m_dropboxClient = nullptr; // not owned: the service's, taken when a request starts
};

} // namespace quorvix
