/*
 * Shows the templates of a TemplateSource in an icon grid and gives back the one picked. The list
 * flows from the source through reloadTemplates() into the model. A selection in the view comes
 * back through selectionChanged() to setSelectedTemplate(), which stores the entry and switches
 * the OK and delete buttons to match. Adding and deleting go to the source and are followed by a
 * reload, so the grid shows what the source then lists. pickMindMapTemplate() wraps all of this in
 * one modal run and copies the result out.
 */
#include "store/ui/templates_window_controller.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/string_helpers.h"
#include "formats/ui/modal_panel_controller.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

// A grid cell: the 192 × 108 thumbnail and a line of title below.
constexpr int CellWidth = 192;
constexpr int CellHeight = 127;
constexpr int CellSpacing = 8;

} // namespace

// Keeps m_pixmaps parallel to m_templates, as data() reads both with the same row. An entry
// without a thumbnail therefore still gets a pixmap, a null one. The images are converted once
// here and not at each repaint.
void TemplateListModel::setTemplates(const QList<TemplateEntry> &templates) {
    beginResetModel();
    m_templates = templates;
    m_pixmaps.clear();
    m_pixmaps.reserve(templates.size());
    for (const TemplateEntry &info : templates)
        m_pixmaps.append(info.thumbnail.isNull() ? QPixmap() : QPixmap::fromImage(info.thumbnail));
    endResetModel();
}

int TemplateListModel::rowCount(const QModelIndex &parent) const {
    // A flat list: only the invisible root has rows, so a valid parent answers 0.
    return parent.isValid() ? 0 : int(m_templates.size());
}

QVariant TemplateListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_templates.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_templates.at(index.row()).title;
    case Qt::DecorationRole:
        return m_pixmaps.at(index.row());
    default:
        return QVariant();
    }
}

TemplatesWindowController::TemplatesWindowController(TemplateSource *source, QWidget *parent)
    : QDialog(parent), m_source(source), m_model(new TemplateListModel(this)),
      m_collectionView(new QListView), m_addButton(new QToolButton), m_deleteButton(new QToolButton) {
    setWindowTitle(localizedString(QStringLiteral("action_new_mindmap_from_template")));
    setModal(true);

    m_collectionView->setViewMode(QListView::IconMode);
    m_collectionView->setMovement(QListView::Static);
    m_collectionView->setResizeMode(QListView::Adjust);
    m_collectionView->setWrapping(true);
    m_collectionView->setUniformItemSizes(true);
    m_collectionView->setIconSize(QSize(CellWidth, 108));
    // One grid step is 192 + 8 = 200 wide and 127 + 8 + 4 = 139 high. The gap is part of the step,
    // which is why the spacing set below is 0.
    m_collectionView->setGridSize(QSize(CellWidth + CellSpacing, CellHeight + CellSpacing + 4));
    m_collectionView->setSpacing(0);
    m_collectionView->setContentsMargins(CellSpacing, CellSpacing, CellSpacing, CellSpacing);
    m_collectionView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_collectionView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_collectionView->setTextElideMode(Qt::ElideMiddle);
    m_collectionView->setModel(m_model);
    // Room for three columns and two rows: 600 + 24 + 20 = 644 wide and 278 + 16 = 294 high.
    m_collectionView->setMinimumSize(3 * (CellWidth + CellSpacing) + 3 * CellSpacing + 20,
                                     2 * (CellHeight + CellSpacing + 4) + 2 * CellSpacing);
    // The selection model belongs to the model set on the view, so this connection has to follow
    // setModel().
    connect(m_collectionView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TemplatesWindowController::selectionChanged);
    connect(m_collectionView, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            accept();
    });

    m_addButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    // The icon set just before is read back here as the fallback for a theme that has no
    // "list-add".
    m_addButton->setIcon(QIcon::fromTheme(QStringLiteral("list-add"), m_addButton->icon()));
    m_addButton->setToolTip(localizedString(QStringLiteral("action_add_template")));
    m_deleteButton->setIcon(
        QIcon::fromTheme(QStringLiteral("user-trash"), style()->standardIcon(QStyle::SP_TrashIcon)));
    m_deleteButton->setToolTip(localizedString(QStringLiteral("action_delete")));
    connect(m_addButton, &QToolButton::clicked, this, &TemplatesWindowController::addButtonClicked);
    connect(m_deleteButton, &QToolButton::clicked, this, &TemplatesWindowController::deleteButtonClicked);

    // Fills in m_okButton, which setSelectedTemplate() uses without a check, so the box must exist
    // before the first reloadTemplates().
    QDialogButtonBox *buttons = okCancelButtonBox(this, &m_okButton, &m_cancelButton);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_addButton);
    bottom->addWidget(m_deleteButton);
    bottom->addStretch();
    bottom->addWidget(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_collectionView, 1);
    layout->addLayout(bottom);

    reloadTemplates();
    selectDefaultTemplate();
}

