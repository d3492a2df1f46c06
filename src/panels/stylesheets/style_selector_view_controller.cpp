/*
 * Runs the inspector's style-sheet panel, sitting between the browser widget, the style registry
 * and the window's command chain. The widget tree is built on the first call of view(); until then
 * a requested sheet is only remembered. A click in the browser comes back through applyStyleSheet,
 * which sends the sheet's key along the command chain, while a change of the map's sheet comes in
 * through selectStyleSheet; m_selecting keeps the first from triggering the second. Registry and
 * option notifications reload the browser, and each path that changes the selection or edit mode
 * ends in updateButtonsState.
 */
#include "panels/stylesheets/style_selector_view_controller.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/mind_map.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "styles/custom_style_sheet.h"
#include "styles/style_manager.h"
#include "styles/style_notifications.h"
#include "styles/style_sheet.h"
#include "styles/style_sheet_options.h"
#include "window/kit/window_images.h"
#include "window/shell/editor_window_controller.h"

namespace quorvix {

namespace {

// One editor function serves all panels. The function-local static is built on first use, so it
// can be installed or queried at any point in start-up, and the returned reference lets the setter
// replace it in place.
StyleSelectorViewController::StyleSheetEditor &styleSheetEditor() {
    static StyleSelectorViewController::StyleSheetEditor editor;
    return editor;
}

// With Qt::NoFocus a click leaves the keyboard focus on the widget that had it.
QToolButton *toolButton(QWidget *parent, const char *name) {
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(16, 16));
    return button;
}

} // namespace

// An empty function uninstalls the editor. Open panels are not told: their edit buttons follow at
// their next updateButtonsState.
void StyleSelectorViewController::setStyleSheetEditor(StyleSheetEditor editor) {
    styleSheetEditor() = std::move(editor);
}

bool StyleSelectorViewController::hasStyleSheetEditor() {
    return bool(styleSheetEditor());
}

// Only registers observers and remembers the sheet weakly, so the panel does not keep a removed
// sheet alive. A notification that arrives before the view exists is dropped by
// styleManagerChangedNotify, as the browser reads the registry afresh when it is built.
StyleSelectorViewController::StyleSelectorViewController(EditorWindowController *window,
                                                         const std::shared_ptr<StyleSheet> &styleSheet)
    : m_window(window), m_initialStyleSheet(styleSheet) {
    NotificationCenter &center = NotificationCenter::defaultCenter();
    for (const QString &name :
         {styleSheetChangedNotification, styleSheetRemovedNotification, styleSheetAddedNotification})
        center.addObserver(
            name, nullptr, [this](const Notification &note) { styleManagerChangedNotify(note.name); }, this);
}

// The observers capture a bare this, so they must be gone before the object is.
StyleSelectorViewController::~StyleSelectorViewController() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
    m_styleSheetBrowser = nullptr;
}

// m_view is a QPointer and turns null when the widget is destroyed, so a later call builds a new
// tree instead of returning a dead pointer.
QWidget *StyleSelectorViewController::view() {
    if (!m_view)
        viewDidLoad();
    return m_view;
}

