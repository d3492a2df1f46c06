#include "app/quorvix_application.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <future>
#include <optional>

#ifdef QUORVIX_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include "app/menus/application_commands.h"
#include "app/menus/url_redirector.h"
#include "app/preferences/maintenance_view_controller.h"
#include "app/preferences/preferences_window_controller.h"
#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "app/shell_services.h"
#include "app/single_instance.h"
#include "app/unix_signal_watcher.h"
#include "core/initialize_core.h"
#include "formats/ui/calendar_export_dialogs.h"
#include "platform/first_frame_gate.h"
#include "platform/process_limits.h"
#include "platform/resource_images.h"
#include "platform/startup_trace.h"
#include "platform/string_table.h"
#include "styles/style_manager.h"
#include "window/kit/deferred_icon_style.h"
#include "window/kit/window_images.h"

namespace quorvix {

LaunchRequest LaunchRequest::fromArguments(const QStringList &arguments, const QString &workingDirectory) {
    LaunchRequest request;
    const QDir base(workingDirectory);
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        if (!optionsEnded && argument.startsWith(QLatin1Char('-'))) {
            if (argument == QLatin1String("--"))
                optionsEnded = true;
            else
                request.ignoredOptions << argument;
            continue;
        }
        const QString path = QDir::cleanPath(base.absoluteFilePath(argument));
        const QUrl url(argument, QUrl::StrictMode);
        // A file's name may hold a colon: what is there is that file, not an address.
        if (url.isValid() && url.scheme().size() > 1 && argument.contains(QStringLiteral(":")) &&
            !QFileInfo::exists(path)) {
            if (url.isLocalFile())
                request.files << QDir::cleanPath(url.toLocalFile());
            else
                request.urls << url;
            continue;
        }
        request.files << path;
    }
    return request;
}

QStringList LaunchRequest::toArguments() const {
    QStringList arguments = files;
    for (const QUrl &url : urls)
        arguments << url.toString(QUrl::FullyEncoded);
    return arguments;
}

namespace {

// Why this start ends without running: on the terminal and in a box.
void tellStartFailure(const QString &message, const std::function<void()> &setWindowIcon) {
    std::fprintf(stderr, "quorvix: %s\n", qPrintable(message));
    // A display without a user (offscreen) has nobody to read a box.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
        setWindowIcon();
        QMessageBox::critical(nullptr, QStringLiteral("Quorvix"), message);
    }
}

} // namespace

