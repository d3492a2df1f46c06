#pragma once

#include <QValidator>

#include "base/file_name_formatter.h"

namespace quorvix {

// A name field's validator over the file-name formatter: a typed or pasted
// refused character never reaches the field (the text is shown without it
// and invalidCharacters is emitted); fixup gives the cleaned name.
class FileNameValidator : public QValidator {
    Q_OBJECT
public:
    explicit FileNameValidator(QObject *parent = nullptr);

    FileNameFormatter &formatter() { return m_formatter; }
    const FileNameFormatter &formatter() const { return m_formatter; }
    // The error description of the last refused text, empty when none.
    QString lastErrorDescription() const { return m_lastError; }

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

signals:
    void invalidCharacters(const QString &errorDescription) const;

private:
    FileNameFormatter m_formatter;
    mutable QString m_lastError;
};

} // namespace quorvix
