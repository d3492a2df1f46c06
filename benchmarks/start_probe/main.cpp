// The start-up probe of bench_app: "quorvix_start_probe shell" starts the
// application as on a first run, with a getting-started map of 60 topics in a
// local store of map documents; "quorvix_start_probe app" starts the
// application itself with its own services (on a first run it shows the
// Welcome map of its resources); "quorvix_start_probe app FILE COUNT" starts
// it with a map file on the command line and waits for a map of at least COUNT
// topics; "quorvix_start_probe bare" starts a bare Qt window. Each prints
// "frame" as soon as its first frame (the map on the canvas, or the bare
// window) has been painted, then quits.
#include <QApplication>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

#include "app/application_services.h"
#include "app/quorvix_application.h"
#include "app/shell_services.h"
#include "app_bench_support.h"
#include "canvas/mind_map_viewer.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "store/mind_map_providers.h"

using namespace quorvix;

namespace {

// With QUORVIX_START_PROBE_GRAB naming a folder, the window is grabbed as it
// was first shown ("first.png") and again once start-up has settled
// ("settled.png"), to compare what two builds show; otherwise the probe quits.
void grabAndQuit(QWidget *window) {
    const QString folder = qEnvironmentVariable("QUORVIX_START_PROBE_GRAB");
    if (folder.isEmpty() || !window) {
        QCoreApplication::exit(0);
        return;
    }
    window->grab().save(folder + QStringLiteral("/first.png"));
    QTimer::singleShot(4000, window, [window, folder] {
        window->grab().save(folder + QStringLiteral("/settled.png"));
        QCoreApplication::exit(0);
    });
}

// Prints "frame" after the first paint of a widget with that name (or of a child of one).
class FirstFrameProbe : public QObject {
public:
    explicit FirstFrameProbe(QString name) : m_name(std::move(name)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!m_done && event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(watched);
            const bool named =
                widget && (widget->objectName() == m_name ||
                           (widget->parentWidget() && widget->parentWidget()->objectName() == m_name));
            if (named && ready()) {
                m_done = true;
                QTimer::singleShot(0, [widget] {
                    std::printf("frame\n");
                    std::fflush(stdout);
                    grabAndQuit(widget ? widget->window() : nullptr);
                });
            }
        }
        return false;
    }
    std::function<bool()> ready = [] { return true; };

private:
    QString m_name;
    bool m_done = false;
};

class ProbeServices : public ShellServices {
public:
    void openLocalStore() override {
        store = std::make_shared<bench::FolderProvider>(dataRootDirectory() + QStringLiteral("/Mind Maps"));
        MindMapProviders::instance().registerProvider(store);
        // The probe watches the canvas from here on: the application object exists.
        probe = new FirstFrameProbe(QStringLiteral("mapCanvas"));
        // A later run reopens the map it showed when it quit.
        shown = store->isValidMapId(QStringLiteral("getting-started"));
        probe->ready = [this] { return shown; };
        qApp->installEventFilter(probe);
    }
    int localStoreMapCount() const override { return 0; }
    bool localStoreKnowsGuid(const QString &guid) const override {
        return store && store->isValidMapId(guid);
    }
    QString importGettingStartedMindMap() override {
        MindMap map;
        bench::generateMap(map, bench::MapShape::Balanced, 60, true);
        map.rethinkCentralThemes();
        map.centralThemes().first()->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
        store->addMap(QStringLiteral("getting-started"), &map);
        shown = true;
        return QStringLiteral("getting-started");
    }
    std::shared_ptr<bench::FolderProvider> store;
    FirstFrameProbe *probe = nullptr;
    bool shown = false;
};

// The application's own start: the canvas shows a map (of at least so many topics).
int minimumTopics = -1;

void installApplicationProbe() {
    if (minimumTopics < 0)
        return;
    auto *probe = new FirstFrameProbe(QStringLiteral("mapCanvas"));
    probe->setParent(QCoreApplication::instance());
    probe->ready = [] {
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *canvas = qobject_cast<MindMapViewer *>(widget);
            MindMap *map = canvas ? canvas->mindMap() : nullptr;
            if (map && map->mainCentralTheme() && map->nodes().size() >= minimumTopics)
                return true;
        }
        return false;
    };
    qApp->installEventFilter(probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installApplicationProbe)

int main(int argc, char **argv) {
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "app") {
        // The application sees its own arguments: the file, when there is one.
        std::vector<char *> arguments = {argv[0]};
        if (argc > 2)
            arguments.push_back(argv[2]);
        minimumTopics = argc > 3 ? QByteArray(argv[3]).toInt() : 1;
        int count = int(arguments.size());
        arguments.push_back(nullptr);
        return runQuorvixApplication(count, arguments.data(), std::make_shared<ApplicationServices>());
    }
    const bool bare = mode == "bare";
    if (!bare) {
        // Without the mode word, which the application would take for a file.
        int count = 1;
        return runQuorvixApplication(count, argv, std::make_shared<ProbeServices>());
    }
    QApplication app(argc, argv);
    FirstFrameProbe probe(QStringLiteral("frameProbe"));
    app.installEventFilter(&probe);
    QMainWindow window;
    auto *central = new QWidget;
    central->setObjectName(QStringLiteral("frameProbe"));
    window.setCentralWidget(central);
    window.resize(1100, 720);
    window.show();
    return app.exec();
}
