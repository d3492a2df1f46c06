#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

#include "store/ui/template_source.h"

class QListView;
class QPushButton;
class QToolButton;

namespace quorvix {

// The templates as a list model: thumbnail as decoration, title as display text.
class TemplateListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setTemplates(const QList<TemplateEntry> &templates);
    const QList<TemplateEntry> &templates() const { return m_templates; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QList<TemplateEntry> m_templates;
    QList<QPixmap> m_pixmaps;
};

// The window in which the user picks the template of a new map: a grid of
// thumbnails, OK and Cancel, and buttons that add template files and delete
// a user template. A double click picks the template at once.
class TemplatesWindowController : public QDialog {
    Q_OBJECT
public:
    explicit TemplatesWindowController(TemplateSource *source, QWidget *parent = nullptr);

    // Runs the window modally: the chosen template (its title made safe for a
    // file name), or none. Tests hand in a runner that drives the window.
    using Runner = std::function<int(TemplatesWindowController *window)>;
    static std::optional<TemplateEntry> pickMindMapTemplate(TemplateSource *source,
                                                            const Runner &runner = Runner());

    // Asks for template files to add; tests replace it.
    using FileChooser = std::function<QStringList()>;
    void setFileChooser(FileChooser chooser) { m_fileChooser = std::move(chooser); }

    void reloadTemplates();
    void selectDefaultTemplate();
    const std::optional<TemplateEntry> &selectedTemplate() const { return m_selectedTemplate; }
    void setSelectedTemplate(const std::optional<TemplateEntry> &info);

    // Adds the chosen files; those left out are named in one message, with their reasons.
    void addButtonClicked();
    void deleteButtonClicked();

    QListView *collectionView() const { return m_collectionView; }
    TemplateListModel *model() const { return m_model; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QToolButton *addButton() const { return m_addButton; }
    QToolButton *deleteButton() const { return m_deleteButton; }

private:
    void selectionChanged();
    bool darkMode() const;
    void showImportFailures(const TemplateImportFailures &failures);

    TemplateSource *m_source;
    TemplateListModel *m_model;
    QListView *m_collectionView;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QToolButton *m_addButton;
    QToolButton *m_deleteButton;
    std::optional<TemplateEntry> m_selectedTemplate;
    FileChooser m_fileChooser;
};

} // namespace quorvix
