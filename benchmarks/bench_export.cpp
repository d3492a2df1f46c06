// Pictures and the outline PDF of generated maps, each beside a reference in the
// same run:
// - open + full-scale PNG of a 10,000-topic map (file read, load with layout,
//   PNG written to disk): ours (bands on all cores, streamed PNG) beside the
//   whole picture painted in one pass and written by the image writer at its
//   default compression. Counters: seconds of each step, picture size, peak
//   resident memory during the run and the memory of the loaded map.
// - PNG encoding of the same bands by zlib level (the encoder's choice).
// - PDF of the 10,000-topic map beside painting the whole map into one image at
//   the PDF's scale, with peak memory.
// - Outline PDF of 10,000 and 50,000 topics: pages per second; the growth is
//   the ratio of the two times.
// - The whole tiled print (tile scale 1, A4, corner marks) of a map beside its
//   one-page PDF, both in each iteration: time ratio (goal: at most 3) and the
//   tiled PDF's size against 3 times the one-page PDF plus 10 KB a page (goal:
//   "size_vs_bound" at most 1).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include <malloc.h>
#include <unistd.h>

#include "base/node_shapes.h"
#include "base/page_format.h"
#include "core/initialize_core.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/outputs/mind_map_exporter.h"
#include "formats/outputs/pdf_outline_generator.h"
#include "layout/default_map_layout_services.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "layout/rendering/mind_map_rendering_view.h"
#include "layout/rendering/png_stream_writer.h"
#include "layout/rendering/tiled_mind_map_rendering_view.h"
#include "map_generator.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "model/mind_map_node.h"
#include "platform/atomic_file.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;
using namespace quorvix::bench;

