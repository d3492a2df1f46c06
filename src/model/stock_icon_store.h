#pragma once

#include <QStringList>

namespace quorvix {

// The base of the stock icon sets: the names a set offers, in its order.
class StockIconStore {
public:
    virtual ~StockIconStore() = default;
    virtual QStringList iconNames() const { return QStringList(); }
};

} // namespace quorvix