void StyleSelectorViewController::viewDidLoad() {
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("styleSelectorView"));
    m_view = view;
    // The browser is a child of its list view and dies with this widget tree, but
    // m_styleSheetBrowser is a plain pointer. Clearing it here lets the null checks in the other
    // methods work after the view is gone.
    connect(view, &QObject::destroyed, this, [this] { m_styleSheetBrowser = nullptr; });
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *toolbar = new QWidget(view);
    toolbar->setObjectName(QStringLiteral("styleSelectorToolbar"));
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(4);
    m_editModeButton = toolButton(toolbar, "editModeButton");
    m_editModeButton->setCheckable(true);
    m_editModeButton->setText(text("editor_menu_edit_group"));
    m_editModeButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(m_editModeButton, &QToolButton::clicked, this, [this] { toggleEditMode(); });
    m_editButton = toolButton(toolbar, "editButton");
    m_editButton->setIcon(windowImage(QStringLiteral("ic8_48_pencil"), QStringLiteral("document-edit")));
    m_editButton->setToolTip(text("action_edit_stylesheet"));
    connect(m_editButton, &QToolButton::clicked, this, [this] { editStyleSheet(); });
    m_deleteButton = toolButton(toolbar, "deleteButton");
    m_deleteButton->setIcon(windowImage(QStringLiteral("delete"), QStringLiteral("trash")));
    m_deleteButton->setToolTip(text("action_delete"));
    connect(m_deleteButton, &QToolButton::clicked, this, [this] { deleteCustomStyleSheet(); });
    m_settingsButton = toolButton(toolbar, "settingsButton");
    m_settingsButton->setIcon(windowImage(QStringLiteral("settings"), QStringLiteral("configure")));
    m_settingsButton->setToolTip(text("outline_options_options"));
    connect(m_settingsButton, &QToolButton::clicked, this, [this] { settingsButtonClicked(); });
    row->addWidget(m_editModeButton);
    row->addWidget(m_editButton);
    row->addWidget(m_deleteButton);
    row->addStretch(1);
    row->addWidget(m_settingsButton);
    layout->addWidget(toolbar);

    // The settings menu: the colour variants in a submenu, then the classic look.
    m_settingsMenu = new QMenu(m_settingsButton);
    QMenu *modes = m_settingsMenu->addMenu(text("app_appearance_dark"));
    const std::pair<const char *, quint64> modeItems[] = {{"layout_direction_automatic", StyleColorModeAuto},
                                                          {"app_appearance_light", StyleColorModeLight},
                                                          {"app_appearance_dark", StyleColorModeDark}};
    QAction **targets[] = {&m_automaticModeItem, &m_lightModeItem, &m_darkModeItem};
    // The order of modeItems must match that of targets, as the index alone ties a mode to its
    // member. The mode is copied into each lambda, so each item keeps its own value after the
    // loop.
    for (int i = 0; i < 3; ++i) {
        QAction *item = modes->addAction(text(modeItems[i].first));
        item->setCheckable(true);
        const quint64 mode = modeItems[i].second;
        connect(item, &QAction::triggered, this, [this, mode] { changeStyleColorMode(mode); });
        *targets[i] = item;
    }
    m_classicStylesItem = m_settingsMenu->addAction(text("option_title_use_classic_styles"));
    m_classicStylesItem->setCheckable(true);
    connect(m_classicStylesItem, &QAction::triggered, this, [this] { toggleClassicStyle(); });
    connect(m_settingsMenu, &QMenu::aboutToShow, this, [this] { updateSettingsMenu(); });

    m_containerView = new QWidget(view);
    m_containerView->setObjectName(QStringLiteral("styleSelectorContainer"));
    auto *container = new QVBoxLayout(m_containerView);
    container->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_containerView, 1);
    // The remembered sheet wins. If none was given, or it has been destroyed since, the active
    // map's sheet is taken; with no map either, the browser starts without a selection.
    std::shared_ptr<StyleSheet> initial = m_initialStyleSheet.lock();
    if (MindMap *map = m_window ? m_window->getActiveMindMap() : nullptr; !initial && map)
        initial = map->styleSheet();
    // The browser selects the initial sheet in its constructor without reporting it, so opening
    // the panel does not apply a sheet to the map.
    auto *browser = new StyleSheetCollectionViewBrowser(initial, this, m_containerView);
    m_styleSheetBrowser = browser;
    container->addWidget(browser->view());

    NotificationCenter::defaultCenter().addObserver(
        StyleSheetOptionsChangedNotification, nullptr,
        [this](const Notification &) { styleManagerStyleOptionsChangedNotify(); }, this);
    if (m_window)
        connect(m_window, &EditorWindowController::windowUpdated, this, [this] { updateButtonsState(); });
    updateButtonsState();
}

// Ends the panel's reactions to the registry while the object itself still lives. The browser
// registers its own observer under itself, which this call leaves in place.
void StyleSelectorViewController::windowWillClose() {
    NotificationCenter::defaultCenter().removeObserversOwnedBy(this);
}

// While editing, the selection is the sheet the user picked to edit or delete, so showing the
// panel again must not move it to the map's sheet.
void StyleSelectorViewController::setHidden(bool hidden) {
    // Shown again (perhaps over another map): the map's sheet is the selected one.
    MindMap *map = m_window ? m_window->getActiveMindMap() : nullptr;
    if (!hidden && !m_editing && map)
        selectStyleSheet(map->styleSheet());
}

void StyleSelectorViewController::mindMapStylesheetChanged(MindMap *map) {
    selectStyleSheet(map ? map->styleSheet() : nullptr);
}

