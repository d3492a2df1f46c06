#include "app/qv1_editor_document.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimeZone>

#include <chrono>

#include "app/app_notifications.h"
#include "app/history_menu.h"
#include "app/map_recovery_files.h"
#include "app/menus/url_redirector.h"
#include "app/qvr_document_controller.h"
#include "base/data_helpers.h"
#include "canvas/link_follower.h"
#include "canvas/local_file_confirmation.h"
#include "canvas/mind_map_editor.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "formats/document/slides_filer.h"
#include "model/custom_image_store.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/map_slides.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_listeners.h"
#include "model/mind_map_node.h"
#include "model/mind_map_serializer.h"
#include "model/node_layout_params.h"
#include "platform/first_frame_gate.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/document_panels.h"
#include "store/document_services.h"
#include "store/documents_storage.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_storage.h"
#include "store/storage_write_lock.h"

namespace quorvix {

namespace {

const QString AutoSaveMindMapsKey = QStringLiteral("autoSaveMindMaps");

// The modification date of a local file, or null.
QDateTime urlFileTime(const QUrl &url) {
    if (!url.isLocalFile())
        return QDateTime();
    const QFileInfo info(url.toLocalFile());
    return info.exists() ? info.lastModified() : QDateTime();
}

// An error's description and reason in one line, as the reason of another error.
QString errorText(const QuorvixError &error) {
    return QStringList({error.description, error.failureReason}).join(QLatin1Char(' ')).trimmed();
}

} // namespace

QV1EditorDocument::Clock QV1EditorDocument::systemClock() {
    return [] {
        using namespace std::chrono;
        const auto sinceStart = duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
        return QDateTime::fromMSecsSinceEpoch(sinceStart.count(), QTimeZone::utc());
    };
}

QV1EditorDocument::QV1EditorDocument(QvrDocumentController *controller) : EditorDocument(controller) {
    setFileType(MindMapTypeName);
    m_autoSaveTimer.setInterval(AutoSaveTickSeconds * 1000);
    connect(&m_autoSaveTimer, &QTimer::timeout, this, &QV1EditorDocument::autoSaveTimerTick);
    m_newMapEditingTimer.setSingleShot(true);
    m_newMapEditingTimer.setInterval(NewMapEditingDelayMs);
    connect(&m_newMapEditingTimer, &QTimer::timeout, this, &QV1EditorDocument::delayedStartEditingNewMap);
    m_titleObserver = NotificationCenter::defaultCenter().addObserver(
        MindMapTitleChangedNotification, mindMap(), [this](const Notification &) { centralThemeChanged(); },
        this);
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    m_autoSaveMindMaps = defaults.boolForKey(AutoSaveMindMapsKey);
    m_defaultsConnection = connect(&defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key == AutoSaveMindMapsKey)
            setAutoSaveMindMaps(UserDefaults::standardUserDefaults().boolForKey(AutoSaveMindMapsKey));
    });
}

QV1EditorDocument::~QV1EditorDocument() {
    // The window goes while this document is whole: as it lets go it still asks
    // the document it shows (map, slides) through the window's interface, which
    // is gone once the editor document's own destructor runs.
    setWindowHost(nullptr);
    disconnect(m_defaultsConnection);
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    detachFromStorage();
    m_nextAutoSaveTime = QDateTime();
    m_restorePoint.reset();
}

QString QV1EditorDocument::title() const {
    return m_currentStorage ? m_currentStorage->title() : QStringLiteral("");
}

void QV1EditorDocument::reportWarning(const QString &message, const QString &titleKey) {
    // Kept in the message log as well: it names a file the user may need later.
    FeedbackCenter &center = FeedbackCenter::feedbackCenter();
    center.showEditorNotification(center.addItemWithTitle(localizedString(titleKey), message, 1));
}

// ---- opening ---------------------------------------------------------------

void QV1EditorDocument::openStorage(MindMapProvider *provider, const QString &storageId,
                                    const QVariant &info) {
    QuorvixError openError;
    if (!openStorage(provider, storageId, info, &openError))
        presentError(openError);
}

