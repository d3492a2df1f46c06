#pragma once

#include <QString>

namespace quorvix {

class EditorWindowHost;
class MindMapProvider;
class MindMapStorage;

// Lets the user pick a template (the templates window) and has the provider
// make a new map from it beside `reference`; answers the new map's id, or ""
// when the user cancelled or the map could not be made (that failure is
// presented in `window`).
QString newMindMapFromTemplate(MindMapProvider *provider, MindMapStorage *reference, EditorWindowHost *window);

} // namespace quorvix
