#pragma once

#include <QString>

namespace quorvix {

// Keeps a file or folder name valid while it is typed and when it is taken:
// no character a file name cannot hold (< > : " / \ | ? *), no control or
// format character (line breaks, direction overrides), runs of white space as
// one space, at most MaxSaneFileNameLength (70) UTF-16 units, and no white
// space or full stop at either end. So a cleaned name is never "." or "..".
// Pure text work: services clean names with it too; the explorers wrap it in
// a validator for their name fields.
class FileNameFormatter {
public:
    // The error description of a text that held refused characters.
    static QString invalidCharactersError() { return QStringLiteral("Invalid file name characters"); }

    // The name edited without its extension ("plan.qvrx" edits as "plan").
    bool suppressExtension() const { return m_suppressExtension; }
    void setSuppressExtension(bool suppress) { m_suppressExtension = suppress; }

    // The cleaned name: refused characters gone, white space runs as one
    // space, cut to 70 units, white space and full stops trimmed from both ends.
    static QString normalizeString(const QString &text);

    // The text shown: the cleaned name.
    QString stringForObjectValue(const QString &text) const { return normalizeString(text); }
    // The text edited: with suppressExtension the name without its extension, cleaned.
    QString editingStringForObjectValue(const QString &text) const;
    // The name taken from the field: always succeeds with the cleaned text;
    // the error describes a text that cleaning changed.
    QString getObjectValue(const QString &text, QString *errorDescription = nullptr) const;

    // While typing: an empty text is valid; a text with a refused character
    // (an invalid file-name character, a control or format character, a tab or
    // line break) is not,
    // and the replacement is the text without them (white space runs as one
    // space, white space at the ends trimmed, full stops kept). Length, dots
    // and spaces are dealt with when the text is taken.
    bool isPartialStringValid(const QString &text, QString *replacement = nullptr,
                              QString *errorDescription = nullptr) const;

    // Whether typing would refuse this character.
    static bool isRefusedCharacter(QChar c);

    // The name without its last extension (a leading dot is no extension).
    static QString removeExtension(const QString &name);
    // The last extension with its dot ("" when none).
    static QString extensionOf(const QString &name);

private:
    bool m_suppressExtension = false;
};

} // namespace quorvix
