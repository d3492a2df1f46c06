// Opening a map as a user sees it: the application program itself started
// under a private X server (Xvfb on a free display) with a map file on its
// command line, timed from the start to the last change of the screen, which
// is grabbed through MIT-SHM every 2 ms until it has stayed still for a while.
// Beside it, in the same run:
// - the same start without a file (the Welcome map), the map file read alone
//   as the first read of a fresh process and one 1920 x 1080 frame of it alone:
//   the floor a start with the map can reach is (start + first read + frame);
//   the same read warm (in this process, after the other benchmarks) is printed
//   beside it;
// - the application's first frame with the map in-process (the start-up
//   probe, offscreen), the figure the other benchmarks print;
// - the same map as a FreeMind file, which is imported into the store;
// - the main thread's part of the map list's thumbnail of the open map beside the
//   painter's thumbnail pass it replaces.
// Read: the screen settled with a map ÷ (start + read + frame) against 1.3; the
// FreeMind file ÷ the program's own file of the same map against 1.2.
//
// QUORVIX_SCREEN_BENCH_GRABS names a folder for the last screen of each start
// (and with QUORVIX_SCREEN_BENCH_EVERY_GRAB set, every screen as it changed) and
// for what the application wrote to its error output.
//
// Without Xvfb the benchmark says so and runs nothing; an X server that does
// not start, or a start that ends or never settles, is an error.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "canvas/mind_map_viewer.h"
#include "first_read_support.h"
#include "core/initialize_core.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/conversions/mind_map_converter.h"
#include "layout/map_thumbnail_sketch.h"
#include "layout/mind_map_painter.h"
#include "map_generator.h"
#include "model/custom_image_store.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "platform/atomic_file.h"
#include "private_user_state.h"
#include "ratio_report.h"
#include "styles/style_manager.h"

// Last: Xlib's macros (None, Bool, Status...) would rename words of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

using namespace quorvix;
using namespace quorvix::bench;

namespace {

constexpr int ScreenWidth = 1920;
constexpr int ScreenHeight = 1080;
// The screen counts as settled once it has not changed for this long.
constexpr qint64 QuietMs = 3000;
// A start that has not settled by then has failed.
constexpr qint64 DeadlineMs = 90000;

void stopProcess(QProcess &process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A private X server on a free display, started with -displayfd so that it
// picks the number itself.
class XServer {
public:
    ~XServer() { stop(); }

    bool start(QString *why) {
        m_process.setProgram(QStringLiteral("Xvfb"));
        m_process.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"),
                                QStringLiteral("%1x%2x24").arg(ScreenWidth).arg(ScreenHeight),
                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                QStringLiteral("-extension"), QStringLiteral("GLX")});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            *why = QStringLiteral("Xvfb did not start: ") + m_process.errorString();
            return false;
        }
        QByteArray line;
        while (!line.contains('\n') && m_process.waitForReadyRead(10000))
            line += m_process.readAllStandardOutput();
        bool ok = false;
        const int number = line.trimmed().toInt(&ok);
        if (!ok) {
            *why = QStringLiteral("Xvfb named no display: ") +
                   QString::fromLocal8Bit(m_process.readAllStandardError());
            return false;
        }
        m_name = QStringLiteral(":%1").arg(number);
        return true;
    }
    void stop() { stopProcess(m_process); }
    QString name() const { return m_name; }

private:
    QProcess m_process;
    QString m_name;
};

// The root window grabbed through a shared-memory image.
class ScreenGrabber {
public:
    ~ScreenGrabber() {
        if (m_attached)
            XShmDetach(m_display, &m_segment);
        if (m_image)
            XDestroyImage(m_image);
        if (m_segment.shmaddr && m_segment.shmaddr != reinterpret_cast<char *>(-1))
            shmdt(m_segment.shmaddr);
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool open(const QString &display, QString *why) {
        m_display = XOpenDisplay(display.toLocal8Bit().constData());
        if (!m_display) {
            *why = QStringLiteral("no connection to the X server ") + display;
            return false;
        }
        if (!XShmQueryExtension(m_display)) {
            *why = QStringLiteral("the X server has no MIT-SHM");
            return false;
        }
        const int screen = DefaultScreen(m_display);
        m_root = RootWindow(m_display, screen);
        m_image = XShmCreateImage(m_display, DefaultVisual(m_display, screen),
                                  DefaultDepth(m_display, screen), ZPixmap, nullptr, &m_segment,
                                  DisplayWidth(m_display, screen), DisplayHeight(m_display, screen));
        if (!m_image) {
            *why = QStringLiteral("no shared-memory image");
            return false;
        }
        m_segment.shmid =
            shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * m_image->height, IPC_CREAT | 0600);
        if (m_segment.shmid < 0) {
            *why = QStringLiteral("no shared memory segment");
            return false;
        }
        m_segment.shmaddr = m_image->data = static_cast<char *>(shmat(m_segment.shmid, nullptr, 0));
        // Removed now: it goes once both the server and we have let go of it.
        shmctl(m_segment.shmid, IPC_RMID, nullptr);
        m_segment.readOnly = False;
        if (m_segment.shmaddr == reinterpret_cast<char *>(-1) || !XShmAttach(m_display, &m_segment)) {
            *why = QStringLiteral("the shared memory was not attached");
            return false;
        }
        m_attached = true;
        XSync(m_display, False);
        m_previous = QByteArray(bytes(), 0);
        return true;
    }