bool TemplatesWindowController::darkMode() const {
    // The appearance the window is drawn in.
    return palette().color(QPalette::Window).lightness() < 128;
}

// Forgets the old choice first, so that an empty list leaves OK and delete disabled. Otherwise
// making the first row current selects it, and selectionChanged() stores its entry.
void TemplatesWindowController::reloadTemplates() {
    setSelectedTemplate(std::nullopt);
    m_collectionView->clearSelection();
    m_model->setTemplates(m_source ? m_source->getTemplates(darkMode()) : QList<TemplateEntry>());
    if (m_model->rowCount() > 0)
        m_collectionView->setCurrentIndex(m_model->index(0));
}

// Sets the selected entry itself and does not wait for selectionChanged(): after a reload the
// first row is already current, and making it current again changes no selection and sends no
// signal.
void TemplatesWindowController::selectDefaultTemplate() {
    if (m_model->rowCount() == 0) {
        m_collectionView->clearSelection();
        setSelectedTemplate(std::nullopt);
        return;
    }
    const QModelIndex first = m_model->index(0);
    m_collectionView->setCurrentIndex(first);
    m_collectionView->scrollTo(first);
    setSelectedTemplate(m_model->templates().first());
}

void TemplatesWindowController::setSelectedTemplate(const std::optional<TemplateEntry> &info) {
    m_selectedTemplate = info;
    m_okButton->setEnabled(info.has_value());
    // With no choice both buttons are off; with a system template OK is on and delete stays off.
    m_deleteButton->setEnabled(info.has_value() && !info->isSystemTemplate);
}

void TemplatesWindowController::selectionChanged() {
    const QModelIndexList rows = m_collectionView->selectionModel()->selectedIndexes();
    // The row is checked against the list before it is used as an index into it; a row beyond the
    // end counts as no choice.
    if (rows.isEmpty() || rows.first().row() >= m_model->templates().size())
        setSelectedTemplate(std::nullopt);
    else
        setSelectedTemplate(m_model->templates().at(rows.first().row()));
}

void TemplatesWindowController::addButtonClicked() {
    const QStringList files =
        m_fileChooser
            ? m_fileChooser()
            : QFileDialog::getOpenFileNames(this, localizedString(QStringLiteral("action_add_template")),
                                            QString(), QStringLiteral("*.qvrx"));
    // An empty list is what a cancelled file dialog gives; the grid and the selection then stay as
    // they are.
    if (files.isEmpty() || !m_source)
        return;
    const TemplateImportFailures failures = m_source->importTemplates(files);
    // Reloads even when some files failed, since others of the batch may have been copied. The
    // selection goes back to the first row.
    reloadTemplates();
    if (!failures.isEmpty())
        showImportFailures(failures);
}

void TemplatesWindowController::showImportFailures(const TemplateImportFailures &failures) {
    // One message for the whole batch, a line for each file left out.
    QStringList lines;
    for (const TemplateImportFailure &failure : failures)
        lines << QStringLiteral("“%1”: %2").arg(QFileInfo(failure.file).fileName(), failure.reason);
    auto *box = new QMessageBox(QMessageBox::Warning, localizedString(QStringLiteral("template_import_failed_title")),
                                localizedString(QStringLiteral("template_import_failed_message")),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("templateImportFailures"));
    box->button(QMessageBox::Ok)->setText(localizedString(QStringLiteral("ok_button_title")));
    box->setInformativeText(lines.join(QLatin1Char('\n')));
    // open() returns at once, so the box must outlive this method; it deletes itself when it is
    // closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TemplatesWindowController::deleteButtonClicked() {
    // Repeats the rule behind the disabled delete button, because this public method can also be
    // called without a click.
    if (!m_source || !m_selectedTemplate || m_selectedTemplate->isSystemTemplate)
        return;
    // The entry is passed by reference to the stored choice, so the reload that resets this choice
    // has to come after the call.
    m_source->deleteTemplate(*m_selectedTemplate);
    reloadTemplates();
    selectDefaultTemplate();
}

std::optional<TemplateEntry> TemplatesWindowController::pickMindMapTemplate(TemplateSource *source,
                                                                            const Runner &runner) {
    // A guarded pointer, since that window may be destroyed while the dialog runs; it then reads
    // as null and is not activated below.
    QPointer<QWidget> previous = QApplication::activeWindow();
    TemplatesWindowController window(source, previous);
    const int result = runner ? runner(&window) : window.exec();
    window.close();
    std::optional<TemplateEntry> chosen;
    // Accepting is not enough: a window accepted with an empty list has no entry to give. The
    // entry is copied, as the window is gone when this method returns.
    if (result == QDialog::Accepted && window.selectedTemplate()) {
        chosen = window.selectedTemplate();
        // Only the title is cleaned; the file name still has to lead to the template's file.
        chosen->title = stringByRemovingInvalidFileNameCharsAllowSpaces(chosen->title, true);
    }
    if (previous)
        previous->activateWindow();
    return chosen;
}

} // namespace quorvix
