#pragma once

#include <QString>

#include <memory>

namespace quorvix {

class ProgressItem;

// One long render on the feedback centre's progress stack: started when made,
// ended when dropped. Its item carries the user's request to stop, which the
// render polls between bands. Used on the thread that owns the feedback centre.
class RenderProgress {
public:
    explicit RenderProgress(const QString &title);
    ~RenderProgress();
    RenderProgress(const RenderProgress &) = delete;
    RenderProgress &operator=(const RenderProgress &) = delete;

    // 0 to 1; the feedback centre hears of whole per-cent steps only.
    void setFraction(double fraction);
    double fraction() const { return m_fraction; }
    bool isCancelled() const;
    void cancel();
    const std::shared_ptr<ProgressItem> &item() const { return m_item; }

private:
    QString m_title;
    std::shared_ptr<ProgressItem> m_item;
    double m_fraction = 0;
    int m_reportedPercent = 0;
};

} // namespace quorvix
