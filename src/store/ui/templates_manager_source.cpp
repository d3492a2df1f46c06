#include "store/ui/templates_manager_source.h"

#include "store/templates_folder_access.h"

namespace quorvix {

namespace {

TemplateInfo toInfo(const TemplateFolderEntry &entry) {
    TemplateInfo info;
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
    return m_manager ? *m_manager : TemplatesFolderAccess::sharedManager();
}

QList<TemplateInfo> TemplatesManagerSource::getTemplates(bool darkMode) {
    QList<TemplateInfo> infos;
    for (const TemplateFolderEntry &entry : TemplatesFolderAccess::templates(manager(), darkMode))
        infos.append(toInfo(entry));
    return infos;
}

TemplateImportFailures TemplatesManagerSource::importTemplates(const QStringList &files) {
    return TemplatesFolderAccess::importTemplates(manager(), files);
}

void TemplatesManagerSource::deleteTemplate(const TemplateInfo &info) {
    if (!info.isSystemTemplate)
        TemplatesFolderAccess::deleteTemplate(manager(), info.fileName);
}

TemplateInfo TemplatesManagerSource::getBlankTemplate(bool darkMode) {
    return toInfo(TemplatesFolderAccess::blankTemplate(darkMode));
}

} // namespace quorvix
