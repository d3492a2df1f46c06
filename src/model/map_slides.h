#pragma once

#include <QList>

#include "model/map_slide.h"
#include "model/map_slides_listeners.h"

namespace quorvix {

class MindMap;

// The ordered slide list of one map, with change batching and two listeners that it does not own:
// the delegate (told of every change, which also marks the map modified) and the presenter (told of
// deletions). Changes inside a batch are reported once at the outermost end; while loading nothing is
// reported and the map is not marked modified. Main thread only.
class MapSlides {
public:
    explicit MapSlides(MindMap *map);
    MapSlides(const MapSlides &) = delete;
    MapSlides &operator=(const MapSlides &) = delete;

    // Brackets filling the list from a file: beginning removes every slide.
    void beginLoading();
    void endLoading();
    bool isLoading() const { return m_loading; }

    void beginUpdate();
    void endUpdate();
    // Reports a change now, or at the end of the current batch.
    void slidesChanged();
    void doSlidesChanged();

    // A new empty slide appended at the end.
    MapSlide *add();
    // A new empty slide inserted at the index (0 to count); nullptr for an index outside that range.
    MapSlide *insertAtIndex(qsizetype index);
    // Indices outside the list are refused with a warning and change nothing.
    void removeAtIndex(qsizetype index);
    void removeAll();
    // Puts back a list taken from slides() earlier (an undo step); the presenter is told of the
    // slides that are no longer in it.
    void restoreSlides(const QList<MapSlidePtr> &slides);
    // Puts a slide in place of the one at the index (refused with a warning outside the list); the
    // presenter is told of the slide replaced.
    void replaceAtIndex(qsizetype index, const MapSlidePtr &slide);
    void exchangeIndex(qsizetype index1, qsizetype index2);
    // Moves a slide to a drop position between slides (limited to 0 to count): moving back it ends at
    // the position, moving forward just before the slide that stood there.
    void moveFromIndex(qsizetype from, qsizetype newIndex);

    qsizetype count() const { return m_slides.size(); }
    const QList<MapSlidePtr> &slides() const { return m_slides; }
    MapSlide *slideAtIndex(qsizetype index) const;
    MindMap *mindMap() const { return m_mindMap; }
    MapSlidesDelegate *delegate() const { return m_delegate; }
    void setDelegate(MapSlidesDelegate *delegate) { m_delegate = delegate; }
    MapSlidesPresenter *presenter() const { return m_presenter; }
    void setPresenter(MapSlidesPresenter *presenter) { m_presenter = presenter; }

private:
    bool indexInRange(qsizetype index, const char *operation) const;

    QList<MapSlidePtr> m_slides;
    qint64 m_updateCount = 0;
    bool m_modified = false;
    bool m_loading = false;
    MindMap *m_mindMap = nullptr;
    MapSlidesDelegate *m_delegate = nullptr;
    MapSlidesPresenter *m_presenter = nullptr;
};

} // namespace quorvix
