/*
 * Converts between XML attribute text and numbers, booleans, dates, colours and strings. Numeric
 * reading does not depend on the locale: attributeBytes fetches the raw bytes, leadingInteger or
 * leadingDouble takes the number at their start, and absent or unreadable text gives a default.
 * The writers are templates over the element type, instantiated at the end, and write forms that
 * the readers here understand. A separate function takes characters that XML does not allow out of
 * raw document bytes.
 */
#include "formats/document/xml_element_helpers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quorvix {

namespace {

// Bytes of multi-byte UTF-8 characters are 0x80 or higher and never match, so trimming with this
// test cannot cut a character in two.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Leading white space and one leading plus sign skipped.
QByteArrayView numberStart(QByteArrayView text, bool *negative = nullptr) {
    // std::from_chars skips neither white space nor a plus sign, so both are taken off here. A
    // minus sign stays, because from_chars reads it itself.
    qsizetype i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    text = text.sliced(i);
    // On overflow from_chars leaves its output untouched, and the callers then need the sign to
    // choose the limit.
    if (negative)
        *negative = !text.isEmpty() && text[0] == '-';
    if (!text.isEmpty() && text[0] == '+')
        text = text.sliced(1);
    return text;
}

// An attribute that is present but empty sets the flag and gives an empty view; an absent one
// clears the flag. The view refers to the element's text without copying it and must not outlive
// it.
QByteArrayView attributeBytes(const XmlElement &element, QByteArrayView name, bool *present) {
    const std::optional<QUtf8StringView> value = element.attributeView(name);
    *present = value.has_value();
    return value ? QByteArrayView(value->data(), value->size()) : QByteArrayView();
}

template <typename T> T integerAttribute(const XmlElement &element, QByteArrayView name, T defaultValue) {
    bool present = false;
    const QByteArrayView bytes = attributeBytes(element, name, &present);
    if (!present)
        return defaultValue;
    const std::optional<qint64> value = leadingInteger(bytes);
    return value ? T(*value) : defaultValue;
}

} // namespace

// Copies the data while dropping raw control characters other than tab, line feed and carriage
// return, replacing surrogates encoded as UTF-8, and treating numeric references to either in the
// same way. When nothing had to change, the copy is discarded and an empty array returned, so an
// empty result does not mean that the input was empty.
QByteArray withoutCharactersXmlCannotCarry(QByteArrayView data) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD
    auto isControl = [](char32_t c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; };
    auto isSurrogate = [](char32_t c) { return c >= 0xD800 && c <= 0xDFFF; };
    QByteArray cleaned;
    bool changed = false;
    const qsizetype size = data.size();
    for (qsizetype i = 0; i < size;) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (isControl(byte)) {
            changed = true;
            ++i;
            continue;
        }
        // A surrogate encoded as UTF-8 (0xED 0xA0..0xBF and a continuation byte).
        if (byte == 0xED && i + 2 < size && (static_cast<unsigned char>(data[i + 1]) & 0xE0) == 0xA0 &&
            (static_cast<unsigned char>(data[i + 2]) & 0xC0) == 0x80) {
            changed = true;
            cleaned.append(kReplacement, 3);
            i += 3;
            continue;
        }
        // A character reference: "&#" digits ";" or "&#x" hex digits ";".
        if (byte == '&' && i + 3 < size && data[i + 1] == '#') {
            const bool hex = data[i + 2] == 'x';
            qsizetype end = i + (hex ? 3 : 2);
            char32_t value = 0;
            bool overflow = false;
            const qsizetype digits = end;
            // At most nine digits are read. The overflow flag stays set once the value passes
            // 0x10FFFF, so a hex number that later wraps round in 32 bits is not mistaken for a
            // small one.
            for (; end < size && end - digits < 9; ++end) {
                const char c = data[end];
                const int digit = c >= '0' && c <= '9'          ? c - '0'
                                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1;
                if (digit < 0)
                    break;
                value = value * (hex ? 16 : 10) + char32_t(digit);
                overflow = overflow || value > 0x10FFFF;
            }
            // Only a closed reference to a forbidden character is taken out: "&#x1F;" gives 31 and
            // vanishes, "&#xD83D;" becomes U+FFFD, and "&#10;" is a line feed and is copied as it
            // stands.
            if (end > digits && end < size && data[end] == ';' && !overflow &&
                (isControl(value) || isSurrogate(value))) {
                changed = true;
                if (isSurrogate(value))
                    cleaned.append(kReplacement, 3);
                i = end + 1;
                continue;
            }
        }
        cleaned.append(data[i]);
        ++i;
    }
    return changed ? cleaned : QByteArray();
}

