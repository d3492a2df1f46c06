#pragma once

#include <QObject>

#include <memory>

#include "window/kit/action_router.h"

class QAction;
class QMenuBar;

namespace quorvix {

class ApplicationCommands;
class CanvasActions;
class EditorDocumentActions;
class EditorWindowActions;
class HostEditorWindow;
class MainMenuBuilder;
class MindMapViewer;
class QV1EditorDocument;

// An editor window's menu bar: built with English titles, completed by the
// builder, and routed along canvas → window → editor document → document
// controller. Items are validated before a menu opens and on validateAll().
class EditorMainMenu : public QObject {
    Q_OBJECT
public:
    EditorMainMenu(QMenuBar *menuBar, HostEditorWindow *window, QV1EditorDocument *document,
                   MindMapViewer *canvas);
    ~EditorMainMenu() override;

    MainMenuBuilder &builder() const { return *m_builder; }
    ActionRouter &router() const { return *m_router; }
    EditorDocumentActions &documentActions() const { return *m_documentActions; }
    EditorWindowActions &windowActions() const { return *m_windowActions; }
    // The first item of the bar that sends the command (with the tag, when given).
    QAction *actionNamed(const QString &action, qint64 tag = -1000) const;
    void validateAll();

private:
    QMenuBar *m_menuBar;
    std::unique_ptr<MainMenuBuilder> m_builder;
    std::unique_ptr<CanvasActions> m_canvasActions;
    std::unique_ptr<EditorWindowActions> m_windowActions;
    std::unique_ptr<EditorDocumentActions> m_documentActions;
    ActionRouter *m_router;
};

} // namespace quorvix
