// Storing pictures in a content-addressed store, beside merely encoding the
// same pictures as PNG: the ratio shows what hashing and atomic writes add.
#include <benchmark/benchmark.h>

#include "private_user_state.h"
#include "ratio_report.h"

#include <QDir>
#include <QTemporaryDir>

#include "model/custom_image_store.h"
#include "model/image_utilities.h"
#include "platform/atomic_file.h"

using namespace quorvix;

namespace {

QList<QImage> makePictures(int count) {
    QList<QImage> pictures;
    pictures.reserve(count);
    for (int i = 0; i < count; ++i) {
        QImage image(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = qRgb((x * 5 + i) & 0xff, (y * 3 + i / 256) & 0xff, (x ^ y ^ i) & 0xff);
        }
        pictures.append(image);
    }
    return pictures;
}

void BM_StorePictures(benchmark::State &state) {
    const QList<QImage> pictures = makePictures(int(state.range(0)));
    QTemporaryDir root;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = root.filePath(QString::number(round++));
        QDir().mkpath(folder);
        CustomImageStore store(folder);
        state.ResumeTiming();
        for (const QImage &picture : pictures)
            benchmark::DoNotOptimize(store.storeImage(picture));
    }
    // Folders go only at the end: deleting thousands of files between rounds
    // would make the file system's inode search part of the next round.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

// Reference: the PNG encoding alone, no digest and no file.
void BM_EncodePicturesOnly(benchmark::State &state) {
    const QList<QImage> pictures = makePictures(int(state.range(0)));
    for (auto _ : state) {
        for (const QImage &picture : pictures)
            benchmark::DoNotOptimize(encodePngDeterministic(picture));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

// Reference: the atomic file writes alone, of bytes encoded beforehand.
void BM_WriteFilesAtomicallyOnly(benchmark::State &state) {
    QList<QByteArray> encoded;
    for (const QImage &picture : makePictures(int(state.range(0))))
        encoded.append(encodePngDeterministic(picture));
    QTemporaryDir root;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QDir folder(root.filePath(QString::number(round++)));
        QDir().mkpath(folder.path());
        state.ResumeTiming();
        int i = 0;
        for (const QByteArray &bytes : encoded)
            benchmark::DoNotOptimize(writeFileAtomically(folder.filePath(QString::number(i++)), bytes));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

// Storing pictures that are already there: digest and existence check only.
void BM_StoreExistingPictures(benchmark::State &state) {
    const QList<QImage> pictures = makePictures(int(state.range(0)));
    QTemporaryDir root;
    CustomImageStore store(root.path());
    for (const QImage &picture : pictures)
        store.storeImage(picture);
    for (auto _ : state) {
        for (const QImage &picture : pictures)
            benchmark::DoNotOptimize(store.storeImage(picture));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_StorePictures)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_EncodePicturesOnly)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_WriteFilesAtomicallyOnly)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_StoreExistingPictures)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    return quorvix::bench::runBenchmarkProgram(argc, argv);
}
