#include "app/qvr_document_controller.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>

#include "app/app_notifications.h"
#include "app/editor_window_setup.h"
#include "app/history_list.h"
#include "app/map_recovery_files.h"
#include "app/menus/ad_scheduler.h"
#include "app/menus/application_commands.h"
#include "app/menus/url_redirector.h"
#include "app/menus/version_info_utils.h"
#include "app/qv1_editor_document.h"
#include "app/shell_services.h"
#include "app/termination_window_controller.h"
#include "base/node_shapes.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/markdown_span_parser.h"
#include "platform/first_frame_gate.h"
#include "platform/notification_center.h"
#include "platform/startup_trace.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/editor_interfaces.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"
#include "store/mind_map_storage.h"
#include "store/open_map_thumbnails.h"
#include "styles/style_manager.h"
#include "styles/style_sheet_options.h"
#include "window/shell/editor_window_controller.h"

namespace quorvix {

const QString QvrDocumentController::ReopenProviderIdKey = QStringLiteral("docctrl.reopen.provider.id");
const QString QvrDocumentController::ReopenMindMapIdKey = QStringLiteral("docctrl.reopen.mindmap.id");
const QString QvrDocumentController::CleanupCounterKey = QStringLiteral("nextLocalImagesCleanup");

namespace {

// A failure named by the file handed over where its texts do not name it: several files handed
// over at once each have an alert, and a reader's message alone tells none from another.
QuorvixError namingFile(QuorvixError error, const QString &file) {
    const QString path = QDir::toNativeSeparators(file);
    if (path.isEmpty() || error.description.contains(path) || error.failureReason.contains(path))
        return error;
    error.failureReason = error.failureReason.isEmpty()
                              ? error.description
                              : error.description + QLatin1Char('\n') + error.failureReason;
    error.description = localizedString(QStringLiteral("open_named_map_error_title")).arg(path);
    return error;
}

QvrDocumentController *g_controller = nullptr;
const QString AppAppearanceKey = QStringLiteral("appAppearance");

// The colours of a fixed appearance; the other roles derive from them.
struct AppearanceColors {
    QColor window, base, text, disabledText, highlight;
    QColor toolTipBase, brightText, light, midlight, mid, shadow, link;
};

QPalette appearancePalette(const AppearanceColors &c) {
    QPalette p;
    p.setColor(QPalette::Window, c.window);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.base);
    p.setColor(QPalette::AlternateBase, c.window);
    p.setColor(QPalette::ToolTipBase, c.toolTipBase);
    p.setColor(QPalette::ToolTipText, c.text);
    p.setColor(QPalette::PlaceholderText, c.disabledText);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::Button, c.window);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::BrightText, c.brightText);
    p.setColor(QPalette::Light, c.light);
    p.setColor(QPalette::Midlight, c.midlight);
    p.setColor(QPalette::Mid, c.mid);
    p.setColor(QPalette::Dark, c.window.darker(160));
    p.setColor(QPalette::Shadow, c.shadow);
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, c.link);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c.disabledText);
    return p;
}

// The palettes of the two fixed appearances, and the platform's own as it
// was before the first change. Midlight fills a checked or pressed segment:
// it stands out from the window, lighter in the dark and, as the platform's
// own palette has it, darker in the light.
QPalette darkPalette() {
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x21), highlight(0x3d, 0x7a, 0xd6);
    return appearancePalette({window, base, QColor(0xe8, 0xe8, 0xea), QColor(0x7a, 0x7a, 0x80), highlight, base,
                              Qt::white, window.lighter(140), window.lighter(175), window.darker(120), Qt::black,
                              highlight.lighter(130)});
}

QPalette lightPalette() {
    const QColor window(0xef, 0xef, 0xf1), highlight(0x2f, 0x6f, 0xd0);
    return appearancePalette({window, Qt::white, QColor(0x1d, 0x1d, 0x1f), QColor(0x9a, 0x9a, 0x9e), highlight,
                              QColor(0xff, 0xff, 0xdc), Qt::red, Qt::white, window.darker(130).lighter(110),
                              window.darker(130), QColor(0x60, 0x60, 0x60), highlight});
}

QPalette &platformPalette() {
    static QPalette palette = QGuiApplication::palette();
    return palette;
}

} // namespace

