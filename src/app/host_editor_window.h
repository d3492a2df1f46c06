#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class QMenu;

#include <memory>

#include "window/shell/editor_window_host.h"

class QAction;
class QLabel;
class QProgressBar;

namespace quorvix {

class EditorMainMenu;
class EditorMindMapDialogs;
class HistoryMenu;
class MindMapViewer;
class MindMapProvider;
class QV1EditorDocument;

// The editor window until the full one exists: the map canvas, its View menu, a status
// line that shows notifications for their duration (6 s by default) and the
// progress of long work, the read-only lock, and the commands of the life
// cycle (New, Open…, Save, Back with the recent maps, Undo and Redo while the
// canvas has the focus, Close, Quit). The main editor's window posts
// MainWindowWillCloseNotification when it is about to close, which quits the
// application; an assistant's window closes its document.
class HostEditorWindow : public QMainWindow, public EditorWindowHost {
    Q_OBJECT
public:
    explicit HostEditorWindow(QV1EditorDocument *document);
    ~HostEditorWindow() override;

    // ---- EditorWindowHost ----
    QWidget *window() override { return this; }
    void showWindow() override;
    void closeWindow() override;
    void dispose() override;
    void setDocumentTitle(const QString &title) override;
    void setDocumentEdited(bool edited) override;
    void setForcedReadOnly(bool readOnly) override;
    void setIsRecyclerMap(bool inRecycler) override;
    void mindMapSwitched() override { updateActions(); }
    void presentError(const QuorvixError &error) override;
    bool confirmRevertToSaved() override;
    void newDocument() override;
    MindMapDialogs *mindMapDialogs() override;
    bool canAutoSave() const override;

    // ---- FeedbackProgressDelegate ----
    void startProgress(double progress, const QString &title) override;
    void progress(double progress, const QString &title) override;
    void endProgress() override;
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double duration) override;

    // ---- commands ----
    void openDocument();
    // Opens a map file anywhere on disk through the Files provider.
    void openFile(const QString &path);
    // The recent map files of the Files provider, filled each time the menu opens.
    void fillRecentMenu();
    void updateActions();
    // The auto-focus commands, forwarded to the canvas's focusser: tags 0 to 3 choose
    // the mode, 4 locks the focus on the selected branches, 5 toggles cross-linked topics.
    void performAutoFocusCommand(int tag);

    MindMapViewer *canvas() const { return m_canvas; }
    QV1EditorDocument *document() const { return m_document; }
    // The menu bar with its command routing (see app/menus).
    EditorMainMenu *mainMenu() const { return m_mainMenu; }
    // Whether New and Open have somewhere to put or find maps.
    bool canMakeNewMap() const { return newMapProvider() != nullptr; }
    bool canOpenFiles() const { return filesProvider() != nullptr; }
    // The provider that New makes maps in: the local store, else the current map's.
    MindMapProvider *newMapProvider() const;
    QAction *newAction() const { return m_newAction; }
    QAction *openAction() const { return m_openAction; }
    QAction *saveAction() const { return m_saveAction; }
    QAction *backAction() const { return m_backAction; }
    QAction *undoAction() const { return m_undoAction; }
    QAction *redoAction() const { return m_redoAction; }
    QAction *quitAction() const { return m_quitAction; }
    QAction *zoomInAction() const { return m_zoomInAction; }
    QAction *zoomOutAction() const { return m_zoomOutAction; }
    QAction *zoomActualSizeAction() const { return m_zoomActualSizeAction; }
    QAction *zoomToFitAction() const { return m_zoomToFitAction; }
    QLabel *notificationLabel() const { return m_notificationLabel; }
    QLabel *readOnlyLabel() const { return m_readOnlyLabel; }
    QProgressBar *progressBar() const { return m_progressBar; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void connectEditorToMenus();
    void buildStatusLine();
    MindMapProvider *filesProvider() const;

    QV1EditorDocument *m_document; // owns this window; null once disposed of
    MindMapViewer *m_canvas;
    std::unique_ptr<EditorMindMapDialogs> m_dialogs;
    HistoryMenu *m_historyMenu = nullptr;
    EditorMainMenu *m_mainMenu = nullptr;
    QAction *m_newAction = nullptr;
    QAction *m_openAction = nullptr;
    QMenu *m_recentMenu = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_backAction = nullptr;
    QAction *m_quitAction = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QAction *m_zoomInAction = nullptr;
    QAction *m_zoomOutAction = nullptr;
    QAction *m_zoomActualSizeAction = nullptr;
    QAction *m_zoomToFitAction = nullptr;
    QLabel *m_notificationLabel = nullptr;
    QLabel *m_progressLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_readOnlyLabel = nullptr;
    QTimer m_notificationTimer;
    bool m_closingForDocument = false;
    bool m_disposed = false;
};

} // namespace quorvix
