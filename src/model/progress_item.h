#pragma once

#include <QString>

#include <atomic>

namespace quorvix {

// One entry of the feedback centre's progress stack.
class ProgressItem {
public:
    ProgressItem(const QString &title, double progress) : m_title(title), m_progress(progress) {}

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    double progress() const { return m_progress; }
    void setProgress(double progress) { m_progress = progress; }
    // The user asked to stop the work; the work polls it, from any thread.
    void requestCancel() { m_cancelRequested.store(true, std::memory_order_relaxed); }
    bool isCancelRequested() const { return m_cancelRequested.load(std::memory_order_relaxed); }

private:
    QString m_title;
    double m_progress;
    std::atomic<bool> m_cancelRequested{false};
};

} // namespace quorvix