QvrDocumentController::QvrDocumentController(std::shared_ptr<ShellServices> services, QObject *parent)
    : QObject(parent), m_services(services ? std::move(services) : std::make_shared<ShellServices>()) {
    if (!g_controller)
        g_controller = this;
    m_terminateHandler = [] { QCoreApplication::exit(0); };
}

QvrDocumentController::~QvrDocumentController() {
    if (FeedbackCenter::feedbackCenter().delegate() == this)
        FeedbackCenter::feedbackCenter().setDelegate(nullptr);
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    if (m_terminationProcesses) {
        for (const auto &process : std::as_const(*m_terminationProcesses))
            process->setDelegate(nullptr);
    }
    delete m_terminationWindow.data();
    // Documents go in reverse order, the main editor last.
    const QList<QV1EditorDocument *> documents = m_documents;
    m_documents.clear();
    m_singletonDocument = nullptr;
    for (qsizetype i = documents.size() - 1; i >= 0; --i)
        delete documents[i];
    if (g_controller == this)
        g_controller = nullptr;
}

QvrDocumentController *QvrDocumentController::sharedDocumentController() {
    return g_controller;
}

// ---- start-up ------------------------------------------------------------------

void QvrDocumentController::registerDefaults() {
    UserDefaults::standardUserDefaults().registerDefaults({
        {QStringLiteral("topicHasHideTool"), false},
        {QStringLiteral("topicHasResizeTool"), false},
        {QStringLiteral("centerConnectedCentralThemes"), true},
        {QStringLiteral("suppressDimmedElements"), true},
        {QStringLiteral("editorChildMoveDelay"), 0.8},
        {QStringLiteral("editorGlobalScaleFactor"), 1.0},
        {QStringLiteral("import.default-directory"),
         QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)},
        {QStringLiteral("cleanupLocalImages"), true},
        {QStringLiteral("autoSaveMindMaps"), true},
        {AppAppearanceKey, 0},
    });
}

void QvrDocumentController::init() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // 1. Appearance, and following its default from now on.
    if (!defaults.hasStoredValue(AppAppearanceKey))
        defaults.setInteger(AppAppearanceKey, 0);
    setAppAppearance(defaults.integerForKey(AppAppearanceKey));
    connect(&defaults, &UserDefaults::changed, this, [this](const QString &key) {
        if (key == AppAppearanceKey)
            setAppAppearance(UserDefaults::standardUserDefaults().integerForKey(AppAppearanceKey));
    });
    // Preferences the settings file does not take are said once, until it takes them again.
    connect(&defaults, &UserDefaults::notWritten, this, [](const QString &file) {
        FeedbackCenter::feedbackCenter().showEditorNotification(
            localizedString(QStringLiteral("preferences_not_saved_title")),
            localizedString(QStringLiteral("preferences_not_saved_message")).arg(QDir::toNativeSeparators(file)),
            FeedbackStateError);
    });
    // 2. The cloud shape and the observers.
    initCloudShapePoints();
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(
        MainWindowWillCloseNotification, nullptr, [this](const Notification &) { mainWindowWillClose(); },
        this);
    center.addObserver(
        AfterChangingMindMapNotification, nullptr,
        [this](const Notification &note) {
            for (QV1EditorDocument *document : std::as_const(m_documents)) {
                if (document == note.object)
                    currentMindMapChanged(document);
            }
        },
        this);
    // The map shown is the one the next start reopens, also when this run ends in a crash.
    connect(this, &QvrDocumentController::mainEditorMapChanged, this,
            &QvrDocumentController::rememberMainEditorMap);
    // 3. Markdown, the navigation history, the shared stores, the local store.
    MarkdownSpanParser::initMarkdownSupport();
    RecentHistoryList::instance().loadNavigationHistory(historyFileName());
    m_services->prepareSharedStores();
    StyleManager::styleManager()->loadStyleSheetOrder();
    m_services->openLocalStore();
    // 4. The defaults, the feedback centre, the providers and the templates.
    registerDefaults();
    FeedbackCenter::feedbackCenter().setDelegate(this);
    m_services->initializeClouds();
}

void QvrDocumentController::applicationWillFinishLaunching() {
    // Window restoration is not offered; the menus belong to the editor windows.
}