// Sending changeStyleSheet can change the map's sheet and lead back here before sendAction
// returns; the clicked item is then already selected, and selecting it again would also scroll it
// to the centre. Without a browser the sheet is kept for viewDidLoad.
void StyleSelectorViewController::selectStyleSheet(const std::shared_ptr<StyleSheet> &sheet) {
    if (m_selecting > 0)
        return;
    if (m_styleSheetBrowser)
        m_styleSheetBrowser->selectStyleSheet(sheet);
    else
        m_initialStyleSheet = sheet;
}

// Turns the browser's row into a sheet by the registry's present order. The upper bound matters
// when the registry has shrunk but the browser has not reloaded yet: row 4 of a list now 4 long
// gives null.
std::shared_ptr<StyleSheet> StyleSelectorViewController::selectedStyleSheet() const {
    const int index = m_styleSheetBrowser ? m_styleSheetBrowser->selectedStyleSheetIndex() : -1;
    const auto &sheets = StyleManager::styleManager()->orderedStyleSheets();
    return index >= 0 && index < sheets.size() ? sheets.at(index) : nullptr;
}

// The browser calls this for a click outside edit mode. The buttons are refreshed first, so that
// happens even when there is no sheet or window to send to. The sender lives on the stack, so a
// receiver has to read its data during the call. m_selecting is a counter, not a flag, so nested
// calls stay balanced.
void StyleSelectorViewController::applyStyleSheet(const std::shared_ptr<StyleSheet> &sheet) {
    updateButtonsState();
    if (!sheet || !m_window)
        return;
    ++m_selecting;
    // The sheet travels the command chain as its key in the sending item.
    QAction sender;
    sender.setData(sheet->styleKeyName());
    m_window->router().sendAction(QStringLiteral("changeStyleSheet"), 0, &sender);
    --m_selecting;
}

// Both buttons need edit mode and a selected sheet; deleting also needs a custom sheet. A built-in
// sheet selected in edit mode, with an editor installed, thus gives edit on and delete off. The
// guard covers calls made before the toolbar exists or after its widgets are gone.
void StyleSelectorViewController::updateButtonsState() {
    if (!m_view || !m_deleteButton)
        return;
    const std::shared_ptr<StyleSheet> selected = selectedStyleSheet();
    m_deleteButton->setEnabled(m_editing && selected && selected->isCustomStyle());
    // Editing a sheet needs the style-sheet editor.
    m_editButton->setEnabled(m_editing && selected && hasStyleSheetEditor());
}

void StyleSelectorViewController::toggleEditMode() {
    setEditing(!m_editing);
}

// The button is checkable and flips itself on a click, so its tick is written even when the mode
// stays the same. setChecked does not emit clicked, so this cannot loop back into toggleEditMode.
// Leaving edit mode clears the selection; the browser does that silently, hence the explicit
// button update at the end.
void StyleSelectorViewController::setEditing(bool editing) {
    if (editing == m_editing) {
        if (m_editModeButton)
            m_editModeButton->setChecked(editing);
        return;
    }
    m_editing = editing;
    if (m_styleSheetBrowser)
        m_styleSheetBrowser->setEditing(editing);
    if (m_editModeButton) {
        m_editModeButton->setChecked(editing);
        m_editModeButton->setText(text(editing ? "done_button_title" : "editor_menu_edit_group"));
    }
    if (!editing && m_styleSheetBrowser)
        m_styleSheetBrowser->selectStyleSheet(nullptr);
    updateButtonsState();
}

// Checks again what the button's enabled state already implies, since the method is public and can
// be called directly.
void StyleSelectorViewController::editStyleSheet() {
    const std::shared_ptr<StyleSheet> sheet = selectedStyleSheet();
    if (sheet && styleSheetEditor())
        styleSheetEditor()(sheet);
}

