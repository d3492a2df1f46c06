#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "store/template_import.h"

namespace quorvix {

class TemplatesManager;

// The templates manager's entries as plain values. The store's template
// record and the templates window's entry share a name, so no file includes
// both: this header stands between them.
struct TemplateFolderEntry {
    QString fileName;
    QString title;
    QImage thumbnail;
    bool isSystem = false;
};

namespace TemplatesFolderAccess {
QList<TemplateFolderEntry> templates(TemplatesManager &manager, bool darkMode);
TemplateFolderEntry blankTemplate(bool darkMode);
TemplateImportFailures importTemplates(TemplatesManager &manager, const QStringList &files);
// Removes the user template stored in that file (system templates stay).
void deleteTemplate(TemplatesManager &manager, const QString &fileName);
TemplatesManager &sharedManager();
// A manager of its own over another templates folder.
std::shared_ptr<TemplatesManager> makeManager(const QString &folder);
} // namespace TemplatesFolderAccess

} // namespace quorvix
