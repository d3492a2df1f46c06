#pragma once

#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QWidget>

#include "formats/ui/image_export_options.h"

class QComboBox;
class QFileDialog;
class QLabel;

namespace quorvix {

class ExportSavePanel;

// The accessory of the export command's save panel: the file type (which also
// restricts the panel to that one extension), the range and the bitmap
// options. The choices are read from the user defaults when the view is made
// and written by commitSelectedExportFormat().
class FileTypeSelectorController : public ImageOptionsView {
    Q_OBJECT
public:
    static constexpr const char *ExtensionKey = "export.format.type.extension";
    static constexpr const char *QualityKey = "export.image.quality";
    static constexpr const char *TransparentKey = "export.background.transparent";

    FileTypeSelectorController(const QSizeF &imageSize, const QSizeF &selectionSize,
                               QWidget *parent = nullptr);

    // The extensions in popup order.
    static QStringList fileExtensions();

    // Keeps the panel (not owned) and restricts it to the selected type; null detaches.
    void setSavePanel(QFileDialog *panel);
    QFileDialog *savePanel() const { return m_savePanel; }
    // The extension at the popup's index; empty without a save panel.
    QString selectedExtension() const;
    // Selects a type by its extension; false when it is not in the list.
    bool selectExtension(const QString &extension);

    // Whether the chosen file can be made (a bitmap within the size limit, or no bitmap).
    bool canExport() const { return m_canExport; }

    // Writes the extension of the file the user saved and the bitmap options.
    void commitSelectedExportFormat(const QString &extension);

    // The type popup's action: restricts the panel and refreshes the options.
    void fileTypeFilterChanged();
    // Refreshes the image options (the action of the range radios and the density popup).
    void imageFormatChanged();

    QComboBox *typePopup() const { return m_typePopup; }

private:
    QLabel *m_typeLabel;
    QComboBox *m_typePopup;
    QPointer<QFileDialog> m_savePanel;
    bool m_canExport = true;
};

} // namespace quorvix
