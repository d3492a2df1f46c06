#pragma once

#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

#include "model/node_layout_params.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class QWidget;

namespace quorvix {

// The layout dialog: seven mode buttons in a grid of three columns (3, 3, 1),
// and for the chosen mode a row of direction radios and a row of flow radios
// whose values and captions depend on the mode. Choosing a mode resets both
// rows to the mode's defaults; a starting value the mode does not offer
// checks nothing and OK hands over the mode's default for it.
class LayoutModePanelController : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultOK = 1;
    static constexpr int ResultAbort = -1001;
    // The mode area's size, which sets the mode buttons' size.
    static constexpr int ModeAreaWidth = 332;
    static constexpr int ModeAreaHeight = 212;

    explicit LayoutModePanelController(const NodeLayoutParams &params, QWidget *parent = nullptr);

    // Runs the dialog; on OK, after it has closed and the previous window is
    // active again, hands the choice to `delegate` (when there is one) and
    // answers it. Tests hand in a runner that drives the dialog.
    using Delegate = std::function<void(const NodeLayoutParams &params)>;
    using Runner = std::function<int(LayoutModePanelController *dialog)>;
    static std::optional<NodeLayoutParams> selectLayoutModeWithDelegate(const Delegate &delegate,
                                                                       const NodeLayoutParams &params,
                                                                       QWidget *parent = nullptr,
                                                                       const Runner &runner = Runner());
    // A runner every later call without one uses (tests).
    static void setTestRunner(Runner runner);

    int layoutMode() const { return m_layoutMode; }
    void setLayoutMode(int mode);
    void setLayoutDirection(int direction);
    void setLayoutFlow(quint64 flow);
    int getLayoutDirection() const;
    quint64 getLayoutFlow() const;
    QList<int> getLayoutDirectionMap() const;
    QList<int> getLayoutFlowMap() const;
    void setNumberOfDirectionRadios(int count);
    void setNumberOfFlowRadios(int count);
    void updateDirectionRadios();
    void updateFlowRadios();
    void layoutModeButtonClicked(QToolButton *button);
    void okButtonClicked();
    NodeLayoutParams chosenParams() const;

    const QList<QToolButton *> &layoutModeButtons() const { return m_layoutModeButtons; }
    const QList<QRadioButton *> &directionRadios() const { return m_directionRadios; }
    const QList<QRadioButton *> &flowRadios() const { return m_flowRadios; }
    QWidget *layoutModeBackground() const { return m_layoutModeBackground; }
    QLabel *modeLabel() const { return m_modeLabel; }
    QLabel *directionLabel() const { return m_directionLabel; }
    QLabel *flowLabel() const { return m_flowLabel; }
    QWidget *flowRow() const { return m_flowRow; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    void done(int result) override;

private:
    int m_layoutMode = LayoutFree;
    int m_layoutDirection = DirectionManual;
    quint64 m_layoutFlow = FlowDefault;
    bool m_modalStopped = false;
    QList<QToolButton *> m_layoutModeButtons;
    QList<QRadioButton *> m_directionRadios;
    QList<QRadioButton *> m_flowRadios;
    QWidget *m_layoutModeBackground = nullptr;
    QLabel *m_modeLabel = nullptr;
    QLabel *m_directionLabel = nullptr;
    QLabel *m_flowLabel = nullptr;
    QWidget *m_flowRow = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

} // namespace quorvix