    // Grabs the screen; answers whether it differs from the previous grab.
    bool grabChanged() {
        if (!XShmGetImage(m_display, m_root, m_image, 0, 0, AllPlanes))
            return false;
        const char *now = m_image->data;
        if (std::memcmp(now, m_previous.constData(), size_t(m_previous.size())) == 0)
            return false;
        std::memcpy(m_previous.data(), now, size_t(m_previous.size()));
        return true;
    }

    // The screen as last grabbed, for a look at what the application showed.
    QImage lastGrab() const {
        return QImage(reinterpret_cast<const uchar *>(m_previous.constData()), m_image->width,
                      m_image->height, m_image->bytes_per_line, QImage::Format_RGB32)
            .copy();
    }

private:
    int bytes() const { return m_image->bytes_per_line * m_image->height; }

    Display *m_display = nullptr;
    Window m_root = 0;
    XImage *m_image = nullptr;
    XShmSegmentInfo m_segment{};
    bool m_attached = false;
    QByteArray m_previous;
};

struct Screen {
    XServer server;
    ScreenGrabber grabber;
    QString unavailable; // why there is no screen to watch, or empty
};

Screen &screen() {
    static Screen *instance = [] {
        auto *made = new Screen;
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            made->unavailable = QStringLiteral("Xvfb is not installed");
        else if (made->server.start(&made->unavailable))
            made->grabber.open(made->server.name(), &made->unavailable);
        return made;
    }();
    return *instance;
}

// The generated maps, written once into one folder: "Generated N.qvrx" and "Generated N.mm"; the
// folder QUORVIX_SCREEN_BENCH_MAPS names keeps them for a look by hand (a profile of the start).
QDir mapsFolder() {
    static QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("QUORVIX_SCREEN_BENCH_MAPS");
    return QDir(kept.isEmpty() ? temporary.path() : kept);
}

QString mapFile(int count, bool freemind) {
    const QString path =
        mapsFolder().filePath(QStringLiteral("Generated %1.%2")
                                  .arg(count)
                                  .arg(freemind ? QStringLiteral("mm") : QStringLiteral("qvrx")));
    if (!QFile::exists(path)) {
        MindMap map;
        generateMap(map, MapShape::Balanced, count, true);
        map.rethinkCentralThemes();
        map.centralThemes().first()->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
        map.validateElementStates();
        writeFileAtomically(mapsFolder().filePath(QStringLiteral("Generated %1.qvrx").arg(count)),
                            map.dataOfType(MindMapFormatQvrx));
        writeFileAtomically(mapsFolder().filePath(QStringLiteral("Generated %1.mm").arg(count)),
                            MindMapConverter::exportToFreemind(&map));
    }
    return path;
}

// Checks that the file holds a map of `count` topics (the count printed with the figure).
bool expectMapFile(benchmark::State &state, const QString &path, int count) {
    const std::unique_ptr<MindMap> map = readMapFile(path);
    return expectTopics(state, map.get(), count);
}