bool QV1EditorDocument::openStorage(MindMapProvider *provider, const QString &storageId, const QVariant &info,
                                    QuorvixError *error) {
    if (!m_currentStorage && (!provider || storageId.isEmpty()))
        return true;
    QVariant request = info;
    bool fromBackNavigation = false;
    if (info.userType() == qMetaTypeId<HistoryStackParcel>()) {
        const auto parcel = info.value<HistoryStackParcel>().parcel();
        request = parcel ? QVariant::fromValue(parcel) : QVariant();
        fromBackNavigation = true;
    }

    QuorvixError openError;
    bool openFailed = false;
    if (m_currentStorage && provider && m_currentStorage->isEqual(provider, storageId)) {
        // Already shown: only a request for another element counts as a move.
        if (request.userType() == QMetaType::QString) {
            const QString guid = request.toString();
            if (!guid.isEmpty() &&
                QString::compare(guid, mindMap()->selectedElementGuid(), Qt::CaseInsensitive) &&
                mindMap()->elementWithGuid(guid))
                m_backwardStack.push(captureCurrentState());
        }
    } else {
        HistoryPointPtr left;
        if (!leaveShownMap(&left))
            return true;
        const std::shared_ptr<MindMapStorage> storage =
            controller() ? controller()->produceStorage(provider, storageId) : nullptr;
        if (storage) {
            m_restorePoint.reset();
            const HistoryPoint shown(storage->providerId(), storage->id());
            RecentHistoryList::instance().removeFromHistory(&shown);
            openFailed = !attachToStorage(storage, &openError);
        }
        // A map that cannot be read leaves the map shown before on show, as it was (it was saved
        // when left), rather than an empty editor.
        const auto before =
            openFailed && left ? MindMapProviders::instance().getProviderById(left->provider()) : nullptr;
        if (before) {
            openStorage(before.get(), left->mindMap(),
                        QVariant::fromValue(HistoryStackParcel(left->selectionParcel())), nullptr);
            setError(error, openError);
            return false;
        }
        if (left && !fromBackNavigation)
            m_backwardStack.push(left);
        announceMapSwitched();
    }

    // The element to show.
    if (request.userType() == QMetaType::QString) {
        if (MindMapElement *element = mindMap()->selectElementWithGuid(request.toString())) {
            if (MindMapNodeEditor *editor = mindMap()->nodeEditor())
                editor->scrollElementToCenter(element);
        } else if (!request.toString().isEmpty() && !openFailed) {
            // A link to a topic deleted since: the map shows, and the user hears why nothing is selected.
            FeedbackCenter::feedbackCenter().showEditorNotification(
                localizedString(QStringLiteral("editor_link_error_dialog_title")),
                localizedString(QStringLiteral("editor_linked_topic_not_found")), FeedbackStateError);
        }
    } else if (request.userType() == qMetaTypeId<std::shared_ptr<SelectionParcel>>()) {
        if (const auto parcel = request.value<std::shared_ptr<SelectionParcel>>())
            restoreSelectionState(*parcel);
    }
    if (openFailed)
        setError(error, openError);
    return !openFailed;
}

bool QV1EditorDocument::leaveShownMap(HistoryPointPtr *left) {
    commitModelessEditors();
    if (!m_currentStorage)
        return true;
    // A map that cannot be saved is not left: it stays shown and Edited.
    if (!commitEditor())
        return false;
    const HistoryPointPtr state = captureCurrentState();
    detachFromStorage();
    if (state)
        RecentHistoryList::instance().addPoint(state);
    *left = state;
    return true;
}

void QV1EditorDocument::announceMapSwitched() {
    NotificationCenter::defaultCenter().postNotification(AfterChangingMindMapNotification, this);
    emit mindMapSwitched();
    if (windowHost())
        windowHost()->mindMapSwitched();
}

bool QV1EditorDocument::openOutline(const std::shared_ptr<MindMapStorage> &storage, const QByteArray &data,
                                    int format, QuorvixError *error) {
    HistoryPointPtr left;
    if (!storage || !leaveShownMap(&left))
        return false;
    m_restorePoint.reset();
    m_outline = {data, format};
    const bool opened = attachToStorage(storage, error);
    m_outline = {};
    if (!opened) {
        // Bytes that are no map leave the map shown before as it was (it was saved when left).
        const auto provider =
            left ? MindMapProviders::instance().getProviderById(left->provider()) : nullptr;
        if (provider)
            openStorage(provider.get(), left->mindMap(),
                        QVariant::fromValue(HistoryStackParcel(left->selectionParcel())));
        else
            announceMapSwitched();
        return false;
    }
    if (left)
        m_backwardStack.push(left);
    // Named in the store's list at once; unsaved until the store's file is written.
    m_currentStorage->centralThemeChanged(mindMap()->title());
    setWindowTitleFromStorage();
    updateChangeCount(ChangeKind::Done);
    // The file is written once the window has shown the map, so that the
    // writing never holds up the first frame.
    FirstFrameGate::whenOpen(this, [this, written = std::weak_ptr<MindMapStorage>(storage)] {
        const std::shared_ptr<MindMapStorage> shown = written.lock();
        if (shown && shown == m_currentStorage && !m_terminated && isDocumentEdited())
            saveDocument();
    });
    announceMapSwitched();
    return true;
}

void QV1EditorDocument::asyncOpenMindMap(const QString &providerId, const QString &mindMapId,
                                         const QVariant &info) {
    if (providerId.isEmpty() || mindMapId.isEmpty())
        return;
    const std::shared_ptr<MindMapProvider> provider =
        MindMapProviders::instance().getProviderById(providerId);
    if (!provider) {
        // A service this run does not have (no longer offered, or a damaged record): as a map gone.
        FeedbackCenter::feedbackCenter().showEditorMessage(
            localizedString(QStringLiteral("map_list_map_not_found")), 1);
        return;
    }
    if (!provider->isInitialized()) {
        // Only the latest waiting request is remembered; its info is dropped.
        m_restorePoint = HistoryPoint::historyPoint(providerId, mindMapId);
        stopObservingProviderInitialization();
        m_providerObserver = NotificationCenter::defaultCenter().addObserver(
            MindMapProviderInitializedNotification, provider.get(),
            [this](const Notification &note) { providerInitializedNotification(note); }, this);
        return;
    }
    const bool shown = m_currentStorage && m_currentStorage->isEqual(provider.get(), mindMapId);
    if (provider->isAsynchrone()) {
        if (shown && !info.isValid())
            return;
        if (!shown) {
            provider->asyncOpenStorage(mindMapId, info, editorId());
            return;
        }
    } else if (!provider->isValidMapId(mindMapId)) {
        FeedbackCenter::feedbackCenter().showEditorMessage(
            localizedString(QStringLiteral("map_list_map_not_found")), 1);
        return;
    }
    openStorage(provider.get(), mindMapId, info);
}

