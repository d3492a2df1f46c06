#pragma once

#include <QAbstractItemModel>
#include <QDialog>
#include <QList>
#include <QPointer>

#include <memory>

#include "base/color.h"
#include "window/kit/action_router.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;

namespace quorvix {

class ColorSchemeViewController;
class ColorWell;
class CustomStyleEditorController;
class CustomStyleSheet;
class EditorWindowController;
class NodeStyleFrame;
class RelationStyleFrame;
class SegmentedToolbarItem;
class StyleSheet;
class TextStyleFrame;

// Opens the style-sheet editor on a sheet (built-in or custom) and returns when
// its window has closed. The Stylesheet tab's edit button calls it.
void openStyleSheetEditor(EditorWindowController *window, const std::shared_ptr<StyleSheet> &sheet);

// The general options page: background, text and checkbox colours and the
// connection style of the sheet.
class GeneralStyleOptionsController : public QWidget {
    Q_OBJECT
public:
    explicit GeneralStyleOptionsController(QWidget *parent = nullptr);
    static GeneralStyleOptionsController *initDefault(QWidget *parent = nullptr) {
        return new GeneralStyleOptionsController(parent);
    }

    void loadFromStyleSheet(const StyleSheet *sheet);
    void saveToStyleSheet(CustomStyleSheet *sheet) const;
    Color backgroundColor() const;
    Color fontColor() const;

    void notifyStyleModified();
    void makeCheckboxColorTintedClicked();

    ColorWell *backgroundColorWell() const { return m_backgroundColorWell; }
    ColorWell *fontColorWell() const { return m_fontColorWell; }
    ColorWell *checkboxColorWell() const { return m_checkboxColorWell; }
    QPushButton *makeCheckboxColorTintedBtn() const { return m_makeCheckboxColorTintedBtn; }
    QComboBox *connectionStylePopup() const { return m_connectionStylePopup; }

private:
    void markDocumentModified();

    QLabel *m_generalLabel;
    QLabel *m_backgroundColorLabel;
    ColorWell *m_backgroundColorWell;
    QLabel *m_fontColorLabel;
    ColorWell *m_fontColorWell;
    QLabel *m_checkboxColorLabel;
    ColorWell *m_checkboxColorWell;
    QPushButton *m_makeCheckboxColorTintedBtn;
    QLabel *m_connectionLabel;
    QComboBox *m_connectionStylePopup;
};

// The rows of the editor's navigation: the six sections, the topic and
// parent-line sections with one child row per level.
class StyleEditorOutlineModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit StyleEditorOutlineModel(CustomStyleEditorController *editor) : m_editor(editor) {}

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &) const override { return 1; }
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void reload() {
        beginResetModel();
        endResetModel();
    }

    // The section of a row and whether it is the section row itself.
    static int sectionOf(const QModelIndex &index, bool *isSectionRow);

private:
    CustomStyleEditorController *m_editor;
};

// The style-sheet editor: an application-modal window that edits a copy of a
// whole sheet level by level and saves it as a custom sheet file. The window's
// edited mark is its only dirty flag.
class CustomStyleEditorController : public QDialog, public ActionResponder {
    Q_OBJECT
public:
    enum Section { SectionPalette = 0, SectionGeneral, SectionTopics, SectionParentLines, SectionCrossLinks,
                   SectionLabels, SectionCount };
    // The page shown for a section row of the topics or parent lines, and with no row selected.
    static constexpr int EmptyTab = 6;
    static constexpr int ResponseClosed = -1000;

    explicit CustomStyleEditorController(QWidget *parent = nullptr);
    ~CustomStyleEditorController() override;

    // Runs the editor on a sheet; returns when the window has closed.
    static void editStyleSheet(const std::shared_ptr<StyleSheet> &sheet);

    void loadFromStyleSheet(const StyleSheet *sheet);
    void commitToEditingStyleSheet();
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &path);
    void updateTitle();
    // An error text for a name that cannot be a sheet's file name, else a null string.
    static QString isValidStyleName(const QString &name);
    // Asks for a new sheet's name until it is valid and free; the full path, or
    // a null string when the user cancelled.
    QString getNewFileName();
    // Saves into the path; false (the failure shown, the edited mark kept) when
    // the sheet could not be written or registered.
    bool saveToFile(const QString &path);
    void saveStyle();
    void saveStyleAs();
    void addStyleLevel();
    void deleteStyleLevel();
    void commitCurrentTab();

    // The row titles of the navigation.
    QString sectionTitle(int section) const;
    QString levelTitle(int section, int level) const;
    int levelCount(int section) const;

    CustomStyleSheet *styleSheet() const { return m_styleSheet.get(); }
    QTreeView *navigationOutline() const { return m_navigationOutline; }
    QStackedWidget *tabView() const { return m_tabView; }
    QPushButton *addLevelButton() const { return m_addLevelButton; }
    QPushButton *deleteLevelButton() const { return m_deleteLevelButton; }
    SegmentedToolbarItem *saveItem() const { return m_saveItem; }
    ColorSchemeViewController *colorSchemeEditor() const { return m_colorSchemeEditor; }
    GeneralStyleOptionsController *generalOptionsFrame() const { return m_generalOptionsFrame; }
    NodeStyleFrame *nodeStyleFrame() const { return m_nodeStyleFrame; }
    RelationStyleFrame *parentRelationStyleFrame() const { return m_parentRelationStyleFrame; }
    RelationStyleFrame *crossLinkStyleFrame() const { return m_crossLinkStyleFrame; }
    TextStyleFrame *labelStyleFrame() const { return m_labelStyleFrame; }
    // Selects a row: a section (level -1) or a level of the topics or parent lines.
    void selectRow(int section, int level = -1);

    // ActionResponder: the save segments.
    bool respondsToAction(const QString &action) const override;
    bool validateUserInterfaceItem(UIValidator &item) override;
    void performAction(const QString &action, qint64 tag, QAction *sender) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void windowDidLoad();
    void setupToolbar();
    void embedInTabView(QWidget *page, QWidget *tab);
    void outlineViewSelectionDidChange();
    void showSelection(int section, int level);
    // Asks about unsaved changes before the window closes; false keeps it open
    // (a save that failed).
    bool windowShouldClose();

    std::shared_ptr<CustomStyleSheet> m_styleSheet;
    ColorSchemeViewController *m_colorSchemeEditor;
    GeneralStyleOptionsController *m_generalOptionsFrame;
    NodeStyleFrame *m_nodeStyleFrame;
    RelationStyleFrame *m_parentRelationStyleFrame;
    RelationStyleFrame *m_crossLinkStyleFrame;
    TextStyleFrame *m_labelStyleFrame;
    QString m_fileName;
    StyleEditorOutlineModel *m_outlineModel;
    QTreeView *m_navigationOutline;
    QStackedWidget *m_tabView;
    QPushButton *m_addLevelButton;
    QPushButton *m_deleteLevelButton;
    SegmentedToolbarItem *m_saveItem = nullptr;
    // The row whose page is shown (level -1 for a section row); section -1 for none.
    int m_shownSection = -1;
    int m_shownLevel = -1;
    int m_selecting = 0;
};

} // namespace quorvix
