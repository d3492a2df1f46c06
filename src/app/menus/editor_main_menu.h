#pragma once

#include <QObject>

#include <memory>

#include "window/kit/action_router.h"

class QAction;
class QMenuBar;

namespace quorvix {

class EditorDocumentActions;
class EditorWindowController;
class MainMenuBuilder;
class QV1EditorDocument;
class ShellWindowActions;

// An editor window's menu bar: built with English titles, completed by the
// builder, and routed through the window's command chain, to which it adds
// the application's links behind the window's own: the shell's window
// commands, the editor document, the document controller. Items are
// validated before a menu opens and on every window update.
class EditorMainMenu : public QObject {
    Q_OBJECT
public:
    EditorMainMenu(QMenuBar *menuBar, EditorWindowController *window, QV1EditorDocument *document);
    ~EditorMainMenu() override;

    MainMenuBuilder &builder() const { return *m_builder; }
    ActionRouter &router() const;
    EditorDocumentActions &documentActions() const { return *m_documentActions; }
    ShellWindowActions &shellActions() const { return *m_shellActions; }
    // The first item of the bar that sends the command (with the tag, when given).
    QAction *actionNamed(const QString &action, qint64 tag = -1000) const;
    void validateAll();

private:
    QMenuBar *m_menuBar;
    EditorWindowController *m_window;
    std::unique_ptr<MainMenuBuilder> m_builder;
    std::unique_ptr<ShellWindowActions> m_shellActions;
    std::unique_ptr<EditorDocumentActions> m_documentActions;
};

} // namespace quorvix
