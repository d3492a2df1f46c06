#pragma once

namespace quorvix {

class MapSlide;
class MapSlides;

// Told of every change of a slide list (outside loading); the editor document.
class MapSlidesDelegate {
public:
    virtual ~MapSlidesDelegate() = default;
    virtual void slidesChanged(MapSlides *slides) = 0;
};

// The view that presents slides; it must forget a slide that is deleted.
class MapSlidesPresenter {
public:
    virtual ~MapSlidesPresenter() = default;
    // The slide stays alive for the duration of the call.
    virtual void slideDeleted(MapSlide *) {}
    virtual void allSlidesDeleted() {}
};

} // namespace quorvix
