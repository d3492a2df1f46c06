#pragma once

#include "clouds/kit/cloud_initialization_task.h"

namespace quorvix {

class WebDAVCloud;
struct WebDAVResult;

// The check after every sign-in of a WebDAV service: the application folder
// "/Quorvix" must exist on the server. Offline, an earlier success of the
// same account counts (a first connection cannot be made offline). A refused
// sign-in, or a first connection that cannot be confirmed, disconnects the
// service again (WebDAVCloud::delayedReauthorize). Reports once to its
// service; a cancelled task never.
class WebDAVInitializationTask : public CloudReportingInitializationTask<WebDAVCloud> {
public:
    WebDAVInitializationTask(WebDAVCloud *delegate,
                             bool previousSuccess); // initWithDelegate:previousSuccess:

    void execute() override;
    bool previousSuccess() const { return m_previousSuccess; }

protected:
    // The check with the network available.
    virtual void check() = 0;
    WebDAVCloud *service() const { return m_delegate; }
    // An MKCOL of the application folder failed: the common rule.
    void folderNotMade(const WebDAVResult &result);

private:
    bool m_previousSuccess;
};

// Nextcloud: PROPFIND of the folder, MKCOL only when it is not there; an
// MKCOL answered 405 (something is there) checks once more 5 seconds later.
class NextCloudInitializationTask : public WebDAVInitializationTask {
public:
    static constexpr double RetryDelaySeconds = 5.0;
    using WebDAVInitializationTask::WebDAVInitializationTask;
    int retries() const { return m_retries; }

protected:
    void check() override;

private:
    void createSandboxDirectory();
    int m_retries = 0;
};

// Nutstore: MKCOL of the folder. A folder that is there already (405) counts
// once a PROPFIND shows it is a folder.
class NutstoreInitializationTask : public WebDAVInitializationTask {
public:
    using WebDAVInitializationTask::WebDAVInitializationTask;

protected:
    void check() override;

private:
    void confirmExistingFolder(const WebDAVResult &refused);
};

} // namespace quorvix
