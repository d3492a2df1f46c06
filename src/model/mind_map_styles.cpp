// The map's styles: default and map style, the applied style sheet and the
// notifications of the style registry.
#include "model/mind_map.h"
#include "styles/leveled_mind_map_style.h"
#include "styles/mind_map_style.h"
#include "styles/style_manager.h"
#include "model/style_sheet_application.h"
#include "styles/style_sheet.h"

namespace quorvix {

// Keeps the map's look in step with its style sheet, its two map styles and the style registry.
// Setup applies the default sheet and makes the map listen to both styles; the observers then
// react to registry notifications, and styleChanged() and nodeStyleChanged() to changes of the
// styles themselves. A sheet chosen by a command goes through setStyleSheet(), which records an
// undo step and hands over to assignStyleSheet(). These later changes run between beginUpdate()
// and endUpdate(), and parts of them are left out while the map is loading or pasting.
void MindMap::initializeStyles() {
    m_defaultStyle = LeveledMindMapStyle::initDefault();
    m_style = std::make_shared<MindMapStyle>(m_defaultStyle);
    // Set and applied directly instead of through assignStyleSheet(), so a map being set up is
    // neither marked modified nor flagged with ChangeStyleSheet.
    m_styleSheet = StyleManager::styleManager()->defaultStyle();
    m_defaultStyle->setListener(this);
    m_defaultStyle->setNodeStyleListener(this);
    m_style->setListener(this);
    m_style->setNodeStyleListener(this);
    if (m_styleSheet)
        applyStyleToDiagram(m_styleSheet.get(), this);
}

void MindMap::observeStyleNotifications() {
    NotificationCenter &center = NotificationCenter::defaultCenter();
    // Whether a style-sheet notification is about this map's sheet.
    auto aboutOwnSheet = [this](const Notification &note) {
        // Compares addresses and reads m_styleSheet when the notification arrives, so the
        // observers follow the map to whichever sheet it uses by then; without a sheet nothing
        // matches.
        return m_styleSheet && note.object == static_cast<const void *>(m_styleSheet.get());
    };
    m_observers << center.addObserver(QuorvixStyleFontsChangeNotification, nullptr,
                                      [this](const Notification &) {
                                          beginUpdate();
                                          if (m_styleSheet)
                                              applyStyleToDiagram(m_styleSheet.get(), this);
                                          invalidateTextStyles();
                                          endUpdate();
                                      });
    m_observers << center.addObserver(
        styleSheetChangedNotification, nullptr, [this, aboutOwnSheet](const Notification &note) {
            if (!aboutOwnSheet(note))
                return;
            beginUpdate();
            applyStyleToDiagram(m_styleSheet.get(), this);
            m_lockedChanges |= ChangeRepaint;
            // A built-in sheet changes only when it takes the look of new options (light or dark,
            // the classic styles): the map is drawn anew but stays as the user left it, with
            // nothing to save and no undo step. A custom sheet saved anew is a change of the map.
            if (!isLoadingOrPasting()) {
                if (m_styleSheet->isCustomStyle())
                    markModified();
                else
                    noteContentChanged();
            }
            endUpdate();
        });
    m_observers << center.addObserver(
        styleSheetRemovedNotification, nullptr, [this, aboutOwnSheet](const Notification &note) {
            if (!aboutOwnSheet(note))
                return;
            // Goes past setStyleSheet(), so losing a sheet records no undo step, though
            // assignStyleSheet() still marks the map modified unless it is loading or pasting.
            assignStyleSheet(StyleManager::styleManager()->defaultStyle());
        });
    m_observers << center.addObserver(
        markdownSyntaxSupportChangedNotification, nullptr, [this](const Notification &) {
            // Every topic re-derives its look; one pass over each branch.
            beginUpdate();
            for (const MindMapNodePtr &node : std::as_const(m_nodes))
                node->includeNodeUpdateState(NodeUpdateFont | NodeUpdateDisplayText);
            if (m_styleSheet && !isLoadingOrPasting())
                for (const MindMapNodePtr &theme : std::as_const(m_centralThemes))
                    applyStyleToSubTree(m_styleSheet.get(), theme.get());
            invalidateTextStyles();
            endUpdate();
        });
}

ConnectionStyle MindMap::connectionStyle() const {
    return m_style->connectionStyle();
}

void MindMap::setStyleSheet(const std::shared_ptr<StyleSheet> &sheet) {
    if (sheet == m_styleSheet)
        return;
    // The snapshot must be taken while the old sheet is still in place, or undo would bring back
    // the new one. The comparison above keeps a repeated choice of the same sheet from leaving an
    // empty undo step.
    if (!isLoadingOrPasting())
        prepareUndoableOperation(QStringLiteral("undoable_op_change_style"));
    assignStyleSheet(sheet);
}

void MindMap::assignStyleSheet(const std::shared_ptr<StyleSheet> &sheet) {
    if (sheet == m_styleSheet)
        return;
    m_styleSheet = sheet;
    // A null sheet is only stored: nothing is applied to the topics and the map is not marked
    // modified.
    if (!sheet)
        return;
    beginUpdate();
    applyStyleToDiagram(sheet.get(), this);
    if (!isLoadingOrPasting())
        resizeTopicsForConnectionStyle();
    m_lockedChanges |= ChangeRepaint | ChangeStyleSheet;
    if (!isLoadingOrPasting())
        markModified();
    endUpdate();
}

void MindMap::applyStyleSheetWithKey(const QString &key) {
    setStyleSheet(StyleManager::styleManager()->getStyleOnKey(key, true));
}

void MindMap::styleChanged(ElementStyle *) {
    beginUpdate();
    if (!isLoadingOrPasting())
        resizeTopicsForConnectionStyle();
    invalidateTextStyles();
    m_lockedChanges |= ChangeRepaint;
    requestLayout();
    endUpdate();
}

void MindMap::resizeTopicsForConnectionStyle() {
    const ConnectionStyle style = connectionStyle();
    // m_sizedConnectionStyle remembers the connection style the topics were last marked for, so a
    // style change that leaves it alone does not have every topic sized again.
    if (style == m_sizedConnectionStyle)
        return;
    m_sizedConnectionStyle = style;
    for (const MindMapNodePtr &node : std::as_const(m_nodes))
        node->includeNodeUpdateState(NodeUpdateSize);
}

void MindMap::nodeStyleChanged(MindMapStyleBase *) {
    if (isLoadingOrPasting())
        return;
    beginUpdate();
    // The topics take in the changed node style first; the sheet is then applied again from each
    // central theme downwards.
    for (const MindMapNodePtr &node : std::as_const(m_nodes))
        node->mapNodeStyleChanged();
    if (m_styleSheet)
        for (const MindMapNodePtr &theme : std::as_const(m_centralThemes))
            applyStyleToSubTree(m_styleSheet.get(), theme.get());
    endUpdate();
}

} // namespace quorvix
