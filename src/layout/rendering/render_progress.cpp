/*
 * Ties one entry on the feedback centre's progress stack to this object's lifetime, passes on
 * progress in whole per-cent steps and carries the cancel request through the shared item.
 */
#include "layout/rendering/render_progress.h"

#include <algorithm>
#include <cmath>

#include "model/feedback_center.h"

namespace quorvix {

RenderProgress::RenderProgress(const QString &title)
    : m_title(title), m_item(FeedbackCenter::feedbackCenter().startProgress(0, title)) {}

RenderProgress::~RenderProgress() {
    FeedbackCenter::feedbackCenter().endProgress(m_item);
}

void RenderProgress::setFraction(double fraction) {
    m_fraction = std::clamp(fraction, 0.0, 1.0);
    // Rounded down, so 100 is reached only at the very end. 0.124 and 0.128 both give 12, and the
    // second call stays silent, though m_fraction still takes the new value.
    const int percent = int(std::floor(m_fraction * 100));
    if (percent == m_reportedPercent)
        return;
    m_reportedPercent = percent;
    FeedbackCenter::feedbackCenter().changeProgressItem(m_item, m_title, m_fraction);
}

bool RenderProgress::isCancelled() const {
    return m_item && m_item->isCancelRequested();
}

void RenderProgress::cancel() {
    if (m_item)
        m_item->requestCancel();
}

} // namespace quorvix
