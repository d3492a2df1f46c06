#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QList>
#include <QWidget>

#include <memory>

#include "base/color.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QToolButton;

namespace quorvix {

class ColorWell;
class CustomStyleSheet;
class StyleSheet;

// One colour pair of a palette: a fill (the clear colour for a transparent
// fill) and a stroke, with its cached preview picture.
class ColorPaletteEntry {
public:
    static constexpr int cPreviewWidth = 108;
    static constexpr int cPreviewHeight = 40;

    ColorPaletteEntry();
    ColorPaletteEntry(const Color &fill, const Color &stroke) : m_fillColor(fill), m_strokeColor(stroke) {}

    const Color &fillColor() const { return m_fillColor; }
    void setFillColor(const Color &color);
    const Color &strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const Color &color);
    // The preview, drawn on first request and again after a colour changed.
    const QImage &getPreviewImage();
    QImage createPalettePreviewImage() const;
    const QImage &previewImage() const { return m_previewImage; }
    void setPreviewImage(const QImage &image) { m_previewImage = image; }

private:
    Color m_fillColor;
    Color m_strokeColor;
    QImage m_previewImage;
};

// The rows of the palette table: one per entry, its preview as the decoration.
class PaletteEntryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PaletteEntryListModel(QList<std::shared_ptr<ColorPaletteEntry>> *entries, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_entries(entries) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void reload() {
        beginResetModel();
        endResetModel();
    }

private:
    QList<std::shared_ptr<ColorPaletteEntry>> *m_entries;
};

// The palette page of the style-sheet editor: the ordered colour pairs of the
// sheet's colour scheme and whether they go by branch or by level. The page
// keeps at least two entries; every change marks the window edited.
class ColorSchemeViewController : public QWidget {
    Q_OBJECT
public:
    // The defaults key: whether choosing a fill also sets a derived stroke.
    static const QString DeriveStrokeColorKey;

    explicit ColorSchemeViewController(QWidget *parent = nullptr);
    static ColorSchemeViewController *initDefault(QWidget *parent = nullptr) {
        return new ColorSchemeViewController(parent);
    }

    void loadFromStyleSheet(const StyleSheet *sheet);
    void saveToStyleSheet(CustomStyleSheet *sheet) const;

    Color fillColor() const;
    Color strokeColor() const;
    bool isLevelBased() const;
    void setIsLevelBased(bool levelBased);

    const QList<std::shared_ptr<ColorPaletteEntry>> &colorEntries() const { return m_colorEntries; }
    ColorPaletteEntry *currentEntry() const;
    int currentRow() const;
    void selectEntryAtIndex(int index);

    // The user's commands.
    void levelBasedChanged();
    void fillColorSelected();
    void transparentButtonClicked();
    void strokeColorSelected();
    void deriveStrokeColorCheckboxClicked();
    void addPaletteEntry();
    void deletePaletteEntry();
    void moveEntryUp();
    void moveEntryDown();

    QLabel *topicColorLabel() const { return m_topicColorLabel; }
    ColorWell *fillColorWell() const { return m_fillColorWell; }
    QCheckBox *transparentCheck() const { return m_transparentCheck; }
    ColorWell *strokeColorWell() const { return m_strokeColorWell; }
    QCheckBox *deriveStrokeColorBox() const { return m_deriveStrokeColorBox; }
    QComboBox *levelBasedPopup() const { return m_levelBasedPopup; }
    QToolButton *addButton() const { return m_addButton; }
    QToolButton *deleteButton() const { return m_deleteButton; }
    QToolButton *moveUpButton() const { return m_moveUpButton; }
    QToolButton *moveDownButton() const { return m_moveDownButton; }
    QListView *colorsTable() const { return m_colorsTable; }

private:
    void initPaletteStyleSelector();
    void markDocumentModified();
    void loadEntryProperties(ColorPaletteEntry *entry);
    void paletteEntryChanged(ColorPaletteEntry *entry);
    void swapEntries(int a, int b);

    QList<std::shared_ptr<ColorPaletteEntry>> m_colorEntries;
    PaletteEntryListModel *m_model;
    QLabel *m_topicColorLabel;
    QLabel *m_fillColorLabel;
    ColorWell *m_fillColorWell;
    QCheckBox *m_transparentCheck;
    QLabel *m_strokeColorLabel;
    ColorWell *m_strokeColorWell;
    QCheckBox *m_deriveStrokeColorBox;
    QLabel *m_colorStyleLabel;
    QComboBox *m_levelBasedPopup;
    QToolButton *m_addButton;
    QToolButton *m_deleteButton;
    QToolButton *m_moveUpButton;
    QToolButton *m_moveDownButton;
    QListView *m_colorsTable;
};

} // namespace quorvix
