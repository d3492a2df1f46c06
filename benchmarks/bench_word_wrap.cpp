// Word wrap of one long paragraph (2,000 chunks) across wrap widths, beside
// the cost of measuring the same paragraph once and of measuring one chunk.
#include <benchmark/benchmark.h>

#include <QFontDatabase>
#include <QGuiApplication>

#include "core/initialize_core.h"
#include "base/text_size_calculator.h"
#include "model/text_paragraph.h"
#include "model/word_wrap_state.h"
#include "private_user_state.h"
#include "ratio_report.h"

using namespace quorvix;

namespace {

constexpr int ChunkCount = 2000;

QFont benchFont() {
    static const QFont font = [] {
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(14);
        return f;
    }();
    return font;
}

// Deterministic words of 1 to 12 letters, some ending with a comma or full stop.
const QString &paragraphText() {
    static const QString text = [] {
        QString out;
        quint32 seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (int i = 0; i < ChunkCount; ++i) {
            const int letters = 1 + int(next() % 12);
            for (int j = 0; j < letters; ++j)
                out.append(QChar(u'a' + int(next() % 26)));
            const quint32 mark = next() % 10;
            if (mark == 0)
                out.append(u',');
            else if (mark == 1)
                out.append(u'.');
            if (i + 1 < ChunkCount)
                out.append(u' ');
        }
        return out;
    }();
    return text;
}

class CountingMeasurer : public TextSizeProvider {
public:
    QSizeF calcTextSize(const QString &text) override {
        ++calls;
        return TextSizeCalculator::instance().sizeForText(text, benchFont());
    }
    qint64 calls = 0;
};

void BM_WordWrapParagraph(benchmark::State &state) {
    CountingMeasurer measurer;
    TextParagraph paragraph(paragraphText());
    paragraph.setTextSizeProvider(&measurer);
    const qint64 width = state.range(0);
    qint64 lines = 0;
    measurer.calls = 0;
    for (auto _ : state) {
        const QString wrapped = paragraph.convertWrapWidthToBreaks(width);
        lines = wrapped.count(u'\n') + 1;
        benchmark::DoNotOptimize(wrapped);
    }
    state.counters["chunks"] = double(paragraph.words().size());
    state.counters["lines"] = double(lines);
    state.counters["measures"] = double(measurer.calls) / double(state.iterations());
}
BENCHMARK(BM_WordWrapParagraph)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(800)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond);

void BM_WrapRangeParagraph(benchmark::State &state) {
    CountingMeasurer measurer;
    for (auto _ : state) {
        TextParagraph paragraph(paragraphText());
        paragraph.setTextSizeProvider(&measurer);
        paragraph.calculateWrapRange();
        benchmark::DoNotOptimize(paragraph.minWrapWidth());
    }
}
BENCHMARK(BM_WrapRangeParagraph)->Unit(benchmark::kMillisecond);

// Reference: one measurement of the whole paragraph on one line.
void BM_MeasureWholeParagraph(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(TextSizeCalculator::instance().sizeForText(paragraphText(), benchFont()));
}
BENCHMARK(BM_MeasureWholeParagraph)->Unit(benchmark::kMillisecond);

// Reference: one measurement of a short line of ten chunks.
void BM_MeasureTenChunks(benchmark::State &state) {
    const QString line = paragraphText().section(u' ', 0, 9);
    for (auto _ : state)
        benchmark::DoNotOptimize(TextSizeCalculator::instance().sizeForText(line, benchFont()));
}
BENCHMARK(BM_MeasureTenChunks)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the model tests: topics stay where the generator puts them unless a benchmark lays out.
    initializeCore(CoreService::AllButLayout);
    return quorvix::bench::runBenchmarkProgram(argc, argv);
}
