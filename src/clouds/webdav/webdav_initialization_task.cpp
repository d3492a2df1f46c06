/*
 * Settles whether a signed-in WebDAV service is ready for use, by making sure the application
 * folder exists on its server. execute() handles what needs no request, then a subclass's check()
 * sends one, whose handler either ends the task through completed() or starts a follow-up step.
 * Where signInFailed() is called it comes before completed(false), so the service learns the cause
 * before the result.
 */
#include "clouds/webdav/webdav_initialization_task.h"

#include <QTimer>

#include "clouds/webdav/webdav_cloud.h"
#include "clouds/webdav/webdav_request_manager.h"
#include "store/cloud/cloud_clock.h"

namespace quorvix {

namespace {

const QString SandboxFolder = QStringLiteral("/Quorvix");

} // namespace

WebDAVInitializationTask::WebDAVInitializationTask(WebDAVCloud *delegate, bool previousSuccess)
    : CloudReportingInitializationTask(delegate), m_previousSuccess(previousSuccess) {}

void WebDAVInitializationTask::execute() {
    if (!m_delegate)
        return;
    if (!m_delegate->networkAvailable()) {
        if (!m_previousSuccess)
            m_delegate->delayedReauthorize();
        completed(m_previousSuccess);
        return;
    }
    if (!m_delegate->webDavManager()) {
        completed(false);
        return;
    }
    check();
}

// After an earlier success only a 401 speaks against the account: a 500 then just fails the task,
// while the same 500 on a first connection also goes to signInFailed().
void WebDAVInitializationTask::folderNotMade(const WebDAVResult &result) {
    if (result.status() != 401 && m_previousSuccess) {
        completed(false);
        return;
    }
    m_delegate->signInFailed(result);
    completed(false);
}

// ---- Nextcloud ----

void NextCloudInitializationTask::check() {
    m_call = service()->webDavManager()->propfind(
        service()->buildDavURLString(SandboxFolder), 0, m_life.guard([this](const WebDAVResult &result) {
            if (result.ok()) {
                completed(true);
            } else if (result.isTransportFailure()) {
                if (!previousSuccess())
                    service()->signInFailed(result);
                completed(false);
            } else if (result.status() == 401) {
                service()->signInFailed(result);
                completed(false);
            } else {
                // Not only a 404 leads here: after a 500, too, the MKCOL is tried and its own
                // answer decides.
                createSandboxDirectory();
            }
        }));
}

void NextCloudInitializationTask::createSandboxDirectory() {
    WebDAVRequestManager *manager = service()->webDavManager();
    if (!manager) {
        completed(false);
        return;
    }
    m_call = manager->mkcol(
        service()->buildDavURLString(SandboxFolder.mid(1)), m_life.guard([this](const WebDAVResult &result) {
            if (result.ok()) {
                completed(true);
                return;
            }
            // Only a 405 raises the count, as && stops before it otherwise. The first makes it 1
            // and runs execute() again, which tests network and manager anew; a second makes it 2
            // and falls through to folderNotMade().
            if (result.status() == 405 && ++m_retries <= 1) {
                // Something is there already: the whole check once more, a little later.
                QTimer::singleShot(service()->clock()->timerInterval(RetryDelaySeconds), service(),
                                   m_life.guard([this] { execute(); }));
                return;
            }
            folderNotMade(result);
        }));
}

// ---- Nutstore ----

void NutstoreInitializationTask::check() {
    m_call = service()->webDavManager()->mkcol(
        service()->buildDavURLString(SandboxFolder), m_life.guard([this](const WebDAVResult &result) {
            if (result.ok()) {
                completed(true);
            } else if (result.status() == 401 || result.status() == 400) {
                // A 400 counts as a refused sign-in here even after an earlier success, which
                // folderNotMade() would not do.
                service()->signInFailed(result);
                completed(false);
            } else if (result.status() == 405) {
                confirmExistingFolder(result);
            } else {
                folderNotMade(result);
            }
        }));
}

void NutstoreInitializationTask::confirmExistingFolder(const WebDAVResult &refused) {
    WebDAVRequestManager *manager = service()->webDavManager();
    if (!manager) {
        completed(false);
        return;
    }
    m_call = manager->propfind(
        service()->buildDavURLString(SandboxFolder), 0, m_life.guard([this, refused](const WebDAVResult &result) {
            // Success alone is not enough, since a plain file of that name answers too. Otherwise
            // the MKCOL's 405 is what gets reported.
            if (result.ok() && !result.resources.isEmpty() && result.resources.first().isCollection)
                completed(true);
            else
                folderNotMade(refused);
        }));
}

} // namespace quorvix
