#pragma once

#include "store/ui/template_source.h"

namespace quorvix {

class TemplatesManager;

// The templates window's view of the templates folder: the shared
// TemplatesManager (or another one a test gives) behind TemplateSource.
class TemplatesManagerSource : public TemplateSource {
public:
    explicit TemplatesManagerSource(TemplatesManager *manager = nullptr);

    QList<TemplateInfo> getTemplates(bool darkMode) override;
    void importTemplates(const QStringList &files) override;
    void deleteTemplate(const TemplateInfo &info) override;
    TemplateInfo getBlankTemplate(bool darkMode) override;

private:
    TemplatesManager &manager() const;
    TemplatesManager *m_manager;
};

} // namespace quorvix
