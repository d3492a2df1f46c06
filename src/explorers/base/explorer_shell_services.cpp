/*
 * Supplies the built-in template and PDF pickers used when the application overrides neither, both
 * of them modal.
 */
#include "explorers/base/explorer_shell_services.h"

#include <QFileDialog>

#include "platform/string_table.h"
#include "store/ui/templates_manager_source.h"
#include "store/ui/templates_window_controller.h"

namespace quorvix {

bool ExplorerShellServices::pickMindMapTemplate(QString *templateFile, QString *title) {
    TemplatesManagerSource source;
    const std::optional<TemplateEntry> chosen = TemplatesWindowController::pickMindMapTemplate(&source);
    // On cancel neither output is written, so callers must check the result before reading them.
    // An untitled template takes the localized new-map title instead.
    if (!chosen)
        return false;
    *templateFile = chosen->fileName;
    *title = chosen->title.isEmpty() ? localizedString(QStringLiteral("action_new_mindmap")) : chosen->title;
    return true;
}

QString ExplorerShellServices::choosePdfFile(const QString &title, QWidget *parent) {
    return QFileDialog::getOpenFileName(parent, title, QString(), QStringLiteral("PDF (*.pdf)"));
}

} // namespace quorvix
