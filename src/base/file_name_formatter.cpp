/*
 * Cleans file names and checks them while they are typed. The displayed, edited and accepted texts
 * all pass through normalizeString(), whereas isPartialStringValid() accepts text unless it finds
 * a refused character, and then offers a milder replacement. The extension flag is the only state
 * and affects just the edited text.
 */
#include "base/file_name_formatter.h"

#include "base/string_helpers.h"

namespace quorvix {

namespace {

bool isTrimCharacter(QChar c) {
    return c.isSpace() || c == QLatin1Char('.');
}

QString trimmedOfSpacesAndDots(const QString &text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimCharacter(text.at(start)))
        ++start;
    while (end > start && isTrimCharacter(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

bool FileNameFormatter::isRefusedCharacter(QChar c) {
    // The plain space must pass before the isSpace() test, which would refuse it.
    if (c == QLatin1Char(' '))
        return false;
    if (c.isSpace())
        return true; // tabs and line breaks become single spaces
    if (invalidFileNameCharacters.contains(c))
        return true;
    if (c.isSurrogate())
        return false; // the pair is judged by the cleaning
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString FileNameFormatter::normalizeString(const QString &text) {
    QString cleaned = stringByRemovingInvalidFileNameCharsAllowSpaces(text, true);
    cleaned = stringWithSaneFileNameLength(cleaned);
    // Trimming comes last because the cut to length can leave a space or full stop at the new end.
    return trimmedOfSpacesAndDots(cleaned);
}

QString FileNameFormatter::removeExtension(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot must lie past index 0, so ".hidden" stays whole. extensionOf() uses the same rule,
    // so the two results joined give the name back.
    return dot > 0 ? name.left(dot) : name;
}

QString FileNameFormatter::extensionOf(const QString &name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot) : QString();
}

QString FileNameFormatter::editingStringForObjectValue(const QString &text) const {
    // The extension goes before cleaning, so the length limit applies to the remaining name alone.
    return normalizeString(m_suppressExtension ? removeExtension(text) : text);
}

QString FileNameFormatter::getObjectValue(const QString &text, QString *errorDescription) const {
    const QString cleaned = normalizeString(text);
    // Any difference counts as an error here: "plan." becomes "plan" and is reported, although
    // typing it was accepted.
    if (errorDescription)
        *errorDescription = cleaned == text ? QString() : invalidCharactersError();
    return cleaned;
}

bool FileNameFormatter::isPartialStringValid(const QString &text, QString *replacement,
                                             QString *errorDescription) const {
    if (errorDescription)
        errorDescription->clear();
    bool refused = false;
    for (const QChar c : text)
        if (isRefusedCharacter(c)) {
            refused = true;
            break;
        }
    if (!refused)
        return true;
    if (errorDescription)
        *errorDescription = invalidCharactersError();
    // normalizeString() would also strip a full stop still needed on the way from "a." to "a.b".
    // The replacement is written only when the answer is false.
    if (replacement)
        *replacement = stringWithSaneFileNameLength(stringByRemovingInvalidFileNameCharsAllowSpaces(text, true));
    return false;
}

} // namespace quorvix
