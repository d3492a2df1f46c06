#pragma once

#include <memory>

#include "store/ui/template_source.h"

namespace quorvix {

class TemplatesManager;

// The templates window's view of the templates folder: the shared
// TemplatesManager (or another one a test gives) behind TemplateSource.
class TemplatesManagerSource : public TemplateSource {
public:
    // Over the shared manager.
    TemplatesManagerSource() = default;
    // Over a manager of its own on another templates folder.
    explicit TemplatesManagerSource(const QString &templatesFolder);

    QList<TemplateEntry> getTemplates(bool darkMode) override;
    TemplateImportFailures importTemplates(const QStringList &files) override;
    void deleteTemplate(const TemplateEntry &info) override;
    TemplateEntry getBlankTemplate(bool darkMode) override;

private:
    TemplatesManager &manager() const;
    std::shared_ptr<TemplatesManager> m_manager;
};

} // namespace quorvix
