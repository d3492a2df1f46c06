/*
 * Keeps an ordered list of shared slides and turns its edits into notifications. An edit changes
 * the list first, then tells the presenter of slides that left it, and last calls slidesChanged(),
 * which reports at once or, inside a batch, only sets a flag for the outermost endUpdate().
 * Loading goes round that path: beginLoading() and endLoading() call the delegate themselves.
 */
#include "model/map_slides.h"
#include "platform/quorvix_error.h"

#include "model/mind_map.h"

#include <QtDebug>

#include <algorithm>
#include <utility>

namespace quorvix {

MapSlides::MapSlides(MindMap *map) : m_mindMap(map) {}

void MapSlides::beginLoading() {
    m_loading = true;
    // Kept alive until the presenter has let go of them.
    const QList<MapSlidePtr> removed = std::exchange(m_slides, {});
    if (m_presenter)
        m_presenter->allSlidesDeleted();
    // Called directly because doSlidesChanged() returns early while m_loading is set; the delegate
    // sees the emptied list and the map is not marked modified.
    if (m_delegate)
        m_delegate->slidesChanged(this);
}

void MapSlides::endLoading() {
    m_loading = false;
    if (m_delegate)
        m_delegate->slidesChanged(this);
}

void MapSlides::beginUpdate() {
    if (m_updateCount == 0)
        m_modified = false;
    ++m_updateCount;
}

void MapSlides::endUpdate() {
    if (!QUORVIX_SOFT_ASSERT(m_updateCount > 0, "MapSlides endUpdate without beginUpdate")) {
        m_updateCount = 0;
        return;
    }
    // The flag is cleared before the report, so an edit the delegate makes during the call starts
    // from a clean state. With two nested batches and three edits, the first endUpdate() brings
    // the count from 2 to 1 and stays silent; the second reaches 0 and reports once.
    if (--m_updateCount == 0 && m_modified) {
        m_modified = false;
        doSlidesChanged();
    }
}

void MapSlides::slidesChanged() {
    if (m_updateCount == 0)
        doSlidesChanged();
    else
        m_modified = true;
}

void MapSlides::doSlidesChanged() {
    // Without a delegate the map is not marked modified either.
    if (m_loading || !m_delegate)
        return;
    if (m_mindMap)
        m_mindMap->markModified();
    m_delegate->slidesChanged(this);
}

MapSlide *MapSlides::add() {
    return insertAtIndex(m_slides.size());
}

MapSlide *MapSlides::insertAtIndex(qsizetype index) {
    // The count itself is a valid index here and appends: a list of 3 takes 0 to 3, while
    // indexInRange() stops at 2.
    if (!QUORVIX_SOFT_ASSERT(index >= 0 && index <= m_slides.size(),
                             "MapSlides insertAtIndex: index %lld outside 0 to %lld", static_cast<long long>(index),
                             static_cast<long long>(m_slides.size()))) {
        return nullptr;
    }
    auto slide = std::make_shared<MapSlide>(m_mindMap);
    m_slides.insert(index, slide);
    slidesChanged();
    return slide.get();
}

bool MapSlides::indexInRange(qsizetype index, const char *operation) const {
    return QUORVIX_SOFT_ASSERT(index >= 0 && index < m_slides.size(), "MapSlides %s: index %lld outside the list of %lld",
                               operation, static_cast<long long>(index), static_cast<long long>(m_slides.size()));
}

void MapSlides::removeAtIndex(qsizetype index) {
    if (!indexInRange(index, "removeAtIndex"))
        return;
    // Kept alive until the presenter has let go of it.
    const MapSlidePtr slide = m_slides.takeAt(index);
    if (m_presenter)
        m_presenter->slideDeleted(slide.get());
    slidesChanged();
}

void MapSlides::removeAll() {
    // Kept alive until the presenter has let go of them.
    const QList<MapSlidePtr> removed = std::exchange(m_slides, {});
    if (m_presenter)
        m_presenter->allSlidesDeleted();
    slidesChanged();
}

void MapSlides::restoreSlides(const QList<MapSlidePtr> &slides) {
    // Kept alive until the presenter has let go of them.
    const QList<MapSlidePtr> previous = std::exchange(m_slides, slides);
    // Slides are compared by pointer, so one present in both lists is not reported, even if its
    // position changed.
    if (m_presenter)
        for (const MapSlidePtr &slide : previous)
            if (!m_slides.contains(slide))
                m_presenter->slideDeleted(slide.get());
    slidesChanged();
}

void MapSlides::replaceAtIndex(qsizetype index, const MapSlidePtr &slide) {
    if (!slide || !indexInRange(index, "replaceAtIndex"))
        return;
    const MapSlidePtr previous = std::exchange(m_slides[index], slide);
    if (m_presenter && previous != slide)
        m_presenter->slideDeleted(previous.get());
    slidesChanged();
}

void MapSlides::exchangeIndex(qsizetype index1, qsizetype index2) {
    if (!indexInRange(index1, "exchangeIndex") || !indexInRange(index2, "exchangeIndex"))
        return;
    m_slides.swapItemsAt(index1, index2);
    slidesChanged();
}

void MapSlides::moveFromIndex(qsizetype from, qsizetype newIndex) {
    newIndex = std::clamp<qsizetype>(newIndex, 0, m_slides.size());
    if (from == newIndex)
        return;
    if (!indexInRange(from, "moveFromIndex"))
        return;
    // Swapping neighbours keeps the order of the slides passed over. With A B C D, moving 3 to 1
    // gives A D B C, and moving 0 to 3 gives B C A D.
    if (newIndex < from) {
        for (qsizetype i = from; i > newIndex; --i)
            m_slides.swapItemsAt(i, i - 1);
    } else {
        // A drop position: the slide ends just before the one that stood at the position.
        for (qsizetype i = from; i < newIndex - 1; ++i)
            m_slides.swapItemsAt(i, i + 1);
    }
    slidesChanged();
}

MapSlide *MapSlides::slideAtIndex(qsizetype index) const {
    return index >= 0 && index < m_slides.size() ? m_slides.at(index).get() : nullptr;
}

} // namespace quorvix
