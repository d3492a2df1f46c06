#pragma once

#include <QString>

class QVBoxLayout;
class QWidget;

namespace quorvix {

class ToolbarBackground;

// A panel whose column (no margins, no spacing) starts with a toolbar strip;
// the caller adds what goes below it.
struct ToolbarPanel {
    QWidget *view;
    QVBoxLayout *layout;
    ToolbarBackground *toolbar;
};
ToolbarPanel makeToolbarPanel(const QString &viewName, const QString &toolbarName);

} // namespace quorvix
