#pragma once

#include <QString>
#include <QStringList>

#include "model/stock_icon_store.h"

namespace quorvix {

// The older named icon set: 100 short names ("ok", "redflag", ...) of 32-pixel
// pictures, then ten number icons "white.0" to "white.9" drawn at run time.
class NamedDiagramIcons : public StockIconStore {
public:
    static constexpr int NamedIconCount = 100;

    static NamedDiagramIcons &namedDiagramIcons();

    QStringList iconNames() const override { return m_orderedIcons; }
    void addImage(const QString &resourceName, const QString &iconName);
    void createNumberImages();
    void initializeImages();

private:
    NamedDiagramIcons();

    QStringList m_orderedIcons;
};

} // namespace quorvix
