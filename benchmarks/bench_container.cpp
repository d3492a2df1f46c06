// Writing and reading a generated map as a container (map XML plus 200 pictures, deflated) beside
// writing and reading the same map as plain XML. The ratio container ÷ XML is the zip overhead.
#include "core/initialize_core.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/container/qvrx_archive_writer.h"
#include "formats/document/qvrx_mind_map_writer.h"
#include "map_generator.h"
#include "model/custom_image_store.h"
#include "model/image_utilities.h"
#include "model/mind_map.h"
#include "model/mind_map_format.h"
#include "private_user_state.h"
#include "ratio_report.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

using namespace quorvix;

namespace {

constexpr int kPictures = 200;
constexpr int kTopics = 10000;

struct Fixture {
    QTemporaryDir imagesDir;
    std::shared_ptr<CustomImageStore> store;
    std::unique_ptr<MindMap> map;
    QByteArray xml;
    QByteArray container;
};

std::unique_ptr<Fixture> &fixtureSlot() {
    static std::unique_ptr<Fixture> fixture;
    return fixture;
}

// A 10,000-topic map with 200 distinct pictures of 160 × 120 pixels on its topics.
Fixture &fixture() {
    std::unique_ptr<Fixture> &slot = fixtureSlot();
    if (!slot) {
        slot = std::make_unique<Fixture>();
        slot->store = std::make_shared<CustomImageStore>(slot->imagesDir.path());
        slot->map = std::make_unique<MindMap>(nullptr, slot->store);
        bench::generateMap(*slot->map, bench::MapShape::Balanced, kTopics, true);
        slot->map->rethinkCentralThemes();
        for (int i = 0; i < kPictures; ++i) {
            QImage image(160, 120, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 7) % 360, 180, 220));
            QPainter painter(&image);
            painter.drawText(QRect(0, 0, 160, 120), Qt::AlignCenter, QString::number(i));
            painter.drawEllipse(QPoint(i % 160, i % 120), 20, 20);
            painter.end();
            const QString key = slot->store->storeImage(image);
            slot->map->nodes().at(i * 37 + 1)->addCustomImage(key, QString());
        }
        slot->map->validateElementStates();
        slot->xml = QvrxMindMapWriter::writeMindMap(slot->map.get());
        slot->container = slot->map->dataOfType(MindMapFormatQvrx);
    }
    return *slot;
}

void BM_WritePlainXml(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.map->dataOfType(MindMapFormatXml));
    state.counters["bytes"] = double(f.xml.size());
}

void BM_WriteContainer(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.map->dataOfType(MindMapFormatQvrx));
    state.counters["bytes"] = double(f.container.size());
}

// Only the zip part of writing: the ready XML plus the pictures from their files.
void BM_PackContainerOnly(benchmark::State &state) {
    Fixture &f = fixture();
    const QSet<QString> keys = f.map->collectReferencedImages();
    for (auto _ : state) {
        QvrxArchiveWriter writer;
        writer.addMindMapDocumentData(f.xml);
        writer.addCustomImages(keys, f.store.get());
        benchmark::DoNotOptimize(writer.getArchiveData());
    }
}

void BM_ReadPlainXml(benchmark::State &state) {
    Fixture &f = fixture();
    qsizetype topics = 0;
    for (auto _ : state) {
        MindMap map(nullptr, f.store);
        map.readFromData(f.xml, QString(), MindMapFormatXml);
        topics = map.nodes().size();
    }
    bench::expectInput(state, "topics", double(topics), kTopics);
}

// Reading the container into a map whose picture store is empty, so every picture is checked
// (CRC and SHA-1) and written.
void BM_ReadContainer(benchmark::State &state) {
    Fixture &f = fixture();
    qsizetype topics = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        auto store = std::make_shared<CustomImageStore>(dir->path());
        state.ResumeTiming();
        {
            // As a storage opens it: pictures into the store, then the map document.
            MindMap map(nullptr, store);
            QvrxArchiveReader reader(f.container);
            reader.importCustomImages(store.get());
            map.readFromData(reader.extractMindMapDocument(), QString(), MindMapFormatXml);
            topics = map.nodes().size();
        }
        state.PauseTiming();
        store.reset();
        dir.reset();
        state.ResumeTiming();
    }
    bench::expectInput(state, "topics", double(topics), kTopics);
}

// Only the zip part of reading: the map document and every picture extracted and checked in memory.
void BM_UnpackContainerOnly(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        QvrxArchiveReader reader(f.container);
        benchmark::DoNotOptimize(reader.extractMindMapDocument());
        for (const QString &name : reader.files())
            if (QvrxArchiveReader::isPictureEntryName(name))
                benchmark::DoNotOptimize(reader.extractFile(name));
    }
}

} // namespace

BENCHMARK(BM_WritePlainXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackContainerOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlainXml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadContainer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnpackContainerOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the model tests: topics stay where the generator puts them unless a benchmark lays out.
    initializeCore(CoreService::AllButLayout);
    benchmark::Initialize(&argc, argv);
    const int status = quorvix::bench::runBenchmarks();
    benchmark::Shutdown();
    fixtureSlot().reset();
    return status;
}
