/*
 * Moves room between two panes of a QSplitter by rewriting its list of sizes while keeping their
 * sum. Revealing a pane builds on that, and the collapsed test reads the same list.
 */
#include "window/kit/splitter_panes.h"

#include <QSplitter>

namespace quorvix {

namespace {

// The larger of the pane's own hint and its explicit minimum, measured along the direction in
// which the splitter divides its room.
int minimumOf(const QSplitter *splitter, int index) {
    const QWidget *pane = splitter->widget(index);
    const QSize minimum = pane->minimumSizeHint().expandedTo(pane->minimumSize());
    return splitter->orientation() == Qt::Horizontal ? minimum.width() : minimum.height();
}

} // namespace

void setSplitterPaneSize(QSplitter *splitter, int index, int size, int giving) {
    if (!splitter || index < 0 || giving < 0 || index >= splitter->count() || giving >= splitter->count() ||
        index == giving)
        return;
    QList<int> sizes = splitter->sizes();
    const int pool = sizes[index] + sizes[giving];
    // With panes of 200 and 300, the pool is 500. If the giving pane needs 120, asking for 450
    // yields 380 and leaves 120. When the pool is smaller than that minimum, the limit is 0 and
    // the giving pane gets it all; the inner max also keeps the clamp's bounds in order.
    const int kept = std::clamp(size, 0, std::max(0, pool - minimumOf(splitter, giving)));
    sizes[giving] = pool - kept;
    sizes[index] = kept;
    splitter->setSizes(sizes);
}

void revealSplitterPane(QSplitter *splitter, int index, int size, int giving) {
    if (!splitter || index < 0 || index >= splitter->count())
        return;
    // Showing comes first because QSplitter reports size 0 for a hidden pane. A pane that gets
    // room again just by being shown keeps that size.
    splitter->widget(index)->show();
    if (splitter->sizes().value(index) == 0)
        setSplitterPaneSize(splitter, index, size, giving);
}

bool isSplitterPaneCollapsed(const QSplitter *splitter, int index) {
    if (!splitter || index < 0 || index >= splitter->count())
        return true;
    const QWidget *pane = splitter->widget(index);
    // isHidden() asks whether the pane itself was hidden, so a pane in a window not yet shown does
    // not count as hidden.
    if (pane->isHidden())
        return true;
    return splitter->sizes().value(index) == 0;
}

} // namespace quorvix
