#pragma once

#include <QByteArray>
#include <QString>

namespace benchmark {
class State;
}

namespace quorvix {
class MindMap;
}

// Deterministic generator of large maps for the benchmarks.
namespace quorvix::bench {

enum class MapShape {
    Balanced, // every topic has up to 4 children, breadth first
    Deep,     // chains of 50 topics below each main branch
    Wide,     // main branches of 1,000 children each
};

const char *mapShapeName(MapShape shape);

// Fills `map` (made new) with one central theme and `topicCount` topics in all,
// with texts, and every tenth topic carrying a note, a checkbox and a link.
// Topics are created the way the loader makes them when `asLoader` is set,
// else through the editing path with its update requests.
void generateMap(MindMap &map, MapShape shape, int topicCount, bool asLoader = false);

// One generated map written twice: as the program's own map document and as a FreeMind file. Its
// central theme lays its branch out horizontally, as an imported map does, so that reading either
// file ends with the same map laid out and ready to draw.
struct GeneratedDocuments {
    QByteArray mapDocument;
    QByteArray freemind;
};
GeneratedDocuments generateDocuments(MapShape shape, int topicCount);

// Stops the benchmark with an error unless `map` (null for one that failed to load) holds
// `topics` topics; the count is printed with the figure as "topics".
bool expectTopics(benchmark::State &state, const MindMap *map, qsizetype topics);

} // namespace quorvix::bench
