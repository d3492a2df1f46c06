#pragma once

#include <QtGlobal>

namespace quorvix {

class MindMap;

// What a load left the map as, before anyone was told of it: the map and its undo-state key as
// loadingCompleted() had settled them. A listener that changes the map while the load's signals
// go out grows the key past it. Main thread only; the last load made on it.
struct SettledLoad {
    const MindMap *map = nullptr;
    quint64 undoStateKey = 0;
};
SettledLoad &lastSettledLoad();

} // namespace quorvix
