#pragma once

#include "platform/quorvix_error_codes.h"

#include <QByteArray>
#include <QVariant>

#include "platform/quorvix_error.h"

namespace quorvix {

// Property lists as QVariant values: dictionaries are QVariantMap, arrays
// QVariantList, strings QString, data QByteArray, dates QDateTime (UTC),
// integers qint64, reals double, booleans bool. A keyed-archive UID reads as a
// QVariantMap {"CF$UID": n}.

enum PropertyListFormat : int {
    PropertyListXMLFormat = 100,
    PropertyListBinaryFormat = 200,
};

// Parses XML or binary property-list data; an invalid QVariant and *error on failure.
QVariant propertyListWithData(const QByteArray &data, QuorvixError *error = nullptr);

// Serialises the value in the given format; a null QByteArray and *error when
// the value holds something a property list cannot (a null value, an unknown type).
QByteArray dataWithPropertyList(const QVariant &plist, PropertyListFormat format,
                                QuorvixError *error = nullptr);

} // namespace quorvix