void QV1EditorDocument::stopObservingProviderInitialization() {
    if (m_providerObserver) {
        NotificationCenter::defaultCenter().removeObserver(m_providerObserver);
        m_providerObserver = 0;
    }
}

void QV1EditorDocument::providerInitializedNotification(const Notification &note) {
    if (!m_restorePoint) {
        stopObservingProviderInitialization();
        return;
    }
    const auto provider = MindMapProviders::instance().getProviderById(m_restorePoint->provider());
    if (!provider || note.object != provider.get())
        return;
    stopObservingProviderInitialization();
    const HistoryPointPtr point = m_restorePoint;
    asyncOpenMindMap(point->provider(), point->mindMap(), QVariant());
    m_restorePoint.reset();
}

bool QV1EditorDocument::attachToStorage(const std::shared_ptr<MindMapStorage> &storage, QuorvixError *error) {
    if (m_currentStorage)
        detachFromStorage();
    m_currentStorage = storage;
    if (!storage)
        return true;
    storage->setDelegate(this);
    storage->open();
    acquireWriteLock();
    // An editor without the lock shows the map read-only: the map takes no
    // steps and is never marked edited, so this editor never writes it.
    mindMap()->setReadOnly(forcedReadOnly());
    if (windowHost())
        windowHost()->setForcedReadOnly(forcedReadOnly());
    emit readOnlyChanged(forcedReadOnly());
    if (!loadDocumentFromStorage(error)) {
        detachFromStorage();
        return false;
    }
    MindMap *map = mindMap();
    DocumentInformation &info = map->documentInformation();
    // A map written by a newer version opens, but what that version added and this one does not
    // read is not written back: the user hears so before a save here drops it.
    if (info.loadedVersion() > lastQvrxDocumentVersion)
        reportWarning(localizedString(QStringLiteral("map_from_newer_version_message")),
                      QStringLiteral("map_from_newer_version_title"));
    if (info.isNewMap() && map->isEmpty() && !forcedReadOnly()) {
        // The store's new maps carry the placeholder "Central Theme" as their theme text: that is
        // no text of the user's, so the theme waits for its first text as one without any.
        const bool hasThemeText =
            info.hasDefaultThemeText() &&
            info.defaultTheme() != localizedString(QStringLiteral("mindmap_default_central_theme_text"));
        // Copies: making the new map clears the document information they come from.
        const QString guid = info.loadedGuid();
        const QString themeText = info.defaultTheme();
        map->newMindMap(guid, true, themeText);
        updateChangeCount(ChangeKind::Done);
        if (MindMapNode *theme = map->mainCentralTheme()) {
            theme->setLayout(NodeLayoutParams::getNewMindMapLayoutParams());
            if (!hasThemeText)
                theme->setEditingState(1);
            m_newMapEditingTimer.start();
        }
    } else if (m_writeLock) {
        makeLinksRelative();
    }
    if (!m_autoSaveTimer.isActive())
        m_autoSaveTimer.start();
    return true;
}

void QV1EditorDocument::delayedStartEditingNewMap() {
    if (mindMap()->nodes().size() == 1)
        mindMap()->editText();
}

void QV1EditorDocument::makeLinksRelative() {
    // Links to maps of the same cloud are made relative by the provider links
    // once they exist; local maps and files keep their links as they are.
}

void QV1EditorDocument::detachFromStorage() {
    m_trackingTitle = false;
    m_outsideVersionUnread = false;
    m_newMapEditingTimer.stop();
    const bool windDown = m_terminated || m_assistantTerminated;
    if (m_currentStorage && isDocumentEdited() && !windDown && mindMap()->enabled()) {
        // Changes that no save took: kept aside instead of being cleared away.
        QuorvixError error;
        const QString path = writeRecoveryFile(&error);
        if (!path.isEmpty())
            reportWarning(localizedString(QStringLiteral("recovery_file_written_message")).arg(path));
    }
    slides()->beginLoading();
    mindMap()->clearAndDisableDiagram();
    slides()->endLoading();
    m_autoSaveTimer.stop();
    releaseWriteLock();
    mindMap()->setReadOnly(false);
    mindMap()->setImageStore(CustomImageStore::localImageStore());
    if (m_currentStorage) {
        const std::shared_ptr<MindMapStorage> storage = std::move(m_currentStorage);
        m_currentStorage.reset();
        storage->setDelegate(nullptr);
        storage->close();
        storage->dispose();
    }
    if (!windDown) {
        setFileUrl(QUrl());
        setFileType(QStringLiteral(""));
        setFileModificationDate(QDateTime::currentDateTime());
        updateChangeCount(ChangeKind::Cleared);
        if (windowHost() && windowHost()->isWindowLoaded()) {
            windowHost()->setDocumentTitle(localizedString(QStringLiteral("editor_no_mindmap_selected")));
            windowHost()->setForcedReadOnly(false);
        }
    }
}

