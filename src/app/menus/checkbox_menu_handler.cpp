/*
 * Builds a menu of checkbox and progress choices and applies the clicked one to the current map.
 * Each choice carries a numeric tag: the percentage itself for 0 to 100, a negative number for
 * anything else. A click turns the tag into a map call, and just before the menu opens
 * progressForNode() turns each selected topic back into a tag, so the two directions must agree.
 * Both look up the map anew through getMindMap(), so a menu holds no map of its own.
 */
#include "app/menus/checkbox_menu_handler.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include "app/qv1_editor_document.h"
#include "app/qvr_document_controller.h"
#include "model/mind_map.h"
#include "model/mind_map_node.h"
#include "platform/string_table.h"
#include "window/kit/menu_action.h"

namespace quorvix {

namespace {

// Qt finds dynamic properties by their spelling, so a reader of this mark has to use the very same
// string.
constexpr const char *NoAutoValidation = "quorvixNoAutoValidation";

} // namespace

CheckboxMenuHandler &CheckboxMenuHandler::instance() {
    static CheckboxMenuHandler *handler = new CheckboxMenuHandler;
    return *handler;
}

void CheckboxMenuHandler::initCheckboxSetupMenu(QMenu *menu) {
    instance().buildCheckboxSetupMenu(menu);
}

void CheckboxMenuHandler::buildCheckboxSetupMenu(QMenu *menu) {
    if (!menu)
        return;
    menu->clear();
    // Every item stays enabled: the router leaves this menu alone.
    menu->setProperty(NoAutoValidation, true);
    // A rebuild of the same menu would otherwise add a second aboutToShow connection, and the
    // ticks would be worked out once per rebuild at every opening.
    disconnect(menu, nullptr, this, nullptr);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });

    auto handled = [this, menu](const QString &title, qint64 tag) {
        QAction *item = menu->addAction(title);
        setMenuActionTag(item, tag);
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, [this, item] { handleCheckboxSetupMenuClick(item); });
        return item;
    };
    auto separator = [menu] {
        setMenuActionTag(menu->addSeparator(), qint64(CheckboxMenuTagSeparator));
    };

    handled(text("checkbox_mode_hidden"), CheckboxMenuTagHidden)
        ->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Space));
    // The toggle goes to whoever answers it first, as any menu command.
    addMenuAction(menu, text("action_toggle_checked_state"), QStringLiteral("toggleCheckedState"),
                  QKeySequence(Qt::CTRL | Qt::Key_Space), CheckboxMenuTagToggle);
    separator();
    handled(text("checkbox_mode_checkbox_unchecked"), CheckboxMenuTagUnchecked);
    handled(text("checkbox_mode_checkbox_checked"), CheckboxMenuTagChecked);
    separator();
    const QString format = text("checkbox_mode_progress_bar_fmt");
    // The percentage doubles as the tag, giving eleven items from 0 to 100 in steps of ten, clear
    // of the negative tags.
    for (int value = 0; value <= 100; value += 10)
        handled(format.arg(value), value);
    separator();
    handled(text("checkbox_mode_roll_up_progress"), CheckboxMenuTagRollUp);
    separator();
    QAction *reset = handled(text("checkbox_reset_state"), CheckboxMenuTagReset);
    // Reset is a command and not a state, so it must not take a check mark when clicked.
    reset->setCheckable(false);
}

void CheckboxMenuHandler::handleCheckboxSetupMenuClick(QAction *item) {
    MindMap *map = getMindMap();
    if (!map || !item)
        return;
    const qint64 tag = menuActionTag(item);
    switch (tag) {
    case CheckboxMenuTagHidden:
        map->applyCheckedState(CheckboxNone, 0);
        break;
    case CheckboxMenuTagUnchecked:
        map->applyCheckedState(CheckboxCheck, 0);
        break;
    case CheckboxMenuTagChecked:
        map->applyCheckedState(CheckboxCheck, 100);
        break;
    case CheckboxMenuTagRollUp:
        map->applyCheckedState(CheckboxRollUpProgress, 0);
        break;
    case CheckboxMenuTagReset:
        map->resetCheckedState();
        break;
    default:
        // The range check keeps the remaining negative tags, such as the separator's, from being
        // applied as a progress.
        if (tag >= 0 && tag <= 100)
            map->applyCheckedState(CheckboxProgress, tag);
        break;
    }
}

// Answers the tag of the item that stands for the topic's state. A plain checkbox counts as
// checked from 100 on, so 99 gives the unchecked tag. A progress of 40 gives 40 and ticks that
// item, while 45 matches no item and ticks none.
qint64 CheckboxMenuHandler::progressForNode(const MindMapNode *node) {
    switch (node->checkboxMode()) {
    case CheckboxNone:
        return CheckboxMenuTagHidden;
    case CheckboxRollUpProgress:
        return CheckboxMenuTagRollUp;
    case CheckboxCheck:
        return node->progress() >= 100 ? CheckboxMenuTagChecked : CheckboxMenuTagUnchecked;
    default:
        return node->progress();
    }
}

void CheckboxMenuHandler::menuNeedsUpdate(QMenu *menu) {
    MindMap *map = getMindMap();
    if (!map || !menu)
        return;
    // Starting from the mixed tag covers an empty selection. Topics at 30 and 30 leave 30, topics
    // at 30 and 50 fall back to mixed and end the loop.
    qint64 common = CheckboxMenuTagMixed;
    bool first = true;
    for (const MindMapElementPtr &element : map->selection(ElementTypeNode)) {
        const auto *node = static_cast<const MindMapNode *>(element.get());
        const qint64 value = progressForNode(node);
        if (first) {
            common = value;
            first = false;
        } else if (value != common) {
            common = CheckboxMenuTagMixed;
            break;
        }
    }
    for (QAction *item : menu->actions()) {
        const bool tick =
            !item->isSeparator() && menuActionTag(item) == common && menuActionName(item).isEmpty();
        // Qt flips a checkable item's mark on each click, so the marks that do not apply are
        // cleared here as well.
        if (item->isCheckable() || tick) {
            item->setCheckable(item->isCheckable() || tick);
            item->setChecked(tick);
        }
    }
}

// A source that was handed in decides alone, even when it answers null. Otherwise the first
// document serves whenever the active window is not an editor's, for instance a dialog.
MindMap *CheckboxMenuHandler::getMindMap() const {
    if (m_source)
        return m_source();
    QvrDocumentController *controller = QvrDocumentController::sharedDocumentController();
    if (!controller)
        return nullptr;
    const QList<QV1EditorDocument *> documents = controller->editorDocuments();
    QWidget *active = QApplication::activeWindow();
    for (QV1EditorDocument *document : documents)
        if (active && document->editorWindow() == active)
            return document->mindMap();
    return documents.isEmpty() ? nullptr : documents.first()->mindMap();
}

} // namespace quorvix