void QvrDocumentController::applicationDidFinishLaunching() {
    verifySingletonDocumentVisible();
    traceStartupStep("main window made");
    checkInitialState();
    traceStartupStep("first map opened");
    reportRecoveredMaps();
    for (const QuorvixError &error : std::exchange(m_launchOpenErrors, {}))
        m_singletonDocument->presentError(error);
    for (const QUrl &url : std::exchange(m_launchLaterFiles, {}))
        openDocumentWithContentsOfURL(url);
    // What the first frame does not need waits for it (or for a moment when
    // there is no window to paint).
    auto *window = m_singletonDocument
                       ? dynamic_cast<EditorWindowController *>(m_singletonDocument->windowHost())
                       : nullptr;
    if (window && window->isWindowLoaded())
        connect(window, &EditorWindowController::firstFrameShown, this,
                &QvrDocumentController::finishLaunchingAfterFirstFrame, Qt::QueuedConnection);
    QTimer::singleShot(window ? FirstFrameWaitMilliseconds : 0, this,
                       &QvrDocumentController::finishLaunchingAfterFirstFrame);
}

void QvrDocumentController::finishLaunchingAfterFirstFrame() {
    if (m_launchFinished || m_terminated)
        return;
    m_launchFinished = true;
    traceStartupStep("first frame shown");
    // The map lists ask for the shown map's thumbnail once the gate opens: a large map's is
    // drawn meanwhile, beside the work below.
    if (m_singletonDocument)
        OpenMapThumbnails::drawAhead(m_singletonDocument->mindMap());
    FirstFrameGate::release();
    // Nothing on the screen waits for these: the work the gate let through goes first.
    QTimer::singleShot(SettledScreenWaitMilliseconds, this, [this] {
        if (m_terminated || std::exchange(m_servicesStarted, true))
            return;
        m_services->completeSharedStores();
        m_services->initializeTemplates();
        if (!m_cloudSessionsInitiated) {
            m_cloudSessionsInitiated = true;
            m_services->initiateCloudSessions();
        }
    });
}

void QvrDocumentController::checkInitialState() {
    QV1EditorDocument *editor = m_singletonDocument;
    if (!editor)
        return;
    // An outline of the command line is the map shown, unless it could not be read.
    if (std::optional<ShellServices::OutlineFile> outline = std::exchange(m_launchOutline, std::nullopt)) {
        QuorvixError error;
        if (openOutlineInEditor(editor, *outline, &error))
            return;
        if (!error.isNull())
            m_launchOpenErrors.append(error);
    }
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString providerId = defaults.stringForKey(ReopenProviderIdKey);
    const QString mindMapId = defaults.stringForKey(ReopenMindMapIdKey);
    if (!providerId.isEmpty() && !mindMapId.isEmpty()) {
        // A record naming a service this run does not have is said, and the start goes on as
        // without one: a first run still gets its getting-started map.
        const bool known = MindMapProviders::instance().getProviderById(providerId) != nullptr;
        editor->asyncOpenMindMap(providerId, mindMapId, QVariant());
        if (known)
            return;
    }
    if (m_services->localStoreMapCount() > 0)
        return;
    const QString guid = m_services->importGettingStartedMindMap();
    if (!guid.isEmpty() && openLocalMindMapOnGuid(guid))
        return;
    if (editor->windowHost())
        editor->windowHost()->newDocument();
}

void QvrDocumentController::reportRecoveredMaps() {
    const QStringList paths = MapRecoveryFiles::takePendingRecoveryFiles();
    if (paths.isEmpty() || !m_singletonDocument)
        return;
    FeedbackCenter::feedbackCenter().addItemWithTitle(
        localizedString(QStringLiteral("recovery_report_title")), paths.join(QLatin1Char('\n')), 1);
    m_singletonDocument->presentError(QuorvixErrorWithDetails(
        RecoveryFileWriteError, localizedString(QStringLiteral("recovery_report_title")),
        localizedString(QStringLiteral("recovery_report_message")).arg(paths.join(QLatin1Char('\n')))));
}

QString QvrDocumentController::historyFileName() const {
    const QString folder = m_services->appSupportDirectory();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("navigation-history.bin"));
}

QString QvrDocumentController::recoveryDirectory() const {
    return m_services->recoveryDirectory();
}

// ---- new features and tips ----------------------------------------------------------

