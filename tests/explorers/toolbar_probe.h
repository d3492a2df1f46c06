#pragma once

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMetaObject>
#include <QPainter>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/atomic_file.h"
#include "support/test_shots.h"
#include "window/kit/segmented_control.h"

namespace quorvix::test {

// What an explorer's toolbar strip shows and offers: each segmented control
// with its segments (tip, enabled) and the entries of their menus as they
// are about to show. The strip's picture goes to QUORVIX_SHOTS_DIR as
// "<name>.png" and the description beside it as "<name>.txt".
struct ToolbarProbe {
    QImage picture;
    QStringList lines;
    QList<SegmentedControl *> controls;
};

inline ToolbarProbe probeToolbar(QWidget *strip, const QString &name) {
    ToolbarProbe probe;
    strip->window()->show();
    QApplication::processEvents();
    probe.picture = QImage(strip->size(), QImage::Format_ARGB32_Premultiplied);
    probe.picture.fill(Qt::transparent);
    QPainter painter(&probe.picture);
    strip->render(&painter);
    painter.end();
    saveShot(probe.picture, name + QStringLiteral(".png"));
    probe.lines << QStringLiteral("strip %1x%2").arg(strip->width()).arg(strip->height());
    probe.controls = strip->findChildren<SegmentedControl *>();
    for (SegmentedControl *control : std::as_const(probe.controls)) {
        probe.lines << QStringLiteral("control %1 at %2,%3 %4x%5 visible %6")
                           .arg(control->objectName())
                           .arg(control->x())
                           .arg(control->y())
                           .arg(control->width())
                           .arg(control->height())
                           .arg(control->isVisible());
        for (int segment = 0; segment < control->segmentCount(); ++segment) {
            probe.lines << QStringLiteral("  segment %1 \"%2\" enabled %3")
                               .arg(segment)
                               .arg(control->toolTip(segment))
                               .arg(control->isEnabledForSegment(segment));
            QMenu *menu = control->menu(segment);
            if (!menu)
                continue;
            QMetaObject::invokeMethod(menu, "aboutToShow", Qt::DirectConnection);
            probe.lines << QStringLiteral("    menu %1").arg(menu->objectName());
            for (QAction *action : menu->actions())
                probe.lines
                    << QStringLiteral("      \"%1\" enabled %2").arg(action->text()).arg(action->isEnabled());
        }
    }
    const QString folder = qEnvironmentVariable("QUORVIX_SHOTS_DIR");
    if (!folder.isEmpty())
        writeFileAtomically(QDir(folder).filePath(name + QStringLiteral(".txt")),
                            probe.lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    return probe;
}

// The control of this name in the probe, or null.
inline SegmentedControl *probedControl(const ToolbarProbe &probe, const QString &name) {
    for (SegmentedControl *control : probe.controls) {
        if (control->objectName() == name)
            return control;
    }
    return nullptr;
}

// The checks of an explorer's command segments: "<name>Segments" with this
// many segments, New's menu "<name>NewMenu" with this many entries, the
// copy-to menu "<name>CopyMenu" with at least its "none" entry, every segment
// drawn. Answers the control (null after a failure).
SegmentedControl *expectCommandSegments(const ToolbarProbe &probe, QWidget *strip, const QString &name,
                                        int segments, int newEntries);

// Whether the segment's middle is painted unlike the strip's top-left corner (its icon is drawn).
inline bool segmentIsDrawn(const ToolbarProbe &probe, QWidget *strip, SegmentedControl *control,
                           int segment) {
    const int width = control->width() / std::max(1, control->segmentCount());
    const QPoint middle = control->mapTo(strip, QPoint(width * segment + width / 2, control->height() / 2));
    const QColor corner = probe.picture.pixelColor(1, 1);
    for (int dx = -4; dx <= 4; ++dx) {
        for (int dy = -4; dy <= 4; ++dy) {
            const QPoint at = middle + QPoint(dx, dy);
            if (probe.picture.rect().contains(at) && probe.picture.pixelColor(at) != corner)
                return true;
        }
    }
    return false;
}

inline SegmentedControl *expectCommandSegments(const ToolbarProbe &probe, QWidget *strip, const QString &name,
                                               int segments, int newEntries) {
    SegmentedControl *control = probedControl(probe, name + QStringLiteral("Segments"));
    EXPECT_NE(control, nullptr) << probe.lines.join(QLatin1Char('\n')).toStdString();
    if (!control || !control->menu(0) || !control->menu(2)) {
        ADD_FAILURE() << "the segments or their menus are missing";
        return nullptr;
    }
    EXPECT_EQ(control->segmentCount(), segments);
    EXPECT_EQ(control->menu(0)->objectName(), name + QStringLiteral("NewMenu"));
    EXPECT_EQ(control->menu(0)->actions().size(), newEntries);
    EXPECT_EQ(control->menu(2)->objectName(), name + QStringLiteral("CopyMenu"));
    EXPECT_FALSE(control->menu(2)->actions().isEmpty());
    for (int segment = 0; segment < control->segmentCount(); ++segment)
        EXPECT_TRUE(segmentIsDrawn(probe, strip, control, segment)) << segment;
    return control;
}

} // namespace quorvix::test
