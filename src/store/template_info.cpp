/*
 * Makes the two kinds of template record: the blank picker entry, which has a title but no file,
 * and a built-in's definition, whose installed file name is put together from its base name and
 * version.
 */
#include "store/template_info.h"

#include "platform/string_table.h"

namespace quorvix {

std::shared_ptr<TemplateInfo> TemplateInfo::blankTemplate() {
    auto info = std::make_shared<TemplateInfo>();
    info->setIsSystem(true);
    info->setTitle(localizedString(QStringLiteral("template_title_blank_mindmap")));
    return info;
}

TemplateDefinition::TemplateDefinition(const QString &resource, int version, const QString &baseName,
                                       const QString &title)
    : m_resource(resource), m_title(title), m_version(version) {
    // Base name "timeline" with version 6 gives ".system.timeline_6.qvrx".
    if (!baseName.isEmpty())
        m_fileName = QStringLiteral(".system.%1_%2.qvrx").arg(baseName, QString::number(version));
}

} // namespace quorvix
