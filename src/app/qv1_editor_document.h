#pragma once

#include <QDateTime>
#include <QTimer>

#include <functional>
#include <memory>

#include "app/editor_document.h"
#include "app/history_list.h"
#include "platform/notification_center.h"
#include "window/shell/editor_window_document.h"

namespace quorvix {

class ParsedMindMapState;
class StorageWriteLock;

// The editor document's life cycle: opening a map (saving and leaving the one
// shown), attaching to a storage and loading from it, saving, the autosave,
// the write lock shared with the other editors, reloading after outside
// changes, the back stack, and closing. Every editor document of the
// application is of this class.
//
// Maps are saved without asking: on Save, on a switch, on close, at quit and
// by the autosave 300 s after the first unsaved change. A save that fails
// never drops the changes: a switch stops and the map stays Edited, and where
// the map has to go (quit, an outside change, a storage that goes away) a
// recovery copy is written first.
class QV1EditorDocument : public EditorDocument, public EditorWindowDocument {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static constexpr int AutoSaveTickSeconds = 10;
    static constexpr int AutoSaveDelaySeconds = 300;
    static constexpr int NewMapEditingDelayMs = 700;

    // initDefault: the autosave preference from "autoSaveMindMaps" and
    // following its changes.
    explicit QV1EditorDocument(QvrDocumentController *controller);
    ~QV1EditorDocument() override;

    // The storage's title, or "" without one.
    QString title() const;

    // ---- opening ----
    // Shows the storage's map; a map that cannot be read is presented on the window.
    void openStorage(MindMapProvider *provider, const QString &storageId, const QVariant &info) override;
    // As above, but false with the reader's error, presented by the caller, when the storage's map
    // could not be read: the editor then shows the map it showed before, or none.
    bool openStorage(MindMapProvider *provider, const QString &storageId, const QVariant &info,
                     QuorvixError *error);
    void asyncOpenMindMap(const QString &providerId, const QString &mindMapId, const QVariant &info) override;
    // Shows the map of a storage that has no file yet, read from the bytes of an
    // outline file (FreeMind or OPML) into this editor's map, once. The map is
    // edited from then on and is saved into the storage once the window has
    // shown it; a save that fails is shown, and the map stays open and edited
    // (the autosave and the quit write it later, or a recovery copy at quit).
    // False, with the reader's error, when the bytes are no map; the map shown
    // before is shown again. A shown map that cannot be saved is not left (false
    // without an error; the failed save was shown).
    bool openOutline(const std::shared_ptr<MindMapStorage> &storage, const QByteArray &data, int format,
                     QuorvixError *error);
    bool attachToStorage(const std::shared_ptr<MindMapStorage> &storage, QuorvixError *error);
    void detachFromStorage();
    bool loadDocumentFromStorage(QuorvixError *error);
    // The map file's bytes as the map of the storage; the zip container where
    // the plain map document is expected fails without an error.
    bool readFromData(const QByteArray &data, const QString &typeName, QuorvixError *error);
    // Reads the map data (or the storage's map file, or the outline the map was made from) into
    // the map given, which need not be the one shown.
    bool readMapData(MindMap *map, const QByteArray &data, const QString &typeName, QuorvixError *error) const;
    bool readStoredMap(MindMap *map, QuorvixError *error) const;
    // The document's bytes in the format of a type name (the storage's export
    // data for the map type); null without a storage or for other formats.
    QByteArray dataOfType(const QString &typeName, QuorvixError *error) override;

    // ---- saving ----
    using EditorDocument::commitEditor;
    bool commitEditor() override;
    bool commitEditor(QuorvixError *error) override;
    // A map file's failed save offers Save As; other maps show the error.
    void presentSaveFailure(const QuorvixError &error) override;
    // The save command; a failure is presented.
    void saveDocument();
    // Save As of a map file: the save panel, then the map written to the file
    // chosen, which the editor shows from then on; a failure is presented.
    void saveMapAs();
    // Asks, then reloads the map from its storage without saving.
    void revertDocumentToSaved();
    // The quit's save: when it fails, the map goes to a recovery file noted
    // for the next start. Answers whether the map is safe (saved or copied);
    // when it is not, the failure is shown.
    bool commitForQuit();

    // ---- autosave ----
    bool autoSaveMindMaps() const { return m_autoSaveMindMaps; }
    void setAutoSaveMindMaps(bool on);
    QDateTime nextAutoSaveTime() const { return m_nextAutoSaveTime; }
    void captureAutoSaveDueTime();
    void autoSaveTimerTick();
    void updateChangeCount(ChangeKind kind) override;
    bool isAutoSaveTimerActive() const { return m_autoSaveTimer.isActive(); }
    // The clock the autosave reads (the system's monotonic clock unless given).
    void setClock(Clock clock) { m_clock = clock ? std::move(clock) : systemClock(); }
    // The monotonic clock as a time: only the intervals between its readings
    // mean anything, and a change of the wall clock moves none of them.
    static Clock systemClock();

    // ---- write lock ----
    bool acquireWriteLock();
    void releaseWriteLock();
    bool forcedReadOnly() const override { return !m_writeLock; }
    const std::shared_ptr<StorageWriteLock> &writeLock() const { return m_writeLock; }

