/*
 * Answers the templates window by passing each request on to TemplatesFolderAccess, turning the
 * folder entries it gets back into TemplateEntry values.
 */
#include "store/ui/templates_manager_source.h"

#include "store/templates_folder_access.h"

namespace quorvix {

namespace {

TemplateEntry toInfo(const TemplateFolderEntry &entry) {
    TemplateEntry info;
    info.fileName = entry.fileName;
    info.title = entry.title;
    info.thumbnail = entry.thumbnail;
    info.isSystemTemplate = entry.isSystem;
    return info;
}

} // namespace

TemplatesManagerSource::TemplatesManagerSource(const QString &templatesFolder)
    : m_manager(TemplatesFolderAccess::makeManager(templatesFolder)) {}

TemplatesManager &TemplatesManagerSource::manager() const {
    // Without a manager of its own the source holds nothing and asks for the shared one at each
    // call.
    return m_manager ? *m_manager : TemplatesFolderAccess::sharedManager();
}

QList<TemplateEntry> TemplatesManagerSource::getTemplates(bool darkMode) {
    QList<TemplateEntry> infos;
    for (const TemplateFolderEntry &entry : TemplatesFolderAccess::templates(manager(), darkMode))
        infos.append(toInfo(entry));
    return infos;
}

TemplateImportFailures TemplatesManagerSource::importTemplates(const QStringList &files) {
    return TemplatesFolderAccess::importTemplates(manager(), files);
}

void TemplatesManagerSource::deleteTemplate(const TemplateEntry &info) {
    // The flag comes from the entry handed in, so callers must pass on one they got from this
    // source unchanged.
    if (!info.isSystemTemplate)
        TemplatesFolderAccess::deleteTemplate(manager(), info.fileName);
}

TemplateEntry TemplatesManagerSource::getBlankTemplate(bool darkMode) {
    // Needs no manager: the blank template depends on the appearance alone.
    return toInfo(TemplatesFolderAccess::blankTemplate(darkMode));
}

} // namespace quorvix
