/*
 * Carries out the menu commands of one editor document. A command arrives as a name, which is
 * looked up in static tables leading to a method here, a call on the map, or a call on the map
 * with a number taken from the sending item. The same tables answer whether a name is known at
 * all, while validation decides separately whether it is enabled now. Printing and exporting share
 * one course: commit the text being typed, run a panel, store its settings, write, and show a
 * failure in the document's window. The parts that write to a given path take no panel, so they
 * can be called on their own.
 */
#include "app/menus/editor_document_actions.h"

#include <QAction>
#include <QDialog>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>

#include "app/qv1_editor_document.h"
#include "base/string_helpers.h"
#include "canvas/mind_map_viewer.h"
#include "formats/conversions/full_size_image_unembedder.h"
#include "formats/document/export_formats.h"
#include "formats/outputs/calendar_exporter.h"
#include "formats/outputs/ics_calendar_exporter.h"
#include "formats/outputs/mind_map_exporter.h"
#include "formats/outputs/pdf_outline_generator.h"
#include "formats/ui/export_save_panel.h"
#include "formats/ui/file_type_selector_controller.h"
#include "formats/ui/mail_options_view_controller.h"
#include "formats/ui/modal_panel_controller.h"
#include "formats/ui/outline_options_view_controller.h"
#include "formats/ui/print_options_view_controller.h"
#include "formats/ui/share_service.h"
#include "layout/mind_map_paint_selection.h"
#include "layout/mind_map_painter.h"
#include "layout/rendering/tiled_mind_map_rendering_view.h"
#include "model/feedback_center.h"
#include "model/feedback_item.h"
#include "model/mind_map.h"
#include "model/user_interface_item.h"
#include "model/variant_number.h"
#include "platform/string_table.h"
#include "store/mind_map_provider.h"
#include "store/mind_map_storage.h"
#include "store/templates_manager.h"
#include "window/shell/editor_window_host.h"