bool QV1EditorDocument::loadDocumentFromStorage(QuorvixError *error) {
    return loadDocument(error, nullptr);
}

namespace {

// A document parsed and checked already, read into the map as readFromData() reads a file.
class ParsedDocumentImporter final : public MindMapImporterInterface {
public:
    explicit ParsedDocumentImporter(ParsedMindMapState &parsed) : m_parsed(parsed) {}
    bool importMindMap() override {
        m_parsed.readIntoMindMap();
        return true;
    }

private:
    ParsedMindMapState &m_parsed;
};

} // namespace

bool QV1EditorDocument::loadDocument(QuorvixError *error, ParsedMindMapState *parsed) {
    updateChangeCount(ChangeKind::Cleared);
    undoManager()->removeAllActions();
    m_trackingTitle = false;
    if (!m_currentStorage) {
        detachFromStorage();
        updateRecyclerMap();
        return true;
    }
    const QUrl url = m_currentStorage->mindMapFileUrl();
    const QDateTime modified = urlFileTime(url);
    MindMapEditorScrollState scrollState;
    MindMapNodeEditor *editor = mindMap()->nodeEditor();
    if (editor) {
        editor->getEditorScrollState(&scrollState);
        scrollState.setRestoreMode(MindMapEditorScrollState::RestoreZoomAndPosition);
    }

    bool ok = false;
    slides()->beginLoading();
    mindMap()->setEnabled(true);
    mindMap()->setImageStore(m_currentStorage->imageStore());
    if (parsed) {
        ParsedDocumentImporter importer(*parsed);
        ok = mindMap()->importWithImporter(&importer, m_currentStorage->guid());
    } else {
        ok = readStoredMap(mindMap(), error);
    }
    SlidesFiler::loadSlides(slides(), m_currentStorage->getSlidesFileUrl());
    slides()->endLoading();

    if (m_reloadPreservesState && editor)
        editor->setEditorScrollState(&scrollState);
    m_trackingTitle = ok;
    if (ok)
        m_outsideVersionUnread = false;
    setFileUrl(url);
    setFileType(MindMapTypeName);
    setFileModificationDate(modified);
    setWindowTitleFromStorage();
    updateRecyclerMap();
    return ok;
}

bool QV1EditorDocument::readFromData(const QByteArray &data, const QString &typeName, QuorvixError *error) {
    return m_currentStorage && readMapData(mindMap(), data, typeName, error);
}

bool QV1EditorDocument::readMapData(MindMap *map, const QByteArray &data, const QString &typeName,
                                    QuorvixError *error) const {
    const int format = getMindMapFileFormatForTypeName(typeName);
    if (format == MindMapFormatXml && hasPKZIPSignature(data))
        return false;
    return map->readFromData(data, m_currentStorage->guid(), format, error);
}

bool QV1EditorDocument::readStoredBytes(QByteArray *data, QuorvixError *error) const {
    // A file that is no map the storage can unpack left nothing to read: the
    // unpacking says why, where the missing working copy would name no reason of the user's file.
    if (!m_currentStorage->isOpen() && !m_currentStorage->openError().isNull()) {
        setUnreadableMapError(error, QString());
        return false;
    }
    const QUrl url = m_currentStorage->mindMapFileUrl();
    QFile file(url.toLocalFile());
    if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        setUnreadableMapError(error, url.isLocalFile() ? file.errorString() : QString());
        return false;
    }
    *data = file.readAll();
    return true;
}

void QV1EditorDocument::setUnreadableMapError(QuorvixError *error, const QString &reason) const {
    // The storage's own reason (a damaged container, for one) says more than what became of the
    // copy it could not unpack.
    const QuorvixError cause = m_currentStorage ? m_currentStorage->openError() : QuorvixError();
    const QString shown = cause.isNull()                  ? reason
                          : cause.failureReason.isEmpty() ? cause.description
                                                          : cause.failureReason;
    // The map's file was read; what failed is the copy unpacked from it on this computer's disk
    // (full, or read-only), which the user would not look for under the map file's name.
    const char *key =
        cause.code == ContainerErrorWriteFailed ? "map_working_copy_not_written_error" : "map_file_unreadable_error";
    setLocalizedError(error, MapFileUnreadableError, key, QString(), shown);
}

bool QV1EditorDocument::readStoredMap(MindMap *map, QuorvixError *error) const {
    if (m_outline.format)
        return map->readFromData(m_outline.data, m_currentStorage->guid(), m_outline.format, error);
    QByteArray data;
    if (!readStoredBytes(&data, error)) {
        map->clearAndDisableDiagram();
        return false;
    }
    return readMapData(map, data, MindMapTypeName, error);
}

