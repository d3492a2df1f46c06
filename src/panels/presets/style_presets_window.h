#pragma once

#include <QAbstractListModel>
#include <QDialog>
#include <QListView>

#include <memory>

#include "window/kit/reordering_list_view.h"

class QMimeData;
class QPushButton;
class QToolButton;

namespace quorvix {

class CollectionImageViewItem;
class ElementStyle;
class MindMapElement;
class StylePreset;
class StylePresets;

// The presets of one list, one row each with its picture.
class StylePresetListModel : public QAbstractListModel {
    Q_OBJECT
public:
    StylePresetListModel(StylePresets *presets, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_presets(presets) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void reload();
    void removeRowAt(int row);

private:
    StylePresets *m_presets;
};

// The modal picker of a style preset for an element: the presets of the
// element's kind as small pictures, each drawn over the look the element has
// now, on the map's background. A click picks a preset at once; in edit mode
// a click only selects, Delete removes the selected preset and drags reorder
// them (both saved to the preset file at once, kept even after Cancel).
class StylePresetsWindow : public QDialog, private ReorderingListView::Owner {
    Q_OBJECT
public:
    static constexpr int PickedResult = 1;
    static constexpr int AbortResult = -1001;
    static inline const QString DragDataType = QStringLiteral("com.fenwrightlabs.PresetBrowserDragDropData");

    // Runs the picker for the element and answers the picked preset; null when
    // cancelled, closed or when the element's kind has no presets (no window then).
    static std::shared_ptr<StylePreset> pickStylePresetForElement(MindMapElement *element,
                                                                  QWidget *parent = nullptr);
    // The preset list of an element's kind and its reference style (filled from
    // the element; null for a group, whose presets show their own style alone).
    static StylePresets *presetsForElement(MindMapElement *element,
                                           std::shared_ptr<ElementStyle> *referenceStyle);

    StylePresetsWindow(StylePresets *presets, std::shared_ptr<ElementStyle> referenceStyle,
                       QWidget *parent = nullptr);
    ~StylePresetsWindow() override;

    std::shared_ptr<StylePreset> selectedPreset() const;
    int selectedIndex() const;
    bool isEditMode() const { return m_editMode; }
    void updateButtonStates();
    void okButtonClicked();
    void cancelButtonClicked();
    void editModeButtonClicked();
    void deleteButtonClicked();
    // Redraws every preset's picture over the reference style.
    void updatePresetImages();

    QListView *collectionView() const { return m_collectionView; }
    QPushButton *okButton() const { return m_okButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QToolButton *deleteButton() const { return m_deleteButton; }
    QToolButton *editModeButton() const { return m_editModeButton; }
    CollectionImageViewItem *itemDelegate() const { return m_itemDelegate; }

    // ---- reordering ----
    QMimeData *beginDrag(int row) override;
    void endDrag() override { m_dragSourceIndex = -1; }
    int dragSourceIndex() const { return m_dragSourceIndex; }
    // Where a drop at the point lands: the item position and whether it is on
    // that item (else in the gap before it); false outside every item's row.
    bool dropPosition(const QPoint &point, int *position, bool *onItem) const;
    // The insertion point of a drop, or -1 when it is refused (not from this
    // view, no source, or it would leave the preset where it is).
    int validateDrop(const QPoint &point, const QObject *source) const override;
    bool acceptDrop(const QPoint &point, const QObject *source) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void selectionChanged();
    bool takesDrag(const QMimeData *data) const override;
    // The preset a drop lands on is shown emphasised; none when it falls between two.
    void showDropTarget(const QPoint &point, int target) override;
    QPixmap dragPixmap(const QModelIndex &index, qreal devicePixelRatio) const override;

    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    QToolButton *m_editModeButton = nullptr;
    ReorderingListView *m_collectionView = nullptr;
    StylePresetListModel *m_model = nullptr;
    CollectionImageViewItem *m_itemDelegate = nullptr;
    bool m_editMode = false;
    StylePresets *m_stylePresets;
    std::shared_ptr<ElementStyle> m_refStyle;
    int m_dragSourceIndex = -1;
};

} // namespace quorvix