namespace {

QvrDocumentController::NewFeaturesPrompt &newFeaturesPrompt() {
    static QvrDocumentController::NewFeaturesPrompt prompt;
    return prompt;
}

bool askNewFeatures() {
    QMessageBox box(QMessageBox::Information, QString(),
                    localizedString(QStringLiteral("new_features_dialog_title")), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("newFeaturesAlert"));
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(localizedString(QStringLiteral("new_features_dialog_message")));
    QPushButton *more =
        box.addButton(localizedString(QStringLiteral("action_more_info")), QMessageBox::AcceptRole);
    ApplicationCommands::addCancelButton(box);
    box.setDefaultButton(more);
    box.exec();
    return box.clickedButton() == more;
}

} // namespace

QString QvrDocumentController::newFeaturesKey() {
    return QStringLiteral("new-features-v%1")
        .arg(VersionInfoUtils::infoEntry(QStringLiteral("CFBundleVersion")));
}

void QvrDocumentController::setNewFeaturesPrompt(NewFeaturesPrompt prompt) {
    newFeaturesPrompt() = std::move(prompt);
}

bool QvrDocumentController::checkNewFeaturesMessage() {
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    const QString key = newFeaturesKey();
    if (defaults.boolForKey(key))
        return false;
    // What changed is news only to a user of an earlier version, who left its key behind; a first
    // start shows nothing and only remembers this version.
    QStringList earlier = defaults.storedKeysWithPrefix(QStringLiteral("new-features-v"));
    earlier.removeAll(key);
    // Stored before anything shows: once per build, also when the alert is left open at a crash.
    defaults.setBool(key, true);
    defaults.synchronize();
    if (earlier.isEmpty())
        return false;
    const bool moreInfo = newFeaturesPrompt() ? newFeaturesPrompt()() : askNewFeatures();
    if (moreInfo)
        UrlRedirector::instance().openUrlByKey(QStringLiteral("new-features-mac"));
    return true;
}

void QvrDocumentController::checkScheduledAds() {
    if (!checkNewFeaturesMessage())
        AdScheduler::checkScheduledAds();
}

void QvrDocumentController::currentMindMapChanged(QV1EditorDocument *document) {
    if (document != m_singletonDocument)
        return;
    emit mainEditorMapChanged();
}

// ---- appearance --------------------------------------------------------------------

void QvrDocumentController::setAppAppearance(qint64 appearance) {
    appearance = std::clamp<qint64>(appearance, 0, 2);
    if (appearance == m_appAppearance)
        return;
    m_appAppearance = appearance;
    applyAppearancePalette();
}

void QvrDocumentController::applyAppearancePalette() {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    platformPalette(); // remembers the platform's palette before the first change
    if (m_appAppearance == 2)
        QApplication::setPalette(darkPalette());
    else if (m_appAppearance == 1)
        QApplication::setPalette(lightPalette());
    else
        QApplication::setPalette(platformPalette());
    if (StyleManager *manager = StyleManager::styleManager())
        manager->options()->updateUsingDarkMode();
}

// ---- documents ---------------------------------------------------------------------

void QvrDocumentController::addDocument(QV1EditorDocument *document) {
    if (!document || m_documents.contains(document))
        return;
    document->setParent(this);
    m_documents.append(document);
}

void QvrDocumentController::removeDocument(QV1EditorDocument *document) {
    if (!m_documents.removeOne(document))
        return;
    if (document == m_singletonDocument)
        m_singletonDocument = nullptr;
    document->deleteLater();
}

QV1EditorDocument *QvrDocumentController::verifySingletonDocumentVisible() {
    if (m_singletonDocument)
        return m_singletonDocument;
    auto *document = new QV1EditorDocument(this);
    m_singletonDocument = document;
    addDocument(document);
    // The main editor comes first in the application's order of documents.
    m_documents.move(m_documents.indexOf(document), 0);
    connect(document, &QV1EditorDocument::mindMapSwitched, this, [this, document] {
        if (document == m_singletonDocument)
            emit mainEditorMapChanged();
    });
    document->makeWindowControllers();
    document->showWindows();
    return document;
}

bool QvrDocumentController::openLocalMindMapOnGuid(const QString &guid) {
    const auto local = MindMapProviders::localProvider();
    if (!local || !m_services->localStoreKnowsGuid(guid))
        return false;
    QV1EditorDocument *editor = verifySingletonDocumentVisible();
    editor->openStorage(local.get(), guid, QVariant());
    return true;
}

