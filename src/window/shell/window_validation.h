#pragma once

#include <QString>

#include <functional>

#include "window/kit/ui_validator.h"

namespace quorvix {

// The screen modes of an editor window.
enum EditorMode : quint64 {
    EditorModeNormal = 0,
    EditorModeFullScreenEditing = 1,
    EditorModePresentation = 2,
    EditorModeSlideShow = 3,
};

// What the editor window's rule table reads: the map's state, the keyboard
// focus, the provider's capabilities, the screen mode and three answers of
// others (the canvas's own view commands, the new-map commands, the map).
struct WindowValidationState {
    bool mapEnabled = false;
    bool mapReadOnly = false;
    int elementType = 0;        // the map's selected element type (ElementType), 0 for none
    bool topicSelected = false; // the map has a selected topic
    bool canvasFirst = false;   // the canvas has the keyboard focus
    int capabilities = 0;       // the current provider's ProviderCapabilities, 0 without a storage
    QString providerTitle;
    quint64 editorMode = 0;
    qsizetype slideCount = 0;
    bool linkBuffered = false; // the topic link buffer holds a link
    int autoFocusMode = 0;
    bool includeCrossLinkedNodes = false;
    std::function<bool(UIValidator &item)> canvasAnswer;
    std::function<bool(const QString &action)> canCreateMapFromSelection;
    // The map's answer; *handled false when the map does not know the action.
    std::function<bool(UIValidator &item, bool *handled)> mapAnswer;

    bool editable() const { return mapEnabled && !mapReadOnly; }
};

// The editor window's validation as one table: the rows are tried in order
// and the first whose actions contain the item's action decides whether it is
// enabled and, for a menu item, its tick, title and whether it is hidden.
// Toolbar items and segments get the enabled state only. An action that no
// row names is the map's, when the map knows it, else disabled.
bool validateWindowItem(UIValidator &item, const WindowValidationState &state);
// Whether a row of the table (not the map's fallback) names the action.
bool isWindowTableAction(const QString &action);

} // namespace quorvix
