#pragma once

#include "platform/notification_center.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>

namespace quorvix {

class MindMap;
class StyleSheet;

// Small pictures of the style sheets for the sheet browsers: a sample map drawn in each sheet,
// rendered on first request and kept per sheet key until the registry announces that the sheet
// was added, changed or removed. The sample ("style_sample.qvrx" among the resources) is read once
// into two maps: one as stored, one whose first central theme is laid out strictly horizontally
// for sheets with orthogonal parent lines.
class StylePreviewCache {
public:
    // The size of a preview, in points; the pictures have twice as many pixels.
    static constexpr QSize cPreviewSize{192, 108};

    static StylePreviewCache &instance();
    // A cache drawing the given sample map document; the resource when it is null.
    explicit StylePreviewCache(const QByteArray &sampleMapData = QByteArray());
    ~StylePreviewCache();
    StylePreviewCache(const StylePreviewCache &) = delete;
    StylePreviewCache &operator=(const StylePreviewCache &) = delete;

    // The sheet's preview, from the cache or rendered now.
    QImage stylePreviewImage(const std::shared_ptr<StyleSheet> &sheet);
    bool hasPreview(const QString &styleKey) const { return m_cache.contains(styleKey); }
    // How many previews were rendered so far.
    int renderCount() const { return m_renderCount; }

    // The sample map as read from the resource.
    static QByteArray sampleMapData();

private:
    void styleManagerChangedNotify(const Notification &notification);

    std::unique_ptr<MindMap> m_mindMap;
    std::unique_ptr<MindMap> m_angledMindMap;
    QHash<QString, QImage> m_cache;
    QList<NotificationCenter::Token> m_observers;
    int m_renderCount = 0;
};

} // namespace quorvix