// Text after the number is ignored, so " +42px" gives 42, while "px" gives no value. A number
// beyond 64 bits is clamped: "-99999999999999999999" gives the smallest qint64.
std::optional<qint64> leadingInteger(QByteArrayView text) {
    bool negative = false;
    text = numberStart(text, &negative);
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) // clamp like strtol
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    if (ec != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

std::optional<double> leadingDouble(QByteArrayView text) {
    bool negative = false;
    text = numberStart(text, &negative);
    // Digits or a decimal point must follow the sign ("inf", "nan" and hex forms are not numbers here).
    const qsizetype first = negative ? 1 : 0;
    // Empty text or a lone minus sign ends here, before text[first] would be read past the end.
    if (text.size() <= first)
        return std::nullopt;
    const char c = text[first];
    if (!((c >= '0' && c <= '9') || c == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // A number too large for a double, such as "1e400", becomes an infinity of its sign, which
    // fileCoordinate and fileLength replace with their fallback.
    if (ec == std::errc::result_out_of_range)
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    // A lone decimal point passes the test above but holds no digits, and is refused here.
    if (ec != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// NaN and the infinities are replaced before the clamp, since NaN compares false with both limits
// and would pass through it. The fallback is returned as given, without clamping.
double fileCoordinate(double value, double fallback) {
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, -kMaximumFileCoordinate, kMaximumFileCoordinate);
}

// The lower limit is zero, so -5 becomes 0 and not the fallback.
double fileLength(double value, double fallback) {
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, 0.0, kMaximumFileLength);
}

XmlElement firstElementForName(const XmlElement &element, QByteArrayView name) {
    return element.isNull() ? XmlElement() : element.firstChildElement(name);
}

qint64 attributeAsInteger(const XmlElement &element, QByteArrayView name, qint64 defaultValue) {
    return integerAttribute<qint64>(element, name, defaultValue);
}

long long attributeAsLong(const XmlElement &element, QByteArrayView name, long long defaultValue) {
    return integerAttribute<long long>(element, name, defaultValue);
}

double attributeAsDouble(const XmlElement &element, QByteArrayView name, double defaultValue) {
    bool present = false;
    const QByteArrayView bytes = attributeBytes(element, name, &present);
    if (!present)
        return defaultValue;
    return leadingDouble(bytes).value_or(defaultValue);
}

double attributeAsFloat(const XmlElement &element, QByteArrayView name, double defaultValue) {
    return attributeAsDouble(element, name, defaultValue);
}

// Only "true" and "false" count, in upper or lower case. Other text, such as "1" or "yes", gives
// the default just as an absent attribute does.
bool attributeAsBool(const XmlElement &element, QByteArrayView name, bool defaultValue) {
    const std::optional<QUtf8StringView> value = element.attributeView(name);
    if (!value)
        return defaultValue;
    if (QAnyStringView::compare(*value, QLatin1StringView("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (QAnyStringView::compare(*value, QLatin1StringView("false"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

// Reads the seconds that addDateAttribute writes. A null Timestamp stands for an absent date as
// well as an unreadable one.
Timestamp attributeAsDate(const XmlElement &element, QByteArrayView name) {
    bool present = false;
    const QByteArrayView bytes = attributeBytes(element, name, &present);
    if (!present)
        return Timestamp();
    const std::optional<double> seconds = leadingDouble(bytes);
    return seconds ? Timestamp::fromSecondsSinceReferenceDate(*seconds) : Timestamp();
}

QString attributeAsString(const XmlElement &element, QByteArrayView name) {
    return element.attribute(name);
}

// A null string means that there is no text node; an empty but non-null one means that the text
// held only white space.
QString getFirstTextValue(const XmlElement &element) {
    const std::optional<QUtf8StringView> text = element.firstTextNodeView();
    if (!text)
        return QString();
    // Trim in UTF-8 (ASCII white space and line breaks), then convert only what is kept.
    qsizetype begin = 0, end = text->size();
    const char *data = text->data();
    while (begin < end && isSpace(data[begin]))
        ++begin;
    while (end > begin && isSpace(data[end - 1]))
        --end;
    QString result = QString::fromUtf8(data + begin, end - begin).trimmed(); // Unicode spaces too
    return result.isNull() ? QString(QLatin1String("")) : result;
}

// "none" is looked at only when r, g or b is absent. No value means that the element states no
// colour, which differs from the clear colour that "none" gives. Components are divided by 255, so
// "128" becomes about 0.502, and unreadable digits count as 0.
std::optional<Color> getRGBColor(const XmlElement &element) {
    if (element.isNull())
        return std::nullopt;
    const auto r = element.attributeView("r"), g = element.attributeView("g"), b = element.attributeView("b");
    if (r && g && b) {
        auto component = [](QUtf8StringView v) {
            return double(leadingInteger(QByteArrayView(v.data(), v.size())).value_or(0)) / 255.0;
        };
        return Color::fromRgb(component(*r), component(*g), component(*b), 1.0);
    }
    if (attributeAsBool(element, "none", false))
        return Color::clear();
    return std::nullopt;
}

std::optional<Color> getNamedColor(const XmlElement &element, QByteArrayView name) {
    const XmlElement child = firstElementForName(element, name);
    return child.isNull() ? std::nullopt : getRGBColor(child);
}

template <WritableXmlElement Element>
void addIntAttribute(Element element, QByteArrayView name, qint64 value) {
    // The longest qint64, "-9223372036854775808", has 20 characters, so the conversion always fits
    // and its error code can be ignored.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    Q_UNUSED(ec);
    element.setAttributeUtf8(name, QByteArrayView(buffer, end - buffer));
}

// Precision is lost on purpose of the format: 2.675 is written as "2.67", because the nearest
// double lies just below it. addExactFloatAttribute keeps the full value.
template <WritableXmlElement Element>
void addFloatAttribute(Element element, QByteArrayView name, double value) {
    char buffer[64];
    if (!std::isfinite(value)) {
        // leadingDouble does not take these words as numbers, so the attribute reads back as the
        // reader's default.
        element.setAttributeUtf8(name, std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf");
        return;
    }
    // Fixed with two decimals, rounded from the exact binary value like printf("%.2f"); C locale.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    // Fixed notation spells out each digit before the point, so a value like 1e70 does not fit in
    // 64 bytes and is formatted by Qt instead.
    if (ec != std::errc()) {
        const QByteArray text = QByteArray::number(value, 'f', 2);
        element.setAttributeUtf8(name, text);
        return;
    }
    element.setAttributeUtf8(name, QByteArrayView(buffer, end - buffer));
}

// Writes the shortest decimals that read back as the same double, padded to at least two.
template <WritableXmlElement Element>
void addExactFloatAttribute(Element element, QByteArrayView name, double value) {
    char buffer[400];
    if (!std::isfinite(value)) {
        addFloatAttribute(element, name, value);
        return;
    }
    // Room is kept for the decimal point and two zeros.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 3, value, std::chars_format::fixed);
    if (ec != std::errc()) {
        addFloatAttribute(element, name, value);
        return;
    }
    // The text is not null-terminated, so end marks its length throughout. For 3 there is no
    // point: one is added and two zeros follow, giving "3.00". For 1.5 decimals starts at 1 and a
    // single zero gives "1.50".
    const char *point = std::find(buffer, end, '.');
    qsizetype decimals = point == end ? 0 : end - point - 1;
    if (point == end)
        *end++ = '.';
    for (; decimals < 2; ++decimals)
        *end++ = '0';
    element.setAttributeUtf8(name, QByteArrayView(buffer, end - buffer));
}

template <WritableXmlElement Element>
void addBoolAttribute(Element element, QByteArrayView name, bool value) {
    element.setAttributeUtf8(name, value ? QByteArrayView("true") : QByteArrayView("false"));
}

// An empty value writes no attribute, so a reader cannot tell it from one that was never set.
template <WritableXmlElement Element>
void addStringAttribute(Element element, QByteArrayView name, const QString &value) {
    if (!value.isEmpty())
        element.setAttribute(name, value);
}

template <WritableXmlElement Element>
void addDateAttribute(Element element, QByteArrayView name, const Timestamp &value) {
    if (value.isNull())
        return;
    // Large enough for any finite double with six decimals: a sign, 309 digits, the point and the
    // decimals make 317 characters.
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.secondsSinceReferenceDate(),
                                         std::chars_format::fixed, 6);
    if (ec == std::errc())
        element.setAttributeUtf8(name, QByteArrayView(buffer, end - buffer));
}

// No colour and the clear colour are both stored as "none", so both read back as clear. For other
// colours only r, g and b are stored, and getRGBColor gives them an alpha of 1.0.
template <WritableXmlElement Element> void setColor(Element element, const std::optional<Color> &color) {
    if (element.isNull())
        return;
    if (color && !color->isClear()) {
        // Reverses the division in getRGBColor. Rounding matters: 128 / 255 times 255 may land
        // just below 128, and cutting it off would give 127.
        auto component = [](double v) { return qint64(std::lround(float(v) * 255.0f)); };
        addIntAttribute(element, "r", component(color->red()));
        addIntAttribute(element, "g", component(color->green()));
        addIntAttribute(element, "b", component(color->blue()));
    } else {
        element.setAttributeUtf8("none", "true");
    }
}

// The child is added whatever the colour is, so a missing colour still leaves an element, marked
// "none".
template <WritableXmlElement Element>
Element setColor(Element element, const std::optional<Color> &color, QByteArrayView named) {
    Element child = element.addChild(named);
    setColor(child, color);
    return child;
}

// The template bodies are in this source file, so other source files can link only to the
// instantiations made here. A further element type needs its own line below, and a new writer
// template its own entry in the list.
#define QUORVIX_XML_WRITERS(Element)                                                                         \
    template void addIntAttribute(Element, QByteArrayView, qint64);                                          \
    template void addFloatAttribute(Element, QByteArrayView, double);                                        \
    template void addExactFloatAttribute(Element, QByteArrayView, double);                                   \
    template void addBoolAttribute(Element, QByteArrayView, bool);                                           \
    template void addStringAttribute(Element, QByteArrayView, const QString &);                              \
    template void addDateAttribute(Element, QByteArrayView, const Timestamp &);                              \
    template void setColor(Element, const std::optional<Color> &);                                           \
    template Element setColor(Element, const std::optional<Color> &, QByteArrayView);
QUORVIX_XML_WRITERS(XmlElement)
QUORVIX_XML_WRITERS(XmlOutputElement)
#undef QUORVIX_XML_WRITERS

} // namespace quorvix