    // ---- storage delegate ----
    void recyclerStatusChanged(MindMapStorage *storage) override;
    void externallyChanged(MindMapStorage *storage) override;
    void dropStorage(MindMapStorage *storage) override;
    void updateRecyclerMap() override;

    // ---- editor registry ----
    void mindMapRenamed(MindMapProvider *provider, const QString &oldId, const QString &newId) override;
    void mindMapDeleted(MindMapProvider *provider, const QString &mindMapId) override;
    void removeProviderEntries(MindMapProvider *provider) override;

    // ---- history ----
    HistoryPointPtr captureCurrentState();
    void restoreSelectionState(const SelectionParcel &parcel);
    void navigateBackward() override;
    // Whether the back command has somewhere to go.
    bool canNavigateBackward() const override;
    HistoryStack &backwardStack() { return m_backwardStack; }
    const HistoryPointPtr &restorePoint() const { return m_restorePoint; }

    // ---- closing ----
    // Before the window closes: the main editor starts the application's
    // shutdown, whose document controller saves the maps; an assistant's
    // edited map is saved.
    void canCloseDocument() override;
    // Leaves the storage without writing and goes away (assistants).
    void close();
    // The quit wound this editor down: it writes nothing from now on.
    void setTerminated();
    bool isTerminated() const { return m_terminated; }

    // ---- EditorWindowDocument: what the editor window needs of the document ----
    EditorInterface *editorInterface() override { return this; }
    MindMap *mindMap() const override { return EditorDocument::mindMap(); }
    MapSlides *slides() const override { return EditorDocument::slides(); }
    bool isDocumentTerminated() const override { return m_terminated; }
    QMenu *makeHistoryMenu(QWidget *parent) override;
    bool canUndo() const override;
    bool canRedo() const override;
    QString undoActionName() const override;
    QString redoActionName() const override;
    void undo() override;
    void redo() override;
    void setUpCanvas(MindMapEditor *canvas) override;
    void closeDocument() override { close(); }

    // ---- window ----
    void makeWindowControllers();
    void showWindows();

signals:
    // The map shown changed (or none is shown now).
    void mindMapSwitched();
    void readOnlyChanged(bool readOnly);

private:
    // Saves and leaves the map shown, noted in the recent history and answered
    // in `left` (null when none was shown); false when it could not be saved.
    bool leaveShownMap(HistoryPointPtr *left);
    void announceMapSwitched();
    void centralThemeChanged();
    void delayedStartEditingNewMap();
    void makeLinksRelative();
    void setWindowTitleFromStorage();
    bool saveDocumentReporting(bool fromAutoSave);
    // The map shown is the storage's file now: no longer edited.
    void noteMapSaved();
    // Loads the storage's map into the map shown; a document parsed from the
    // storage's file already is read as it is instead of the file.
    bool loadDocument(QuorvixError *error, ParsedMindMapState *parsed);
    // The bytes of the storage's map file; false (the error filled) when it cannot be opened.
    bool readStoredBytes(QByteArray *data, QuorvixError *error) const;
    // The storage's map file parsed and checked for the map shown, which stays
    // as it is; null (the error filled when the reader gave one) when it cannot be read.
    std::unique_ptr<ParsedMindMapState> parseStoredMap(QuorvixError *error) const;
    // Before a save replaces a file another program wrote and this editor could
    // not read: the file is kept in a recovery copy and the user told where.
    // False (the error filled) when no copy could be written.
    bool keepUnreadOutsideVersion(QuorvixError *error);
    // Writes the edited map to a recovery file; answers its path or null (the
    // error filled).
    QString writeRecoveryFile(QuorvixError *error);
    // Save As of a map file: the panel, then the map written to the file chosen,
    // which the editor shows from then on. False when nothing was saved: the
    // error filled when the write failed, left null when the user cancelled.
    bool saveMapToChosenFile(QuorvixError *error);
    // The edits of a map whose storage goes away, before the editor lets go of
    // it: kept in a recovery copy, and when none can be written, the user asked
    // to save them as a new file (a map file) or told that they are lost.
    // Answers the new file's id when they went there.
    QString keepEditsOfMapGoing();
    void providerInitializedNotification(const Notification &note);
    // A warning about the map's changes, logged and shown over the editor.
    void reportWarning(const QString &message,
                       const QString &titleKey = QStringLiteral("recovery_file_written_title"));
    void stopObservingProviderInitialization();

    // An outline's bytes the next load reads in place of the storage's file.
    struct OutlineBytes {
        QByteArray data;
        int format = 0;
    } m_outline;
    bool m_trackingTitle = false;
    bool m_reloadPreservesState = false;
    // The storage's file holds a version another program wrote that could not be read.
    bool m_outsideVersionUnread = false;
    QTimer m_autoSaveTimer;
    QTimer m_newMapEditingTimer;
    HistoryStack m_backwardStack;
    bool m_terminated = false;
    bool m_assistantTerminated = false;
    bool m_autoSaveMindMaps = true;
    std::shared_ptr<StorageWriteLock> m_writeLock;
    QDateTime m_nextAutoSaveTime;
    HistoryPointPtr m_restorePoint;
    Clock m_clock = systemClock();
    bool m_autoSaveErrorShown = false;
    NotificationCenter::Token m_titleObserver = 0;
    NotificationCenter::Token m_providerObserver = 0;
    QMetaObject::Connection m_defaultsConnection;
};

} // namespace quorvix
