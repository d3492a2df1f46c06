/*
 * Builds the search bar's controls and turns their state into search criteria for the map on the
 * canvas. A change in a control leads to updateSearchData, which reads the controls afresh and
 * hands the map one criteria object; matches come back through searchMatchesChanged, and stepping
 * moves the map's selection along them. startSearch registers the bar as listener and saves the
 * folding, and closeButtonClick undoes both, so the saved state spans one such pair. The map is
 * looked up from the canvas at each use, and a missing canvas or map is tolerated throughout.
 */
#include "window/bars/map_search_bar_controller.h"

#include <QAction>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QToolButton>

#include <cmath>

#include "canvas/link_follower.h"
#include "canvas/mind_map_viewer.h"
#include "layout/progress_icon_painter.h"
#include "model/custom_image_store.h"
#include "model/map_slide.h"
#include "model/mind_map.h"
#include "model/mind_map_search_data.h"
#include "model/node_icon.h"
#include "model/stock_icons.h"
#include "platform/notification_center.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "window/bars/bar_animation.h"
#include "window/kit/segmented_control.h"
#include "window/kit/window_images.h"

namespace quorvix {

namespace {

const QString AdvancedModeKey = QStringLiteral("EditorSearchBar.AdvancedMode");
const QString ScrollCenterKey = QStringLiteral("EditorSearchBar.ScrollCenter");
const QString RestoreStateKey = QStringLiteral("EditorSearchBar.RestoreState");
constexpr int MaxRecentSearches = 10;

// Returned by reference, so updateIconMenu can raise the same process-wide count that
// iconDrawCount reads.
qint64 &iconDraws() {
    static qint64 count = 0;
    return count;
}

// The unique numeric titles of new icon items: 1, 2, ... and 0 again after 32000.
int nextIconItemTitle() {
    static int counter = 0;
    counter = counter >= 32000 ? 0 : counter + 1;
    return counter;
}

// An icon's picture at most `limit` points high; taller pictures are drawn
// again at that height, their width scaled alike (halves away from zero).
QImage iconItemImage(const QImage &image, int limit) {
    // A null picture comes back as it is, which also keeps a height of zero out of the division
    // below.
    if (image.isNull() || image.height() <= limit)
        return image;
    // For a picture 35 wide and 48 high with a limit of 24, the factor is 0.5 and the result is 18
    // by 24, as 17.5 rounds up.
    const double factor = double(limit) / image.height();
    const QSize size(int(std::round(image.width() * factor)), int(std::round(image.height() * factor)));
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    // The pixels of a new QImage are uninitialised, so they must be cleared before anything is
    // blended onto them.
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    return drawn;
}

} // namespace

// ---- SearchBarContainer -------------------------------------------------------------------------

SearchBarContainer::SearchBarContainer(QWidget *parent) : QFrame(parent) {
    setObjectName(QStringLiteral("searchBarContainer"));
    // Lets the panel hold the keyboard focus itself, so key presses after a click on its
    // background reach keyPressEvent.
    setFocusPolicy(Qt::ClickFocus);
    setAutoFillBackground(false);
}

void SearchBarContainer::mousePressEvent(QMouseEvent *event) {
    setFocus(Qt::MouseFocusReason);
    // Accepting the press keeps it from travelling on to the parent widget, which is the canvas.
    event->accept();
}

void SearchBarContainer::keyPressEvent(QKeyEvent *event) {
    // Only a plain Escape cancels; with a modifier held the key takes the default path at the end.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        NotificationCenter::defaultCenter().postNotification(EditorSearchBarCancelledNotification, this);
        return;
    }
    // The field passes Return on after going to the next match; the canvas below must not take it
    // as its own (a new topic).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void SearchBarContainer::paintEvent(QPaintEvent *) {
    // The sidebar material: the window's background, a hairline at the bottom and the leading edge.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
    painter.drawLine(rect().topLeft(), rect().bottomLeft());
}

// Runs the callback before QComboBox lays out its list, so items added or removed by it already
// count in the list that opens. Without a callback it behaves as a plain combo box.
void SearchIconPopup::showPopup() {
    if (menuNeedsUpdate)
        menuNeedsUpdate();
    QComboBox::showPopup();
}

// ---- MapSearchBarController ---------------------------------------------------------------------

