#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <vector>

namespace quorvix {

class MindMap;

// A large map's thumbnail drawn away from the map. capture() takes from a laid-out
// map, on its own thread, what a picture of thumbnail size can show (the box and
// colours of every visible topic, the line to its parent, the background), which
// is a quick walk; draw() paints that on any thread. At thumbnail size a large map's
// topics are a pixel or less, so this is what the painter's own pass would show,
// without painting the map where the user waits.
class MapThumbnailSketch {
public:
    static MapThumbnailSketch capture(MindMap *map);

    // The picture, fitted into `size` as the painter's thumbnails are, with their frame
    // unless `framed` is false (a file manager's thumbnail has none).
    QImage draw(const QSize &size, bool framed = true) const;

    qsizetype topicCount() const { return qsizetype(m_topics.size()); }

private:
    struct Topic {
        QRectF box;
        QRgb fill = 0;   // 0: no fill
        QRgb stroke = 0; // 0: no border
        QRgb line = 0;   // 0: no line to the parent
        QPointF parent;  // the parent's centre
    };
    QRectF m_area;
    QColor m_background = Qt::white;
    std::vector<Topic> m_topics;
};

} // namespace quorvix
