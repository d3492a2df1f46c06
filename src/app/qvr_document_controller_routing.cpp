// Files and URLs handed to the application: from the command line while it
// starts, and from later processes while it runs.
#include "app/qvr_document_controller.h"

#include <QApplication>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include "app/qv1_editor_document.h"
#include "app/shell_services.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_storage.h"

namespace quorvix {

namespace {

const QString MapMimeType = QStringLiteral("application/x-quorvix-mindmap");

// Only the exact lower-case extension names a map file for the routing;
// "MAP.QVRX" goes to the importer.
bool hasMapExtension(const QUrl &url) {
    return url.isLocalFile() && QFileInfo(url.toLocalFile()).suffix() == QLatin1String("qvrx");
}

bool isMapFileType(const QString &path) {
    if (QFileInfo(path).suffix() == QLatin1String("qvrx"))
        return true;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    return type.isValid() && type.inherits(MapMimeType);
}

QString filesProviderId() {
    return providerIdForType(ProviderType::Files);
}

// Whether a dialog, a menu or a drag holds the application in a loop of its own (the
// application's own loop is the first): the code that opened it goes on once it ends.
bool inLoopOfItsOwn() {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    return QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
           QThread::currentThread()->loopLevel() > 1;
}

} // namespace

void QvrDocumentController::openHandedOver(const QList<QUrl> &files, const QList<QUrl> &urls) {
    for (const QUrl &file : files)
        m_handedOver.append({file, true});
    for (const QUrl &url : urls)
        m_handedOver.append({url, false});
    // A map opened under a dialog would be the one the dialog's answer acts on (all topics of
    // the map deleted, a style applied): the dialog comes to the front to be answered first.
    if (inLoopOfItsOwn()) {
        if (QWidget *dialog = QApplication::activeModalWidget()) {
            dialog->window()->raise();
            dialog->activateWindow();
        }
    }
    openWaitingHandOvers();
}

void QvrDocumentController::openWaitingHandOvers() {
    if (m_handedOver.isEmpty())
        return;
    if (inLoopOfItsOwn()) {
        // Looked at again a moment later: a dialog's end sends the application no event of its own.
        if (!m_handOverWait) {
            m_handOverWait = new QTimer(this);
            m_handOverWait->setSingleShot(true);
            m_handOverWait->setInterval(100);
            connect(m_handOverWait, &QTimer::timeout, this, &QvrDocumentController::openWaitingHandOvers);
        }
        m_handOverWait->start();
        return;
    }
    for (const auto &[url, isFile] : std::exchange(m_handedOver, {})) {
        if (m_terminated)
            return;
        if (isFile)
            openDocumentWithContentsOfURL(url);
        else
            handleUrlEvent(url);
    }
}

void QvrDocumentController::openDocumentWithContentsOfURL(const QUrl &url) {
    if (!m_singletonDocument) {
        // Still starting: an outline is read into the main editor once it is
        // there; another file becomes the map the main editor reopens. A
        // file that cannot be opened leaves the keys as they were and is
        // reported once the window is there. Once a file is the main editor's,
        // the files after it wait for the main editor and open as later ones do.
        if (m_launchOutline || m_launchMapTaken) {
            if (!m_launchLaterFiles.contains(url))
                m_launchLaterFiles.append(url);
            return;
        }
        ShellServices::OutlineFile outline;
        if (readOutlineFile(url, &outline)) {
            m_launchOutline = std::move(outline);
            return;
        }
        QuorvixError error;
        QString providerId;
        const QString id = storageForLaunchFile(url, &providerId, &error);
        if (id.isEmpty()) {
            if (!error.isNull())
                m_launchOpenErrors.append(error);
            return;
        }
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        defaults.setString(ReopenProviderIdKey, providerId);
        defaults.setString(ReopenMindMapIdKey, id);
        m_launchMapTaken = true;
        return;
    }
    QuorvixError error;
    // The window that shows the file comes to the front, as one opened for it does: a file
    // read into the main editor left that window behind the program it was opened from.
    if (QV1EditorDocument *shown = handleOpenDocumentWithContentsOfURL(url, &error)) {
        shown->showWindows();
        return;
    }
    if (!error.isNull()) {
        if (QV1EditorDocument *editor = verifySingletonDocumentVisible())
            editor->presentError(error);
    }
}

QString QvrDocumentController::storageForLaunchFile(const QUrl &url, QString *providerId,
                                                    QuorvixError *error) {
    const QString path = url.toLocalFile();
    if (!isReadableFile(url, error))
        return QString();
    if (isMapFileType(path) && isLocalMindMapFile(path)) {
        const QString guid = QFileInfo(path).completeBaseName();
        if (!m_services->localStoreKnowsGuid(guid)) {
            setError(error, unknownStoreFileError());
            return QString();
        }
        *providerId = providerIdForType(ProviderType::Local);
        return guid;
    }
    if (hasMapExtension(url)) {
        *providerId = filesProviderId();
        return m_services->openFileWithFilesProvider(path, error);
    }
    *providerId = providerIdForType(ProviderType::Local);
    return m_services->importDocument(path, error);
}

QV1EditorDocument *QvrDocumentController::handleOpenDocumentWithContentsOfURL(const QUrl &url,
                                                                              QuorvixError *error) {
    if (!m_singletonDocument || !isReadableFile(url, error))
        return nullptr;
    const QString path = url.toLocalFile();
    if (isMapFileType(path) && isLocalMindMapFile(path)) {
        const QString guid = QFileInfo(path).completeBaseName();
        if (m_services->localStoreKnowsGuid(guid) && openLocalMindMapOnGuid(guid))
            return verifySingletonDocumentVisible();
        setError(error, unknownStoreFileError());
        return nullptr;
    }
    if (hasMapExtension(url)) {
        const QString id = m_services->openFileWithFilesProvider(path, error);
        if (id.isNull())
            return nullptr;
        const auto provider = MindMapProviders::instance().getProviderByType(ProviderType::Files);
        if (!provider)
            return nullptr;
        return openInAssistantEditor(provider.get(), id, path);
    }
    if (!importDocumentWithContentsOfURL(url, error))
        return nullptr;
    return verifySingletonDocumentVisible();
}

bool QvrDocumentController::importDocumentWithContentsOfURL(const QUrl &url, QuorvixError *error) {
    ShellServices::OutlineFile outline;
    if (m_singletonDocument && readOutlineFile(url, &outline))
        return openOutlineInEditor(verifySingletonDocumentVisible(), outline, error);
    const QString guid = m_services->importDocument(url.toLocalFile(), error);
    if (guid.isEmpty())
        return false;
    openLocalMindMapOnGuid(guid);
    return true;
}

bool QvrDocumentController::openFileInEditor(QV1EditorDocument *editor, const QString &path,
                                             QuorvixError *error) {
    if (!editor || !isReadableFile(QUrl::fromLocalFile(path), error))
        return false;
    // A map file of the local store is the store's map, never a second copy of it.
    if (isMapFileType(path) && isLocalMindMapFile(path)) {
        const QString guid = QFileInfo(path).completeBaseName();
        const auto local = MindMapProviders::localProvider();
        if (!local || !m_services->localStoreKnowsGuid(guid)) {
            setError(error, unknownStoreFileError());
            return false;
        }
        editor->openStorage(local.get(), guid, QVariant());
        return true;
    }
    if (hasMapExtension(QUrl::fromLocalFile(path))) {
        const QString id = m_services->openFileWithFilesProvider(path, error);
        const auto provider = MindMapProviders::instance().getProviderByType(ProviderType::Files);
        if (id.isEmpty() || !provider)
            return false;
        editor->openStorage(provider.get(), id, QVariant());
        return true;
    }
    // Another format becomes a new map of the store, shown here.
    ShellServices::OutlineFile outline;
    if (readOutlineFile(QUrl::fromLocalFile(path), &outline))
        return openOutlineInEditor(editor, outline, error);
    const QString guid = m_services->importDocument(path, error);
    const auto local = MindMapProviders::localProvider();
    if (guid.isEmpty() || !local)
        return false;
    editor->openStorage(local.get(), guid, QVariant());
    return true;
}

bool QvrDocumentController::readOutlineFile(const QUrl &url, ShellServices::OutlineFile *outline) const {
    const QString path = url.toLocalFile();
    if (!url.isLocalFile() || hasMapExtension(url) || isMapFileType(path) || !QFileInfo(path).isFile())
        return false;
    return m_services->readOutlineFile(path, outline);
}

bool QvrDocumentController::openOutlineInEditor(QV1EditorDocument *editor,
                                                const ShellServices::OutlineFile &outline, QuorvixError *error) {
    const auto local = MindMapProviders::localProvider();
    if (!editor || !local)
        return false;
    const QString guid = m_services->addMapForOutline();
    const std::shared_ptr<MindMapStorage> storage = guid.isEmpty() ? nullptr : local->createStorage(guid);
    if (!storage) {
        m_services->removeMapForOutline(guid);
        setError(error, importFailedError(outline.path, QuorvixError()));
        return false;
    }
    QuorvixError reason;
    if (editor->openOutline(storage, outline.data, outline.format, &reason))
        return true;
    m_services->removeMapForOutline(guid);
    if (!reason.isNull())
        setError(error, importFailedError(outline.path, reason));
    return false;
}

bool QvrDocumentController::isReadableFile(const QUrl &url, QuorvixError *error) {
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (url.isLocalFile() && info.isFile() && info.isReadable())
        return true;
    // A folder is there and may be read: what it is not is a map.
    const char *reason = url.isLocalFile() && info.isDir() ? "open_folder_message" : "open_file_missing_message";
    setError(error, QuorvixErrorWithDetails(OpenFromDesktopError,
                                            localizedString(QStringLiteral("open_from_finder_error_title")),
                                            localizedString(QString::fromLatin1(reason))
                                                .arg(url.toDisplayString(QUrl::PreferLocalFile))));
    return false;
}

QuorvixError QvrDocumentController::unknownStoreFileError() {
    return QuorvixErrorWithDetails(OpenFromDesktopError,
                                   localizedString(QStringLiteral("open_from_finder_error_title")),
                                   localizedString(QStringLiteral("open_from_finder_error_message")));
}

void QvrDocumentController::handleUrlEvent(const QUrl &url) {
    // Only the sign-in's own redirect is taken; any other address is dropped
    // without a trace (it may carry an authorisation code).
    if (!url.isValid())
        return;
    for (const QUrl &redirect : m_services->registeredRedirectUrls()) {
        if (redirect.isValid() && url.scheme() == redirect.scheme() && url.host() == redirect.host() &&
            url.port() == redirect.port() && url.path() == redirect.path() && url.userInfo().isEmpty()) {
            m_services->handleAuthorizationUrl(url);
            return;
        }
    }
}

void QvrDocumentController::applicationShouldHandleReopen() {
    if (m_singletonDocument)
        m_singletonDocument->showWindows();
}

void QvrDocumentController::receiveWakeNote() {
    m_services->systemDidWake();
}

} // namespace quorvix
