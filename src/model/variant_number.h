#pragma once

#include <QVariant>

#include <optional>

namespace quorvix {

// The number a variant holds as one of the integer or real types; none for
// anything else (text is not read as a number here).
inline std::optional<double> variantNumber(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

} // namespace quorvix
