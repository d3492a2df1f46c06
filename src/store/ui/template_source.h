#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "store/template_import.h"

namespace quorvix {

// One entry of the templates window: the template file (empty for the blank
// template), its title, its thumbnail and whether it is one of the program's
// own (the blank and built-in templates, which cannot be deleted).
struct TemplateEntry {
    QString fileName;
    QString title;
    QImage thumbnail;
    bool isSystemTemplate = false;
};

// What the templates window needs of the templates manager: the list for an
// appearance (the blank template first), adding template files and deleting
// a user template. The manager implements it; tests hand in their own.
class TemplateSource {
public:
    virtual ~TemplateSource() = default;
    virtual QList<TemplateEntry> getTemplates(bool darkMode) = 0;
    // Copies the files into the templates folder; a name already there is
    // skipped. Answers the files that were not copied, with their reasons.
    virtual TemplateImportFailures importTemplates(const QStringList &files) = 0;
    // Removes a user template's file; system templates are left alone.
    virtual void deleteTemplate(const TemplateEntry &info) = 0;
    // The blank template of an appearance.
    virtual TemplateEntry getBlankTemplate(bool darkMode) = 0;
};

} // namespace quorvix