std::unique_ptr<ParsedMindMapState> QV1EditorDocument::parseStoredMap(QuorvixError *error) const {
    QByteArray data;
    if (!readStoredBytes(&data, error))
        return nullptr;
    // The storage's file is a plain map document, which the serializer's parse
    // checks whole, as reading it would; a zip container is none (see readMapData()).
    MindMapSerializer *serializer = MindMapSerializer::instance();
    if (!serializer || hasPKZIPSignature(data))
        return nullptr;
    return serializer->parseUndoState(mindMap(), data, error);
}

QByteArray QV1EditorDocument::dataOfType(const QString &typeName, QuorvixError *error) {
    if (!m_currentStorage)
        return QByteArray();
    mindMap()->assertIdentity(m_currentStorage->guid());
    const int format = getMindMapFileFormatForTypeName(typeName);
    if (format == MindMapFormatXml)
        return m_currentStorage->getMindMapExportData();
    if (format == MindMapFormatUnknown)
        return QByteArray();
    return mindMap()->dataOfType(format, error);
}

// ---- saving ----------------------------------------------------------------

bool QV1EditorDocument::commitEditor(QuorvixError *error) {
    if (!m_currentStorage)
        return true;
    commitModelessEditors();
    if (!isDocumentEdited())
        return true;
    if (m_outsideVersionUnread && !keepUnreadOutsideVersion(error))
        return false;
    if (!m_currentStorage->commitMindMap(mindMap(), slides(), error))
        return false;
    noteMapSaved();
    return true;
}

void QV1EditorDocument::noteMapSaved() {
    setFileUrl(m_currentStorage->mindMapFileUrl());
    setFileModificationDate(urlFileTime(fileUrl()));
    updateChangeCount(ChangeKind::Cleared);
    setWindowTitleFromStorage();
    m_autoSaveErrorShown = false;
}

void QV1EditorDocument::presentSaveFailure(const QuorvixError &error) {
    if (!windowHost() || !dynamic_cast<DocumentsStorage *>(m_currentStorage.get())) {
        presentError(error);
        return;
    }
    // A file that cannot be written (read-only, its folder gone or full) need
    // not hold the edits: they can go into another file.
    windowHost()->presentSaveFailure(error, [document = QPointer<QV1EditorDocument>(this)] {
        if (document)
            document->saveMapAs();
    });
}

void QV1EditorDocument::saveMapAs() {
    QuorvixError error;
    if (!saveMapToChosenFile(&error) && !error.isNull())
        presentSaveFailure(error);
}

bool QV1EditorDocument::saveMapToChosenFile(QuorvixError *error) {
    const std::shared_ptr<DocumentsStorage> storage =
        std::dynamic_pointer_cast<DocumentsStorage>(m_currentStorage);
    DocumentServices *services = DocumentServices::existingInstance();
    DocumentPanels *panels = services ? services->panels() : nullptr;
    if (!storage || !panels || m_terminated || m_assistantTerminated)
        return false;
    commitModelessEditors();
    const QFileInfo file(storage->securityScopedURL().toLocalFile());
    const QString path = panels->chooseNewMapFile(localizedString(QStringLiteral("action_save_document_as")),
                                                  file.absolutePath(), file.fileName());
    // The panel waited for the user: the editor may show another map by now.
    if (path.isEmpty() || m_currentStorage != storage)
        return false;
    if (!storage->commitMindMapAs(mindMap(), slides(), path, error))
        return false;
    // The file another program wrote and this editor could not read was not written over.
    m_outsideVersionUnread = false;
    noteMapSaved();
    return true;
}

bool QV1EditorDocument::keepUnreadOutsideVersion(QuorvixError *error) {
    // A file gone meanwhile holds nothing to keep.
    const QByteArray outside = m_currentStorage->getMindMapExportData();
    if (!outside.isEmpty()) {
        const QString directory = controller() ? controller()->recoveryDirectory() : QString();
        QuorvixError copyError;
        const QString path =
            MapRecoveryFiles::keepFileData(outside, mindMap()->title(), directory, &copyError);
        if (path.isEmpty()) {
            setLocalizedError(error, RecoveryFileWriteError, "outside_version_not_kept_error", QString(),
                              errorText(copyError));
            return false;
        }
        reportWarning(localizedString(QStringLiteral("outside_version_kept_message")).arg(path),
                      QStringLiteral("conflict_copy_title"));
    }
    m_outsideVersionUnread = false;
    return true;
}

bool QV1EditorDocument::commitEditor() {
    if (m_terminated || m_assistantTerminated)
        return true;
    return EditorDocument::commitEditor();
}

void QV1EditorDocument::saveDocument() {
    saveDocumentReporting(false);
}

bool QV1EditorDocument::saveDocumentReporting(bool fromAutoSave) {
    QuorvixError error;
    if (commitEditor(&error))
        return true;
    // The autosave retries every tick; its failure is shown once until a save succeeds.
    if (!error.isNull() && !(fromAutoSave && m_autoSaveErrorShown))
        presentSaveFailure(error);
    if (fromAutoSave)
        m_autoSaveErrorShown = true;
    return false;
}

