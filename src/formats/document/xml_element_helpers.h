#pragma once

#include "base/color.h"
#include "platform/timestamp.h"
#include "platform/xml_element.h"
#include "platform/xml_output_element.h"

#include <QByteArrayView>
#include <QString>

#include <concepts>
#include <optional>

// Typed attributes, text and child lookups and the colour encoding shared by every XML file the
// program writes: integers in decimal, floating point with two decimals in the C locale, Booleans as
// "true"/"false", dates as seconds since 1 January 2001 UTC with six decimals, colours as a child
// element with "r", "g", "b" from 0 to 255 or none="true". Numbers are read from the leading number
// of a value (leading white space skipped, trailing text ignored); a value that does not start with
// a number counts as absent.
namespace quorvix {

XmlElement firstElementForName(const XmlElement &element, QByteArrayView name);

qint64 attributeAsInteger(const XmlElement &element, QByteArrayView name, qint64 defaultValue);
long long attributeAsLong(const XmlElement &element, QByteArrayView name, long long defaultValue);
double attributeAsDouble(const XmlElement &element, QByteArrayView name, double defaultValue);
double attributeAsFloat(const XmlElement &element, QByteArrayView name, double defaultValue);
bool attributeAsBool(const XmlElement &element, QByteArrayView name, bool defaultValue);
Timestamp attributeAsDate(const XmlElement &element, QByteArrayView name); // null when absent
QString attributeAsString(const XmlElement &element, QByteArrayView name); // null when absent

// The first text child, trimmed of white space and line breaks; null when there is none.
QString getFirstTextValue(const XmlElement &element);

// The colour on this element: "r", "g", "b" (each /255, alpha 1); else the clear colour when
// none="true"; else no colour.
std::optional<Color> getRGBColor(const XmlElement &element);
std::optional<Color> getNamedColor(const XmlElement &element, QByteArrayView name);

// The writers take either kind of element: one of a document read and written, or one of a
// document that is only written.
template <typename Element>
concept WritableXmlElement = std::same_as<Element, XmlElement> || std::same_as<Element, XmlOutputElement>;

template <WritableXmlElement Element>
void addIntAttribute(Element element, QByteArrayView name, qint64 value);
template <WritableXmlElement Element>
void addFloatAttribute(Element element, QByteArrayView name, double value);
// A number that must read back as the same double (a picture's scale, which every reopening would
// otherwise round again from a value the user chose): the shortest fixed-point form that does, with
// at least the two decimals of every other number, never an exponent. C locale.
template <WritableXmlElement Element>
void addExactFloatAttribute(Element element, QByteArrayView name, double value);
template <WritableXmlElement Element> void addBoolAttribute(Element element, QByteArrayView name, bool value);
// Skips empty text.
template <WritableXmlElement Element>
void addStringAttribute(Element element, QByteArrayView name, const QString &value);
// Skips no date.
template <WritableXmlElement Element>
void addDateAttribute(Element element, QByteArrayView name, const Timestamp &value);

// Writes "r", "g", "b", or none="true" for no colour and for the clear colour.
template <WritableXmlElement Element> void setColor(Element element, const std::optional<Color> &color);
// Adds a child of that name (always) and writes the colour onto it.
template <WritableXmlElement Element>
Element setColor(Element element, const std::optional<Color> &color, QByteArrayView named);

// Coordinates and lengths read from a file are kept to a sane range: coordinates
// to ten million points either way (far inside where doubles still hold every
// point exactly, so fitting a map into a picture never overflows), lengths
// (widths, heights, line widths) to ten thousand points. Values that are no
// number take the fallback.
inline constexpr double kMaximumFileCoordinate = 1e7;
inline constexpr double kMaximumFileLength = 1e4;
double fileCoordinate(double value, double fallback = 0);
double fileLength(double value, double fallback = 0);

// A UTF-8 document without the characters XML 1.0 cannot carry, which another program may have put
// into a text: control characters other than tab, line feed and carriage return, written as they
// are or as character references, are left out, and halves of surrogate pairs become U+FFFD (as
// our writer leaves them out and turns them). Null when the document holds none of them.
QByteArray withoutCharactersXmlCannotCarry(QByteArrayView data);

// The leading number of a text, as read by the attribute accessors (exposed for other readers).
std::optional<qint64> leadingInteger(QByteArrayView text);
std::optional<double> leadingDouble(QByteArrayView text);

} // namespace quorvix
