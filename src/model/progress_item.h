#pragma once

#include <QString>

namespace quorvix {

// One entry of the feedback centre's progress stack.
class ProgressItem {
public:
    ProgressItem(const QString &title, double progress) : m_title(title), m_progress(progress) {}

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    double progress() const { return m_progress; }
    void setProgress(double progress) { m_progress = progress; }

private:
    QString m_title;
    double m_progress;
};

} // namespace quorvix