namespace quorvix {

namespace {

using MapCommand = std::function<void(MindMap *, qint64 tag)>;
using ValueCommand = std::function<void(MindMap *, double value)>;

// The style commands of the styling menus: the value is the number the sending
// item holds (a width of 0.25 stays 0.25); any other sender is ignored.
const QHash<QString, ValueCommand> &valueCommands() {
    // The stroke width alone keeps its fraction. The other entries are style numbers and are cut
    // to an integer, so 2.9 would select style 2.
    static const QHash<QString, ValueCommand> table = {
        {QStringLiteral("changeBorderStyle"), [](MindMap *map, double v) { map->changeBorderStyle(int(v)); }},
        {QStringLiteral("changeLineStyle"), [](MindMap *map, double v) { map->changeLineStyle(int(v)); }},
        {QStringLiteral("changeStrokeWidth"), [](MindMap *map, double v) { map->changeStrokeWidth(v); }},
        {QStringLiteral("changeTextAlignment"),
         [](MindMap *map, double v) { map->changeTextAlignment(int(v)); }},
        {QStringLiteral("changeSourceArrowStyle"),
         [](MindMap *map, double v) { map->changeSourceArrowStyle(int(v)); }},
        {QStringLiteral("changeTargetArrowStyle"),
         [](MindMap *map, double v) { map->changeTargetArrowStyle(int(v)); }},
        {QStringLiteral("changePathStyle"), [](MindMap *map, double v) { map->changePathStyle(int(v)); }},
    };
    return table;
}

// The number a sending menu item holds, if it holds one.
std::optional<double> senderNumber(const QAction *sender) {
    // No sender and a sender whose data is not a number both come out as no value, which
    // performAction() treats as nothing to do.
    return sender ? variantNumber(sender->data()) : std::nullopt;
}

// The map's commands by the name menu items send; a tag is the argument where
// the command takes one (a layout, a palette entry, a style).
const QHash<QString, MapCommand> &mapCommands() {
    // The lambda fills the table once, at the first lookup, and the table then lives as long as
    // the program. Inserting a name twice would replace the earlier entry without notice, so names
    // have to be unique.
    static const QHash<QString, MapCommand> table = [] {
        QHash<QString, MapCommand> t;
        // Wraps a map method without arguments and drops the tag. The parameter type also picks
        // the right overload where a method name has several.
        auto plain = [&t](const char *name, void (MindMap::*command)()) {
            t.insert(QString::fromLatin1(name), [command](MindMap *map, qint64) { (map->*command)(); });
        };
        plain("addCentralTheme", &MindMap::addCentralTheme);
        plain("addChildNode", &MindMap::addChildNode);
        plain("addSiblingNode", &MindMap::addSiblingNode);
        plain("insertSiblingNode", &MindMap::insertSiblingNode);
        plain("insertNode", &MindMap::insertNode);
        plain("editText", &MindMap::editText);
        plain("applyDefaultWordWrap", &MindMap::applyDefaultWordWrap);
        plain("clearStyleCustomization", &MindMap::clearStyleCustomization);
        plain("delete", &MindMap::deleteSelection);
        plain("deleteAlt", &MindMap::deleteAlt);
        plain("cut", &MindMap::cut);
        plain("copy", &MindMap::copy);
        plain("paste", &MindMap::paste);
        plain("pasteAsCentralTheme", &MindMap::pasteAsCentralTheme);
        plain("pasteTextAsList", &MindMap::pasteTextAsList);
        plain("copyAsImage", &MindMap::copyAsImage);
        plain("copySelectionAsImage", &MindMap::copySelectionAsImage);
        plain("copyAsOutline", &MindMap::copyAsOutline);
        plain("copySelectionAsOutline", &MindMap::copySelectionAsOutline);
        plain("changeLayoutMode", &MindMap::changeLayoutMode);
        plain("expand", &MindMap::expand);
        plain("collapse", &MindMap::collapse);
        plain("expandChildren", &MindMap::expandChildren);
        plain("collapseChildren", &MindMap::collapseChildren);
        plain("toggleCollapsed", &MindMap::toggleCollapsed);
        plain("fullExpand", &MindMap::fullExpand);
        plain("fullCollapse", &MindMap::fullCollapse);
        plain("hideSelected", &MindMap::hideSelected);
        plain("hideChildren", &MindMap::hideChildren);
        plain("fullHide", &MindMap::fullHide);
        plain("showSelected", &MindMap::showSelected);
        plain("showChildren", &MindMap::showChildren);
        plain("fullShow", &MindMap::fullShow);
        plain("makeMainCentralTheme", &MindMap::makeMainCentralTheme);
        plain("clearHyperlink", &MindMap::clearHyperlink);
        plain("showIconPickerPanel", &MindMap::showIconPickerPanel);
        plain("toggleCheckedState", &MindMap::toggleCheckedState);
        plain("resetCheckedState", &MindMap::resetCheckedState);
        plain("showDatePickerPanel", &MindMap::showDatePickerPanel);
        plain("toggleShowHull", &MindMap::toggleShowHull);
        plain("editProperties", &MindMap::editProperties);
        plain("editMindMapStyle", &MindMap::editMindMapStyle);
        plain("addText", &MindMap::addText);
        plain("addNodeGroup", &MindMap::addNodeGroup);
        plain("addCustomImage", &MindMap::addCustomImage);
        plain("addUnlinkedImage", &MindMap::addUnlinkedImage);
        plain("editImage", &MindMap::editImage);
        plain("editImageLink", &MindMap::editImageLink);
        plain("toggleImagePositionLocked", &MindMap::toggleImagePositionLocked);
        plain("addImageAsTopic", &MindMap::addImageAsTopic);
        plain("invokeEmbeddedImagePicker", &MindMap::invokeEmbeddedImagePicker);
        plain("clearEmbeddedImage", &MindMap::clearEmbeddedImage);
        plain("orderElementForward", &MindMap::orderElementForward);
        plain("orderElementBackward", &MindMap::orderElementBackward);
        plain("orderUpSelectedNode", &MindMap::orderUpSelectedNode);
        plain("orderDownSelectedNode", &MindMap::orderDownSelectedNode);
        plain("orderContainedElementForward", &MindMap::orderContainedElementForward);
        plain("orderContainedElementBackward", &MindMap::orderContainedElementBackward);
        plain("clearPathCustomization", &MindMap::clearPathCustomization);
        plain("toggleCrossLinkStyledAsHierarchy", &MindMap::toggleCrossLinkStyledAsHierarchy);
        plain("copyStyle", &MindMap::copyStyle);
        plain("pasteStyle", &MindMap::pasteStyle);
        // For entries that need the tag or pass a fixed argument of their own; a lambda that
        // leaves the tag unnamed ignores whatever the menu item holds.
        auto tagged = [&t](const char *name, MapCommand command) {
            t.insert(QString::fromLatin1(name), command);
        };
        tagged("applyPaletteIndex", [](MindMap *map, qint64 tag) { map->applyPaletteIndex(tag); });
        // Fixed arguments.
        tagged("rotate90CW", [](MindMap *map, qint64) { map->rotateBranchBy(M_PI / 2); });
        // Angles are in radians and clockwise is positive, so the counterclockwise quarter turn is
        // the negative one.
        tagged("rotate90CCW", [](MindMap *map, qint64) { map->rotateBranchBy(-M_PI / 2); });
        tagged("rotate180", [](MindMap *map, qint64) { map->rotateBranchBy(M_PI); });
        tagged("flipBranchHorizontal", [](MindMap *map, qint64) { map->flipBranch(true); });
        tagged("flipBranchVertical", [](MindMap *map, qint64) { map->flipBranch(false); });
        tagged("selectAllNodes", [](MindMap *map, qint64) { map->selectAll(ElementTypeNode); });
        tagged("selectAllRelations", [](MindMap *map, qint64) { map->selectAll(ElementTypeParentRelation); });
        tagged("selectAllCrossLinks", [](MindMap *map, qint64) { map->selectAll(ElementTypeCrossLink); });
        tagged("selectAllTexts", [](MindMap *map, qint64) { map->selectAll(ElementTypeText); });
        tagged("selectAllImages", [](MindMap *map, qint64) { map->selectAll(ElementTypeImage); });
        tagged("selectSearchMatches", [](MindMap *map, qint64) { map->selectSearchMatches(); });
        // A font-style bit (the tag) switched on or off for the selection.
        tagged("toggleFontStyleAspect",
               [](MindMap *map, qint64 tag) { map->toggleFontStyleAspect(FontStyle(tag)); });
        return t;
    }();
    return table;
}

// These names are also entries of mapCommands(), which runs them. They are listed again because
// validateDocumentItem() decides on them itself, without asking the map. A selection command
// missing here would go to the map's own validation instead.
bool isSelectionAction(const QString &action) {
    static const QStringList names = {
        QStringLiteral("selectAllNodes"),      QStringLiteral("selectAllRelations"),
        QStringLiteral("selectAllCrossLinks"), QStringLiteral("selectAllTexts"),
        QStringLiteral("selectAllImages"),     QStringLiteral("selectSearchMatches")};
    return names.contains(action);
}

using DocumentCommand = void (EditorDocumentActions::*)();

// performAction() looks here before anywhere else. Validation enables each of these names once the
// document is usable, except unembedFullSizeImages, so a new entry that needs a further condition
// has to get its own check as well.
const QHash<QString, DocumentCommand> &documentCommands() {
    static const QHash<QString, DocumentCommand> table = {
        {QStringLiteral("printDocument"), &EditorDocumentActions::printDocument},
        {QStringLiteral("printOutline"), &EditorDocumentActions::printOutline},
        {QStringLiteral("exportOutline"), &EditorDocumentActions::exportOutline},
        {QStringLiteral("exportDocument"), &EditorDocumentActions::exportDocument},
        {QStringLiteral("addToTemplates"), &EditorDocumentActions::addToTemplates},
        {QStringLiteral("exportToReminders"), &EditorDocumentActions::exportToReminders},
        {QStringLiteral("exportToCalendar"), &EditorDocumentActions::exportToCalendar},
        {QStringLiteral("exportToIcs"), &EditorDocumentActions::exportToIcs},
        {QStringLiteral("unembedFullSizeImages"), &EditorDocumentActions::unembedFullSizeImages},
        {QStringLiteral("showMindMapInfo"), &EditorDocumentActions::showMindMapInfo},
        {QStringLiteral("closeDocument"), &EditorDocumentActions::closeDocument},
        {QStringLiteral("duplicateDocument"), &EditorDocumentActions::duplicateDocument},
    };
    return table;
}

// Names handled outside the tables. They are listed so that respondsToAction() claims them;
// performAction() compares the first three one by one.
const QStringList &lifeCycleCommands() {
    static const QStringList names = {QStringLiteral("saveDocument"), QStringLiteral("revertDocumentToSaved"),
                                      QStringLiteral("navigateBackward"), QStringLiteral("setupCheckboxes")};
    return names;
}

// Joins the common export caption with a reason looked up by key. The code tells the cases apart
// for callers, the two texts are for the user.
QuorvixError exportError(int code, const char *reasonKey) {
    return QuorvixErrorWithDetails(code, text("export_failed_error"), text(reasonKey));
}

} // namespace

EditorDocumentActions::EditorDocumentActions(QV1EditorDocument *document, MindMapViewer *canvas)
    : m_document(document), m_canvas(canvas) {}

// Null without a document, and callers also have to expect null from a document that has no map.
MindMap *EditorDocumentActions::map() const {
    return m_document ? m_document->mindMap() : nullptr;
}

bool EditorDocumentActions::presentingSlides() const {
    return m_canvas && m_canvas->presentingSlides();
}

// An installed runner replaces the modal loop entirely, and its result is taken as the panel's.
// The panels and the alert here go through this call, so a direct exec() would escape the runner.
int EditorDocumentActions::runPanel(QDialog *panel) {
    return m_runner ? m_runner(panel) : panel->exec();
}

// Goes by the name alone. A known command that cannot run at the moment still belongs to this
// object and is turned off by validateUserInterfaceItem().
bool EditorDocumentActions::respondsToAction(const QString &action) const {
    return mapCommands().contains(action) || valueCommands().contains(action) ||
           documentCommands().contains(action) || lifeCycleCommands().contains(action);
}

// The first check is a gate for every command: without a storage, with a disabled map or in a
// terminated document even closing and the info alert are off. After it come the commands that
// depend on the document alone, and what is left goes to validateDocumentItem(), which may
// therefore use the document and the map without checking them again.
bool EditorDocumentActions::validateUserInterfaceItem(UIValidator &item) {
    MindMap *mindMap = map();
    if (!m_document || !m_document->currentStorage() || !mindMap || !mindMap->enabled() ||
        m_document->isTerminated())
        return false;
    const QString &action = item.action();
    if (action == QLatin1String("revertDocumentToSaved") || action == QLatin1String("saveDocument"))
        return m_document->isDocumentEdited();
    if (action == QLatin1String("duplicateDocument") || action == QLatin1String("closeDocument") ||
        action == QLatin1String("showMindMapInfo"))
        return true;
    if (action == QLatin1String("navigateBackward"))
        return m_document->canNavigateBackward();
    return validateDocumentItem(item);
}

// Expects the gate of validateUserInterfaceItem() to have passed, since it uses the document and
// the map unchecked. The order matters: names decided here must return before the map is asked,
// because a name the map does not handle ends up disabled.
bool EditorDocumentActions::validateDocumentItem(UIValidator &item) {
    MindMap *mindMap = map();
    const QString &action = item.action();
    if (documentCommands().contains(action) && action != QLatin1String("unembedFullSizeImages"))
        return true;
    if (isSelectionAction(action))
        return !presentingSlides();
    // Only a writable map kept by the Files provider qualifies.
    if (action == QLatin1String("unembedFullSizeImages")) {
        MindMapProvider *provider = m_document->currentProvider();
        return provider && provider->type() == ProviderType::Files && !mindMap->readOnly();
    }
    // Needs a writable map with the editor in focus and a topic or a free text as the selected
    // type; relations, cross links and images leave it off.
    if (action == QLatin1String("toggleFontStyleAspect")) {
        const int kind = mindMap->selectedElementType();
        return !mindMap->readOnly() && mindMap->isEditorFocused() &&
               (kind == ElementTypeNode || kind == ElementTypeText);
    }
    // The map works on its own item type, so action, kind and title are copied over. The title is
    // copied back only when the map handled the item, which lets the map reword an entry to fit
    // its state.
    UserInterfaceItem mapItem{action, item.isMenuItem(), item.title()};
    bool handled = false;
    const bool enabled = mindMap->validateUserInterfaceItem(mapItem, &handled);
    if (!handled)
        return false;
    item.setTitle(mapItem.title);
    return enabled;
}

// Does not validate again: only a missing document, map or number stops a command here. The tables
// and the names compared by hand should not overlap, as the first match wins and document commands
// come first.
void EditorDocumentActions::performAction(const QString &action, qint64 tag, QAction *sender) {
    if (!m_document)
        return;
    // The iterator yields a pointer to a member function: the inner star reads the table entry and
    // the arrow with the other star calls it on this object.
    if (const auto command = documentCommands().constFind(action); command != documentCommands().constEnd()) {
        (this->**command)();
        return;
    }
    if (action == QLatin1String("saveDocument"))
        m_document->saveDocument();
    else if (action == QLatin1String("revertDocumentToSaved"))
        m_document->revertDocumentToSaved();
    else if (action == QLatin1String("navigateBackward"))
        m_document->navigateBackward();
    else if (const auto command = mapCommands().constFind(action); command != mapCommands().constEnd()) {
        if (MindMap *mindMap = map())
            (*command)(mindMap, tag);
    } else if (const auto value = valueCommands().constFind(action); value != valueCommands().constEnd()) {
        // The number comes from the item's data and not from the tag, which is an integer and
        // could not hold a width of 0.25. Infinity and NaN are refused because converting them to
        // int, as most of these commands do, is undefined in C++.
        const std::optional<double> number = senderNumber(sender);
        if (MindMap *mindMap = map(); mindMap && number && std::isfinite(*number))
            (*value)(mindMap, *number);
    }
    // setupCheckboxes: the items of its submenu do the work.
}

// ---- sizes ------------------------------------------------------------------------

QSizeF EditorDocumentActions::selectionSize(bool imageBounds) const {
    MindMap *mindMap = map();
    // No map gives Qt's invalid size of -1 by -1, while a map with nothing selected gives 0 by 0,
    // so the two cases stay distinguishable.
    if (!mindMap)
        return QSizeF();
    const auto selection = MindMapPaintSelection::mindMapPaintSelection(mindMap, true);
    if (!selection || selection->roots().isEmpty())
        return QSizeF(0, 0);
    // Printing asks for the area as laid out, the picture export for the bounds the painter would
    // use for an image of it.
    return imageBounds ? MindMapPainter::visualAreaToImageBounds(selection->visualArea()).size()
                       : selection->visualArea().size();
}

// ---- printing ---------------------------------------------------------------------

void EditorDocumentActions::notifyFailure(const QuorvixError &error) const {
    // Without a document the host passed on is null, so the call itself needs no check at the
    // places that report an error.
    notifyFailureInWindow(m_document ? m_document->windowHost() : nullptr, error);
}

void EditorDocumentActions::printDocument() {
    MindMap *mindMap = map();
    if (!mindMap)
        return;
    // A text being typed is part of what is printed, and of the sizes the panel offers.
    m_document->commitEditor();
    const QSizeF mapSize = mindMap->getVisualArea(false).size();
    auto *options = new PrintOptionsViewController(mapSize, selectionSize(false));
    ModalPanelController panel(options, QString(), m_document->editorWindow());
    panel.setWindowTitle(text("editor_menu_print_mindmap"));
    panel.setObjectName(QStringLiteral("printPanel"));
    if (runPanel(&panel) != QDialog::Accepted)
        return;
    // Runs only after the panel was accepted, so a cancelled panel leaves the stored settings as
    // they were.
    options->commitSettings();
    QuorvixError error;
    // Two things must come together before an alert appears: the call failed and it filled in an
    // error. A false answer with an empty error ends quietly.
    if (!TiledMindMapRenderingView::printMindMapTiled(mindMap, options->selectionOnly(), options->printMode(),
                                                      options->tileScale(), options->pageFormat(),
                                                      options->printOptions(), &error) &&
        !error.isNull())
        notifyFailure(error);
}

void EditorDocumentActions::printOutline() {
    MindMap *mindMap = map();
    if (!mindMap)
        return;
    // The options view is told whether any root nodes are selected. Unlike printDocument() no
    // sizes are needed for the panel, so the commit can wait until the user has accepted.
    auto *options = new OutlineOptionsViewController(!mindMap->getSelectedRootNodes().isEmpty());
    ModalPanelController panel(options, QString(), m_document->editorWindow());
    panel.setWindowTitle(text("editor_menu_print_outline"));
    panel.setObjectName(QStringLiteral("printOutlinePanel"));
    if (runPanel(&panel) != QDialog::Accepted)
        return;
    options->commitSettings();
    // Has to come before the printing call, or the outline would lack the text still being typed.
    m_document->commitEditor();
    QuorvixError error;
    if (!MindMapExporter::printMindMapOutline(mindMap, options->selectionOnly(), options->outlineOptions(),
                                              options->pageFormat(), &error) &&
        !error.isNull())
        notifyFailure(error);
}

// ---- exports ----------------------------------------------------------------------

namespace {

// Qt's own save dialog set up as the export panels are: one allowed type, the
// extension added, the proposed name made safe for the file system.
void prepareSavePanel(ExportSavePanel &panel, const QString &label, const QString &name) {
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setLabelText(QFileDialog::FileName, label);
    panel.setNameFilter(QStringLiteral("PDF (*.pdf)"));
    // Qt appends this suffix to a name typed without one. That matters for the document export,
    // where exportDocumentToFile() reads the format from the extension.
    panel.setDefaultSuffix(QStringLiteral("pdf"));
    panel.setFileNameText(canonicalForFileSystem(name) + QStringLiteral(".pdf"));
}

// Writes an export's data to `path`; no data answers `noData`, a failed write the writer's reason.
bool writeExportedData(const QByteArray &data, const QString &path, const QuorvixError &noData,
                       QuorvixError *error) {
    // An empty result counts as failure and nothing is written, so an existing file at the path is
    // left alone. The caller supplies the error for it, as only the caller knows why there may be
    // no data.
    if (data.isEmpty()) {
        setError(error, noData);
        return false;
    }
    QuorvixError writeError;
    if (!MindMapExporter::writeDataToFile(data, path, &writeError)) {
        // A writer that fails without giving a reason still yields a filled error, so the caller
        // has something to show.
        setError(error,
                 writeError.isNull() ? exportError(ExportFailedError, "db_unspecified_error") : writeError);
        return false;
    }
    return true;
}

} // namespace

void EditorDocumentActions::exportOutline() {
    MindMap *mindMap = map();
    QWidget *window = m_document ? m_document->editorWindow() : nullptr;
    // The window is needed as the parent of the save panel, so a document without one cannot
    // export through this path.
    if (!mindMap || !window)
        return;
    m_document->commitEditor();
    ExportSavePanel panel(window, text("action_export_outline"));
    panel.setObjectName(QStringLiteral("exportOutlinePanel"));
    panel.startNearMap(m_document->currentStorage());
    prepareSavePanel(panel, text("action_export_outline"), mindMap->exportFileName());
    auto *options = new OutlineOptionsViewController(mindMap->selectedNode() != nullptr);
    panel.setAccessoryView(options);
    // An accepted panel with an empty file list is treated like a cancelled one, which makes the
    // later first() valid.
    if (runPanel(&panel) != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    options->commitSettings();
    QuorvixError error;
    if (!exportOutlineToFile(panel.selectedFiles().first(), options->selectionOnly(),
                             options->outlineOptions(), options->pageFormat(), &error))
        notifyFailure(error);
}

// Renders the outline in memory first and writes it afterwards, so a failed rendering does not
// touch the file. Without a map it answers false and leaves the error as it was; exportOutline()
// has ruled that case out before calling.
bool EditorDocumentActions::exportOutlineToFile(const QString &path, bool selectionOnly, quint64 options,
                                                int pageFormat, QuorvixError *error) {
    MindMap *mindMap = map();
    if (!mindMap)
        return false;
    QuorvixError dataError;
    const QByteArray data = PdfOutlineGenerator::pdfOutlineDataWithMindMap(
        mindMap, selectionOnly, OutlineOptions(options), pageFormat, &dataError);
    // The generator's own reason wins, and the general error for missing data stands in when it
    // gave none.
    return writeExportedData(
        data, path, dataError.isNull() ? exportError(ExportNoDataError, "db_unspecified_error") : dataError,
        error);
}

void EditorDocumentActions::exportDocument() {
    MindMap *mindMap = map();
    QWidget *window = m_document ? m_document->editorWindow() : nullptr;
    if (!mindMap || !window)
        return;
    m_document->commitEditor();
    // Measured after the commit, so the sizes offered for the picture include the text just typed.
    const QSizeF imageSize = mindMap->imageExportSize();
    ExportSavePanel panel(window, text("action_export"));
    panel.setObjectName(QStringLiteral("exportPanel"));
    panel.startNearMap(m_document->currentStorage());
    prepareSavePanel(panel, text("action_export"), mindMap->exportFileName());
    auto *selector = new FileTypeSelectorController(imageSize, selectionSize(true));
    panel.setAccessoryView(selector);
    // Panel and selector know each other while the panel runs: the panel shows the selector, and
    // the selector gets the panel to act on.
    selector->setSavePanel(&panel);
    const int result = runPanel(&panel);
    // The choices are read whatever the result was, and a cancelled panel simply leaves them
    // unused.
    MindMapExportOptions options =
        MindMapExportOptions::exportOptionsSelectionOnly(selector->selectionOnly());
    options.setScaleFactor(selector->imageScaleFactor());
    options.setTransparentBackground(selector->transparentBackground());
    // The panel lives on the stack, so the selector's pointer to it is cleared before either way
    // out of this method.
    selector->setSavePanel(nullptr);
    if (result != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    QuorvixError error;
    // The extension of the chosen file decides the format. The selector is handed in only as a
    // callback, which keeps exportDocumentToFile() usable without any panel.
    if (!exportDocumentToFile(
            panel.selectedFiles().first(), options, &error,
            [selector](const QString &extension) { selector->commitSelectedExportFormat(extension); }))
        notifyFailure(error);
}

// Three routes share this entry. The native format is saved and its stored data copied, PDF, EPS
// and bitmaps are written to the path by the exporter itself, and the other formats are made in
// memory by the map and then written. Each failure past the first check fills in the error.
bool EditorDocumentActions::exportDocumentToFile(const QString &path, const MindMapExportOptions &options,
                                                 QuorvixError *error,
                                                 const std::function<void(const QString &)> &commitFormat) {
    MindMap *mindMap = map();
    if (!mindMap || !m_document)
        return false;
    // suffix() takes what follows the last dot: "plan.v2.png" gives "png", and a name without a
    // dot gives an empty text.
    const QString extension = QFileInfo(path).suffix();
    ExportFormat format = ExportFormatPdf;
    if (!extensionToExportFormat(extension, &format)) {
        setError(error, exportError(ExportUnknownExtensionError, "share_handler_unsupported_format_error"));
        return false;
    }
    // Called once the extension is known to be a format but before anything is written, so the
    // choice is committed even if the export fails afterwards.
    if (commitFormat)
        commitFormat(extension);
    // The native format is the storage's own file, not a fresh rendering: the
    // edits are saved into it first, and a save that fails says why.
    QuorvixError commitError;
    // exportDocument() has committed already but did not look at the result. Here the result
    // counts, because the native format copies what was saved and a failed save would export an
    // older state.
    if (format == ExportFormatQvrx && !m_document->commitEditor(&commitError)) {
        setError(error,
                 commitError.isNull() ? exportError(ExportFailedError, "db_unspecified_error") : commitError);
        return false;
    }
    // Pictures and PDF are drawn by the exporter, which says why one cannot be made (too large,
    // nothing to draw at the scale, cancelled) and streams a large picture to the disk.
    if (format == ExportFormatPdf || format == ExportFormatEps || isBitmapImageExportFormat(format)) {
        QuorvixError exportFailure;
        // The exporter writes to the path itself, so this branch must return and not go on to
        // writeExportedData().
        if (MindMapExporter::exportToFile(mindMap, format, options, path, &exportFailure))
            return true;
        setError(error, exportFailure.isNull()
                            ? exportError(ExportNoDataError, "share_handler_unsupported_format_error")
                            : exportFailure);
        return false;
    }
    // No error is requested from the document: if it has no data to give, the empty array makes
    // writeExportedData() report the error passed below.
    const QByteArray data = format == ExportFormatQvrx
                                ? m_document->dataOfType(QuorvixDocument::MindMapTypeName, nullptr)
                                : mindMap->exportDataOfFormat(format, options);
    return writeExportedData(data, path,
                             exportError(ExportNoDataError, "share_handler_unsupported_format_error"), error);
}

// ---- templates and calendars --------------------------------------------------------

QString EditorDocumentActions::templateTitle() const {
    MindMapStorage *storage = m_document ? m_document->currentStorage() : nullptr;
    if (!storage)
        return QString();
    QString title = storage->title();
    MindMapProvider *provider = storage->provider();
    if (provider && provider->type() == ProviderType::Files) {
        // Cuts the last extension only: "Plan.v2.qvrx" becomes "Plan.v2". A dot at position 0 is
        // kept, so ".plan" does not turn into an empty title, and a title without a dot stays
        // whole. Titles of other providers are not touched, since a dot there may belong to the
        // name.
        const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
        if (dot > 0)
            title.truncate(dot);
    }
    return title;
}

void EditorDocumentActions::addToTemplates() {
    MindMapStorage *storage = m_document ? m_document->currentStorage() : nullptr;
    if (!storage)
        return;
    // The template is the saved map: edits that could not be saved (their
    // failure shown) would leave an older version under the new title.
    if (!m_document->commitEditor())
        return;
    // The data is fetched after the commit above; reading it earlier would miss the edits just
    // saved.
    const bool added =
        TemplatesManager::instance().addTemplate(storage->getMindMapExportData(), templateTitle());
    if (added)
        FeedbackCenter::feedbackCenter().showEditorNotification(
            text("action_add_to_templates"), text("mindmap_added_to_templates_message"), FeedbackStateInfo);
    else
        FeedbackCenter::feedbackCenter().showEditorNotification(
            text("error_caption"), text("action_add_to_templates"), FeedbackStateError);
}

void EditorDocumentActions::exportToReminders() {
    // The storage is checked because the title passed along comes from it. The two calendar
    // commands below follow the same pattern with their own exporters.
    if (m_document && m_document->currentStorage())
        CalendarExporter::exportToReminders(map(), m_document->currentStorage()->title());
}

void EditorDocumentActions::exportToCalendar() {
    if (m_document && m_document->currentStorage())
        CalendarExporter::exportToCalendar(map(), m_document->currentStorage()->title());
}

void EditorDocumentActions::exportToIcs() {
    if (m_document && m_document->currentStorage())
        IcsCalendarExporter::exportToIcs(map(), m_document->currentStorage()->title());
}

void EditorDocumentActions::unembedFullSizeImages() {
    MindMapStorage *storage = m_document ? m_document->currentStorage() : nullptr;
    if (!storage || !storage->provider())
        return;
    // For an address that is not a local file toLocalFile() gives an empty path. The last argument
    // tells the unembedder whether the map belongs to the Files provider.
    const QUrl file = storage->provider()->getSourceFileURL(storage->id());
    FullSizeImageUnembedder::unembedFullSizeImages(map(), file.toLocalFile(),
                                                   storage->provider()->type() == ProviderType::Files);
}

// ---- the document as a whole ----------------------------------------------------------

QString EditorDocumentActions::mindMapInfoText() const {
    // An empty answer means there is nothing to show: no storage, no provider, or a map without a
    // local file. showMindMapInfo() relies on this.
    MindMapStorage *storage = m_document ? m_document->currentStorage() : nullptr;
    MindMapProvider *provider = storage ? storage->provider() : nullptr;
    if (!provider)
        return QString();
    const QUrl url = provider->getSourceFileURL(storage->id());
    if (!url.isLocalFile())
        return QString();
    const QFileInfo file(url.toLocalFile());
    auto line = [](const char *key, const QString &value) {
        // Both values go into one arg() call, which replaces them in a single pass. With two
        // chained calls a file named "50%2.qvrx" would have its own "%2" replaced when the second
        // value is put in.
        return QStringLiteral("%1: %2").arg(text(key), value);
    };
    QStringList lines = {line("mindmap_mindmap", file.fileName()),
                         line("mindmap_folder", file.absolutePath()),
                         line("mindmap_cloud_storage", provider->title())};
    // The path can be known while the file is not on the disk, in which case the name and folder
    // are shown without dates.
    if (file.exists()) {
        const QLocale locale;
        auto date = [&locale](const QDateTime &time) {
            return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                   locale.toString(time.time(), QLocale::ShortFormat);
        };
        // Not every file system records a creation time. The fallback is the last change of the
        // file's metadata, which can be later than the real creation, for example after a change
        // of permissions.
        const QDateTime created = file.birthTime().isValid() ? file.birthTime() : file.metadataChangeTime();
        lines << line("date_created", date(created)) << line("date_modified", date(file.lastModified()));
    }
    return lines.join(QLatin1Char('\n'));
}

void EditorDocumentActions::showMindMapInfo() {
    const QString info = mindMapInfoText();
    // A text that is not empty proves that the document, its storage and the provider exist, so
    // they are used below without further checks.
    if (info.isEmpty())
        return;
    MindMapStorage *storage = m_document->currentStorage();
    QMessageBox box(QMessageBox::Information, QString(), storage->title(), QMessageBox::Ok,
                    m_document->editorWindow());
    box.setObjectName(QStringLiteral("mindMapInfoAlert"));
    // Keeps a map title that contains markup from being rendered as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(info);
    box.button(QMessageBox::Ok)->setText(text("ok_button_title"));
    // Brought down to 64 points, never blown up past its own size: a small picture stays sharp.
    const QImage icon = storage->provider()->largeIcon();
    if (!icon.isNull()) {
        QPixmap pixmap = QPixmap::fromImage(icon);
        // The aspect ratio is kept: 256 by 128 becomes 64 by 32, while 48 by 48 passes through
        // unchanged.
        if (pixmap.width() > 64 || pixmap.height() > 64)
            pixmap = pixmap.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        box.setIconPixmap(pixmap);
    }
    runPanel(&box);
}

void EditorDocumentActions::closeDocument() {
    if (!m_document)
        return;
    if (m_document->isAssistantEditor()) {
        // The assistant goes with its window, as when the window is closed.
        if (QWidget *window = m_document->editorWindow())
            window->close();
        return;
    }
    // A regular editor is not closed with its map. Opening no storage empties it and its window
    // remains.
    m_document->openStorage(nullptr, QString(), QVariant());
}

void EditorDocumentActions::duplicateDocument() {
    MindMapStorage *storage = m_document ? m_document->currentStorage() : nullptr;
    if (!storage || !storage->provider())
        return;
    // The copy is made of the map's file: edits that could not be saved (their failure shown)
    // would leave it an older version.
    if (!m_document->commitEditor())
        return;
    // The editor's id goes along with the storage, so the provider knows which editor asked for
    // the copy.
    storage->provider()->duplicateMindMap(storage, m_document->editorId());
}

} // namespace quorvix
