// Hit testing one point against every line of a large map, as the canvas does
// under the mouse. The reference is the cheapest possible pass over the same
// lines (a test against each line's grown end-point box), so the figure reads
// as a ratio to a plain loop; a second reference strokes each line with Qt's
// path stroker and asks whether the stroke contains the point.
#include <benchmark/benchmark.h>

#include "private_user_state.h"
#include "ratio_report.h"

#include "base/geometry_functions.h"
#include "base/relation_path.h"

#include <vector>

using namespace quorvix;

namespace {

// Small deterministic generator so every run measures the same lines.
class Lcg {
public:
    explicit Lcg(quint64 seed) : m_state(seed) {}
    double next(double lo, double hi) {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return lo + (hi - lo) * static_cast<double>(m_state >> 11) / static_cast<double>(1ULL << 53);
    }

private:
    quint64 m_state;
};

std::vector<RelationPath> makePaths(int count) {
    Lcg rng(42);
    std::vector<RelationPath> paths(static_cast<size_t>(count));
    const double side = std::sqrt(static_cast<double>(count)) * 60.0; // about one line per 60 x 60
    for (int i = 0; i < count; ++i) {
        const QPointF a(rng.next(0, side), rng.next(0, side));
        const QPointF b = a + QPointF(rng.next(-200, 200), rng.next(-150, 150));
        RelationPath &path = paths[static_cast<size_t>(i)];
        switch (i % 5) {
        case 0:
            path.setBezierP0(a, QPointF((a.x() + b.x()) / 2, a.y()), QPointF((a.x() + b.x()) / 2, b.y()), b);
            break;
        case 1:
            path.setStraightLine(a, b);
            break;
        case 2:
        case 3: {
            const QRectF r0(a.x() - 40, a.y() - 15, 80, 30);
            const QRectF r3(b.x() - 40, b.y() - 15, 80, 30);
            path.setOrthogonalEndPoints(r0, r3, i % 5 == 3);
            break;
        }
        default:
            path.setCustomOffset(QPointF(rng.next(-60, 60), rng.next(-60, 60)));
            path.setCustomBezierEndPointsP0(a, b);
            break;
        }
    }
    return paths;
}

// Query points: half on lines (so hits and the deeper tests are exercised), half random.
std::vector<QPointF> makeQueries(const std::vector<RelationPath> &paths) {
    Lcg rng(7);
    std::vector<QPointF> queries;
    const double side = std::sqrt(static_cast<double>(paths.size())) * 60.0;
    for (int i = 0; i < 64; ++i) {
        if (i % 2 == 0) {
            const RelationPath &p =
                paths[static_cast<size_t>(rng.next(0, static_cast<double>(paths.size())))];
            queries.push_back(p.isOrthogonal() ? p.getLocationPoint() : p.value(rng.next(0, 1)));
        } else {
            queries.push_back(QPointF(rng.next(0, side), rng.next(0, side)));
        }
    }
    return queries;
}

void BM_RelationHitTest(benchmark::State &state) {
    const std::vector<RelationPath> paths = makePaths(static_cast<int>(state.range(0)));
    const std::vector<QPointF> queries = makeQueries(paths);
    size_t q = 0;
    int hits = 0;
    for (auto _ : state) {
        const QPointF point = queries[q++ % queries.size()];
        for (const RelationPath &path : paths)
            hits += path.hitTest(point) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.counters["hits_per_query"] =
        benchmark::Counter(static_cast<double>(hits) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RelationHitTest)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Reference: the cheapest pass over the same lines.
void BM_ReferenceEndPointBoxes(benchmark::State &state) {
    const std::vector<RelationPath> paths = makePaths(static_cast<int>(state.range(0)));
    const std::vector<QPointF> queries = makeQueries(paths);
    size_t q = 0;
    int hits = 0;
    for (auto _ : state) {
        const QPointF point = queries[q++ % queries.size()];
        for (const RelationPath &path : paths)
            hits += pointInRect(point, insetRect(path.bounds(), -4, -4)) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReferenceEndPointBoxes)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Reference: Qt's way, a stroke of width 8 around each outline (built once) and a
// containment test, culled by the stroke's bounding box.
void BM_ReferenceQtStrokeContains(benchmark::State &state) {
    const std::vector<RelationPath> paths = makePaths(static_cast<int>(state.range(0)));
    const std::vector<QPointF> queries = makeQueries(paths);
    QPainterPathStroker stroker;
    stroker.setWidth(8);
    std::vector<QPainterPath> strokes;
    std::vector<QRectF> boxes;
    for (RelationPath path : paths) {
        QPainterPath outline;
        path.applyToPath(outline);
        strokes.push_back(stroker.createStroke(outline));
        boxes.push_back(strokes.back().boundingRect());
    }
    size_t q = 0;
    int hits = 0;
    for (auto _ : state) {
        const QPointF point = queries[q++ % queries.size()];
        for (size_t i = 0; i < strokes.size(); ++i)
            hits += boxes[i].contains(point) && strokes[i].contains(point) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ReferenceQtStrokeContains)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    const quorvix::bench::PrivateUserState privateUserState;
    return quorvix::bench::runBenchmarkProgram(argc, argv);
}