MapSearchBarController::MapSearchBarController(MindMapViewer *editor, QObject *parent)
    : QObject(parent), m_editor(editor) {
    // The default lookup goes through the canvas's link follower at each call, so it gives the
    // storage of that moment. A caller can replace it with setStorageLookup.
    m_storageLookup = [this]() -> MindMapStorage * {
        return m_editor && m_editor->linkFollower() ? m_editor->linkFollower()->currentStorage() : nullptr;
    };
    loadView();
}

MapSearchBarController::~MapSearchBarController() {
    // The observer's callback captures this controller, so it has to be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(m_notificationToken);
    // The listener is cleared only if it is still this bar; another listener registered since then
    // keeps its place.
    if (MindMap *map = searchedMap(); map && map->searchListener() == this)
        map->setSearchListener(nullptr);
    // The view is a child of the canvas and may have been destroyed with it. The QPointer is null
    // in that case, and deleting null does nothing.
    delete m_view;
}

MindMap *MapSearchBarController::searchedMap() const {
    return m_editor ? m_editor->mindMap() : nullptr;
}

MindMapStorage *MapSearchBarController::currentStorage() const {
    return m_storageLookup ? m_storageLookup() : nullptr;
}

qint64 MapSearchBarController::iconDrawCount() {
    return iconDraws();
}

