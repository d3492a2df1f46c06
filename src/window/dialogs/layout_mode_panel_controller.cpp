/*
 * Lets the user choose a layout mode together with a direction and a flow that suit it. offerFor
 * says which values each mode offers; setLayoutMode relabels, shows and hides two fixed rows of
 * radios to match and selects the mode's defaults. The chosen direction and flow live in the
 * radios themselves, as "tag" properties, and are read back by chosenParams.
 * selectLayoutModeWithDelegate runs the whole exchange: it builds the dialog, runs it, collects
 * the choice, and reports it after the dialog is destroyed.
 */
#include "window/dialogs/layout_mode_panel_controller.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "base/value_set_strings.h"
#include "platform/string_table.h"
#include "window/kit/view_layout_helpers.h"
#include "window/kit/window_images.h"

namespace quorvix {

namespace {

constexpr int RadioCount = 4;
constexpr int ModeGap = 8;

// Gives the radios their values, as tags, and the values' names.
void tagRadios(const QList<QRadioButton *> &radios, const QList<int> &values, QString (*name)(int)) {
    // Stops at the shorter list. Radios beyond the values keep the tag and text of an earlier
    // mode, which is why checkRadios skips hidden ones.
    for (int i = 0; i < values.size() && i < radios.size(); ++i) {
        radios[i]->setProperty("tag", values[i]);
        radios[i]->setText(name(values[i]));
    }
}

// One runner shared by all dialogs, empty until setTestRunner fills it; being returned by
// reference, it can be replaced in place.
LayoutModePanelController::Runner &layoutTestRunner() {
    static LayoutModePanelController::Runner runner;
    return runner;
}

// What one mode offers: the values in the order of their radios, and the string keys of the two
// row captions. A list may hold at most RadioCount values, as any further ones would get no radio.
struct ModeOffer {
    QList<int> directions;
    QList<int> flows; // empty: the flow row is hidden
    const char *directionCaption;
    const char *flowCaption;
};

// The same two rows serve different questions: for LayoutRadial they ask about division and
// spacing instead of directions. An unknown mode is treated like LayoutFree, with DirectionManual
// as its one direction and no flow row.
ModeOffer offerFor(int mode) {
    switch (mode) {
    case LayoutStrictHorizontal:
        return {{DirectionAuto, DirectionLeft, DirectionRight, DirectionManual}, {}, "layout_direction_title", nullptr};
    case LayoutStrictVertical:
        return {{DirectionAuto, DirectionTop, DirectionBottom, DirectionManual}, {}, "layout_direction_title", nullptr};
    case LayoutList:
        return {{DirectionAuto, DirectionTop, DirectionBottom}, {FlowAuto, FlowLtr, FlowRtl},
                "layout_vertical_direction_title", "layout_horizontal_direction_title"};
    case LayoutTopDown:
        return {{DirectionTop, DirectionBottom}, {FlowLtr, FlowRtl}, "layout_vertical_direction_title",
                "layout_horizontal_direction_title"};
    case LayoutHLinear:
        return {{DirectionAlternatingCompact, DirectionAlternating, DirectionTop, DirectionBottom},
                {FlowLtr, FlowRtl},
                "layout_vertical_direction_title",
                "layout_horizontal_direction_title"};
    case LayoutRadial:
        return {{DirectionAuto, DirectionEqualAngles}, {FlowDefault, FlowCompact}, "layout_division_title",
                "layout_spacing_title"};
    case LayoutFree:
    default:
        return {{DirectionManual}, {}, "layout_direction_title", nullptr};
    }
}

// Checks exactly the shown radio whose tag is the value; a value not offered checks none.
void checkRadios(const QList<QRadioButton *> &radios, qint64 value) {
    // isHidden tells whether the radio itself was hidden, so this also works before the dialog is
    // on screen, when isVisible would be false for every radio.
    for (QRadioButton *radio : radios)
        radio->setChecked(!radio->isHidden() && radio->property("tag").toLongLong() == value);
}

} // namespace

LayoutModePanelController::LayoutModePanelController(const NodeLayoutParams &params, QWidget *parent)
    : QDialog(parent), m_layoutMode(params.mode()), m_layoutDirection(params.direction()),
      m_layoutFlow(params.flow()) {
    setObjectName(QStringLiteral("layoutModePanel"));
    setWindowTitle(text("action_layout"));
    setModal(true);

    m_modeLabel = new QLabel(text("layout_mode_title"));
    m_layoutModeBackground = new QWidget;
    m_layoutModeBackground->setObjectName(QStringLiteral("layoutModeBackground"));
    m_layoutModeBackground->setAutoFillBackground(true);
    m_layoutModeBackground->setBackgroundRole(QPalette::Base);
    // Buttons are appended in mode order, so a button's index in the list equals its mode; the
    // placing loop below relies on that. The grid has room for nine buttons, modes 0 to 8.
    for (int mode = 0; mode <= highLayoutMode; ++mode) {
        auto *button = new QToolButton(m_layoutModeBackground);
        button->setObjectName(QStringLiteral("layoutModeButton%1").arg(mode));
        button->setProperty("tag", mode);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(windowImage(layoutModeImageName(mode)));
        button->setIconSize(QSize(32, 32));
        button->setText(localizedLayoutModeName(mode));
        connect(button, &QToolButton::clicked, this, [this, button] { layoutModeButtonClicked(button); });
        m_layoutModeButtons.append(button);
    }
    // Three columns, 8 points between the buttons and from the area's edges; the area grows
    // beyond its usual size where a mode's name (in the user's font) needs more room.
    QSize needed;
    // The widest and the tallest hint are gathered separately, so all the buttons share one size
    // that fits each name.
    for (QToolButton *button : std::as_const(m_layoutModeButtons))
        needed = needed.expandedTo(button->sizeHint());
    // Three buttons in a row take four gaps: two between them and one at each edge.
    const int buttonWidth = std::max((ModeAreaWidth - 4 * ModeGap) / 3, needed.width());
    const int buttonHeight = std::max((ModeAreaHeight - 4 * ModeGap) / 3, needed.height());
    m_layoutModeBackground->setFixedSize(3 * buttonWidth + 4 * ModeGap, 3 * buttonHeight + 4 * ModeGap);
    // Mode 5, for example, lands in column 5 % 3 = 2 and row 5 / 3 = 1; with buttons 80 wide its
    // left edge is at 2 * (80 + 8) + 8 = 184.
    for (int mode = 0; mode < m_layoutModeButtons.size(); ++mode)
        m_layoutModeButtons.at(mode)->setGeometry((mode % 3) * (buttonWidth + ModeGap) + ModeGap,
                                                  (mode / 3) * (buttonHeight + ModeGap) + ModeGap, buttonWidth,
                                                  buttonHeight);

    m_directionLabel = new QLabel(text("layout_direction_title"));
    m_flowLabel = new QLabel(text("layout_horizontal_direction_title"));
    auto *directionRow = new QWidget;
    auto *directionLayout = new QHBoxLayout(directionRow);
    directionLayout->setContentsMargins(0, 0, 0, 0);
    m_flowRow = new QWidget;
    m_flowRow->setObjectName(QStringLiteral("flowStackView"));
    auto *flowLayout = new QHBoxLayout(m_flowRow);
    flowLayout->setContentsMargins(0, 0, 0, 0);
    // Fills one row with RadioCount radios, which are then reused for every mode. The list is
    // captured by reference in the click handlers, so it must be a member that lives as long as
    // the dialog, not a local.
    auto makeRadios = [this](QList<QRadioButton *> &list, QHBoxLayout *layout, const char *name) {
        for (int i = 0; i < RadioCount; ++i) {
            auto *radio = new QRadioButton;
            radio->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(i));
            // Exclusive by hand: a row may have no radio on.
            radio->setAutoExclusive(false);
            // Listens to clicked, which setChecked does not emit, so the loop cannot trigger
            // itself. A click on the radio that is already on would switch it off; the loop turns
            // it on again.
            connect(radio, &QRadioButton::clicked, this, [radio, &list] {
                for (QRadioButton *other : list)
                    other->setChecked(other == radio);
            });
            layout->addWidget(radio);
            list.append(radio);
        }
        layout->addStretch(1);
    };
    makeRadios(m_directionRadios, directionLayout, "directionRadio");
    makeRadios(m_flowRadios, flowLayout, "flowRadio");

