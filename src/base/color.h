#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace quorvix {

// A calibrated RGB colour with an explicit "clear" state standing for the one
// shared transparent colour (no colour at all).
class Color {
public:
    Color() = default; // clear
    static Color clear() { return Color(); }
    static Color fromRgb(double r, double g, double b, double a = 1.0) {
        Color c;
        c.m_clear = false;
        c.m_r = r;
        c.m_g = g;
        c.m_b = b;
        c.m_a = a;
        return c;
    }
    static Color fromRgb255(int r, int g, int b, int a = 255) {
        return fromRgb(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
    }
    // 0xRRGGBB, opaque.
    static Color fromRgbHex(quint32 rgb) {
        return fromRgb255(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    }
    static Color fromQColor(const QColor &c) {
        return c.isValid() ? fromRgb(c.redF(), c.greenF(), c.blueF(), c.alphaF()) : Color();
    }

    bool isClear() const { return m_clear; }
    double red() const { return m_r; }
    double green() const { return m_g; }
    double blue() const { return m_b; }
    double alpha() const { return m_a; }
    QColor toQColor() const {
        return m_clear ? QColor(Qt::transparent) : QColor::fromRgbF(m_r, m_g, m_b, m_a);
    }

    // "#RRGGBB" (components rounded to 8 bits); "clear" for the clear colour.
    QString hexName() const {
        if (m_clear)
            return QStringLiteral("clear");
        auto c8 = [](double v) { return qBound(0, int(v * 255.0 + 0.5), 255); };
        return QStringLiteral("#%1%2%3")
            .arg(c8(m_r), 2, 16, QLatin1Char('0'))
            .arg(c8(m_g), 2, 16, QLatin1Char('0'))
            .arg(c8(m_b), 2, 16, QLatin1Char('0'))
            .toUpper();
    }

    bool operator==(const Color &o) const {
        if (m_clear || o.m_clear)
            return m_clear == o.m_clear;
        return m_r == o.m_r && m_g == o.m_g && m_b == o.m_b && m_a == o.m_a;
    }
    bool operator!=(const Color &o) const { return !(*this == o); }

private:
    bool m_clear = true;
    double m_r = 0, m_g = 0, m_b = 0, m_a = 0;
};

// A colour that may be absent ("none"): styles hold these, and an absent value
// means "not set here", which is different from the clear colour.
using OptionalColor = std::optional<Color>;

} // namespace quorvix
