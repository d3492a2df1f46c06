#pragma once

#include <functional>
#include <optional>

#include "app/preferences/preferences_pane.h"
#include "model/node_layout_params.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;

namespace quorvix {

class DefaultsBinder;

// The General pane: branch move delay, topic tools, word wrap, appearance,
// the layout of new maps, zoom restore, centring connected central themes and
// saving maps automatically.
class GeneralOptionsViewController : public PreferencesPane {
    Q_OBJECT
public:
    // Asks for a layout (the layout dialog of the editor window): the choice, or nothing when cancelled.
    using LayoutModeChooser =
        std::function<std::optional<NodeLayoutParams>(QWidget *parent, const NodeLayoutParams &current)>;

    explicit GeneralOptionsViewController(QWidget *parent = nullptr);

    void setLayoutModeChooser(LayoutModeChooser chooser) { m_chooser = std::move(chooser); }

    void topicToolsChanged(int index);
    void appearanceChanged(int index);
    void layoutModeButtonClicked();
    void layoutModeSelected(const NodeLayoutParams &params);
    void updateDefaultLayoutParams(const NodeLayoutParams &params);

    // The layout button's title for a layout: mode, and on a second line the
    // direction and, when it is not the mode's default, " - " and the flow.
    static QString layoutButtonTitle(const NodeLayoutParams &params);

    bool loading = false;
    QLabel *branchMoveDelayLabel = nullptr;
    QLabel *branchMoveFastLabel = nullptr;
    QLabel *branchMoveSlowLabel = nullptr;
    QSlider *branchMoveDelaySlider = nullptr;
    QLabel *topicToolsLabel = nullptr;
    QComboBox *topicToolsPopup = nullptr;
    QLabel *wordWrapLabel = nullptr;
    QCheckBox *wordWrapCheck = nullptr;
    QLabel *appearanceLabel = nullptr;
    QComboBox *appearancePopup = nullptr;
    QLabel *layoutLabel = nullptr;
    QToolButton *layoutModeButton = nullptr;
    QLabel *zoomFactorLabel = nullptr;
    QCheckBox *zoomFactorCheck = nullptr;
    QCheckBox *centerConnectedCTsCheck = nullptr;
    QCheckBox *autoSaveCheck = nullptr;

protected:
    void loadView() override;

private:
    DefaultsBinder *m_binder = nullptr;
    LayoutModeChooser m_chooser;
};

} // namespace quorvix