QIcon MapSearchBarController::checkedImage(bool checked) {
    // The image has 32 by 32 pixels at a ratio of 2, so the painter works in 16 by 16 points and
    // the 12 point checkbox leaves a margin of 2 on each side. The ratio must be set before the
    // painter opens.
    QImage image(QSize(16, 16) * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    ProgressIconPainter checkbox;
    checkbox.setCheckboxMode(CheckboxMode(1));
    checkbox.setProgress(checked ? 100 : 0);
    const QColor accent = QPalette().color(QPalette::Highlight);
    checkbox.setTintColor(Color::fromRgb(accent.redF(), accent.greenF(), accent.blueF()));
    checkbox.setTinted(true);
    checkbox.draw(painter, QRectF(2, 2, 12, 12));
    return QIcon(QPixmap::fromImage(image));
}

// Creates the widgets first, then places them, connects them and applies the stored options. The
// order matters: searchModeChanged and updateSearchData read nearly all the controls, so they may
// run only once these exist.
void MapSearchBarController::loadView() {
    QWidget *host = m_editor ? static_cast<QWidget *>(m_editor.data()) : nullptr;
    m_view = new SearchBarContainer(host);
    m_view->setObjectName(QStringLiteral("mapSearchBar"));
    m_view->hide();
    // The view is passed as the notification's object, the same object that the container and
    // eventFilter name when they post. The handler then ends the search just as the close button
    // does.
    m_notificationToken = NotificationCenter::defaultCenter().addObserver(
        EditorSearchBarCancelledNotification, m_view.data(), [this](const Notification &) { closeButtonClick(); },
        this);

    m_searchField = new QLineEdit(m_view);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(text("action_search"));
    m_searchField->setClearButtonEnabled(true);
    // The filter sees the field's key presses before the field does, which lets eventFilter give
    // Escape its two meanings.
    m_searchField->installEventFilter(this);
    m_resultsLabel = new QLabel(m_view);
    m_resultsLabel->setObjectName(QStringLiteral("resultsLabel"));
    m_resultsLabel->setAlignment(Qt::AlignCenter);
    m_navigationSegments = new SegmentedControl(m_view);
    m_navigationSegments->setObjectName(QStringLiteral("navigationSegments"));
    m_navigationSegments->setSegmentCount(2);
    m_navigationSegments->setImage(0, windowImage(QStringLiteral("arrow_up_32")));
    m_navigationSegments->setImage(1, windowImage(QStringLiteral("arrow_down_32")));
    m_navigationSegments->setToolTip(0, text("action_previous"));
    m_navigationSegments->setToolTip(1, text("action_next"));
    m_navigationSegments->setTrackingMode(SegmentedControl::TrackingMomentary);
    m_navigationSegments->setRefusesFirstResponder(true);
    // The layout further down reads this control's size to place it and to size the close button,
    // so it has to be fitted before that.
    m_navigationSegments->sizeToFit();
    m_closeButton = new QToolButton(m_view);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setIcon(windowImage(QStringLiteral("notification_close"), QStringLiteral("xmark")));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setToolTip(text("close_button_title"));
    m_closeButton->setFocusPolicy(Qt::NoFocus);

    m_checkedModeSegments = new SegmentedControl(m_view);
    m_checkedModeSegments->setObjectName(QStringLiteral("checkedModeSegments"));
    m_checkedModeSegments->setSegmentCount(2);
    // Both segments can be on at once; updateSearchData then sets both checkbox bits. With neither
    // on, checkboxes do not limit the search.
    m_checkedModeSegments->setTrackingMode(SegmentedControl::TrackingSelectAny);
    m_checkedModeSegments->setImage(0, checkedImage(false));
    m_checkedModeSegments->setImage(1, checkedImage(true));
    m_checkedModeSegments->setToolTip(0, text("search_filter_unchecked_states"));
    m_checkedModeSegments->setToolTip(1, text("search_filter_checked_states"));
    m_checkedModeSegments->sizeToFit();
    m_iconLabel = new QLabel(text("icon_picker_tab_title"), m_view);
    m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
    m_iconPopup = new SearchIconPopup(m_view);
    m_iconPopup->setObjectName(QStringLiteral("iconPopup"));
    m_iconPopup->setIconSize(QSize(24, 24));
    // Rows 0 and 1 are fixed: no icon filter, and any icon. Icons start at row 2, and
    // updateIconMenu leaves the two rows before them alone.
    m_iconPopup->addItem(QStringLiteral("---"));
    m_iconPopup->addItem(text("search_filter_icon_filter_any_icon"));
    m_iconPopup->setCurrentIndex(0);
    m_iconPopup->menuNeedsUpdate = [this] { updateIconMenu(); };
    m_datePopup = new QComboBox(m_view);
    m_datePopup->setObjectName(QStringLiteral("datePopup"));
    // The order of these rows is part of the logic: updateSearchData takes the date mode from the
    // index and shows the picker from index 2 on.
    for (const char *key : {"search_filter_date_filter_none", "search_filter_date_filter_any_date",
                            "search_filter_date_filter_before", "search_filter_date_filter_after"})
        m_datePopup->addItem(text(key));
    m_datePopup->setCurrentIndex(0);
    m_datePicker = new QDateEdit(QDate::currentDate(), m_view);
    m_datePicker->setObjectName(QStringLiteral("datePicker"));
    m_datePicker->setCalendarPopup(true);

    // The layout: the search row, then the filter row that simple mode cuts off (66 points).
    const int rowHeight = 24;
    // The search row ends at y 27, inside the 30 points that simple mode leaves (96 less 66); the
    // filters begin at 36 and fall outside it.
    m_searchField->setGeometry(8, 3, 200, rowHeight);
    m_resultsLabel->setGeometry(212, 3, 64, rowHeight);
    const QSize navigation = m_navigationSegments->size();
    // Centres the segments in the row: a control 20 high would sit at y 5, with 2 points free
    // above and below.
    m_navigationSegments->move(280, 3 + (rowHeight - navigation.height()) / 2);
    // The close button takes the navigation segments' y and height.
    m_closeButton->setGeometry(BarWidth - 8 - navigation.height(), m_navigationSegments->y(), navigation.height(),
                               navigation.height());
    m_checkedModeSegments->move(8, 36);
    m_iconLabel->setGeometry(8 + m_checkedModeSegments->width() + 16, 36, m_iconLabel->sizeHint().width(), rowHeight);
    m_iconPopup->setGeometry(m_iconLabel->geometry().right() + 4, 36, 150, rowHeight + 2);
    // The date pop-up 2 lower than the row, the picker 4 above the pop-up.
    m_datePopup->setGeometry(8, 64 + 2, 180, rowHeight + 2);
    // The picker takes the pop-up's y of 66; both are 26 high and end at 92, within the full
    // height of 96.
    m_datePicker->setGeometry(196, m_datePopup->y(), 140, rowHeight + 2);

    // Connections are made only after the controls have their first values, so setting those
    // starts no search.
    connect(m_navigationSegments, &SegmentedControl::clicked, this, [this](int segment) {
        if (segment == 0)
            selectPreviousMatch();
        else if (segment == 1)
            selectNextMatch();
    });
    connect(m_closeButton, &QToolButton::clicked, this, &MapSearchBarController::closeButtonClick);
    connect(m_checkedModeSegments, &SegmentedControl::clicked, this, &MapSearchBarController::updateSearchData);
    // The activated signal comes only from the user's choice, not from changes made in code. The
    // rows updateIconMenu adds and removes therefore trigger no search by themselves, and it calls
    // updateSearchData when one is needed.
    connect(m_iconPopup, &QComboBox::activated, this, &MapSearchBarController::updateSearchData);
    connect(m_datePopup, &QComboBox::currentIndexChanged, this, &MapSearchBarController::updateSearchData);
    connect(m_datePicker, &QDateEdit::dateChanged, this, &MapSearchBarController::updateSearchData);
    connect(m_searchField, &QLineEdit::textChanged, this, [this] {
        // The map reports new matches itself; the results line is refreshed here only when it did not.
        const quint64 reported = m_matchReports;
        updateSearchData();
        if (m_matchReports == reported)
            searchMatchesChanged();
    });
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] {
        // A search is remembered when Return is pressed, not at each keystroke, so half-typed
        // words stay out of the recent searches.
        rememberSearch(m_searchField->text());
        selectNextMatch();
    });

    // The search field's menu: recent searches, then the three options.
    m_optionsMenu = new QMenu(m_view);
    m_optionsMenu->setObjectName(QStringLiteral("searchOptionsMenu"));
    m_optionsMenu->setTitle(text("action_search"));
    m_optionsMenu->setToolTipsVisible(true);
    // The menu is rebuilt each time it is about to open, so its check marks and recent searches
    // need no upkeep in between.
    connect(m_optionsMenu, &QMenu::aboutToShow, this, &MapSearchBarController::rebuildOptionsMenu);
    QAction *menuAction = m_searchField->addAction(windowImage(QStringLiteral("find_32")),
                                                   QLineEdit::LeadingPosition);
    menuAction->setObjectName(QStringLiteral("searchOptionsAction"));
    connect(menuAction, &QAction::triggered, this, [this] {
        m_optionsMenu->popup(m_searchField->mapToGlobal(QPoint(0, m_searchField->height())));
    });
    rebuildOptionsMenu();

    m_view->resize(BarWidth, FullHeight);
    // Called directly because advanced mode is on from the start: setAdvancedSearch(true) would
    // return early and leave the size and the filters' visibility unset.
    searchModeChanged();
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    // An option that was never stored keeps its initial value: advanced mode and centring on,
    // restoring off.
    if (defaults.objectForKey(AdvancedModeKey).isValid())
        setAdvancedSearch(defaults.boolForKey(AdvancedModeKey));
    if (defaults.objectForKey(ScrollCenterKey).isValid())
        setScrollCenter(defaults.boolForKey(ScrollCenterKey));
    if (defaults.objectForKey(RestoreStateKey).isValid())
        setRestoreState(defaults.boolForKey(RestoreStateKey));
    showResults(0, 0);
}

