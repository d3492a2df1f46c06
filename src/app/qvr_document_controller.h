#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/shell_services.h"
#include "model/feedback_progress_delegate.h"
#include "platform/quorvix_error.h"
#include "store/termination_process.h"

class QTimer;

namespace quorvix {

class EditorWindowHost;
class MindMapProvider;
class MindMapStorage;
class QV1EditorDocument;
class ShellServices;
class TerminationWindowController;

// The application's document controller: it prepares the process, owns the
// editor documents (the one main editor and any assistant editors), reopens
// the map of the last run, routes files handed to the application, shows the
// feedback centre's notifications and progress in the editor windows, and
// owns the quit sequence. One instance per process, made by the application
// entry; everything runs on the main thread.
class QvrDocumentController : public QObject,
                              public FeedbackProgressDelegate,
                              public TerminationProcessDelegate {
    Q_OBJECT
public:
    enum class TerminateReply { Cancel = 0, TerminateNow = 1 };
    using WindowHostFactory = std::function<EditorWindowHost *(QV1EditorDocument *document)>;
    using TerminateHandler = std::function<void()>;

    static const QString ReopenProviderIdKey; // "docctrl.reopen.provider.id"
    static const QString ReopenMindMapIdKey;  // "docctrl.reopen.mindmap.id"
    static const QString CleanupCounterKey;   // "nextLocalImagesCleanup"
    static constexpr int CleanupEveryQuits = 10;

    explicit QvrDocumentController(std::shared_ptr<ShellServices> services, QObject *parent = nullptr);
    ~QvrDocumentController() override;

    // The controller of the process, or null before one exists.
    static QvrDocumentController *sharedDocumentController();

    // ---- start-up ----
    // Initialisation: appearance, history, shared stores, the local store,
    // defaults, the feedback delegate, clouds and templates.
    void init();
    void applicationWillFinishLaunching();
    // The main editor and its window exist from here; the last map reopens.
    // The rest of the start-up (templates, default icons, cloud sessions)
    // waits for the main window's first frame, and then for the screen work
    // it starts (the lists' thumbnails, the window's focus) to be done.
    void applicationDidFinishLaunching();
    void finishLaunchingAfterFirstFrame();
    bool isLaunchFinished() const { return m_launchFinished; }
    // Whether the templates, default icons and cloud sessions have been started.
    bool areServicesStarted() const { return m_servicesStarted; }
    static constexpr int FirstFrameWaitMilliseconds = 3000;
    static constexpr int SettledScreenWaitMilliseconds = 500;
    static void registerDefaults();
    void checkInitialState();
    QString historyFileName() const;
    QString recoveryDirectory() const;
    ShellServices &services() const { return *m_services; }

    // ---- appearance: 0 the platform's, 1 light, 2 dark ----
    void setAppAppearance(qint64 appearance);
    qint64 appAppearance() const { return m_appAppearance; }

    // ---- documents ----
    QList<QV1EditorDocument *> editorDocuments() const { return m_documents; }
    QV1EditorDocument *singletonDocument() const { return m_singletonDocument; }
    void addDocument(QV1EditorDocument *document);
    // Forgets the document and deletes it once control is back in the event loop.
    void removeDocument(QV1EditorDocument *document);
    // The main editor, made with its window when there is none.
    QV1EditorDocument *verifySingletonDocumentVisible();
    bool openLocalMindMapOnGuid(const QString &guid);
    // A new assistant window on the map, once an editor's edits of it are saved: none (null) while
    // they cannot be (that editor shows why), as it would show the older file.
    // `file`, when given, is the file the map was handed over as: a failure names it.
    QV1EditorDocument *openInAssistantEditor(MindMapProvider *provider, const QString &storageId,
                                             const QString &file = QString());
    // The one place where editors obtain storages: null for a missing
    // provider, id or source file.
    std::shared_ptr<MindMapStorage> produceStorage(MindMapProvider *provider, const QString &storageId);
    bool isLocalMindMapFile(const QString &path) const;
    // Editor windows: widgets by default; tests give recording ones.
    void setWindowHostFactory(WindowHostFactory factory) { m_windowHostFactory = std::move(factory); }
    EditorWindowHost *makeWindowHost(QV1EditorDocument *document);

    // ---- files and URLs handed to the application ----
    // A file from the command line or from a later process. Failures are presented.
    void openDocumentWithContentsOfURL(const QUrl &url);
    QV1EditorDocument *handleOpenDocumentWithContentsOfURL(const QUrl &url, QuorvixError *error);
    bool importDocumentWithContentsOfURL(const QUrl &url, QuorvixError *error);
    // A file chosen in an editor (Open…, Open Recent): a map file of the local
    // store opens through the store, another map file through the Files
    // provider, any other file is imported into the store; all in that editor.
    bool openFileInEditor(QV1EditorDocument *editor, const QString &path, QuorvixError *error);
    // Files and URLs a later start handed over, opened in their order. While a dialog, a menu or
    // a drag runs a loop of its own they wait for it to end (the dialog comes to the front), so
    // that the map the dialog was opened on is still the one it acts on when it is answered.
    void openHandedOver(const QList<QUrl> &files, const QList<QUrl> &urls);
    // A URL event: only a registered sign-in redirect is accepted.
    void handleUrlEvent(const QUrl &url);
    // A later start without files: the windows come to the front.
    void applicationShouldHandleReopen();
    void receiveWakeNote();

    // ---- a second after the main editor shows a map ----
    // "new-features-v" followed by the build's "CFBundleVersion".
    static QString newFeaturesKey();
    // The alert about the build's new features, once per build; answers whether it showed.
    bool checkNewFeaturesMessage();
    // The new-features alert, or when it has been seen, the occasional tip.
    void checkScheduledAds();
    // Runs the new-features alert and answers whether its first button ("More
    // Info") was chosen; tests replace the alert.
    using NewFeaturesPrompt = std::function<bool()>;
    static void setNewFeaturesPrompt(NewFeaturesPrompt prompt);

    // ---- feedback centre delegate ----
    void startProgress(double progress, const QString &title) override;
    void progress(double progress, const QString &title) override;
    void endProgress() override;
    void showEditorNotification(const std::shared_ptr<FeedbackItem> &item, double duration) override;

    // ---- quitting ----
    // The one way the application quits: Quit, closing the main window, the
    // session's commit request and SIGTERM all come here.
    void requestQuit();
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();
    // Ends the process now, leaving the processes that still run ("Quit anyway").
    void quitAnyway();
    // Before the main window closes by the user: every editor saved for the quit,
    // false when a map could be kept neither way (the window stays open).
    bool mainWindowShouldClose();
    void mainWindowWillClose();
    void terminateSingletonDocument();
    std::shared_ptr<TerminationProcess> createCleanupLocalImagesProcess();
    // Saves every open editor for the quit; a map that cannot be saved goes to a recovery file.
    // False when a map could be kept neither way (its editor shows why).
    bool commitAllEditorsForQuit();
    // The local store's folders written before the quit goes on; when they cannot be, the user
    // chooses between quitting without them and staying. True when the quit goes on.
    bool keepStoreFoldersForQuit();
    // Every editor window keeps its frame and layout for the next start.
    void saveWindowStates();
    void terminationProcessActionChanged(TerminationProcess *process) override;
    void terminationProcessCompleted(TerminationProcess *process) override;
    bool isTerminated() const { return m_terminated; }
    bool isShuttingDown() const { return m_terminationProcesses != nullptr; }
    const QList<std::shared_ptr<TerminationProcess>> *terminationProcesses() const {
        return m_terminationProcesses.get();
    }
    TerminationWindowController *terminationWindow() const;
    // What ends the process once the quit sequence allows it (QCoreApplication::exit by default).
    void setTerminateHandler(TerminateHandler handler) { m_terminateHandler = std::move(handler); }

signals:
    // The main editor now shows another map (or none).
    void mainEditorMapChanged();

private:
    // The storage a file handed over at launch becomes: its provider id and
    // storage id (files of other formats are imported first); null on failure.
    QString storageForLaunchFile(const QUrl &url, QString *providerId, QuorvixError *error);
    static bool isReadableFile(const QUrl &url, QuorvixError *error);
    // A FreeMind or OPML file handed over (not a map file), read for an editor; false for any other.
    bool readOutlineFile(const QUrl &url, ShellServices::OutlineFile *outline) const;
    // The outline as a new map of the local store, read once into the editor's map; false (with
    // the import's error, when there is one) when it could not be read, leaving no map behind.
    bool openOutlineInEditor(QV1EditorDocument *editor, const ShellServices::OutlineFile &outline,
                             QuorvixError *error);
    static QuorvixError unknownStoreFileError();
    void currentMindMapChanged(QV1EditorDocument *document);
    // The reopen keys name the map the main editor shows (none: they are removed).
    void rememberMainEditorMap();
    // applicationWillTerminate(), then the process ends (once).
    void terminate();
    void reportRecoveredMaps();
    // Opens what later starts handed over, unless a loop of a dialog, a menu or a drag runs.
    void openWaitingHandOvers();
    void applyAppearancePalette();
    EditorWindowHost *activeWindowHost() const;
    // Whether the map is a cloud's that has no copy in the cache yet: the cloud fetches it first.
    static bool awaitsCloudFetch(MindMapProvider *provider, const QString &storageId);
    // On the active editor window (else the main one); without a window, as a notification.
    void presentErrorInActiveWindow(const QuorvixError &error);

    std::shared_ptr<ShellServices> m_services;
    QV1EditorDocument *m_singletonDocument = nullptr;
    QList<QV1EditorDocument *> m_documents; // owned, main editor first
    bool m_cloudSessionsInitiated = false;
    bool m_servicesStarted = false;
    bool m_launchFinished = false;
    QList<QuorvixError> m_launchOpenErrors; // files of the command line that did not open
    std::optional<ShellServices::OutlineFile> m_launchOutline; // an outline of the command line
    bool m_launchMapTaken = false; // a file of the command line is the map the main editor reopens
    // The command line's files after the one the main editor shows: each opens once the main
    // editor is there, as a file handed over later does (a map in a window of its own).
    QList<QUrl> m_launchLaterFiles;
    // Handed over by later starts and not opened yet: each a file (true) or a URL event.
    QList<std::pair<QUrl, bool>> m_handedOver;
    QTimer *m_handOverWait = nullptr;
    std::unique_ptr<QList<std::shared_ptr<TerminationProcess>>> m_terminationProcesses;
    QPointer<TerminationWindowController> m_terminationWindow;
    bool m_terminated = false;
    bool m_willTerminateDone = false;
    bool m_quitting = false;
    bool m_committedForMainWindowClose = false;
    bool m_storeFoldersLossAccepted = false; // Quit Anyway chosen over unwritten store folders
    bool m_terminateCalled = false;
    qint64 m_appAppearance = 0;
    WindowHostFactory m_windowHostFactory;
    TerminateHandler m_terminateHandler;
};

} // namespace quorvix
