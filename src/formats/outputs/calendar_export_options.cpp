/*
 * Gathers the topics for a calendar export and turns the chosen reminder days and event hour into
 * an alarm offset.
 */
#include "formats/outputs/calendar_export_options.h"

#include "model/mind_map.h"

#include <algorithm>

namespace quorvix {

int CalendarExportOptions::clampedEventHour() const {
    return int(std::clamp<qint64>(m_eventTime, 0, 23));
}

void CalendarExportOptions::reminderOffset(qint64 *days, qint64 *hours) const {
    if (m_allDayEvent) {
        *days = m_reminderDays;
        *hours = 12;
        return;
    }
    const qint64 h = clampedEventHour();
    // Counts back from the event hour to noon. With one reminder day, hour 9 gives q = 0, so 1 day
    // and 21 hours; hour 15 gives q = 1, so 2 days and 3 hours. The caller counts the first day as
    // the hours alone.
    const qint64 q = (h + 12) / 24;
    *days = m_reminderDays + q;
    *hours = h + 12 - 24 * q;
}

QList<MindMapNode *> collectCalendarNodes(MindMap *mindMap, bool selectionOnly) {
    QList<MindMapNode *> nodes;
    if (!mindMap)
        return nodes;
    if (selectionOnly) {
        for (const MindMapElementPtr &element : mindMap->selection(ElementTypeNode))
            if (auto *node = dynamic_cast<MindMapNode *>(element.get()))
                nodes.append(node);
        return nodes;
    }
    for (const MindMapNodePtr &theme : mindMap->centralThemes())
        theme->collectNodeAndChildrenInArray(nodes);
    return nodes;
}

} // namespace quorvix