void MapSearchBarController::rebuildOptionsMenu() {
    m_optionsMenu->clear();
    if (!m_recentSearches.isEmpty()) {
        QAction *title = m_optionsMenu->addAction(text("recent_searches_menu_caption"));
        title->setEnabled(false);
        for (const QString &recent : std::as_const(m_recentSearches)) {
            QAction *item = m_optionsMenu->addAction(recent);
            // Setting the text emits textChanged, so choosing a recent search also runs it. The
            // text is captured by value, as the list may change while the menu exists.
            connect(item, &QAction::triggered, this, [this, recent] { m_searchField->setText(recent); });
        }
        m_optionsMenu->addSeparator();
        QAction *clear = m_optionsMenu->addAction(text("action_clear_recent_searches"));
        connect(clear, &QAction::triggered, this, [this] { m_recentSearches.clear(); });
        m_optionsMenu->addSeparator();
    }
    auto toggle = [this](const char *title, const char *tip, bool on, void (MapSearchBarController::*slot)()) {
        QAction *item = m_optionsMenu->addAction(text(title));
        item->setCheckable(true);
        item->setChecked(on);
        if (tip)
            item->setToolTip(text(tip));
        connect(item, &QAction::triggered, this, slot);
        return item;
    };
    toggle("search_menu_advanced_search_mode", nullptr, m_advancedSearch,
           &MapSearchBarController::toggleAdvancedSearch)
        ->setData(1);
    toggle("search_menu_scroll_to_center_mode", "search_menu_scroll_to_center_mode_hint", m_scrollCenter,
           &MapSearchBarController::toggleScrollCenter)
        ->setData(2);
    toggle("search_menu_restore_state_after_search", "search_menu_restore_state_after_search_hint",
           m_restoreState, &MapSearchBarController::toggleRestoreState)
        ->setData(3);
}