void StyleSelectorViewController::deleteCustomStyleSheet() {
    // The cast gives null both for a built-in sheet and for no selection. The shared pointer also
    // holds the sheet while exec() runs its event loop: the sheet named in the alert is the one
    // unregistered, even if the selection has moved meanwhile.
    const auto sheet = std::dynamic_pointer_cast<CustomStyleSheet>(selectedStyleSheet());
    if (!sheet)
        return;
    QMessageBox alert(QMessageBox::Information, text("confirm_caption"), text("confirm_caption"),
                      QMessageBox::NoButton, m_view ? m_view->window() : nullptr);
    alert.setObjectName(QStringLiteral("deleteStyleSheetAlert"));
    alert.setInformativeText(text("delete_stylesheet_dialog_message").arg(sheet->description()));
    // The sheet's name may come from a map someone else made: shown as it is, never as markup
    // (the alert's own text format leaves its informative text alone).
    for (QLabel *label : alert.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    QPushButton *remove = alert.addButton(text("action_delete"), QMessageBox::AcceptRole);
    alert.addButton(QMessageBox::Cancel);
    alert.exec();
    // Comparing with the one accepting button treats Cancel, Escape and closing the window alike:
    // nothing is deleted.
    if (alert.clickedButton() != remove)
        return;
    // Deletes the file (only inside the custom-style folder) and unregisters the sheet. A file
    // that stays keeps the sheet in the list, as it would come back at the next start.
    QuorvixError error;
    if (!CustomStyleSheet::unregister(sheet, &error)) {
        QMessageBox failed(QMessageBox::Warning, text("action_delete"), error.description, QMessageBox::Ok,
                           m_view ? m_view->window() : nullptr);
        failed.setObjectName(QStringLiteral("deleteStyleSheetFailedAlert"));
        failed.setTextFormat(Qt::PlainText);
        failed.setInformativeText(error.failureReason);
        // The sheet's name and the reason come from outside: plain text, never markup.
        for (QLabel *label : failed.findChildren<QLabel *>())
            label->setTextFormat(Qt::PlainText);
        failed.exec();
    }
    updateButtonsState();
}

// Rewrites the ticks from the options, because a checkable item flips its own tick when clicked
// and the modes are in no exclusive group. Choosing the dark mode while it is already active would
// otherwise leave it unticked.
void StyleSelectorViewController::updateSettingsMenu() {
    StyleSheetOptions *options = StyleManager::styleManager()->options();
    if (!m_settingsMenu || !options)
        return;
    m_classicStylesItem->setChecked(options->useClassicStyles());
    const quint64 mode = options->colorMode();
    m_automaticModeItem->setChecked(mode == StyleColorModeAuto);
    m_lightModeItem->setChecked(mode == StyleColorModeLight);
    m_darkModeItem->setChecked(mode == StyleColorModeDark);
}

void StyleSelectorViewController::settingsButtonClicked() {
    if (!m_settingsMenu)
        return;
    updateSettingsMenu();
    // The point (0, height) in button coordinates is just below its lower left corner, so the menu
    // opens under the button. popup() returns at once; the choice arrives later through the
    // actions' triggered signals.
    m_settingsMenu->popup(m_settingsButton->mapToGlobal(QPoint(0, m_settingsButton->height())));
}

// Inverts the stored option, not the item's tick, so a stale tick cannot turn the choice round.
// The previews follow by way of the options notification.
void StyleSelectorViewController::toggleClassicStyle() {
    if (StyleSheetOptions *options = StyleManager::styleManager()->options())
        options->setUseClassicStyles(!options->useClassicStyles());
}

void StyleSelectorViewController::changeStyleColorMode(quint64 mode) {
    if (StyleSheetOptions *options = StyleManager::styleManager()->options())
        options->setColorMode(mode);
}

void StyleSelectorViewController::styleManagerChangedNotify(const QString &name) {
    if (!m_view || !m_styleSheetBrowser)
        return;
    // Read before the reload, which drops the selection. After a removal the old row may already
    // stand for another sheet: with A, B, C and B selected at row 1, taking B out puts C there. So
    // a removal ends with nothing selected.
    const std::shared_ptr<StyleSheet> remembered =
        name == styleSheetRemovedNotification ? nullptr : selectedStyleSheet();
    m_styleSheetBrowser->reloadData();
    m_styleSheetBrowser->selectStyleSheet(remembered);
    updateButtonsState();
}

void StyleSelectorViewController::styleManagerStyleOptionsChangedNotify() {
    // The previews are reloaded once the options have settled.
    QPointer<StyleSelectorViewController> self(this);
    // The name passed on only has to differ from styleSheetRemovedNotification, so that the
    // selected sheet is remembered across the reload.
    QTimer::singleShot(1, this, [self] {
        if (self)
            self->styleManagerChangedNotify(QStringLiteral("ignored"));
    });
}

} // namespace quorvix