// A fresh home for each start: a first run of the program.
QProcessEnvironment freshEnvironment(const QTemporaryDir &home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        environment.insert(QString::fromLatin1(name), path);
    }
    QFile::setPermissions(home.filePath("XDG_RUNTIME_DIR"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert("HOME", home.path());
    return environment;
}

// Starts the application on the private screen (with `file` on its command line,
// when given) and times it to the last change of the screen.
void startToSettledScreen(benchmark::State &state, const QString &file, const QString &label) {
    Screen &watched = screen();
    if (!watched.unavailable.isEmpty()) {
        state.SkipWithError(qPrintable(QStringLiteral("no screen to watch: ") + watched.unavailable));
        return;
    }
    const QString grabs = qEnvironmentVariable("QUORVIX_SCREEN_BENCH_GRABS");
    int run = 0;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcessEnvironment environment = freshEnvironment(home);
        environment.insert("DISPLAY", watched.server.name());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        QProcess app;
        app.setProcessEnvironment(environment);
        // Its diagnostics (no keychain on the private display) would hide the figures; with a
        // folder for the grabs they go there, beside the screens (with the start-up trace on,
        // QT_LOGGING_RULES="quorvix.startup.debug=true", its steps line up with the grabs' times).
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(grabs.isEmpty() ? QProcess::nullDevice()
                                                 : QDir(grabs).filePath(QStringLiteral("%1-%2.log")
                                                                            .arg(label)
                                                                            .arg(run)));
        // The screen before the start: a change is the application's.
        watched.grabber.grabChanged();
        QElapsedTimer clock;
        clock.start();
        app.start(QStringLiteral(QUORVIX_APP_PATH), file.isEmpty() ? QStringList() : QStringList{file});
        qint64 lastChange = -1;
        bool ended = false;
        while (true) {
            const qint64 now = clock.elapsed();
            if (watched.grabber.grabChanged()) {
                lastChange = clock.nsecsElapsed() / 1000000;
                // Every change, named by its time, to see what changed last (this slows the
                // start being measured).
                if (!grabs.isEmpty() && qEnvironmentVariableIsSet("QUORVIX_SCREEN_BENCH_EVERY_GRAB"))
                    watched.grabber.lastGrab().save(QDir(grabs).filePath(
                        QStringLiteral("%1-%2-%3ms.png").arg(label).arg(run).arg(lastChange)));
            } else if (lastChange >= 0 && now - lastChange >= QuietMs)
                break;
            if (now > DeadlineMs)
                break;
            if (app.state() == QProcess::NotRunning) {
                ended = true;
                break;
            }
            QThread::msleep(2);
        }
        const double seconds = double(lastChange) / 1000.0;
        if (!grabs.isEmpty())
            watched.grabber.lastGrab().save(
                QDir(grabs).filePath(QStringLiteral("%1-%2.png").arg(label).arg(run++)));
        stopProcess(app);
        if (ended) {
            state.SkipWithError("the application ended before its screen settled");
            return;
        }
        if (lastChange < 0) {
            state.SkipWithError("the application showed nothing");
            return;
        }
        if (clock.elapsed() > DeadlineMs) {
            state.SkipWithError("the screen did not settle");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_ScreenSettledWelcome(benchmark::State &state) {
    startToSettledScreen(state, QString(), QStringLiteral("welcome"));
}

void BM_ScreenSettledWithMap(benchmark::State &state) {
    const QString path = mapFile(int(state.range(0)), false);
    if (expectMapFile(state, path, int(state.range(0))))
        startToSettledScreen(state, path, QStringLiteral("map-%1").arg(state.range(0)));
}

void BM_ScreenSettledWithFreeMind(benchmark::State &state) {
    const QString path = mapFile(int(state.range(0)), true);
    if (expectMapFile(state, path, int(state.range(0))))
        startToSettledScreen(state, path, QStringLiteral("freemind-%1").arg(state.range(0)));
}

// The application's first frame with the map, in-process (offscreen), as the start-up probe sees it.
void BM_ProbeFirstFrameWithMap(benchmark::State &state) {
    const int count = int(state.range(0));
    const QString path = mapFile(count, false);
    if (!expectMapFile(state, path, count))
        return;
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess probe;
        QProcessEnvironment environment = freshEnvironment(home);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        probe.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        probe.start(QStringLiteral(QUORVIX_START_PROBE_PATH),
                    {QStringLiteral("app"), path, QString::number(count)});
        bool seen = false;
        while (!seen && probe.waitForReadyRead(DeadlineMs))
            seen = probe.readAll().contains("frame");
        const double seconds = clock.nsecsElapsed() / 1e9;
        stopProcess(probe);
        if (!seen) {
            state.SkipWithError("the probe painted no frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// The generated map of the benchmark's size read from its file; null (the benchmark stopped with an
// error) unless it holds that many topics.
std::unique_ptr<MindMap> generatedMap(benchmark::State &state) {
    std::unique_ptr<MindMap> map = readMapFile(mapFile(int(state.range(0)), false));
    return expectTopics(state, map.get(), state.range(0)) ? std::move(map) : nullptr;
}

// Reading the program's own file alone: the container, then the map document. Warm: by the time
// it runs, the benchmarks before it in this process have already touched the memory a map is built
// in, so it pays none of the first-touch page faults a real start pays for its first map; see
// BM_FirstReadMapFile for the floor a start can reach.
void BM_ReadMapFileAlone(benchmark::State &state) {
    const QString path = mapFile(int(state.range(0)), false);
    for (auto _ : state) {
        const std::unique_ptr<MindMap> map = readMapFile(path);
        state.PauseTiming();
        const bool whole = expectTopics(state, map.get(), state.range(0));
        state.ResumeTiming();
        if (!whole)
            break;
    }
}

// Reading the program's own file as the first read of a fresh process (this program started again
// with FirstReadArgument): the memory a map is built in is touched for the first time, as in a real
// start, which the warm BM_ReadMapFileAlone does not show. Only the read itself is timed.
void BM_FirstReadMapFile(benchmark::State &state) {
    const int count = int(state.range(0));
    measureFirstRead(state, mapFile(count, false), count);
}

// One frame of the map on a 1920 x 1080 canvas alone.
void BM_OneFrameAlone(benchmark::State &state) {
    const std::unique_ptr<MindMap> map = generatedMap(state);
    if (!map)
        return;
    MindMapViewer canvas;
    canvas.setMindMap(map.get());
    canvas.resize(ScreenWidth, ScreenHeight);
    QImage image(ScreenWidth, ScreenHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        canvas.render(&image);
    canvas.setMindMap(nullptr);
}

// The list's thumbnail of a map in memory: what the main thread does for it (the sketch taken from
// the laid-out map) beside the painter's own thumbnail pass over the same map, which it replaces.
void BM_ListThumbnailOnTheMainThread(benchmark::State &state) {
    const std::unique_ptr<MindMap> map = generatedMap(state);
    if (!map)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(MapThumbnailSketch::capture(map.get()));
}

void BM_PainterThumbnail(benchmark::State &state) {
    const std::unique_ptr<MindMap> map = generatedMap(state);
    if (!map)
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(MindMapPainter::createThumbnailImage(map.get()));
}

} // namespace

BENCHMARK(BM_ListThumbnailOnTheMainThread)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PainterThumbnail)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenSettledWelcome)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenSettledWithMap)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScreenSettledWithFreeMind)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeFirstFrameWithMap)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadMapFileAlone)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstReadMapFile)
    ->Arg(10000)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneFrameAlone)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const int child = runFirstReadChild(argc, argv); child >= 0)
        return child;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        std::printf("bench_app_screen: skipped: Xvfb is not installed, so there is no screen to watch "
                    "(install the package xvfb)\n");
        return 0;
    }
    initializeCore();
    CustomImageStore::initDefaultImageStores();
    RatioReporter reporter({
        {"screen settled with the 10,000 map ÷ (start + first read + frame)",
         "BM_ScreenSettledWithMap/10000/iterations:3/manual_time",
         "BM_ScreenSettledWelcome/iterations:3/manual_time", 1.3,
         "BM_FirstReadMapFile/10000/iterations:3/manual_time", "BM_OneFrameAlone/10000"},
        {"screen settled with the 50,000 map ÷ (start + first read + frame)",
         "BM_ScreenSettledWithMap/50000/iterations:3/manual_time",
         "BM_ScreenSettledWelcome/iterations:3/manual_time", 1.3,
         "BM_FirstReadMapFile/50000/iterations:3/manual_time", "BM_OneFrameAlone/50000"},
        {"screen settled with the 10,000 map ÷ (start + warm read + frame)",
         "BM_ScreenSettledWithMap/10000/iterations:3/manual_time",
         "BM_ScreenSettledWelcome/iterations:3/manual_time", 0, "BM_ReadMapFileAlone/10000",
         "BM_OneFrameAlone/10000"},
        {"screen settled with the 50,000 map ÷ (start + warm read + frame)",
         "BM_ScreenSettledWithMap/50000/iterations:3/manual_time",
         "BM_ScreenSettledWelcome/iterations:3/manual_time", 0, "BM_ReadMapFileAlone/50000",
         "BM_OneFrameAlone/50000"},
        {"first read ÷ warm read, 50,000", "BM_FirstReadMapFile/50000/iterations:3/manual_time",
         "BM_ReadMapFileAlone/50000", 0},
        {"screen settled, 10,000 ÷ in-process first frame",
         "BM_ScreenSettledWithMap/10000/iterations:3/manual_time",
         "BM_ProbeFirstFrameWithMap/10000/iterations:3/manual_time", 0},
        {"screen settled, 50,000 ÷ in-process first frame",
         "BM_ScreenSettledWithMap/50000/iterations:3/manual_time",
         "BM_ProbeFirstFrameWithMap/50000/iterations:3/manual_time", 0},
        {"list thumbnail's main-thread part ÷ painter's thumbnail, 50,000",
         "BM_ListThumbnailOnTheMainThread/50000", "BM_PainterThumbnail/50000", 0},
        {"FreeMind file, 10,000 ÷ own file of the same map",
         "BM_ScreenSettledWithFreeMind/10000/iterations:3/manual_time",
         "BM_ScreenSettledWithMap/10000/iterations:3/manual_time", 1.2},
        {"FreeMind file, 50,000 ÷ own file of the same map",
         "BM_ScreenSettledWithFreeMind/50000/iterations:3/manual_time",
         "BM_ScreenSettledWithMap/50000/iterations:3/manual_time", 1.2},
    });
    const int status = runBenchmarks(reporter);
    benchmark::Shutdown();
    delete &screen();
    StyleManager::releaseStyleManagerInstance();
    return status;
}