// Puts the text at the front and removes an equal older entry, so a repeated search moves up
// instead of appearing twice. The comparison is exact: "Plan" and "plan" are two entries. With ten
// entries stored, a new one pushes out the oldest.
void MapSearchBarController::rememberSearch(const QString &text) {
    if (text.trimmed().isEmpty())
        return;
    m_recentSearches.removeAll(text);
    m_recentSearches.prepend(text);
    while (m_recentSearches.size() > MaxRecentSearches)
        m_recentSearches.removeLast();
}

void MapSearchBarController::setAdvancedSearch(bool advanced) {
    if (m_advancedSearch == advanced)
        return;
    m_advancedSearch = advanced;
    searchModeChanged();
}

void MapSearchBarController::searchModeChanged() {
    const QRect frame = m_view->geometry();
    // The width the host gave the bar is kept, and BarWidth stands in only when there is none. The
    // height becomes 96 in advanced mode and 30 in simple mode.
    m_view->setGeometry(frame.x(), frame.y(), frame.width() > 0 ? frame.width() : BarWidth, int(viewHeight()));
    // The date picker is left out because its visibility also depends on the chosen date filter;
    // updateSearchData, called next, settles it.
    for (QWidget *filter : {static_cast<QWidget *>(m_iconPopup), static_cast<QWidget *>(m_checkedModeSegments),
                            static_cast<QWidget *>(m_datePopup), static_cast<QWidget *>(m_iconLabel)})
        filter->setVisible(m_advancedSearch);
    // Switching modes changes the search itself: in simple mode the filters keep their settings
    // but no longer count.
    updateSearchData();
}

// The toggles write to the user defaults and the setters do not, so loading the options at start
// stores nothing back.
void MapSearchBarController::toggleAdvancedSearch() {
    setAdvancedSearch(!m_advancedSearch);
    UserDefaults::standardUserDefaults().setBool(AdvancedModeKey, m_advancedSearch);
}

void MapSearchBarController::toggleScrollCenter() {
    setScrollCenter(!m_scrollCenter);
    UserDefaults::standardUserDefaults().setBool(ScrollCenterKey, m_scrollCenter);
}

void MapSearchBarController::toggleRestoreState() {
    setRestoreState(!m_restoreState);
    UserDefaults::standardUserDefaults().setBool(RestoreStateKey, m_restoreState);
}

void MapSearchBarController::updateSearchData() {
    MindMapSearchData data(m_searchField->text());
    // The scope collects one bit for each criterion in use. With an empty field and no filter it
    // stays SearchScopeNone.
    quint64 scope = m_searchField->text().isEmpty() ? SearchScopeNone : SearchScopeText;
    // The picker shows only for the before and after filters, whatever the mode.
    const int dateIndex = m_datePopup->currentIndex();
    m_datePicker->setVisible(m_advancedSearch && dateIndex >= 2);
    if (m_advancedSearch) {
        quint64 checkboxMode = 0;
        if (m_checkedModeSegments->isSelectedForSegment(0))
            checkboxMode |= SearchCheckboxUnchecked;
        if (m_checkedModeSegments->isSelectedForSegment(1))
            checkboxMode |= SearchCheckboxChecked;
        data.setCheckboxMode(checkboxMode);
        if (checkboxMode != 0)
            scope |= SearchScopeCheckbox;
        const int iconIndex = m_iconPopup->currentIndex();
        if (iconIndex > 0) {
            scope |= SearchScopeIcon;
            // Row 1 asks for any icon. Later rows ask for the icon whose name is kept as the
            // item's data, since their visible text is empty.
            data.setIconMode(iconIndex == 1 ? SearchIconAny : SearchIconNamed);
            const QString name = m_iconPopup->itemData(iconIndex).toString();
            if (!name.isEmpty())
                data.setIcon(name);
        }
        if (dateIndex >= 1) {
            // Index 1, any date, gives mode 0; index 2, before, gives 1; index 3, after, gives 2.
            // The date is passed along in all three cases, as the start of the picked day.
            data.setDateMode(quint64(dateIndex - 1));
            data.setDate(m_datePicker->date().startOfDay());
            scope |= SearchScopeDate;
        }
    }
    data.setScope(scope);
    if (MindMap *map = searchedMap())
        map->setSearchData(&data);
}

