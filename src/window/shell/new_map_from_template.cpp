/*
 * Runs the templates window, asks the provider for a map built from the picked template, and
 * returns its id without opening the map, which is left to the caller.
 */
#include "window/shell/new_map_from_template.h"

#include "platform/string_table.h"
#include "store/mind_map_provider.h"
#include "store/ui/templates_manager_source.h"
#include "store/ui/templates_window_controller.h"
#include "window/shell/editor_window_host.h"

namespace quorvix {

QString newMindMapFromTemplate(MindMapProvider *provider, MindMapStorage *reference, EditorWindowHost *window) {
    if (!provider)
        return QString();
    TemplatesManagerSource source;
    const std::optional<TemplateEntry> chosen = TemplatesWindowController::pickMindMapTemplate(&source);
    if (!chosen)
        return QString();
    // A template without a title of its own gives the map the localized default name.
    const QString title = chosen->title.isEmpty() ? localizedString(QStringLiteral("action_new_mindmap")) : chosen->title;
    const QString id = provider->createNewMindMapWithReference(reference, chosen->fileName, title);
    // A null window skips only the message; the caller still gets the empty id.
    if (id.isEmpty() && window)
        window->presentError(localizedError(NewMindMapFailedError, "new_mindmap_failed_error"));
    return id;
}

} // namespace quorvix