bool QV1EditorDocument::commitForQuit() {
    if (m_terminated || m_assistantTerminated || !m_currentStorage)
        return true;
    QuorvixError error;
    if (commitEditor(&error))
        return true;
    const QString path = writeRecoveryFile(nullptr);
    if (path.isEmpty()) {
        // Nothing keeps the changes: the quit stops and the editor says why; a map
        // file's changes can go into another file.
        presentSaveFailure(
            localizedError(RecoveryFileWriteError, "quit_map_not_kept_error", QString(), errorText(error)));
        return false;
    }
    MapRecoveryFiles::addPendingRecoveryFile(path);
    return true;
}

QString QV1EditorDocument::writeRecoveryFile(QuorvixError *error) {
    const QString directory = controller() ? controller()->recoveryDirectory() : QString();
    return MapRecoveryFiles::writeRecoveryFile(mindMap(), slides(), directory, error);
}

QString QV1EditorDocument::keepEditsOfMapGoing() {
    if (!m_currentStorage || !isDocumentEdited() || !mindMap()->enabled())
        return QString();
    QuorvixError copyError;
    const QString path = writeRecoveryFile(&copyError);
    if (!path.isEmpty()) {
        reportWarning(localizedString(QStringLiteral("recovery_file_written_message")).arg(path));
        // Kept: letting go of the storage writes no second copy.
        updateChangeCount(ChangeKind::Cleared);
        return QString();
    }
    QuorvixError shown =
        localizedError(RecoveryFileWriteError, "map_gone_edits_not_kept_error", QString(), errorText(copyError));
    if (!windowHost() || !dynamic_cast<DocumentsStorage *>(m_currentStorage.get())) {
        presentError(shown);
        return QString();
    }
    // Asked until the edits are in a file or the user lets them go.
    while (windowHost()->askSaveAsBeforeEditsGo(shown)) {
        QuorvixError saveError;
        if (saveMapToChosenFile(&saveError))
            return m_currentStorage ? m_currentStorage->id() : QString();
        if (!saveError.isNull())
            shown = saveError;
    }
    return QString();
}

void QV1EditorDocument::revertDocumentToSaved() {
    if (!isDocumentEdited() || !m_currentStorage)
        return;
    if (!windowHost() || !windowHost()->confirmRevertToSaved())
        return;
    QuorvixError error;
    if (!m_currentStorage->reopen()) {
        // Only the copy read before is left, which is not the saved file: the
        // edits stay, and the next save keeps the file aside first.
        m_outsideVersionUnread = true;
        setUnreadableMapError(&error, QString());
        presentError(error);
        return;
    }
    if (!loadDocumentFromStorage(&error) && !error.isNull())
        presentError(error);
}

// ---- autosave ----------------------------------------------------------------

void QV1EditorDocument::setAutoSaveMindMaps(bool on) {
    if (on == m_autoSaveMindMaps)
        return;
    m_autoSaveMindMaps = on;
    captureAutoSaveDueTime();
}

void QV1EditorDocument::captureAutoSaveDueTime() {
    m_nextAutoSaveTime = QDateTime();
    if (m_autoSaveMindMaps)
        m_nextAutoSaveTime = m_clock().addSecs(AutoSaveDelaySeconds);
}

void QV1EditorDocument::updateChangeCount(ChangeKind kind) {
    const bool wasEdited = isDocumentEdited();
    EditorDocument::updateChangeCount(kind);
    if (m_autoSaveMindMaps && isDocumentEdited()) {
        // Only the first change sets the time; later ones do not postpone it.
        if (!wasEdited)
            captureAutoSaveDueTime();
    } else {
        m_nextAutoSaveTime = QDateTime();
    }
}

void QV1EditorDocument::autoSaveTimerTick() {
    // A wound-down editor writes nothing any more, not even on a late tick.
    if (m_terminated || m_assistantTerminated)
        return;
    if (!m_autoSaveMindMaps || !m_currentStorage || m_nextAutoSaveTime.isNull() || !isDocumentEdited())
        return;
    if (!(m_nextAutoSaveTime < m_clock()))
        return;
    if (windowHost() && !windowHost()->canAutoSave())
        return;
    saveDocumentReporting(true);
    // The same map stays: the window brings its commands and title up to date, nothing more.
    if (windowHost())
        windowHost()->windowNeedsUpdate();
}

// ---- write lock ----------------------------------------------------------------

bool QV1EditorDocument::acquireWriteLock() {
    if (!m_currentStorage)
        return false;
    if (controller()) {
        for (QV1EditorDocument *other : controller()->editorDocuments()) {
            if (other == this || !other->m_currentStorage || !other->m_writeLock)
                continue;
            if (m_currentStorage->isEqual(other->currentProvider(), other->m_currentStorage->id()))
                return false;
        }
    }
    m_writeLock =
        StorageWriteLock::writeLockWithProviderId(m_currentStorage->providerId(), m_currentStorage->id());
    return true;
}

