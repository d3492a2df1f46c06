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

// What a binary property list may expand to by default, in bytes (see below).
constexpr qint64 DefaultMaximumPropertyListExpansion = 128ll * 1024 * 1024;

// Parses XML or binary property-list data; an invalid QVariant and *error on failure.
// A binary list may name one object from many places, and every place gets its own copy:
// before parsing, the list is measured as if written without sharing, and one that would
// exceed `maximumExpandedSize` bytes, names an array, set or dictionary that holds anything
// from more than one place (no writer shares those), or nests deeper than any reader follows
// is refused with PropertyListTooLargeError (one that refers in a circle as damaged).
QVariant propertyListWithData(const QByteArray &data, QuorvixError *error = nullptr,
                              qint64 maximumExpandedSize = DefaultMaximumPropertyListExpansion);

// Serialises the value in the given format; a null QByteArray and *error when
// the value holds something a property list cannot (a null value, an unknown type).
QByteArray dataWithPropertyList(const QVariant &plist, PropertyListFormat format,
                                QuorvixError *error = nullptr);

} // namespace quorvix
