/*
 * Turns text into digests, bounded labels, cleaned file names and relative paths, working on
 * UTF-16 units. The functions hold no state of their own: each takes its input by const reference
 * and returns a new value, so they can be called in any order. Surrogate pairs are the shared
 * concern, since a cut or a digest must not act on half a pair. The cleaning functions combine a
 * Unicode category test with the forbidden character sets from the header, and the relative path
 * is built by comparing component lists.
 */
#include "base/string_helpers.h"

#include "base/data_helpers.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace quorvix {

namespace {

// Steps over each high and low surrogate pair as one character and fails on a half without its
// partner. UTF-8 conversion would put a substitute for such a half, so different texts could
// otherwise share a digest. Empty text passes and is digested.
bool hasUtf8Form(const QString &text) {
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= size || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Letters, marks, digits, symbols and punctuation. Surrogate halves fall
// outside these categories.
bool isAllowedNameUnit(QChar c) {
    switch (c.category()) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return true;
    default:
        return false;
    }
}

// Components as a path is split on disk: a leading "/" is a component of its
// own, empty components between separators are skipped.
QStringList pathComponents(const QString &path) {
    QStringList components;
    if (path.startsWith(QLatin1Char('/')))
        components << QStringLiteral("/");
    // "/a//b/" gives "/", "a", "b", so an absolute path never matches a relative one at the first
    // component.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    components << parts;
    return components;
}

} // namespace

QByteArray SHA1(const QString &text) {
    return hasUtf8Form(text) ? SHA1(text.toUtf8()) : QByteArray();
}
QByteArray SHA256(const QString &text) {
    return hasUtf8Form(text) ? SHA256(text.toUtf8()) : QByteArray();
}
QByteArray SHA512(const QString &text) {
    return hasUtf8Form(text) ? SHA512(text.toUtf8()) : QByteArray();
}

QString textBoundedForDisplay(const QString &text, qsizetype maximum) {
    if (text.size() <= maximum || maximum <= 0)
        return text;
    qsizetype cut = maximum;
    // With maximum 5 and a high surrogate at index 4, the cut moves to 4 and the whole pair is
    // left out. The ellipsis comes on top, so the result may hold maximum + 1 units.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

bool caseInsensitiveEqual(const QString &text, const QString &other) {
    return QString::compare(text, other, Qt::CaseInsensitive) == 0;
}

bool containsInvalidFilenameChars(const QString &text) {
    for (const QChar c : text) {
        if (invalidFileNameCharacters.contains(c))
            return true;
    }
    return false;
}

QString stringByNormalizingPathSeparators(const QString &text) {
    QString result = text;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // One pass only halves a run: "////" becomes "//" and needs a second pass to become "/".
    while (result.contains(QLatin1String("//")))
        result.replace(QLatin1String("//"), QLatin1String("/"));
    return result;
}

QString stringByRemovingInvalidChars(const QString &text, bool isPath, bool allowSpaces) {
    const QString &invalid = isPath ? invalidPathCharacters : invalidFileNameCharacters;
    QString result;
    result.reserve(text.size());
    // Cleared only when a character is kept, so white space on both sides of a dropped one still
    // gives a single space: "a : b" becomes "a b".
    bool spaceJustAdded = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            if (allowSpaces && !spaceJustAdded) {
                result.append(QLatin1Char(' '));
                spaceJustAdded = true;
            }
            continue;
        }
        const bool allowed = isAllowedNameUnit(c) || (isPath && c == QLatin1Char('/'));
        // The category test lets "/" and ":" through as punctuation; the forbidden set is what
        // removes them.
        if (!allowed || invalid.contains(c))
            continue;
        result.append(c);
        spaceJustAdded = false;
    }
    return result.trimmed();
}

QString stringByRemovingInvalidPathCharsAllowSpaces(const QString &text, bool allowSpaces) {
    return stringByRemovingInvalidChars(text, true, allowSpaces);
}

QString stringByRemovingInvalidFileNameCharsAllowSpaces(const QString &text, bool allowSpaces) {
    return stringByRemovingInvalidChars(text, false, allowSpaces);
}

QString stringWithSaneFileNameLength(const QString &text) {
    if (text.size() <= MaxSaneFileNameLength)
        return text;
    // Cut at the last character boundary at or before the limit so that
    // neither a surrogate pair nor a grapheme cluster is split.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    graphemes.setPosition(MaxSaneFileNameLength);
    qsizetype cut = graphemes.isAtBoundary() ? MaxSaneFileNameLength : graphemes.toPreviousBoundary();
    if (cut <= 0) {
        // One cluster longer than the limit: fall back to a code point boundary.
        cut = MaxSaneFileNameLength;
        // Index cut is valid because the text is longer than the limit here.
        if (text.at(cut).isLowSurrogate() && text.at(cut - 1).isHighSurrogate())
            --cut;
    }
    return text.left(cut);
}

QString includeTrailingPathSeparator(const QString &text) {
    if (text.isEmpty() || text.endsWith(QLatin1Char('/')))
        return text;
    return text + QLatin1Char('/');
}

QString makeFileRelativeToDirectory(const QString &path, const QString &directory, bool caseSensitive) {
    if (path.isEmpty())
        return path;
    const QStringList pathParts = pathComponents(path);
    QString dir = directory;
    // The size test keeps the root directory "/" whole; chopped, it would have no components and
    // match nothing.
    if (dir.size() >= 2 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    const QStringList dirParts = pathComponents(dir);

    // The file name itself never counts as a shared component.
    const qsizetype n = qMin(pathParts.size() - 1, dirParts.size());
    const Qt::CaseSensitivity sensitivity = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    qsizetype common = 0;
    while (common < n && QString::compare(pathParts.at(common), dirParts.at(common), sensitivity) == 0)
        ++common;
    if (common == 0)
        return path;

    // For "/a/b/c.txt" against "/a/d", "/" and "a" are shared, so one ".." leaves "d" and the
    // result is "../b/c.txt". Against "/a" nothing is left to climb, giving "./b/c.txt".
    const qsizetype up = dirParts.size() - common;
    QStringList result;
    if (up == 0)
        result << QStringLiteral(".");
    for (qsizetype i = 0; i < up; ++i)
        result << QStringLiteral("..");
    result << pathParts.mid(common);
    return result.join(QLatin1Char('/'));
}

bool containsWinDriveSpec(const QString &text) {
    return text.size() >= 2 && text.at(1) == QLatin1Char(':');
}

// A precomposed "é" becomes "e" plus a combining accent, so both spellings compare equal
// afterwards, and the result may be longer than the input.
QString canonicalForFileSystem(const QString &text) {
    return text.normalized(QString::NormalizationForm_D);
}

} // namespace quorvix
