#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

namespace quorvix {

// The options of showing slides, in the slides panel's popover: the largest
// zoom at which a slide is shown, whether the canvas moves to a slide with
// animation, and whether topics outside a slide are left out of its pictures.
// Every change is stored at once and counts for the next slide shown.
class SlidesOptionsViewController : public QWidget {
    Q_OBJECT
public:
    static const QString ZoomKey;           // "slideshow.options.zoom"
    static const QString AnimatedScrollKey; // "slideshow.options.animatedScroll"
    static const QString SuppressDimmedKey; // "suppressDimmedElements"

    explicit SlidesOptionsViewController(QWidget *parent = nullptr);

    // The settings as the panel and the canvas read them.
    static int storedZoom();
    static bool animatedScroll();
    static bool suppressDimmed();

    void commitSettings();

    QComboBox *zoomButton() const { return m_zoomButton; }
    QLabel *zoomLabel() const { return m_zoomLabel; }
    QCheckBox *animatedScrollCheck() const { return m_animatedScrollCheck; }
    QCheckBox *suppressDimmedCheck() const { return m_suppressDimmedCheck; }

private:
    QComboBox *m_zoomButton;
    QLabel *m_zoomLabel;
    QCheckBox *m_animatedScrollCheck;
    QCheckBox *m_suppressDimmedCheck;
};

} // namespace quorvix
