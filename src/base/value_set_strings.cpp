/*
 * Turns enumerated values into the words stored in map files and back, and does the same for topic
 * dates and multi-line attribute text. Each value set has a table of words built on first use, in
 * which a word's position is its numeric code, so one table serves both directions. Writers index
 * the table through bounds-checked helpers, while readers search it and turn the found position
 * back into the enum. What differs between sets is the answer for a code or text outside the
 * table: a null string, an empty string, a fallback value or false. Line-break escaping and
 * restoring form a pair, and the text must pass through both.
 */
#include "base/value_set_strings.h"

#include "platform/string_table.h"

#include <array>

namespace quorvix {

namespace {

// Words are QStringLiterals: handing one out copies no characters.
template <std::size_t N> using Words = std::array<QString, N>;

// The range check lets callers pass a raw int, such as -1 or N, without reading past the array.
// The null string it gives for such a code stays distinguishable from a table word that is itself
// empty.
template <std::size_t N> QString wordAt(const Words<N> &words, int code) {
    return code >= 0 && code < int(N) ? words[code] : QString();
}

// The first code (in table order) whose word equals the text, or -1. Empty text matches nothing.
template <std::size_t N>
int codeOf(const Words<N> &words, QAnyStringView text, Qt::CaseSensitivity cs, std::size_t count = N) {
    // Some tables hold an empty word at code 0. Without this check empty text would match it and
    // be reported as a known word instead of an absent one.
    if (text.isEmpty())
        return -1;
    // `count` can shorten the search to the first codes of a table, and the test against N keeps a
    // larger count inside the array. Words are compared whole, so "cloud" does not match
    // "cloud-hull" and "top" does not match "top-ltr".
    for (std::size_t i = 0; i < count && i < N; ++i)
        if (QAnyStringView::compare(text, words[i], cs) == 0)
            return int(i);
    return -1;
}

// The value whose word the text is (case-insensitive), or the fallback.
template <typename Enum, std::size_t N> Enum valueOr(const Words<N> &words, QAnyStringView text, Enum fallback) {
    const int code = codeOf(words, text, Qt::CaseInsensitive);
    return code < 0 ? fallback : Enum(code);
}

// For sets where the caller must know whether the word was recognised. On failure *out keeps the
// value it had, so a caller can preset its own default; a null `out` only tests the word.
template <typename Enum, std::size_t N>
bool readOptional(const Words<N> &words, QAnyStringView text, Enum *out) {
    const int code = codeOf(words, text, Qt::CaseInsensitive);
    if (code < 0)
        return false;
    if (out)
        *out = Enum(code);
    return true;
}

// Empty but not null, so isNull() tells it apart from the QString() that wordAt gives. The static
// lives as long as the process, which keeps the returned reference valid.
const QString &emptyString() {
    static const QString empty = QStringLiteral("");
    return empty;
}

// The word of a code, or the empty string for a code outside the table.
template <std::size_t N> QString wordOrEmpty(const Words<N> &words, int code) {
    const QString word = wordAt(words, code);
    return word.isNull() ? emptyString() : word;
}

// The order is the numeric value of the enum, here and in the tables below: moving or inserting a
// word changes what existing codes are written as and what existing files are read as. New words
// belong at the end, together with the enum value.
const Words<3> &autoNumberWords() {
    static const Words<3> w = {QStringLiteral("disabled"), QStringLiteral("inside"), QStringLiteral("below")};
    return w;
}

// The empty word at 0 keeps the others on their codes ("checkbox" is 1, "roll-up-progress" is 3)
// and is what gets written for 0. Reading never matches it; empty text takes the fallback instead.
const Words<4> &checkboxWords() {
    static const Words<4> w = {QStringLiteral(""), QStringLiteral("checkbox"), QStringLiteral("progress"),
                               QStringLiteral("roll-up-progress")};
    return w;
}

const Words<3> &textFormatWords() {
    static const Words<3> w = {QStringLiteral("md1"), QStringLiteral("plain"), QStringLiteral("rtf1")};
    return w;
}

const Words<2> &imageSourceWords() {
    static const Words<2> w = {QStringLiteral("cache"), QStringLiteral("drawing")};
    return w;
}

// Follows QvrxGeneratorType from 0 to 5, with the empty word standing for the unknown generator.
const Words<6> &generatorWords() {
    static const Words<6> w = {QStringLiteral(""),
                               QStringLiteral("QuorvixOSX"),
                               QStringLiteral("QuorvixOSXN"),
                               QStringLiteral("QuorvixTouch"),
                               QStringLiteral("QuorvixWin32"),
                               QStringLiteral("QuorvixAndroid")};
    return w;
}

const Words<10> &lineStyleWords() {
    static const Words<10> w = {QStringLiteral("penCable"),          QStringLiteral("penSolidThick"),
                                QStringLiteral("penDouble"),         QStringLiteral("penSolidThin"),
                                QStringLiteral("penWideCable"),      QStringLiteral("penDashedDouble"),
                                QStringLiteral("penDashedThin"),     QStringLiteral("penTapered"),
                                QStringLiteral("penReverseTapered"), QStringLiteral("penAutoTapered")};
    return w;
}

const Words<4> &pathStyleWords() {
    static const Words<4> w = {QStringLiteral("bezier"), QStringLiteral("ortho"), QStringLiteral("rounded"),
                               QStringLiteral("straight")};
    return w;
}

// "none" is an ordinary word with code 0: its reader answers true and stores 0, whereas empty text
// answers false and stores nothing.
const Words<9> &arrowStyleWords() {
    static const Words<9> w = {
        QStringLiteral("none"),         QStringLiteral("singleArrow"), QStringLiteral("filledArrow"),
        QStringLiteral("openArrow"),    QStringLiteral("inhibit"),     QStringLiteral("openCircle"),
        QStringLiteral("filledCircle"), QStringLiteral("openDiamond"), QStringLiteral("filledDiamond")};
    return w;
}

const Words<12> &nodeBorderWords() {
    static const Words<12> w = {QStringLiteral("qbsRoundRect"),     QStringLiteral("qbsHalfRound"),
                                QStringLiteral("qbsDropRoundRect"), QStringLiteral("qbsEllipse"),
                                QStringLiteral("qbsCircle"),        QStringLiteral("qbsRectangle"),
                                QStringLiteral("qbsDiamond"),       QStringLiteral("qbsCloud"),
                                QStringLiteral("qbsRightArrow"),    QStringLiteral("qbsLeftArrow"),
                                QStringLiteral("qbsParallelogram"), QStringLiteral("qbsNone")};
    return w;
}

const Words<8> &groupBorderWords() {
    static const Words<8> w = {QStringLiteral("roundrect"), QStringLiteral("rectangle"),
                               QStringLiteral("ellipse"),   QStringLiteral("circle"),
                               QStringLiteral("diamond"),   QStringLiteral("cloud"),
                               QStringLiteral("hull"),      QStringLiteral("cloud-hull")};
    return w;
}

const Words<4> &strokeWords() {
    static const Words<4> w = {QStringLiteral("solid"), QStringLiteral("dash-s"), QStringLiteral("dash-m"),
                               QStringLiteral("dash-l")};
    return w;
}

const Words<3> &alignmentWords() {
    static const Words<3> w = {QStringLiteral("center"), QStringLiteral("left"), QStringLiteral("right")};
    return w;
}

const Words<3> &callOutWords() {
    static const Words<3> w = {QStringLiteral("none"), QStringLiteral("tapered"), QStringLiteral("line")};
    return w;
}

const Words<3> &connectionWords() {
    static const Words<3> w = {QStringLiteral("centered"), QStringLiteral("baseline"),
                               QStringLiteral("left-right")};
    return w;
}

const Words<7> &layoutModeWords() {
    static const Words<7> w = {
        QStringLiteral("free"),  QStringLiteral("strict-horizontal"), QStringLiteral("strict-vertical"),
        QStringLiteral("list"),  QStringLiteral("top-down"),          QStringLiteral("h-linear"),
        QStringLiteral("radial")};
    return w;
}

// Numbered differently from direction1Words: code 1 is "right" here but "left" there, and "manual"
// is 5 here but 8 there. A code of one set must not be passed to the functions of the other.
const Words<9> &direction2Words() {
    static const Words<9> w = {QStringLiteral("auto"),        QStringLiteral("right"),
                               QStringLiteral("left"),        QStringLiteral("top"),
                               QStringLiteral("bottom"),      QStringLiteral("manual"),
                               QStringLiteral("alternating"), QStringLiteral("alternating-compact"),
                               QStringLiteral("equal-angles")};
    return w;
}

const Words<9> &direction1Words() {
    static const Words<9> w = {
        QStringLiteral("auto"),   QStringLiteral("left"),       QStringLiteral("right"),
        QStringLiteral("top"),    QStringLiteral("top-ltr"),    QStringLiteral("top-rtl"),
        QStringLiteral("bottom"), QStringLiteral("bottom-rtl"), QStringLiteral("manual")};
    return w;
}

const Words<5> &flowWords() {
    static const Words<5> w = {QStringLiteral("default"), QStringLiteral("ltr"), QStringLiteral("rtl"),
                               QStringLiteral("auto"), QStringLiteral("compact")};
    return w;
}

// A missing key gives the empty string, not the key.
QString localizedOrEmpty(const char *key) {
    const QString k = QString::fromLatin1(key);
    const QString text = localizedString(k);
    return text == k ? emptyString() : text;
}

// The keys must stand in the same order as the words of the value set, since the same code indexes
// both.
template <std::size_t N> QString localizedName(const std::array<const char *, N> &keys, int code) {
    return code >= 0 && code < int(N) ? localizedOrEmpty(keys[code]) : emptyString();
}

// The range covers line feed, vertical tab, form feed and carriage return; the rest are next line,
// line separator and paragraph separator. formatLineBreaks writes them all alike, so which one it
// was is not kept.
bool isLineBreak(char16_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

// The table is indexed only for the two styles tested by name. Any other value, even one outside
// the enum, is written as "disabled" without touching the array.
QString autoNumberStyleToStr(AutoNumberStyle style) {
    return style == AutoNumberInside || style == AutoNumberBelow ? autoNumberWords()[style]
                                                                 : autoNumberWords()[0];
}

// Case matters here, unlike in most readers below: "inside" is recognised, while "Inside" gives
// AutoNumberOff.
AutoNumberStyle strToAutoNumberStyle(QAnyStringView text) {
    const int code = codeOf(autoNumberWords(), text, Qt::CaseSensitive);
    return code < 0 ? AutoNumberOff : AutoNumberStyle(code);
}

namespace {
// Pairs each type with its word explicitly, so these enum values need not be consecutive or start
// at zero as they must for the indexed tables.
struct ElementWord {
    ElementType type;
    const char *word;
};
constexpr ElementWord elementWords[] = {{ElementTypeNode, "node"},
                                        {ElementTypeCrossLink, "crosslink"},
                                        {ElementTypeParentRelation, "parent-relation"},
                                        {ElementTypeImage, "image"},
                                        {ElementTypeText, "text"},
                                        {ElementTypeGroup, "node-group"}};
} // namespace

// Only ElementTypeNone is written as nothing. An unknown code becomes "node" and is therefore read
// back as ElementTypeNode, not as the code it was.
QString elementTypeToString(int type) {
    if (type == ElementTypeNone)
        return emptyString();
    for (const ElementWord &w : elementWords)
        if (w.type == type)
            return QString::fromLatin1(w.word);
    return QStringLiteral("node");
}

// Unknown text gives ElementTypeNone, so this is not symmetric with the writer, which falls back
// to "node".
ElementType stringToElementType(QAnyStringView text) {
    if (text.isEmpty())
        return ElementTypeNone;
    for (const ElementWord &w : elementWords)
        if (QAnyStringView::compare(text, QLatin1StringView(w.word), Qt::CaseInsensitive) == 0)
            return w.type;
    return ElementTypeNone;
}

QString checkboxModeToString(CheckboxMode mode) {
    return wordOrEmpty(checkboxWords(), mode);
}

CheckboxMode stringToCheckboxMode(QAnyStringView text) {
    return valueOr(checkboxWords(), text, CheckboxNone);
}

QString textFormatToString(TextFormat format) {
    return format == TextFormatRich || format == TextFormatPlain ? textFormatWords()[format]
                                                                 : textFormatWords()[0];
}

// The formats are tried by name and each looks up its own word, so the order of the list has no
// effect: the words differ and at most one can match.
TextFormat stringToTextFormat(QAnyStringView text, TextFormat defaultFormat) {
    for (TextFormat f : {TextFormatRich, TextFormatPlain, TextFormatMarkdown})
        if (!text.isEmpty() && QAnyStringView::compare(text, textFormatWords()[f], Qt::CaseSensitive) == 0)
            return f;
    return defaultFormat;
}

// The enum is converted to int explicitly, and a code outside the table gives a null string rather
// than an empty one.
QString imageSourceTypeToString(ImageSourceType type) {
    return wordAt(imageSourceWords(), int(type));
}

bool stringToImageSourceType(QAnyStringView text, ImageSourceType *type) {
    const int code = codeOf(imageSourceWords(), text, Qt::CaseSensitive);
    if (code < 0)
        return false;
    if (type)
        *type = ImageSourceType(code);
    return true;
}

QString qvrxGeneratorTypeString(int type) {
    return wordOrEmpty(generatorWords(), type);
}

QvrxGeneratorType stringToQvrxGeneratorType(QAnyStringView text) {
    if (text.isEmpty())
        return QvrxGeneratorUnknown;
    // Starts at code 1 to pass over the empty word of the unknown generator. The last enumerator
    // bounds the loop, so a generator added after it needs both its word in the table and a new
    // upper bound here.
    for (int code = QvrxGeneratorOSX; code <= QvrxGeneratorAndroid; ++code)
        if (QAnyStringView::compare(text, generatorWords()[code], Qt::CaseInsensitive) == 0)
            return QvrxGeneratorType(code);
    return QvrxGeneratorUnknown;
}

// Only generator 1 gets 4/3. Generator 2, which this program writes, gets 1.0, and so does any
// code outside the enum, so the result is always usable as a factor.
double qvrxGeneratorScaleFactor(int type) {
    static constexpr double scales[2] = {1.0, 4.0 / 3.0};
    return scales[type == QvrxGeneratorOSX ? 1 : 0];
}

// Defines a writer and a reader over one table, so the two cannot drift apart. The value is passed
// to wordAt as an int without a cast, which works only for unscoped enums. The reader ignores case
// and accepts a null out pointer.
#define QUORVIX_OPTIONAL_VALUE_SET(Type, toName, fromName, words)                                            \
    QString toName(Type value) {                                                                             \
        return wordAt(words(), value);                                                                       \
    }                                                                                                        \
    bool fromName(QAnyStringView text, Type *value) {                                                        \
        return readOptional(words(), text, value);                                                           \
    }

QUORVIX_OPTIONAL_VALUE_SET(RelationLineStyle, relationLineStyleToString, stringToRelationLineStyle,
                           lineStyleWords)
QUORVIX_OPTIONAL_VALUE_SET(RelationPathStyle, relationPathStyleToString, stringToRelationPathStyle,
                           pathStyleWords)
QUORVIX_OPTIONAL_VALUE_SET(RelationArrowStyle, relationArrowStyleToString, stringToRelationArrowStyle,
                           arrowStyleWords)
QUORVIX_OPTIONAL_VALUE_SET(NodeBorderStyle, nodeBorderStyleToString, stringToNodeBorderStyle, nodeBorderWords)
QUORVIX_OPTIONAL_VALUE_SET(GroupBorderStyle, groupBorderStyleToString, stringToGroupBorderStyle,
                           groupBorderWords)
QUORVIX_OPTIONAL_VALUE_SET(BorderStrokeStyle, borderStrokeStyleToString, stringToBorderStrokeStyle,
                           strokeWords)
QUORVIX_OPTIONAL_VALUE_SET(TextAlignment, textAlignmentToString, stringToTextAlignment, alignmentWords)
QUORVIX_OPTIONAL_VALUE_SET(CallOutStyle, callOutStyleToString, stringToCallOutStyle, callOutWords)
QUORVIX_OPTIONAL_VALUE_SET(ConnectionStyle, connectionStyleToString, stringToConnectionStyle, connectionWords)

#undef QUORVIX_OPTIONAL_VALUE_SET

QString layoutModeToString(int mode) {
    return wordAt(layoutModeWords(), mode);
}

// Only codes up to highLayoutMode are searched. A table word beyond that limit would be read as
// LayoutFree even though layoutModeToString still writes it, so raising the limit is part of
// adding a mode.
LayoutMode stringToLayoutMode(QAnyStringView text) {
    const int code = codeOf(layoutModeWords(), text, Qt::CaseInsensitive, std::size_t(highLayoutMode) + 1);
    return code < 0 ? LayoutFree : LayoutMode(code);
}

QString layoutDirection2ToString(int direction) {
    return wordOrEmpty(direction2Words(), direction);
}

// The fallback covers both empty and unknown text, so a caller cannot tell from the result whether
// the word was present or merely equal to its default.
LayoutDirection stringToLayoutDirection2(QAnyStringView text, LayoutDirection defaultDirection) {
    return valueOr(direction2Words(), text, defaultDirection);
}

QString layoutDirection1ToString(int direction) {
    return wordOrEmpty(direction1Words(), direction);
}

LayoutDirection1 stringToLayoutDirection1(QAnyStringView text, LayoutDirection1 defaultDirection) {
    return valueOr(direction1Words(), text, defaultDirection);
}

QString layoutFlowToString(int flow) {
    return wordOrEmpty(flowWords(), flow);
}

LayoutFlow stringToLayoutFlow(QAnyStringView text, LayoutFlow defaultFlow) {
    return valueOr(flowWords(), text, defaultFlow);
}

// Top-down is the one mode with a fixed direction; every other mode, unknown codes included, gives
// the automatic one.
LayoutDirection1 defaultLayoutDirection1(int mode) {
    return mode == LayoutTopDown ? Direction1Bottom : Direction1Auto;
}

QString localizedLayoutModeName(int mode) {
    static constexpr std::array<const char *, 7> keys = {
        "layout_free_form_layout", "layout_horizontal_layout", "layout_vertical_layout",
        "layout_list_layout",      "layout_top_down_layout",   "layout_horizontal_linear_layout",
        "layout_radial_layout"};
    return localizedName(keys, mode);
}

// The keys follow direction2Words, not direction1Words: code 1 names "right". A Direction1 code
// passed here would show the wrong name.
QString localizedLayoutDirectionName(int direction) {
    static constexpr std::array<const char *, 9> keys = {
        "layout_direction_automatic",   "layout_direction_right",
        "layout_direction_left",        "layout_direction_top",
        "layout_direction_bottom",      "layout_direction_manual",
        "layout_direction_alternating", "layout_direction_alternating_compact",
        "layout_direction_equal_angles"};
    return localizedName(keys, direction);
}

// Code 0 is the "default" flow and shares the general default title, while code 3 reuses the
// automatic title of the directions.
QString localizedLayoutFlowName(int flow) {
    static constexpr std::array<const char *, 5> keys = {
        "default_button_title", "layout_direction_left_to_right", "layout_direction_right_to_left",
        "layout_direction_automatic", "layout_direction_compact"};
    return localizedName(keys, flow);
}

// These are plain resource-style names, not translated texts, so they go through wordAt and an
// unknown mode gives a null string.
QString layoutModeImageName(int mode) {
    static const Words<7> names = {QStringLiteral("layout_free_form"), QStringLiteral("layout_horizontal"),
                                   QStringLiteral("layout_vertical"),  QStringLiteral("layout_list"),
                                   QStringLiteral("layout_top_down"),  QStringLiteral("layout_h_linear"),
                                   QStringLiteral("layout_radial")};
    return wordAt(names, mode);
}

// The conversion to local time must come before taking the date: 23:30 UTC on the 4th is already
// the 5th for a user two hours ahead. The time of day is dropped.
QString DateFormatter::stringFromDate(const QDateTime &date) const {
    return date.isValid() ? m_locale.toString(date.toLocalTime().date(), dateFormat()) : emptyString();
}

// The date comes back as the first moment of that day in local time, which need not be 00:00 where
// a clock change skips midnight. A moment written by stringFromDate therefore returns with its day
// but not its time.
QDateTime DateFormatter::dateFromString(const QString &text) const {
    const QDate date = m_locale.toDate(text, dateFormat());
    return date.isValid() ? date.startOfDay(Qt::LocalTime) : QDateTime();
}

// Initialisation of a function-local static is thread-safe, and callers only get a const
// reference, so the formatter is not changed after it is made.
const DateFormatter &sharedDateFormatter() {
    static const DateFormatter formatter;
    return formatter;
}

QString dateToString(const QDateTime &date) {
    return date.isValid() ? sharedDateFormatter().stringFromDate(date) : emptyString();
}

QDateTime stringToDate(const QString &text) {
    return text.isEmpty() ? QDateTime() : sharedDateFormatter().dateFromString(text);
}

// Backslashes have to be escaped along with the line breaks. Otherwise "C:\New" would be stored
// unchanged and come back with a line break in place of "\N"; doubled, it is stored as "C:\\New"
// and restored exactly.
QString formatLineBreaks(const QString &text) {
    const qsizetype length = text.size();
    if (length == 0)
        return text;
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype i = 0;
    while (i < length && chars[i] != u'\\' && !isLineBreak(chars[i]))
        ++i;
    if (i == length)
        return text; // nothing to escape: share the text
    QString result;
    // Each character becomes at most two, so twice the length is enough for the worst case and the
    // string does not grow during the loop.
    result.reserve(length * 2);
    // The scan above stopped at the first character needing an escape, so everything before it is
    // copied in one go and the loop carries on from the same index.
    result.append(text.constData(), i);
    for (; i < length; ++i) {
        const char16_t c = chars[i];
        if (c == u'\\') {
            result.append(QLatin1String("\\\\"));
        } else if (isLineBreak(c)) {
            result.append(QLatin1String("\\N"));
            // CR LF is one line break; escaping each would add an empty line on every save.
            if (c == u'\r' && i + 1 < length && chars[i + 1] == u'\n')
                ++i;
        } else {
            result.append(QChar(c));
        }
    }
    return result;
}

// Reads left to right and takes an escape as a pair. Only a doubled backslash and "\N" are
// escapes; a lower-case "\n" stays as two characters, so text that was never escaped survives
// mostly as it was.
QString restoreLineBreaks(const QString &text) {
    const qsizetype length = text.size();
    if (length == 0)
        return text;
    const qsizetype firstBackslash = text.indexOf(QLatin1Char('\\'));
    if (firstBackslash < 0)
        return text;
    QString result;
    // An escape shrinks from two characters to one and nothing grows, so the input length is
    // always enough.
    result.reserve(length);
    result.append(text.constData(), firstBackslash);
    for (qsizetype i = firstBackslash; i < length; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            result.append(c);
            continue;
        }
        // A single backslash at the very end has no partner and is kept; leaving here also keeps
        // the read of the next character inside the text.
        if (i + 1 == length) {
            result.append(c);
            break;
        }
        const QChar next = text.at(i + 1);
        if (next == QLatin1Char('\\')) {
            result.append(c);
            // The second backslash must be skipped. In "\\N" it would otherwise pair with the N
            // and produce a line break, where the original text had a backslash followed by the
            // letter N.
            ++i;
        } else if (next == QLatin1Char('N')) {
            result.append(QLatin1Char('\n'));
            ++i;
        } else {
            result.append(c); // the next character is read on its own
        }
    }
    return result;
}

} // namespace quorvix
