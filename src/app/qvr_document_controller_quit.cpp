// Quitting: every map saved without asking (or kept in a recovery file), the
// map shown remembered for the next start, and the work that must finish
// before the process ends listed in the termination window while it runs.
#include "app/qvr_document_controller.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <utility>

#include "app/app_notifications.h"
#include "app/history_list.h"
#include "app/qv1_editor_document.h"
#include "app/shell_services.h"
#include "app/termination_window_controller.h"
#include "platform/quorvix_error.h"
#include "platform/user_defaults.h"
#include "store/editor_interface.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_storage.h"
#include "window/shell/editor_window_host.h"

namespace quorvix {

void QvrDocumentController::requestQuit() {
    // A quit asked for while one is being decided (a window closing as part
    // of it) is the same quit.
    if (m_quitting)
        return;
    m_quitting = true;
    const TerminateReply reply = applicationShouldTerminate();
    m_quitting = false;
    if (reply == TerminateReply::TerminateNow)
        terminate();
}

void QvrDocumentController::terminate() {
    applicationWillTerminate();
    if (m_terminateHandler && !m_terminateCalled) {
        m_terminateCalled = true;
        m_terminateHandler();
    }
}

void QvrDocumentController::saveWindowStates() {
    // The windows stay open through a quit that ends at once: each keeps its frame and layout now.
    for (QV1EditorDocument *document : std::as_const(m_documents))
        if (EditorWindowHost *host = document->windowHost())
            host->saveWindowState();
}

QvrDocumentController::TerminateReply QvrDocumentController::applicationShouldTerminate() {
    saveWindowStates();
    postWillTerminateNotification();
    // A map that neither its save nor a recovery copy could keep stays open and
    // edited; the services go on with their work.
    if (!commitAllEditorsForQuit()) {
        postQuitCancelledNotification();
        return TerminateReply::Cancel;
    }
    if (!keepStoreFoldersForQuit()) {
        postQuitCancelledNotification();
        return TerminateReply::Cancel;
    }
    terminateSingletonDocument();
    if (m_terminationProcesses)
        return m_terminationProcesses->isEmpty() ? TerminateReply::TerminateNow : TerminateReply::Cancel;

    m_terminationProcesses = std::make_unique<QList<std::shared_ptr<TerminationProcess>>>();
    auto start = [this](const std::shared_ptr<TerminationProcess> &process) {
        if (!process || process->completed())
            return;
        m_terminationProcesses->append(process);
        process->setDelegate(this);
        process->run();
    };
    start(createCleanupLocalImagesProcess());
    for (const auto &process : m_services->startCloudTerminationProcesses())
        start(process);
    // A process may have completed while it was started.
    if (m_terminationProcesses->isEmpty())
        return TerminateReply::TerminateNow;

    // Work remains: the editor windows close and the termination window lists it.
    for (QV1EditorDocument *document : std::as_const(m_documents)) {
        if (document->windowHost())
            document->windowHost()->closeWindow();
    }
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                window->close();
        }
        m_terminationWindow = new TerminationWindowController(m_terminationProcesses.get());
        connect(m_terminationWindow, &TerminationWindowController::quitAnywayRequested, this,
                &QvrDocumentController::quitAnyway);
        m_terminationWindow->show();
    }
    return TerminateReply::Cancel;
}

bool QvrDocumentController::keepStoreFoldersForQuit() {
    if (m_terminated || m_storeFoldersLossAccepted)
        return true;
    QuorvixError written;
    if (m_services->keepLocalStoreFolders(&written))
        return true;
    const QuorvixError error =
        localizedError(StoreErrorWriteFailed, "quit_store_folders_not_kept_error", QString(),
                       written.failureReason.isEmpty() ? written.description : written.failureReason);
    // Asked in the main window, or in any window left; with none the quit goes on and says why.
    EditorWindowHost *host = m_singletonDocument ? m_singletonDocument->windowHost() : nullptr;
    for (QV1EditorDocument *document : std::as_const(m_documents))
        if (!host)
            host = document->windowHost();
    if (!host) {
        qWarning("%s %s", qPrintable(error.description), qPrintable(error.failureReason));
        return true;
    }
    m_storeFoldersLossAccepted = host->askQuitAnyway(error);
    return m_storeFoldersLossAccepted;
}

