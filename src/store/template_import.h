#pragma once

#include <QList>
#include <QString>

namespace quorvix {

// A file that was not added to the templates, and why (a text for the user).
struct TemplateImportFailure {
    QString file;
    QString reason;
};
using TemplateImportFailures = QList<TemplateImportFailure>;

} // namespace quorvix