int runQuorvixApplication(int argc, char **argv, std::shared_ptr<ShellServices> services) {
    raiseMainThreadStackLimit();
    traceStartupStep("main");
    // The font database is filled (the fonts of the system listed) on a thread of
    // its own while the window is made: the first text laid out finds it filled.
    // It starts before the application object, reading the system's font
    // configuration (the longest part) while the object is made. The image
    // format plugins are listed there next: the first picture read (the
    // sidebar's) would list them on the way to the first frame.
    // Declared first, gone last: the thread has ended before the object goes.
    std::optional<QApplication> application;
    std::promise<QFont> applicationFont;
    std::future<void> fontsListed =
        std::async(std::launch::async, [made = applicationFont.get_future()]() mutable {
#ifdef QUORVIX_HAVE_FONTCONFIG
            FcInit();
#endif
            const QFont font = made.get();
            QFontDatabase::families();
            QFontMetricsF(font).height();
            QImageReader::supportedImageFormats();
        });
    try {
        application.emplace(argc, argv);
    } catch (...) {
        applicationFont.set_exception(std::current_exception());
        throw;
    }
    QApplication &app = *application;
    applicationFont.set_value(QApplication::font());
    traceStartupStep("application object");
    preloadLocalizedStrings();
    // The pictures' listing is read meanwhile; the window icon, the first picture asked
    // for, is set once the controller is made, before any window.
    ResourceImages::listAhead();
    DeferredIconStyle::install();
    QApplication::setApplicationName(QStringLiteral("quorvix"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quorvix"));
    QApplication::setDesktopFileName(QStringLiteral("quorvix"));
    // Drawn by the resources' own engine: an icon read from a file would start every image plugin.
    const auto setWindowIcon = [] { QApplication::setWindowIcon(windowImage(QStringLiteral("quorvix"))); };
    QApplication::setQuitOnLastWindowClosed(false);

    const LaunchRequest request = LaunchRequest::fromArguments(app.arguments().mid(1), QDir::currentPath());
    for (const QString &option : request.ignoredOptions)
        std::fprintf(stderr, "quorvix: unknown option %s ignored (name such a file after '--')\n",
                     qPrintable(option));

    // A second application would empty the working folders of the first: a
    // later start hands its request over and ends.
    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Role::Secondary:
        if (instance.sendToPrimary(request.toArguments()))
            return 0;
        // Started from a file manager there is no terminal: the user reads why in a box.
        tellStartFailure(localizedString(QStringLiteral("hand_over_failed_error")), setWindowIcon);
        return 1;
    case SingleInstance::Role::Unavailable:
        std::fprintf(stderr, "quorvix: no private runtime folder; only Quorvix processes of the same "
                             "map library are detected.\n");
        break;
    case SingleInstance::Role::Primary:
        break;
    }
    // One application per data root too: processes with runtime folders of
    // their own must not share (and write over) one store.
    const QString dataRoot = services->dataRootDirectory();
    DataRootLock rootLock(dataRoot);
    if (!rootLock.tryLock()) {
        // This process does not run: a later start must not hand its files to it.
        instance.release();
        if (SingleInstance::sendToSocket(rootLock.holderSocket(), request.toArguments()))
            return 0;
        tellStartFailure(localizedString(QStringLiteral("data_root_in_use_error"))
                             .arg(QDir::toNativeSeparators(dataRoot), rootLock.holderDescription()),
                         setWindowIcon);
        return 1;
    }
    // Without a socket in the runtime folder the process listens in a private folder of its root:
    // a later start finds the root held and hands its files over there, rather than failing.
    if (instance.socketPath().isEmpty() && !dataRoot.isEmpty())
        instance.listenIn(QDir(dataRoot).filePath(QStringLiteral(".quorvix-handover")));
    rootLock.recordHandOver(instance.socketPath());

    traceStartupStep("instance claimed");
    // Thumbnails and the like wait for the main window's first frame.
    FirstFrameGate::hold();
    initializeCore();
    CalendarExportDialogs::install();
    traceStartupStep("core initialised");
    auto *controller = new QvrDocumentController(std::move(services));
    controller->init();
    traceStartupStep("controller initialised");
    setWindowIcon();
    ApplicationCommands::shared().setController(controller);
    ApplicationCommands::shared().setPreferencesHook([](const QString &pane) {
        showPreferences(pane);
        // The Maintenance pane's buttons run the store commands of the menus.
        static bool connected = false;
        auto *maintenance = qobject_cast<MaintenanceViewController *>(
            PreferencesWindowController::instance()->pane(QStringLiteral("Maintenance")));
        if (connected || !maintenance)
            return;
        connected = true;
        ApplicationCommands &commands = ApplicationCommands::shared();
        QObject::connect(maintenance, &MaintenanceViewController::exportMindMapStore, maintenance,
                         [&commands] { commands.exportMindMapStore(); });
        QObject::connect(maintenance, &MaintenanceViewController::importMindMapStore, maintenance,
                         [&commands] { commands.importMindMapStore(); });
        QObject::connect(maintenance, &MaintenanceViewController::publishMindMapStore, maintenance,
                         [&commands] { commands.publishMindMapStore(); });
        QObject::connect(maintenance, &MaintenanceViewController::openHelpPage, maintenance,
                         [](const QString &key) { UrlRedirector::instance().openUrlByKey(key); });
    });
    // The new-features alert or an occasional tip, a second after the main editor shows a map.
    QObject::connect(controller, &QvrDocumentController::mainEditorMapChanged, controller, [controller] {
        QV1EditorDocument *main = controller->singletonDocument();
        if (main && main->currentStorage())
            QTimer::singleShot(1000, controller, [controller] { controller->checkScheduledAds(); });
    });
    controller->applicationWillFinishLaunching();
    for (const QString &file : request.files)
        controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(file));
    for (const QUrl &url : request.urls)
        controller->handleUrlEvent(url);
    controller->applicationDidFinishLaunching();
    traceStartupStep("launched");

    // Once the quit has begun nothing more is opened: the later start is refused and says so.
    instance.setAcceptance([controller] { return !controller->isTerminated(); });
    QObject::connect(&instance, &SingleInstance::argumentsReceived, controller,
                     [controller](const QStringList &arguments) {
                         // Paths arrive absolute; the hand-over's own folder is not ours.
                         const LaunchRequest later =
                             LaunchRequest::fromArguments(arguments, QDir::rootPath());
                         QList<QUrl> files;
                         for (const QString &file : later.files)
                             files << QUrl::fromLocalFile(file);
                         if (files.isEmpty() && later.urls.isEmpty())
                             controller->applicationShouldHandleReopen();
                         else
                             controller->openHandedOver(files, later.urls);
                     });
    UnixSignalWatcher signalWatcher;
    QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, controller,
                     [controller] { controller->requestQuit(); });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, controller,
                     [controller](QSessionManager &) { controller->requestQuit(); });

    const int result = app.exec();
    controller->applicationWillTerminate();
    // Documents and windows let go of their maps before the styles go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete controller;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StyleManager::releaseStyleManagerInstance();
    return result;
}

} // namespace quorvix
