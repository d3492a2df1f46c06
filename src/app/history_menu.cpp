/*
 * Fills the menu from the recent list each time it is about to open, and turns a click into an
 * open request to the editor. The two ids stored on an item link both steps, so a click does not
 * depend on list positions.
 */
#include "app/history_menu.h"

#include <QPixmap>

#include "app/history_list.h"
#include "store/editor_interface.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_providers.h"

namespace quorvix {

HistoryMenu::HistoryMenu(EditorInterface *editor, QWidget *parent) : QMenu(parent), m_editor(editor) {
    connect(this, &QMenu::aboutToShow, this, &HistoryMenu::menuNeedsUpdate);
    connect(this, &QMenu::triggered, this, &HistoryMenu::menuItemClicked);
}

void HistoryMenu::menuNeedsUpdate() {
    clear();
    RecentHistoryList &recent = RecentHistoryList::instance();
    // This prunes the shared recent list itself, not a copy, so opening the menu can shorten the
    // history.
    const QList<HistoryPointPtr> &points = recent.validate(true);
    for (int i = 0; i < points.size(); ++i) {
        const auto provider = MindMapProviders::instance().getProviderById(points[i]->provider());
        const auto info = provider ? provider->getMindMapListInfo(points[i]->mindMap()) : nullptr;
        // A point can pass validation and still have no list info; it gets no item but stays in
        // the history.
        if (!info)
            continue;
        QAction *item = addAction(info->title());
        const QImage icon = provider->iconImage();
        if (!icon.isNull())
            item->setIcon(QIcon(QPixmap::fromImage(icon)));
        // The point itself travels by value: the list may change before a click.
        item->setData(QVariant::fromValue(QStringList{points[i]->provider(), points[i]->mindMap()}));
    }
}

void HistoryMenu::menuItemClicked(QAction *item) {
    const QStringList ids = item ? item->data().toStringList() : QStringList();
    if (ids.size() != 2 || !m_editor)
        return;
    // The selection of the point, when the list still holds it.
    QVariant info;
    for (const HistoryPointPtr &point : RecentHistoryList::instance().items()) {
        // Without a match that has a selection, info stays an invalid QVariant and the map is
        // opened without one.
        if (point->isEqualTo(ids[0], ids[1]) && point->selectionParcel()) {
            info = QVariant::fromValue(point->selectionParcel());
            break;
        }
    }
    m_editor->asyncOpenMindMap(ids[0], ids[1], info);
}

} // namespace quorvix