bool QvrDocumentController::commitAllEditorsForQuit() {
    // Every registered editor in the registry's order; ours keep what they
    // cannot save in a recovery file.
    bool allKept = true;
    for (EditorInterface *editor : EditorInterfaces::getEditorInterfaces()) {
        if (auto *document = dynamic_cast<QV1EditorDocument *>(editor))
            allKept = document->commitForQuit() && allKept;
        else
            editor->commitEditor();
    }
    return allKept;
}

void QvrDocumentController::terminateSingletonDocument() {
    if (m_terminated)
        return;
    m_terminated = true;
    for (QV1EditorDocument *document : std::as_const(m_documents))
        document->setTerminated();
    const QString historyFile = historyFileName();
    if (!historyFile.isEmpty())
        RecentHistoryList::instance().saveNavigationHistory(historyFile);
    if (!m_singletonDocument)
        return;
    rememberMainEditorMap();
    UserDefaults::standardUserDefaults().synchronize();
    removeDocument(m_singletonDocument);
}

void QvrDocumentController::rememberMainEditorMap() {
    if (!m_singletonDocument)
        return;
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (MindMapStorage *storage = m_singletonDocument->currentStorage()) {
        defaults.setString(ReopenProviderIdKey, storage->providerId());
        defaults.setString(ReopenMindMapIdKey, storage->id());
    } else {
        defaults.removeObjectForKey(ReopenProviderIdKey);
        defaults.removeObjectForKey(ReopenMindMapIdKey);
    }
}

std::shared_ptr<TerminationProcess> QvrDocumentController::createCleanupLocalImagesProcess() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (!defaults.boolForKey(QStringLiteral("cleanupLocalImages")))
        return nullptr;
    const qint64 counter = defaults.integerForKey(CleanupCounterKey);
    if (counter < CleanupEveryQuits - 1) {
        defaults.setInteger(CleanupCounterKey, std::max<qint64>(counter, 0) + 1);
        return nullptr;
    }
    defaults.setInteger(CleanupCounterKey, 0);
    return m_services->createCleanupLocalImagesProcess();
}

void QvrDocumentController::terminationProcessActionChanged(TerminationProcess *) {
    if (m_terminationWindow)
        m_terminationWindow->processesChanged();
}

void QvrDocumentController::terminationProcessCompleted(TerminationProcess *process) {
    if (!m_terminationProcesses)
        return;
    process->setDelegate(nullptr);
    m_terminationProcesses->removeIf(
        [process](const std::shared_ptr<TerminationProcess> &p) { return p.get() == process; });
    terminationProcessActionChanged(process);
    if (m_terminationProcesses->isEmpty()) {
        // Quits again from the event loop, outside the process's own call.
        QTimer::singleShot(0, this, &QvrDocumentController::requestQuit);
    }
}

TerminationWindowController *QvrDocumentController::terminationWindow() const {
    return m_terminationWindow.data();
}

void QvrDocumentController::quitAnyway() {
    if (m_terminationProcesses) {
        for (const auto &process : std::as_const(*m_terminationProcesses))
            process->setDelegate(nullptr);
    }
    terminate();
}

bool QvrDocumentController::mainWindowShouldClose() {
    if (m_terminated)
        return true;
    // As at Quit: the services learn of the quit before the maps are saved for it.
    postWillTerminateNotification();
    m_committedForMainWindowClose = commitAllEditorsForQuit() && keepStoreFoldersForQuit();
    if (!m_committedForMainWindowClose)
        postQuitCancelledNotification(); // the window stays open and the application runs on
    return m_committedForMainWindowClose;
}

void QvrDocumentController::mainWindowWillClose() {
    // Committed once: a second commit would write a second recovery copy.
    if (!std::exchange(m_committedForMainWindowClose, false))
        commitAllEditorsForQuit();
    const QList<QV1EditorDocument *> documents = m_documents;
    for (QV1EditorDocument *document : documents) {
        if (document->isAssistantEditor())
            document->close();
    }
    terminateSingletonDocument();
    // The last window closed: the application quits.
    QTimer::singleShot(0, this, &QvrDocumentController::requestQuit);
}

void QvrDocumentController::applicationWillTerminate() {
    if (m_willTerminateDone)
        return;
    m_willTerminateDone = true;
    if (!m_terminated)
        saveWindowStates();
    postWillTerminateNotification();
    commitAllEditorsForQuit();
    terminateSingletonDocument();
    m_services->terminateCloudSessions();
    m_services->releaseLocalStore();
    UserDefaults::standardUserDefaults().synchronize();
}

} // namespace quorvix
