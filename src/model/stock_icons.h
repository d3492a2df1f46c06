#pragma once

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <functional>

namespace quorvix {

// The registry of stock icon names: each name maps to a resource picture
// (drawn from the program's own SVG files) or to a picture drawn at run time.
// One process-wide instance; the icon sets fill it when they are made, which
// happens on the first look-up at the latest. Main thread only.
class StockIcons {
public:
    // A picture drawn by code on demand, at any resolution: the handler draws
    // into a painter whose coordinates are the picture's points.
    struct RuntimeImage {
        QSize pointSize;
        std::function<void(QPainter &painter)> draw;
    };

    static StockIcons &instance();

    // Maps the name to a resource picture (a later definition replaces an earlier one).
    void defineIcon(const QString &name, const QString &resourceName);
    // Registers a picture drawn at run time under the name.
    void defineRuntimeIcon(const QString &name, const RuntimeImage &image);

    // The picture at its own pixel size: null for an empty or unknown name, or
    // when the resource the name maps to does not exist.
    QImage iconNamed(const QString &name);
    // The same picture drawn into exactly `pixelSize` pixels, for painting at
    // any zoom and screen scale; cached per name and size.
    QImage iconNamed(const QString &name, const QSize &pixelSize);
    bool hasIcon(const QString &name);
    // The resource picture a name maps to; empty for run-time and unknown names.
    QString resourceNameForIcon(const QString &name);
    int definedIconCount() const { return int(m_iconResourceMap.size() + m_runTimeImages.size()); }

private:
    StockIcons();
    void ensureIconSets();

    QHash<QString, QString> m_iconResourceMap;
    QHash<QString, RuntimeImage> m_runTimeImages;
    QHash<QString, QHash<quint64, QImage>> m_runTimeRenders;
    bool m_iconSetsMade = false;
};

} // namespace quorvix
