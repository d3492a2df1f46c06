#pragma once

#include <QString>
#include <QStringList>

namespace quorvix {

// Formats a text whose placeholders are "%@" (the next argument) or "%N$@"
// (argument N, from 1); "%%" is a percent sign. Arguments are inserted as they
// are, never read as formats themselves. A placeholder without an argument
// becomes empty; any other "%" sequence is kept unchanged.
QString stringWithObjectFormat(const QString &format, const QStringList &arguments);

} // namespace quorvix