void MapSearchBarController::updateIconMenu() {
    MindMap *map = searchedMap();
    QSet<QString> names;
    if (map)
        map->collectReferencedIcons(names);
    // The chosen name is noted before items are removed, because removing one can move the current
    // index. Rows 0 and 1 hold no icon and count as no choice.
    const QString chosen = m_iconPopup->currentIndex() >= 2 ? m_iconPopup->currentData().toString() : QString();
    // Items of icons still in use stay; the others go.
    for (int i = m_iconPopup->count() - 1; i >= 2; --i) {
        // The loop runs from the end, so a removal does not shift the rows still to be visited.
        // Names that already have an item are taken out of the set, which leaves just the icons to
        // add.
        const QString name = m_iconPopup->itemData(i).toString();
        if (names.contains(name))
            names.remove(name);
        else
            m_iconPopup->removeItem(i);
    }
    // The chosen icon went with its item: the pop-up would show its neighbour while the search
    // still filtered by the icon gone. No icon is chosen any more, in the pop-up and the search.
    if (!chosen.isEmpty() && m_iconPopup->findData(chosen) < 0) {
        m_iconPopup->setCurrentIndex(0);
        updateSearchData();
    }
    QStringList added(names.begin(), names.end());
    // A QSet has no stable order, so the new names are sorted before they are added. They go after
    // the items that stayed, so the list as a whole need not be sorted.
    std::sort(added.begin(), added.end());
    for (const QString &name : std::as_const(added)) {
        QImage image;
        int limit = 24;
        if (name.startsWith(CustomIconNamePrefix)) {
            limit = 32;
            if (map && map->imageStore())
                image = map->imageStore()->customImageWithHash(name.mid(CustomIconNamePrefix.size()));
        } else {
            image = StockIcons::instance().iconNamed(name);
        }
        // An icon without a picture gets no item. Its name is looked up again the next time the
        // list opens.
        if (image.isNull())
            continue;
        ++iconDraws();
        m_iconPopup->addItem(QIcon(QPixmap::fromImage(iconItemImage(image, limit))),
                             QString::number(nextIconItemTitle()), name);
        // The number serves only while the item is being added; afterwards the row shows just its
        // picture, and the name in the item data identifies it.
        m_iconPopup->setItemText(m_iconPopup->count() - 1, QString());
    }
}

void MapSearchBarController::startSearch() {
    MindMap *map = searchedMap();
    // The bar becomes listener before the criteria are applied, so it can receive reports of
    // matches that this very step produces.
    if (map)
        map->setSearchListener(this);
    updateSearchData();
    // Fills the results line even if the map reported nothing, for example when the criteria are
    // unchanged.
    searchMatchesChanged();
    // The folding has to be saved before the user can step, since scrollMatch opens folded topics
    // to reveal a match.
    captureMapState();
    m_view->show();
    m_view->raise();
    m_searchField->setFocus(Qt::OtherFocusReason);
}

void MapSearchBarController::closeButtonClick() {
    if (MindMap *map = searchedMap()) {
        // The bar stops listening before the criteria are cleared, so ending the search does not
        // come back to it as a report. A listener that is not this bar is left in place.
        if (map->searchListener() == this)
            map->setSearchListener(nullptr);
        map->setSearchData(nullptr);
    }
    restoreMapState();
    if (m_view->isVisible()) {
        const QRect frame = m_view->geometry();
        // The bar slides up by its own height: from y 0 and 96 high, it ends at -96.
        BarAnimation::animate(m_view, frame, frame.translated(0, -frame.height()), BarAnimation::Fade::Out);
    }
    if (m_editor)
        m_editor->setFocus(Qt::OtherFocusReason);
}

void MapSearchBarController::showResults(qsizetype position, qsizetype count) {
    // The left-to-right mark keeps "3/12" from being reordered in a right-to-left interface.
    m_resultsLabel->setText(QChar(0x200E) + QStringLiteral("%1/%2").arg(position).arg(count));
    static_cast<QWidget *>(m_navigationSegments)->setEnabled(count > 0);
}

void MapSearchBarController::searchMatchesChanged() {
    // The text field's handler compares this count before and after updateSearchData to learn
    // whether the map has already refreshed the results line.
    ++m_matchReports;
    MindMap *map = searchedMap();
    if (!map) {
        showResults(0, 0);
        return;
    }
    const QList<MindMapElement *> &matches = map->searchMatches();
    // A selected topic that is not a match gives -1, so the line reads 0/7 for seven matches, and
    // 1/7 when the first one is selected.
    const qsizetype index = matches.indexOf(map->selectedElement());
    showResults(index + 1, matches.size());
}

