#pragma once

#include "base/mind_map_types.h"
#include "base/value_sets.h"

#include <QAnyStringView>
#include <QDateTime>
#include <QLocale>
#include <QString>

// File words of the enumerated value sets, the escaping of line breaks in attribute values, the
// shared date formatter and the generator types of the map root. Writers return the words exactly
// as listed; each reader keeps its own comparison (exact or case-insensitive) and its own answer for
// absent, empty or unknown text.
namespace quorvix {


// The program that wrote a map document (the root's generator attribute).
enum QvrxGeneratorType : int {
    QvrxGeneratorUnknown = 0,
    QvrxGeneratorOSX = 1,
    QvrxGeneratorOSXN = 2,
    QvrxGeneratorTouch = 3,
    QvrxGeneratorWin32 = 4,
    QvrxGeneratorAndroid = 5,
};

// The generator this program writes.
inline constexpr int DefaultOSXGeneratorType = QvrxGeneratorOSXN;

// AutoNumberStyle: exact comparison; unknown text gives AutoNumberOff.
QString autoNumberStyleToStr(AutoNumberStyle style);
AutoNumberStyle strToAutoNumberStyle(QAnyStringView text);

// ElementType: codes outside the table are written as "node"; case-insensitive; unknown gives 0.
QString elementTypeToString(int type);
ElementType stringToElementType(QAnyStringView text);

// CheckboxMode: unknown codes give the empty string; case-insensitive; unknown text gives 0.
QString checkboxModeToString(CheckboxMode mode);
CheckboxMode stringToCheckboxMode(QAnyStringView text);

// TextFormat: unknown codes are written as "md1"; exact comparison; unknown text gives the default.
QString textFormatToString(TextFormat format);
TextFormat stringToTextFormat(QAnyStringView text, TextFormat defaultFormat);

// ImageSourceType: unknown codes give a null string; exact comparison; unknown text answers false
// and leaves *type unchanged.
QString imageSourceTypeToString(ImageSourceType type);
bool stringToImageSourceType(QAnyStringView text, ImageSourceType *type);

// QvrxGeneratorType: unknown codes give the empty string; case-insensitive; unknown text gives 0.
QString qvrxGeneratorTypeString(int type);
QvrxGeneratorType stringToQvrxGeneratorType(QAnyStringView text);
// Documents of generator 1 store positions in smaller units: 4/3 for it, 1.0 for every other.
double qvrxGeneratorScaleFactor(int type);

// Line and border styles: unknown codes give a null string; the readers compare case-insensitively,
// and for absent, empty or unknown text answer false and leave the out value unchanged.
QString relationLineStyleToString(RelationLineStyle style);
bool stringToRelationLineStyle(QAnyStringView text, RelationLineStyle *style);
QString relationPathStyleToString(RelationPathStyle style);
bool stringToRelationPathStyle(QAnyStringView text, RelationPathStyle *style);
QString relationArrowStyleToString(RelationArrowStyle style);
bool stringToRelationArrowStyle(QAnyStringView text, RelationArrowStyle *style);
QString nodeBorderStyleToString(NodeBorderStyle style);
bool stringToNodeBorderStyle(QAnyStringView text, NodeBorderStyle *style);
QString groupBorderStyleToString(GroupBorderStyle style);
bool stringToGroupBorderStyle(QAnyStringView text, GroupBorderStyle *style);
QString borderStrokeStyleToString(BorderStrokeStyle style);
bool stringToBorderStrokeStyle(QAnyStringView text, BorderStrokeStyle *style);
QString textAlignmentToString(TextAlignment alignment);
bool stringToTextAlignment(QAnyStringView text, TextAlignment *alignment);
QString callOutStyleToString(CallOutStyle style);
bool stringToCallOutStyle(QAnyStringView text, CallOutStyle *style);
QString connectionStyleToString(ConnectionStyle style);
bool stringToConnectionStyle(QAnyStringView text, ConnectionStyle *style);

// Layout value sets, all read case-insensitively. An unknown layout mode is written as a null
// string and read as LayoutFree; the others are written as the empty string and read as the
// caller's default.
QString layoutModeToString(int mode);
LayoutMode stringToLayoutMode(QAnyStringView text);
QString layoutDirection2ToString(int direction);
LayoutDirection stringToLayoutDirection2(QAnyStringView text, LayoutDirection defaultDirection);
QString layoutDirection1ToString(int direction);
LayoutDirection1 stringToLayoutDirection1(QAnyStringView text, LayoutDirection1 defaultDirection);
QString layoutFlowToString(int flow);
LayoutFlow stringToLayoutFlow(QAnyStringView text, LayoutFlow defaultFlow);
// The older direction a topic has when its file names none.
LayoutDirection1 defaultLayoutDirection1(int mode);

// Names for the layout panel and the general options (empty for unknown codes).
QString localizedLayoutModeName(int mode);
QString localizedLayoutDirectionName(int direction);
QString localizedLayoutFlowName(int flow);
QString layoutModeImageName(int mode); // null for unknown codes

// Topic dates as day-month-year text ("dd-MM-yyyy"), in the C locale and the user's time zone.
class DateFormatter {
public:
    QString dateFormat() const { return QStringLiteral("dd-MM-yyyy"); }
    const QLocale &locale() const { return m_locale; }
    QString stringFromDate(const QDateTime &date) const;
    QDateTime dateFromString(const QString &text) const; // invalid when the text does not parse

private:
    QLocale m_locale = QLocale::c();
};

// One formatter for the whole process, made on first use.
const DateFormatter &sharedDateFormatter();
QString dateToString(const QDateTime &date); // the empty string for no date
QDateTime stringToDate(const QString &text); // no date for absent, empty or unreadable text

// Escapes every line break and backslash so that a multi-line text survives as one attribute value:
// "\" becomes "\\" and a line break "\N". A carriage return followed by a line feed is one line break.
QString formatLineBreaks(const QString &text);
// Undoes formatLineBreaks; every line break comes back as a line feed.
QString restoreLineBreaks(const QString &text);

} // namespace quorvix
