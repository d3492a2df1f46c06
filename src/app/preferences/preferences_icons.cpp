/*
 * Paints the toolbar pictures from vector shapes instead of image files. A drawing function works
 * on a 32 by 32 unit square in a single ink colour; preferencesPaneIcon chooses one by name and
 * runs it at two sizes, so the icon suits normal and double density screens. The ink comes from
 * the application palette at the time of the call, so an icon must be asked for again after the
 * palette changes.
 */
#include "app/preferences/preferences_icons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>
#include <initializer_list>

namespace quorvix {

namespace {

using Drawing = void (*)(QPainter &, const QColor &);

// The closed outline through the points, in their order.
QPainterPath closedOutline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    // addPolygon leaves the outline open; without this a stroked shape would lack its last side.
    path.closeSubpath();
    return path;
}

void drawGear(QPainter &p, const QColor &ink) {
    QPainterPath gear;
    const QPointF c(16, 16);
    const int teeth = 8;
    // Sixteen steps of 22.5 degrees alternate between radius 13 (tooth) and 10 (gap). Joining the
    // end of one step to the start of the next draws the tooth's flank.
    for (int i = 0; i < teeth * 2; ++i) {
        const double a0 = M_PI * 2 * i / (teeth * 2);
        const double a1 = M_PI * 2 * (i + 1) / (teeth * 2);
        const double r = i % 2 == 0 ? 13.0 : 10.0;
        const QPointF from = c + QPointF(std::cos(a0) * r, std::sin(a0) * r);
        const QPointF to = c + QPointF(std::cos(a1) * r, std::sin(a1) * r);
        if (i == 0)
            gear.moveTo(from);
        else
            gear.lineTo(from);
        gear.lineTo(to);
    }
    gear.closeSubpath();
    gear.addEllipse(c, 4.5, 4.5);
    // The circle lies inside the outline, so the odd-even rule leaves it unpainted as the hub's
    // hole.
    gear.setFillRule(Qt::OddEvenFill);
    p.fillPath(gear, ink);
}

void drawGrid(QPainter &p, const QColor &ink) {
    p.setPen(QPen(ink, 2));
    p.drawRect(QRectF(4, 4, 24, 24));
    // The lines fall at 12 and 20, which cuts the 24 unit square into cells of 8.
    for (int i = 1; i < 3; ++i) {
        p.drawLine(QPointF(4 + 8 * i, 4), QPointF(4 + 8 * i, 28));
        p.drawLine(QPointF(4, 4 + 8 * i), QPointF(28, 4 + 8 * i));
    }
}

void drawLetters(QPainter &p, const QColor &ink) {
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(22);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(0, 2, 32, 28), Qt::AlignCenter, QStringLiteral("Aa"));
}

void drawPicture(QPainter &p, const QColor &ink) {
    p.setPen(QPen(ink, 2));
    p.drawRoundedRect(QRectF(3, 6, 26, 20), 3, 3);
    p.fillPath(closedOutline({{5, 24}, {13, 14}, {19, 20}, {22, 17}, {27, 24}}), ink);
    // Set only after the frame is drawn, which would otherwise be filled too.
    p.setBrush(ink);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(22, 11), 2.5, 2.5);
}

void drawFolderWrench(QPainter &p, const QColor &ink) {
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(closedOutline({{3, 8}, {12, 8}, {14, 10}, {29, 10}, {29, 26}, {3, 26}}));
    // The wrench across the folder's front.
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 23), QPointF(20, 14));
    p.setPen(QPen(ink, 2));
    // Qt counts arc angles in sixteenths of a degree: 270 degrees from 200 leave a quarter open as
    // the jaw.
    p.drawArc(QRectF(18, 10, 8, 8), 200 * 16, 270 * 16);
}

} // namespace

QIcon preferencesPaneIcon(const QString &name) {
    Drawing drawing = nullptr;
    if (name == QLatin1String("general_options"))
        drawing = drawGear;
    else if (name == QLatin1String("grid"))
        drawing = drawGrid;
    else if (name == QLatin1String("font_options"))
        drawing = drawLetters;
    else if (name == QLatin1String("pictures"))
        drawing = drawPicture;
    else if (name == QLatin1String("folder_wrench"))
        drawing = drawFolderWrench;
    if (!drawing)
        return QIcon();
    QIcon icon;
    const QColor ink = QApplication::palette().color(QPalette::WindowText);
    for (int scale : {1, 2}) {
        QPixmap pixmap(32 * scale, 32 * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(scale, scale);
        drawing(painter, ink);
        painter.end();
        // Set after painting: a painter opened on a pixmap with ratio 2 already scales by 2, and
        // the scale above would double that.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace quorvix