void MapSearchBarController::selectNextMatch() {
    stepToMatch(true);
}

void MapSearchBarController::selectPreviousMatch() {
    stepToMatch(false);
}

void MapSearchBarController::stepToMatch(bool forward) {
    MindMap *map = searchedMap();
    if (!map || map->searchMatches().isEmpty()) {
        searchMatchesChanged();
        return;
    }
    // Past either end the steps go round.
    const QList<MindMapElement *> matches = map->searchMatches();
    // With five matches, forward from index 2 goes to 3, and from 4 or from no match to 0.
    // Backward from 3 goes to 2, and from 0 or from no match to 4. The list is a copy, so indexes
    // and count hold even if the map's own list changes during the step.
    const qsizetype index = matches.indexOf(map->selectedElement());
    const qsizetype to = forward ? (index < 0 || index == matches.size() - 1 ? 0 : index + 1)
                                 : (index <= 0 ? matches.size() - 1 : index - 1);
    scrollMatch(matches.at(to));
    showResults(to + 1, matches.size());
}

void MapSearchBarController::scrollMatch(MindMapElement *element) {
    MindMap *map = searchedMap();
    if (!map || !element)
        return;
    // The topic may lie in a folded branch, so it is made visible before it is selected and
    // scrolled to.
    map->forceElementVisible(element);
    map->setSelectedElement(element);
    if (!m_editor)
        return;
    if (m_scrollCenter)
        m_editor->scrollElementToCenter(element, m_animatedScrolling);
    else
        m_editor->scrollElementVisible(element, m_animatedScrolling);
}

void MapSearchBarController::captureMapState() {
    // The old state is dropped first, so an early return leaves nothing behind that belongs to an
    // earlier search.
    m_mapStateSlide.reset();
    m_savedProviderId.clear();
    m_savedMapId.clear();
    MindMapStorage *storage = currentStorage();
    MindMap *map = searchedMap();
    if (!storage || !map)
        return;
    m_savedProviderId = storage->providerId();
    m_savedMapId = storage->id();
    // How the ids compare is noted now, along with the ids. Without a provider they count as
    // case-sensitive.
    m_savedIdsCaseSensitive = !storage->provider() || storage->provider()->hasCaseSensitiveIds();
    m_mapStateSlide = std::make_unique<MapSlide>(map);
    m_mapStateSlide->captureFolding();
}

void MapSearchBarController::restoreMapState() {
    // The state is moved out before any check, so it is used at most once: a second close finds
    // nothing, and a state that cannot be restored is dropped.
    std::unique_ptr<MapSlide> slide = std::move(m_mapStateSlide);
    const QString providerId = std::exchange(m_savedProviderId, QString());
    const QString mapId = std::exchange(m_savedMapId, QString());
    if (!m_restoreState || !slide || providerId.isEmpty())
        return;
    MindMapStorage *storage = currentStorage();
    MindMap *map = searchedMap();
    // The slide refers to the map object it was made from, so it may be applied to that object
    // only.
    if (!storage || !map || slide->mindMap() != map)
        return;
    // The same map: the provider's id exactly, the map's id as the provider compares its ids.
    const Qt::CaseSensitivity sensitivity = m_savedIdsCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // When case does not count, a saved id "Ab1" also matches "AB1"; the provider id must match
    // exactly in either case.
    if (storage->providerId() != providerId || storage->id().compare(mapId, sensitivity) != 0)
        return;
    slide->restoreState();
    // Restoring may fold the branch that holds the match the user stopped at, so the selected
    // topic is revealed again.
    if (MindMapElement *selected = map->selectedElement())
        map->forceElementVisible(selected);
}

bool MapSearchBarController::eventFilter(QObject *watched, QEvent *event) {
    // Escape in a field with text empties it; in an empty field it goes on to the bar.
    if (watched == m_searchField && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (!m_searchField->text().isEmpty()) {
                // Clearing emits textChanged, so the search is updated as if the user had deleted
                // the text. Returning true ends the key here, and the bar stays open until the
                // next Escape.
                m_searchField->clear();
                return true;
            }
            NotificationCenter::defaultCenter().postNotification(EditorSearchBarCancelledNotification, m_view.data());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quorvix