QV1EditorDocument *QvrDocumentController::openInAssistantEditor(MindMapProvider *provider,
                                                                const QString &storageId, const QString &file) {
    if (!EditorInterfaces::commitAllEditorsSavingMaps(provider, {storageId}))
        return nullptr;
    auto *document = new QV1EditorDocument(this);
    document->setIsAssistantEditor(true);
    addDocument(document);
    document->makeWindowControllers();
    if (awaitsCloudFetch(provider, storageId)) {
        // A cloud's map not in its cache yet: the window shows while the cloud fetches the map,
        // which then opens in it, as in the main window.
        document->showWindows();
        document->asyncOpenMindMap(provider->id(), storageId, QVariant());
        return document;
    }
    // The window shows once its map is there: a map that cannot be read, or is gone, leaves no
    // empty window behind; the reason is shown where the user asked for the map.
    QuorvixError error;
    if (!document->openStorage(provider, storageId, QVariant(), &error) || !document->currentStorage()) {
        document->close();
        if (error.isNull())
            error = localizedError(OpenFromDesktopError, "open_from_finder_error_title", QString(),
                                   localizedString(QStringLiteral("map_list_map_not_found")));
        presentErrorInActiveWindow(namingFile(error, file));
        return nullptr;
    }
    document->showWindows();
    return document;
}

namespace {

// Whether the provider's map has a file to read now.
bool hasSourceFile(MindMapProvider *provider, const QString &storageId) {
    const QUrl source = provider->getSourceFileURL(storageId);
    return !source.isEmpty() && (!source.isLocalFile() || QFileInfo::exists(source.toLocalFile()));
}

} // namespace

std::shared_ptr<MindMapStorage> QvrDocumentController::produceStorage(MindMapProvider *provider,
                                                                      const QString &storageId) {
    if (!provider || storageId.isNull() || !hasSourceFile(provider, storageId))
        return nullptr;
    return provider->createStorage(storageId);
}

bool QvrDocumentController::awaitsCloudFetch(MindMapProvider *provider, const QString &storageId) {
    // The Files provider's maps are files of their own: one that is missing is gone.
    return provider && !storageId.isEmpty() && provider->isAsynchrone() && provider->type() != ProviderType::Files &&
           !hasSourceFile(provider, storageId);
}

bool QvrDocumentController::isLocalMindMapFile(const QString &path) const {
    const QString store = m_services->localStoreDirectory();
    if (store.isEmpty() || path.isEmpty())
        return false;
    const QFileInfo file(path);
    if (file.absolutePath() == QDir::cleanPath(store))
        return true;
    // The same folder reached through a link or spelled another way.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && folder == QFileInfo(store).canonicalFilePath();
}

EditorWindowHost *QvrDocumentController::makeWindowHost(QV1EditorDocument *document) {
    if (m_windowHostFactory)
        return m_windowHostFactory(document);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    return makeEditorWindow(document);
}

// ---- feedback ------------------------------------------------------------------------

void QvrDocumentController::startProgress(double progress, const QString &title) {
    if (m_singletonDocument && m_singletonDocument->windowHost())
        m_singletonDocument->windowHost()->startProgress(progress, title);
}

void QvrDocumentController::progress(double progress, const QString &title) {
    if (m_singletonDocument && m_singletonDocument->windowHost())
        m_singletonDocument->windowHost()->progress(progress, title);
}

void QvrDocumentController::endProgress() {
    if (m_singletonDocument && m_singletonDocument->windowHost())
        m_singletonDocument->windowHost()->endProgress();
}

EditorWindowHost *QvrDocumentController::activeWindowHost() const {
    QWidget *active = QApplication::activeWindow();
    for (QV1EditorDocument *document : m_documents) {
        if (active && document->windowHost() && document->editorWindow() == active)
            return document->windowHost();
    }
    return m_singletonDocument ? m_singletonDocument->windowHost() : nullptr;
}

void QvrDocumentController::presentErrorInActiveWindow(const QuorvixError &error) {
    if (error.isNull())
        return;
    if (EditorWindowHost *host = activeWindowHost())
        host->presentError(error);
    else
        FeedbackCenter::feedbackCenter().showEditorNotification(error.description, error.failureReason, 2);
}

void QvrDocumentController::showEditorNotification(const std::shared_ptr<FeedbackItem> &item,
                                                   double duration) {
    if (EditorWindowHost *host = activeWindowHost())
        host->showEditorNotification(item, duration);
}

} // namespace quorvix
