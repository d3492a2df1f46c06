#pragma once

#include <QComboBox>
#include <QFrame>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <memory>

#include "model/mind_map_listeners.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace quorvix {

class MapSlide;
class MindMap;
class MindMapElement;
class MindMapStorage;
class MindMapViewer;
class SegmentedControl;

// Posted by a bar's container, with the container as object, when Escape reaches it.
inline const QString EditorSearchBarCancelledNotification = QStringLiteral("EditorSearchBarCancelledNotification");

// The panel of the search and brainstorm bars over the canvas's top right
// corner: a click on its background takes the keyboard focus from the canvas,
// Escape that reaches it posts EditorSearchBarCancelledNotification.
class SearchBarContainer : public QFrame {
    Q_OBJECT
public:
    explicit SearchBarContainer(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// The icon filter: before its list opens, the bar brings it up to date.
class SearchIconPopup : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> menuNeedsUpdate;
    void showPopup() override;
};

// The map search bar: a search field, the results line ("n/m" after a
// left-to-right mark), previous and next, close, and in advanced mode a row
// of filters (checkbox states, an icon, a date). Its controls become the
// map's search criteria on every change; the map reports back through
// SearchMatchListener. Stepping selects each match and scrolls it into view.
// With the restore-state option the collapsed and hidden topics of the map
// are put back when the bar closes, only into the map the search began in.
// The three options are kept in the user defaults; the recent searches live
// in memory only.
class MapSearchBarController : public QObject, public SearchMatchListener {
    Q_OBJECT
public:
    static constexpr int BarWidth = 400;
    static constexpr int FullHeight = 96;
    static constexpr int FilterRowHeight = 66;

    // The storage the canvas's map belongs to, or null.
    using StorageLookup = std::function<MindMapStorage *()>;

    explicit MapSearchBarController(MindMapViewer *editor, QObject *parent = nullptr);
    ~MapSearchBarController() override;

    SearchBarContainer *view() const { return m_view; }
    void setStorageLookup(StorageLookup lookup) { m_storageLookup = std::move(lookup); }

    // The nib width and viewHeight(); the host sizes and places the bar with it.
    QSizeF searchBarSize() const { return QSizeF(BarWidth, viewHeight()); }
    double viewHeight() const { return m_advancedSearch ? FullHeight : FullHeight - FilterRowHeight; }

    bool advancedSearch() const { return m_advancedSearch; }
    bool scrollCenter() const { return m_scrollCenter; }
    bool restoreState() const { return m_restoreState; }
    void setAdvancedSearch(bool advanced);
    void setScrollCenter(bool center) { m_scrollCenter = center; }
    void setRestoreState(bool restore) { m_restoreState = restore; }
    // Whether stepping scrolls with the canvas's animation (benchmarks measure the step alone).
    void setAnimatedScrolling(bool animated) { m_animatedScrolling = animated; }
    // The options menu's toggles: flip the flag and store it.
    void toggleAdvancedSearch();
    void toggleScrollCenter();
    void toggleRestoreState();

    // Makes the bar the map's search listener, applies the criteria, saves the
    // map state, shows the view and puts the focus into the search field.
    void startSearch();
    // Ends the search: no listener, no criteria, the saved state restored or
    // dropped; a visible bar slides up and fades out; the canvas takes the focus.
    void closeButtonClick();
    void selectPreviousMatch();
    void selectNextMatch();
    void scrollMatch(MindMapElement *element);
    void updateSearchData();
    void searchMatchesChanged() override;
    // Brings the icon filter's list up to date with the icons the map uses.
    void updateIconMenu();
    void captureMapState();
    void restoreMapState();

    // How many icon pictures the icon filter has drawn in this process.
    static qint64 iconDrawCount();
    // The recent searches, newest first (this run only).
    QStringList recentSearches() const { return m_recentSearches; }

    QLineEdit *searchField() const { return m_searchField; }
    QLabel *resultsLabel() const { return m_resultsLabel; }
    SegmentedControl *navigationSegments() const { return m_navigationSegments; }
    QToolButton *closeButton() const { return m_closeButton; }
    SegmentedControl *checkedModeSegments() const { return m_checkedModeSegments; }
    QLabel *iconLabel() const { return m_iconLabel; }
    SearchIconPopup *iconPopup() const { return m_iconPopup; }
    QComboBox *datePopup() const { return m_datePopup; }
    QDateEdit *datePicker() const { return m_datePicker; }
    QMenu *optionsMenu() const { return m_optionsMenu; }
    MindMap *searchedMap() const;

    static QIcon checkedImage(bool checked);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Selects the next or previous match and scrolls it into view.
    void stepToMatch(bool forward);
    void loadView();
    void searchModeChanged();
    void rebuildOptionsMenu();
    void rememberSearch(const QString &text);
    void showResults(qsizetype position, qsizetype count);
    MindMapStorage *currentStorage() const;

    QPointer<MindMapViewer> m_editor;
    StorageLookup m_storageLookup;
    bool m_scrollCenter = true;
    bool m_advancedSearch = true;
    bool m_restoreState = false;
    bool m_animatedScrolling = true;
    quint64 m_matchReports = 0;
    QPointer<SearchBarContainer> m_view;
    QLineEdit *m_searchField = nullptr;
    QLabel *m_resultsLabel = nullptr;
    SegmentedControl *m_navigationSegments = nullptr;
    QToolButton *m_closeButton = nullptr;
    SegmentedControl *m_checkedModeSegments = nullptr;
    QLabel *m_iconLabel = nullptr;
    SearchIconPopup *m_iconPopup = nullptr;
    QComboBox *m_datePopup = nullptr;
    QDateEdit *m_datePicker = nullptr;
    QMenu *m_optionsMenu = nullptr;
    QStringList m_recentSearches;
    // The map the saved state belongs to: its provider id and map id.
    QString m_savedProviderId;
    QString m_savedMapId;
    bool m_savedIdsCaseSensitive = true;
    std::unique_ptr<MapSlide> m_mapStateSlide;
    qint64 m_notificationToken = 0;
};

} // namespace quorvix