void QV1EditorDocument::releaseWriteLock() {
    if (!m_writeLock)
        return;
    const std::shared_ptr<StorageWriteLock> lock = std::move(m_writeLock);
    m_writeLock.reset();
    if (m_terminated || !controller())
        return;
    const std::shared_ptr<MindMapProvider> provider = lock->provider();
    for (QV1EditorDocument *other : controller()->editorDocuments()) {
        if (other == this || !other->m_currentStorage)
            continue;
        if (!other->m_currentStorage->isEqual(provider.get(), lock->mindMapId()))
            continue;
        if (other->acquireWriteLock()) {
            // The new writer leaves read-only; its map takes steps from now on.
            other->mindMap()->setReadOnly(false);
            if (other->windowHost())
                other->windowHost()->setForcedReadOnly(false);
            emit other->readOnlyChanged(false);
            other->makeLinksRelative();
            break;
        }
    }
}

// ---- storage delegate ----------------------------------------------------------

void QV1EditorDocument::recyclerStatusChanged(MindMapStorage *) {
    updateRecyclerMap();
}

void QV1EditorDocument::updateRecyclerMap() {
    if (windowHost() && windowHost()->isWindowLoaded())
        windowHost()->setIsRecyclerMap(m_currentStorage && m_currentStorage->inRecycler());
}

void QV1EditorDocument::externallyChanged(MindMapStorage *) {
    if (!m_currentStorage)
        return;
    // Text being typed is part of the edits: committed before they are weighed.
    commitModelessEditors();
    // A container that cannot be unpacked leaves the storage with the copy it
    // read before, which is not the outside version: that version counts as
    // unreadable as a map document that cannot be parsed does.
    const bool reread = m_currentStorage->reopen();
    // The new file is parsed once: a file that cannot be read is reported and
    // the map shown stays as it is, edits and all; a readable one is what the
    // reload reads.
    QuorvixError readError;
    const std::unique_ptr<ParsedMindMapState> incoming = reread ? parseStoredMap(&readError) : nullptr;
    if (!incoming) {
        // The next save keeps that version aside before writing over it.
        m_outsideVersionUnread = true;
        if (readError.isNull())
            setUnreadableMapError(&readError, QString());
        presentError(readError);
        return;
    }
    const bool wasEdited = isDocumentEdited();
    QString recoveryPath;
    if (wasEdited) {
        // The reload replaces the edits: they are copied aside first. When no
        // copy can be written the edits stay and the map is not reloaded.
        QuorvixError error;
        recoveryPath = writeRecoveryFile(&error);
        if (recoveryPath.isEmpty()) {
            reportWarning(localizedString(QStringLiteral("navigator_external_changes_kept_edits")));
            return;
        }
    }
    m_reloadPreservesState = true;
    loadDocument(nullptr, incoming.get());
    m_reloadPreservesState = false;
    if (wasEdited)
        reportWarning(
            localizedString(QStringLiteral("navigator_external_changes_reopened")).arg(recoveryPath));
}

void QV1EditorDocument::dropStorage(MindMapStorage *storage) {
    if (!storage || storage != m_currentStorage.get())
        return;
    // Text being typed goes into the recovery copy with the other edits.
    commitModelessEditors();
    const QString providerId = storage->providerId();
    const QString savedAs = m_terminated || m_assistantTerminated ? QString() : keepEditsOfMapGoing();
    detachFromStorage();
    NotificationCenter::defaultCenter().postNotification(AfterChangingMindMapNotification, this);
    emit mindMapSwitched();
    if (windowHost())
        windowHost()->mindMapSwitched();
    // The file the edits were saved into is shown once the storage gone has been let go.
    if (!savedAs.isEmpty()) {
        QTimer::singleShot(0, this, [this, providerId, savedAs] {
            if (!m_currentStorage && !m_terminated && !m_assistantTerminated)
                asyncOpenMindMap(providerId, savedAs, QVariant());
        });
    }
}

void QV1EditorDocument::centralThemeChanged() {
    if (!m_trackingTitle || !m_currentStorage)
        return;
    m_currentStorage->centralThemeChanged(mindMap()->title());
    setWindowTitleFromStorage();
}

void QV1EditorDocument::setWindowTitleFromStorage() {
    if (m_currentStorage && windowHost() && windowHost()->isWindowLoaded())
        windowHost()->setDocumentTitle(m_currentStorage->title());
}

// ---- editor registry -------------------------------------------------------------

void QV1EditorDocument::mindMapRenamed(MindMapProvider *provider, const QString &oldId,
                                       const QString &newId) {
    if (!provider)
        return;
    RecentHistoryList::instance().mindMapIdChanged(provider->id(), oldId, newId);
    m_backwardStack.mindMapIdChanged(provider->id(), oldId, newId);
    // The lock goes with the map it holds: released, it passes to the editors
    // showing the map under its new id.
    if (m_writeLock && m_currentStorage && m_currentStorage->isEqual(provider, newId))
        m_writeLock->setMindMapId(newId);
    if (currentProvider() == provider)
        setWindowTitleFromStorage();
}

void QV1EditorDocument::mindMapDeleted(MindMapProvider *provider, const QString &mindMapId) {
    if (!provider)
        return;
    const HistoryPoint point(provider->id(), mindMapId);
    RecentHistoryList::instance().removeFromHistory(&point);
    m_backwardStack.removeFromHistory(&point);
}