namespace {

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// The highest resident memory while it lives, sampled every 5 ms.
class PeakMemory {
public:
    PeakMemory()
        : m_peak(residentMegabytes()), m_thread([this] {
              while (!m_stop.load()) {
                  m_peak = std::max(m_peak.load(), residentMegabytes());
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~PeakMemory() { stop(); }
    double stop() {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
            m_peak = std::max(m_peak.load(), residentMegabytes());
        }
        return m_peak;
    }

private:
    std::atomic<double> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct MapFile {
    QTemporaryDir dir;
    QString path;
};

constexpr int kFileTopics = 10000;

// The generated 10,000-topic map, laid out strict-horizontal, saved as a zipped map; the path is
// empty when it could not be written.
MapFile &mapFile() {
    static std::unique_ptr<MapFile> file;
    if (!file) {
        file = std::make_unique<MapFile>();
        MindMap map;
        generateMap(map, MapShape::Balanced, kFileTopics);
        map.centralThemes().first()->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
        map.requestLayout();
        map.validateElementStates();
        const QString path = file->dir.filePath(QStringLiteral("map.qvrx"));
        if (writeFileAtomically(path, map.dataOfType(MindMapFormatQvrx)))
            file->path = path;
    }
    malloc_trim(0); // the generator's memory back to the system before anything is measured
    return *file;
}

// The map read from the file as the application opens it (the container, then its map
// document), or null when it could not be read.
std::unique_ptr<MindMap> openMap(const QString &path) {
    QvrxArchiveReader container(path);
    auto map = std::make_unique<MindMap>();
    if (!map->readFromData(container.extractMindMapDocument(), QString(), MindMapFormatXml))
        return nullptr;
    return map;
}

std::map<int, std::unique_ptr<MindMap>> &openMaps() {
    static std::map<int, std::unique_ptr<MindMap>> maps;
    return maps;
}

// An opened map of that many topics (the 10,000 one from the file), or null when the file could
// not be read; the benchmark stops with an error unless the map has that many topics.
MindMap *openedMap(benchmark::State &state, int topics) {
    auto &slot = openMaps()[topics];
    if (!slot) {
        if (topics == kFileTopics) {
            slot = openMap(mapFile().path);
        } else {
            slot = std::make_unique<MindMap>();
            generateMap(*slot, MapShape::Balanced, topics, true);
            slot->rethinkCentralThemes();
            slot->validateElementStates();
        }
    }
    if (!expectInput(state, "topics", slot ? double(slot->nodes().size()) : 0, topics))
        return nullptr;
    return slot.get();
}

void openAndPng(benchmark::State &state, bool reference) {
    const QString path = mapFile().path;
    QTemporaryDir out;
    double openSeconds = 0, pngSeconds = 0, mapMegabytes = 0, peak = 0, base = 0;
    QSize size;
    for (auto _ : state) {
        base = residentMegabytes();
        PeakMemory memory;
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<MindMap> map = openMap(path);
        openSeconds = timer.nsecsElapsed() / 1e9;
        mapMegabytes = residentMegabytes() - base;
        if (!expectInput(state, "topics", map ? double(map->nodes().size()) : 0, kFileTopics))
            break;
        timer.restart();
        const QString png = out.filePath(QStringLiteral("map.png"));
        if (!reference) {
            QuorvixError error;
            if (!MindMapExporter::exportBitmapToFile(map.get(), "png", MindMapExportOptions(), png, &error))
                state.SkipWithError(error.failureReason.toUtf8().constData());
            size = MindMapRenderingView::bitmapSize(map.get(), MindMapExportOptions());
        } else {
            MindMapPaintSelection selection(map.get());
            selection.setToMindMap();
            const QRectF b = MindMapPainter::visualAreaToImageBounds(selection.visualArea());
            QImage image(b.size().toSize(), QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                painter.translate(-b.topLeft());
                MindMapPainter::paintMindMap(painter, &selection, 0);
            }
            QImageWriter writer(png, "png");
            writer.write(image);
            size = image.size();
        }
        pngSeconds = timer.nsecsElapsed() / 1e9;
        peak = memory.stop();
    }
    state.counters["open_s"] = openSeconds;
    state.counters["png_s"] = pngSeconds;
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
    state.counters["map_MB"] = mapMegabytes;
    state.counters["peak_above_start_MB"] = peak - base;
    state.counters["peak_MB"] = peak;
    state.counters["png_MB"] = QFileInfo(out.filePath(QStringLiteral("map.png"))).size() / 1048576.0;
}

void BM_OpenAndFullScalePng(benchmark::State &state) {
    openAndPng(state, false);
}

void BM_OpenAndFullScalePngWholeImageReference(benchmark::State &state) {
    openAndPng(state, true);
}

// 24 bands of the map's middle, filtered and deflated on one thread at a zlib level.
void BM_PngBandEncoding(benchmark::State &state) {
    MindMap *map = openedMap(state, kFileTopics);
    if (!map)
        return;
    MindMapPaintSelection selection(map);
    selection.setToMindMap();
    const QRectF b = MindMapPainter::visualAreaToImageBounds(selection.visualArea());
    std::vector<QImage> bands;
    for (int i = 0; i < 24; ++i) {
        QImage band(int(b.width()), 676, QImage::Format_RGB32);
        band.fill(Qt::white);
        QPainter painter(&band);
        painter.translate(-b.x(), -b.y() - b.height() / 2 - i * 676);
        MindMapPainter::paintMindMap(painter, &selection, 0);
        bands.push_back(band);
    }
    qint64 raw = 0, packed = 0;
    for (auto _ : state) {
        raw = packed = 0;
        for (const QImage &band : bands) {
            const PngStreamWriter::Band out =
                PngStreamWriter::compressBand(band, false, false, int(state.range(0)));
            raw += out.filteredLength;
            packed += out.deflated.size();
        }
    }
    state.counters["MB_per_s"] =
        benchmark::Counter(double(raw) / 1048576.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["ratio"] = double(raw) / double(std::max<qint64>(1, packed));
}

// The image writer's own PNG encoding of the same amount of picture, for comparison.
void BM_PngImageWriterReference(benchmark::State &state) {
    MindMap *map = openedMap(state, kFileTopics);
    if (!map)
        return;
    MindMapPaintSelection selection(map);
    selection.setToMindMap();
    const QRectF b = MindMapPainter::visualAreaToImageBounds(selection.visualArea());
    QImage block(int(b.width()), 24 * 676, QImage::Format_RGB32);
    block.fill(Qt::white);
    {
        QPainter painter(&block);
        painter.translate(-b.x(), -b.y() - b.height() / 2);
        MindMapPainter::paintMindMap(painter, &selection, 0);
    }
    qint64 packed = 0;
    for (auto _ : state) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.write(block);
        packed = data.size();
    }
    const double raw = double(block.width()) * block.height() * 3;
    state.counters["MB_per_s"] =
        benchmark::Counter(raw / 1048576.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["ratio"] = raw / double(std::max<qint64>(1, packed));
}

void BM_PdfExport(benchmark::State &state) {
    MindMap *map = openedMap(state, kFileTopics);
    if (!map)
        return;
    double peak = 0, base = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        base = residentMegabytes();
        PeakMemory memory;
        QuorvixError error;
        const QByteArray pdf = MindMapExporter::pdfDataWithMindMap(map, false, &error);
        if (pdf.isEmpty())
            state.SkipWithError(error.failureReason.toUtf8().constData());
        bytes = pdf.size();
        peak = memory.stop();
    }
    state.counters["pdf_MB"] = bytes / 1048576.0;
    state.counters["peak_above_start_MB"] = peak - base;
    state.counters["peak_MB"] = peak;
}

// Reference: the whole map painted in one pass into one image at the PDF's scale.
void BM_PaintWholeMapIntoImageReference(benchmark::State &state) {
    MindMap *map = openedMap(state, kFileTopics);
    if (!map)
        return;
    MindMapRenderingView view(map, false);
    const QSize size = view.bounds().size().toSize();
    for (auto _ : state) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        view.draw(painter);
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}

void BM_OutlinePdf(benchmark::State &state) {
    MindMap *map = openedMap(state, int(state.range(0)));
    if (!map)
        return;
    int pages = 0;
    for (auto _ : state) {
        PdfOutlineGenerator generator(map, false, OutlineHierarchy | OutlineNumbering | OutlineNotes,
                                      PageFormatA4);
        QByteArray pdf = generator.generateOutline();
        pages = generator.pageCount();
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] =
        benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
}

// A generated map of that many topics laid out strict-horizontal, as the 10,000-topic file is.
std::map<int, std::unique_ptr<MindMap>> &laidOutMaps() {
    static std::map<int, std::unique_ptr<MindMap>> maps;
    return maps;
}

MindMap &laidOutMap(int topics) {
    auto &slot = laidOutMaps()[topics];
    if (!slot) {
        slot = std::make_unique<MindMap>();
        generateMap(*slot, MapShape::Balanced, topics);
        slot->centralThemes().first()->setLayout(LayoutStrictHorizontal, DirectionRight, FlowDefault);
        slot->requestLayout();
        slot->validateElementStates();
    }
    return *slot;
}

void BM_TiledPrintAgainstOnePagePdf(benchmark::State &state) {
    MindMap &map = laidOutMap(int(state.range(0)));
    if (!expectInput(state, "topics", double(map.nodes().size()), double(state.range(0))))
        return;
    double onePage = 0, tiled = 0;
    qint64 onePageBytes = 0, tiledBytes = 0;
    int pages = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        QuorvixError error;
        clock.start();
        {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            MindMapRenderingView view(&map, false);
            if (!view.writePdf(&buffer, nullptr, &error))
                state.SkipWithError("one-page PDF failed");
            onePageBytes = buffer.size();
        }
        onePage += clock.nsecsElapsed();
        clock.start();
        {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            TiledMindMapRenderingView view(&map, false, PrintTileScaled, 1.0, pageFormatSize(PageFormatA4),
                                           PageBorderCornerMarks);
            if (!view.writePdf(&buffer, &error))
                state.SkipWithError("tiled print failed");
            tiledBytes = buffer.size();
            pages = view.pageCount();
        }
        tiled += clock.nsecsElapsed();
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["one_page_ms"] = onePage / n / 1e6;
    state.counters["tiled_ms"] = tiled / n / 1e6;
    state.counters["time_ratio"] = tiled / onePage;
    state.counters["one_page_KB"] = onePageBytes / 1024.0;
    state.counters["tiled_KB"] = tiledBytes / 1024.0;
    state.counters["size_vs_bound"] = double(tiledBytes) / (3.0 * onePageBytes + 10240.0 * pages);
}

} // namespace

BENCHMARK(BM_TiledPrintAgainstOnePagePdf)
    ->Arg(2000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_OpenAndFullScalePng)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_OpenAndFullScalePngWholeImageReference)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PngBandEncoding)->Arg(1)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PngImageWriterReference)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PdfExport)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PaintWholeMapIntoImageReference)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_OutlinePdf)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    initializeCore(CoreService::All);
    initCloudShapePoints();
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    openMaps().clear();
    laidOutMaps().clear();
    return status;
}
