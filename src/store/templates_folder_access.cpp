/*
 * Hands the manager's templates out as plain values and passes imports and deletions on to it.
 * Entries are copied field by field, so a caller holds no pointer to the manager's records. What
 * names a template here is its full path, which a deletion looks up again in the folder.
 */
#include "store/templates_folder_access.h"

#include "store/template_info.h"
#include "store/templates_manager.h"

namespace quorvix {

namespace {

TemplateFolderEntry toEntry(const TemplateInfoPtr &info) {
    TemplateFolderEntry entry;
    // A null record gives an entry with empty fields, not a system one.
    if (!info)
        return entry;
    entry.fileName = info->fileName();
    entry.title = info->title();
    entry.thumbnail = info->thumbnail();
    entry.isSystem = info->isSystem();
    return entry;
}

} // namespace

QList<TemplateFolderEntry> TemplatesFolderAccess::templates(TemplatesManager &manager, bool darkMode) {
    QList<TemplateFolderEntry> entries;
    for (const TemplateInfoPtr &info : manager.getTemplates(darkMode))
        entries.append(toEntry(info));
    return entries;
}

TemplateFolderEntry TemplatesFolderAccess::blankTemplate(bool darkMode) {
    return toEntry(TemplatesManager::getBlankTemplate(darkMode));
}

TemplateImportFailures TemplatesFolderAccess::importTemplates(TemplatesManager &manager, const QStringList &files) {
    return manager.importTemplates(files);
}

void TemplatesFolderAccess::deleteTemplate(TemplatesManager &manager, const QString &fileName) {
    if (fileName.isEmpty())
        return;
    // The path has to equal one that readTemplateFiles() builds, character for character;
    // otherwise nothing is deleted.
    for (const TemplateInfoPtr &info : manager.readTemplateFiles())
        if (info && info->fileName() == fileName) {
            manager.deleteTemplate(info.get());
            return;
        }
}

std::shared_ptr<TemplatesManager> TemplatesFolderAccess::makeManager(const QString &folder) {
    auto manager = std::make_shared<TemplatesManager>(folder);
    manager->initTemplatesDirectory();
    return manager;
}

TemplatesManager &TemplatesFolderAccess::sharedManager() {
    return TemplatesManager::instance();
}

} // namespace quorvix
