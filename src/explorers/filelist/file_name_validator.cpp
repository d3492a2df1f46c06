/*
 * Checks a name field's text while it is edited: when the formatter refuses it, the text is
 * swapped for the cleaned one, the cursor follows and the error is kept and emitted.
 */
#include "explorers/filelist/file_name_validator.h"

namespace quorvix {

FileNameValidator::FileNameValidator(QObject *parent) : QValidator(parent) {}

QValidator::State FileNameValidator::validate(QString &input, int &pos) const {
    QString replacement;
    QString error;
    if (m_formatter.isPartialStringValid(input, &replacement, &error)) {
        m_lastError.clear();
        return Acceptable;
    }
    // Keep the cursor after the same kept characters it followed.
    const QString before = input.left(pos);
    QString beforeReplacement = before;
    m_formatter.isPartialStringValid(before, &beforeReplacement);
    input = replacement;
    // If "/" is refused, "a/b" with the cursor at 2 becomes "ab"; the prefix "a/" cleans to "a",
    // so the cursor lands at 1.
    pos = int(std::min<qsizetype>(beforeReplacement.size(), input.size()));
    m_lastError = error;
    emit invalidCharacters(error);
    return Intermediate;
}

void FileNameValidator::fixup(QString &input) const {
    input = FileNameFormatter::normalizeString(input);
}

} // namespace quorvix