void QV1EditorDocument::removeProviderEntries(MindMapProvider *provider) {
    if (!provider)
        return;
    RecentHistoryList::instance().removeProvider(provider->id());
    m_backwardStack.removeProvider(provider->id());
}

// ---- history -------------------------------------------------------------------

HistoryPointPtr QV1EditorDocument::captureCurrentState() {
    if (!m_currentStorage)
        return nullptr;
    HistoryPointPtr point =
        HistoryPoint::historyPoint(m_currentStorage->providerId(), m_currentStorage->id());
    auto parcel = std::make_shared<SelectionParcel>();
    MindMapSelectionParcelWriter(parcel.get(), mindMap()).capture();
    point->setSelectionParcel(parcel);
    return point;
}

void QV1EditorDocument::restoreSelectionState(const SelectionParcel &parcel) {
    SelectionParcel copy = parcel;
    MindMapSelectionParcelReader reader(&copy, mindMap());
    MindMapElement *element = reader.restoreSelection();
    if (!element)
        return;
    mindMap()->setSelectedElement(element);
    if (MindMapNodeEditor *editor = mindMap()->nodeEditor())
        editor->scrollElementVisible(element);
}

void QV1EditorDocument::navigateBackward() {
    m_backwardStack.validate(false);
    if (const HistoryPointPtr point = m_backwardStack.pop()) {
        asyncOpenMindMap(point->provider(), point->mindMap(),
                         QVariant::fromValue(HistoryStackParcel(point->selectionParcel())));
        return;
    }
    RecentHistoryList &recent = RecentHistoryList::instance();
    recent.validate(false);
    if (recent.count() == 0)
        return;
    const HistoryPointPtr point = recent.items().first();
    const QVariant info =
        point->selectionParcel() ? QVariant::fromValue(point->selectionParcel()) : QVariant();
    asyncOpenMindMap(point->provider(), point->mindMap(), info);
}

bool QV1EditorDocument::canNavigateBackward() const {
    return m_backwardStack.count() > 0 || RecentHistoryList::instance().count() > 0;
}

// ---- closing -------------------------------------------------------------------

void QV1EditorDocument::canCloseDocument() {
    if (!isAssistantEditor())
        postWillTerminateNotification();
    // The main window's close is the quit's: the document controller saves
    // every map for it once (or keeps it in a recovery copy), and a save tried
    // again here would only show its failure again.
    if (!isAssistantEditor() && controller())
        return;
    if (isDocumentEdited())
        saveDocument();
}

void QV1EditorDocument::close() {
    // An assistant that could not save keeps its changes in a recovery copy, or
    // where none can be written, in a file the user is asked for.
    if (isAssistantEditor()) {
        keepEditsOfMapGoing();
        m_assistantTerminated = true;
    }
    detachFromStorage();
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    m_titleObserver = m_providerObserver = 0;
    m_newMapEditingTimer.stop();
    if (windowHost())
        windowHost()->closeWindow();
    if (controller())
        controller()->removeDocument(this);
}

void QV1EditorDocument::setTerminated() {
    m_terminated = true;
    m_autoSaveTimer.stop();
    slides()->setDelegate(nullptr);
}

// ---- window --------------------------------------------------------------------

void QV1EditorDocument::makeWindowControllers() {
    if (!windowHost() && controller())
        setWindowHost(controller()->makeWindowHost(this));
    if (windowHost()) {
        windowHost()->setDocumentTitle(m_currentStorage
                                           ? m_currentStorage->title()
                                           : localizedString(QStringLiteral("editor_no_mindmap_selected")));
        windowHost()->setForcedReadOnly(m_currentStorage && forcedReadOnly());
        windowHost()->setDocumentEdited(isDocumentEdited());
    }
}

void QV1EditorDocument::showWindows() {
    if (windowHost())
        windowHost()->showWindow();
}

// ---- what the editor window needs ------------------------------------------------

QMenu *QV1EditorDocument::makeHistoryMenu(QWidget *parent) {
    return new HistoryMenu(this, parent);
}

bool QV1EditorDocument::canUndo() const {
    return const_cast<QV1EditorDocument *>(this)->qmUndoManager().canUndo();
}

bool QV1EditorDocument::canRedo() const {
    return const_cast<QV1EditorDocument *>(this)->qmUndoManager().canRedo();
}

QString QV1EditorDocument::undoActionName() const {
    return const_cast<QV1EditorDocument *>(this)->qmUndoManager().undoActionName();
}

QString QV1EditorDocument::redoActionName() const {
    return const_cast<QV1EditorDocument *>(this)->qmUndoManager().redoActionName();
}

void QV1EditorDocument::undo() {
    qmUndoManager().undo();
}

void QV1EditorDocument::redo() {
    qmUndoManager().redo();
}

void QV1EditorDocument::setUpCanvas(MindMapEditor *canvas) {
    installCanvasServices(canvas, this);
    // Links to the product's older site are answered by the help-link map first.
    if (LinkFollower *follower = canvas->linkFollower())
        follower->setUrlRedirector(
            [](const QString &link) { return UrlRedirector::instance().handleOpenUrl(link); });
}

} // namespace quorvix
