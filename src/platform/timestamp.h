#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace quorvix {

// A moment in time as double seconds since 1 January 2001 00:00:00 UTC, for the places where a
// file keeps sub-millisecond precision (QDateTime keeps milliseconds only). A default value is no
// date at all.
class Timestamp {
public:
    Timestamp() = default;
    static Timestamp fromSecondsSinceReferenceDate(double seconds) {
        Timestamp t;
        if (std::isfinite(seconds)) {
            t.m_valid = true;
            t.m_seconds = seconds;
        }
        return t;
    }
    static Timestamp fromDateTime(const QDateTime &dateTime) {
        return dateTime.isValid() ? fromSecondsSinceReferenceDate(
                                        (dateTime.toMSecsSinceEpoch() - referenceMSecsSinceEpoch) / 1000.0)
                                  : Timestamp();
    }
    static Timestamp now() { return fromDateTime(QDateTime::currentDateTimeUtc()); }

    bool isNull() const { return !m_valid; }
    double secondsSinceReferenceDate() const { return m_seconds; }
    QDateTime toDateTime() const {
        return m_valid ? QDateTime::fromMSecsSinceEpoch(qint64(std::llround(m_seconds * 1000.0)) +
                                                            referenceMSecsSinceEpoch,
                                                        QTimeZone::utc())
                       : QDateTime();
    }

    bool operator==(const Timestamp &o) const {
        return m_valid == o.m_valid && (!m_valid || m_seconds == o.m_seconds);
    }
    bool operator!=(const Timestamp &o) const { return !(*this == o); }

    // 2001-01-01T00:00:00Z in milliseconds since 1970.
    static constexpr qint64 referenceMSecsSinceEpoch = 978307200000LL;

private:
    bool m_valid = false;
    double m_seconds = 0;
};

} // namespace quorvix