    m_okButton = new QPushButton(text("ok_button_title"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(text("cancel_button_title"));
    connect(m_okButton, &QPushButton::clicked, this, &LayoutModePanelController::okButtonClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(10);
    form->addWidget(m_modeLabel, 0, 0, Qt::AlignRight | Qt::AlignTop);
    form->addWidget(m_layoutModeBackground, 0, 1);
    form->addWidget(m_directionLabel, 1, 0, Qt::AlignRight);
    form->addWidget(directionRow, 1, 1);
    form->addWidget(m_flowLabel, 2, 0, Qt::AlignRight);
    form->addWidget(m_flowRow, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(dialogButtonRow(m_cancelButton, m_okButton));

    // The starting values: the mode (which resets the rows), then the given direction and flow.
    const int direction = m_layoutDirection;
    const quint64 flow = m_layoutFlow;
    // Comes after the rows have joined the dialog's layout, because making a widget visible while
    // it has no parent would open it as a separate window.
    setLayoutMode(params.mode());
    // If the mode does not offer the given direction, this clears the default as well and no radio
    // is on; getLayoutDirection then answers with the mode's default. The flow behaves the same
    // way.
    setLayoutDirection(direction);
    setLayoutFlow(flow);
}

void LayoutModePanelController::setTestRunner(Runner runner) {
    layoutTestRunner() = std::move(runner);
}

// Returns the choice as well as passing it to the delegate; without a choice the result is empty
// and the delegate is not called.
std::optional<NodeLayoutParams> LayoutModePanelController::selectLayoutModeWithDelegate(const Delegate &delegate,
                                                                                       const NodeLayoutParams &params,
                                                                                       QWidget *parent,
                                                                                       const Runner &runner) {
    // Guarded, because the window that was active may be destroyed while the dialog runs.
    QPointer<QWidget> keyWindow = QApplication::activeWindow();
    std::optional<NodeLayoutParams> chosen;
    {
        LayoutModePanelController dialog(params, parent);
        // A runner passed in wins over the one set by setTestRunner; with neither, the dialog runs
        // modally through exec.
        const Runner &run = runner ? runner : layoutTestRunner();
        const int result = run ? run(&dialog) : dialog.exec();
        if (result >= ResultOK)
            chosen = dialog.chosenParams();
        dialog.hide();
    }
    if (keyWindow)
        keyWindow->activateWindow();
    // The delegate hears of the choice only after the dialog has gone.
    if (chosen && delegate)
        delegate(*chosen);
    return chosen;
}

NodeLayoutParams LayoutModePanelController::chosenParams() const {
    return NodeLayoutParams(m_layoutMode, getLayoutDirection(), getLayoutFlow());
}

void LayoutModePanelController::setLayoutMode(int mode) {
    // Set first, since the offered values and the defaults below are looked up from m_layoutMode.
    m_layoutMode = mode;
    for (QToolButton *button : std::as_const(m_layoutModeButtons))
        button->setChecked(button->property("tag").toInt() == mode);
    const ModeOffer offer = offerFor(mode);
    m_directionLabel->setText(text(offer.directionCaption));
    const bool flows = !offer.flows.isEmpty();
    m_flowRow->setVisible(flows);
    m_flowLabel->setVisible(flows);
    // Modes without a flow row have a null caption, which must not reach text(); the hidden label
    // simply keeps its old words.
    if (offer.flowCaption)
        m_flowLabel->setText(text(offer.flowCaption));
    // Any direction or flow the user had picked is replaced by the new mode's defaults in these
    // two calls.
    updateDirectionRadios();
    updateFlowRadios();
}

QList<int> LayoutModePanelController::getLayoutDirectionMap() const {
    return offerFor(m_layoutMode).directions;
}

QList<int> LayoutModePanelController::getLayoutFlowMap() const {
    const QList<int> flows = offerFor(m_layoutMode).flows;
    // Never empty: for a mode without flows the first radio stands for FlowDefault inside the
    // hidden row.
    return flows.isEmpty() ? QList<int>{FlowDefault} : flows;
}

void LayoutModePanelController::setNumberOfDirectionRadios(int count) {
    // With a count of 2, radios 0 and 1 show and radios 2 and 3 are hidden.
    for (int i = 0; i < m_directionRadios.size(); ++i)
        m_directionRadios[i]->setHidden(i >= count);
}

void LayoutModePanelController::setNumberOfFlowRadios(int count) {
    for (int i = 0; i < m_flowRadios.size(); ++i)
        m_flowRadios[i]->setHidden(i >= count);
}

void LayoutModePanelController::updateDirectionRadios() {
    const QList<int> values = getLayoutDirectionMap();
    // The count is applied before the default is selected, because checkRadios passes over radios
    // that are still hidden.
    setNumberOfDirectionRadios(int(values.size()));
    tagRadios(m_directionRadios, values, localizedLayoutDirectionName);
    setLayoutDirection(defaultLayoutDirection2(m_layoutMode));
}

void LayoutModePanelController::updateFlowRadios() {
    const QList<int> values = getLayoutFlowMap();
    setNumberOfFlowRadios(int(values.size()));
    tagRadios(m_flowRadios, values, localizedLayoutFlowName);
    setLayoutFlow(defaultLayoutFlow(m_layoutMode));
}

void LayoutModePanelController::setLayoutDirection(int direction) {
    checkRadios(m_directionRadios, direction);
}

void LayoutModePanelController::setLayoutFlow(quint64 flow) {
    checkRadios(m_flowRadios, qint64(flow));
}

int LayoutModePanelController::getLayoutDirection() const {
    // Hidden radios need no test here, as checkRadios leaves them unchecked.
    for (QRadioButton *radio : m_directionRadios)
        if (radio->isChecked())
            return radio->property("tag").toInt();
    return defaultLayoutDirection2(m_layoutMode);
}

quint64 LayoutModePanelController::getLayoutFlow() const {
    for (QRadioButton *radio : m_flowRadios)
        if (radio->isChecked())
            return radio->property("tag").toULongLong();
    return quint64(defaultLayoutFlow(m_layoutMode));
}

void LayoutModePanelController::layoutModeButtonClicked(QToolButton *button) {
    const int mode = button->property("tag").toInt();
    // Clicking the current mode's button would toggle it off, so it is switched on again. The mode
    // is not set anew, which keeps the direction and flow already picked.
    if (mode != m_layoutMode)
        setLayoutMode(mode);
    else
        button->setChecked(true);
}

void LayoutModePanelController::okButtonClicked() {
    // Must be set before done, which otherwise turns the result into ResultAbort.
    m_modalStopped = true;
    done(ResultOK);
}

void LayoutModePanelController::done(int result) {
    // Every way out passes here, including Cancel and Escape through reject. Only okButtonClicked
    // sets the flag, so other ways of closing report ResultAbort whatever result they were given.
    // The flag is then cleared, so that an earlier OK cannot count for a later run.
    QDialog::done(m_modalStopped ? result : ResultAbort);
    m_modalStopped = false;
}

} // namespace quorvix
