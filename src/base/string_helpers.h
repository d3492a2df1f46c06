#pragma once

#include <QByteArray>
#include <QString>

namespace quorvix {

// String helpers: digests of text, file-name cleaning and length limits, path
// separators, relative paths and the canonical form of file names.

// The nine characters never allowed in a file name: < > : " / \ | ? *
inline const QString invalidFileNameCharacters = QStringLiteral("<>:\"/\\|?*");
// The seven characters never allowed in a path: < > : " | ? * (separators allowed).
inline const QString invalidPathCharacters = QStringLiteral("<>:\"|?*");

// Digests of the text's UTF-8 bytes; null when the text has no UTF-8 form
// (an unpaired surrogate).
QByteArray SHA1(const QString &text);
QByteArray SHA256(const QString &text);
QByteArray SHA512(const QString &text);

bool caseInsensitiveEqual(const QString &text, const QString &other);
// The longest text a single topic or label lays out and draws; a longer one
// shows its beginning and an ellipsis, so that one text cannot freeze the map.
inline constexpr qsizetype kMaximumDisplayTextLength = 10000;
// The text itself when it is short enough, else its first `maximum` UTF-16
// units (never half a surrogate pair) followed by an ellipsis.
QString textBoundedForDisplay(const QString &text, qsizetype maximum = kMaximumDisplayTextLength);

bool containsInvalidFilenameChars(const QString &text);

// Every backslash becomes "/", then doubled separators collapse into one.
QString stringByNormalizingPathSeparators(const QString &text);

// Keeps letters, marks, digits, symbols and punctuation, minus the invalid
// characters of a path or a file name ("/" stays in a path); runs of white
// space become one space when allowSpaces, else vanish; the result is trimmed.
QString stringByRemovingInvalidChars(const QString &text, bool isPath, bool allowSpaces);
QString stringByRemovingInvalidPathCharsAllowSpaces(const QString &text, bool allowSpaces);
QString stringByRemovingInvalidFileNameCharsAllowSpaces(const QString &text, bool allowSpaces);

// The longest MaxSaneFileNameLength (70) UTF-16 units or fewer that end on a
// character boundary; shorter strings come back unchanged.
inline constexpr int MaxSaneFileNameLength = 70;
QString stringWithSaneFileNameLength(const QString &text);

// Appends "/" unless the text is empty or already ends with one.
QString includeTrailingPathSeparator(const QString &text);

// The path relative to the directory ("./x" or "../x"); a path that shares no
// leading component with the directory comes back unchanged.
QString makeFileRelativeToDirectory(const QString &path, const QString &directory, bool caseSensitive);

// Whether the second character is ":" (a Windows drive letter).
bool containsWinDriveSpec(const QString &text);

// Canonical decomposed Unicode (NFD): the form in which file names are compared.
QString canonicalForFileSystem(const QString &text);

} // namespace quorvix
