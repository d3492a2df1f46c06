#pragma once

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include "formats/ui/image_export_options.h"

#include "formats/ui/share_service.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace quorvix {

// The options of sharing a map: the formats to attach (a set with bit 1 << f
// for ExportFormat f), a text with a link to the free viewer beside the native
// map, the range and bitmap options, and the sharing service. restoreState()
// applies the user defaults; commitState() writes them.
class MailOptionsViewController : public ImageOptionsView {
    Q_OBJECT
public:
    static constexpr const char *FormatsKey = "MailExportFormats";
    static constexpr const char *ViewerLinkKey = "MailExport.IncludeViewerLink";
    static constexpr const char *QualityKey = "MailExport.ImageExportQuality";
    static constexpr const char *TransparentKey = "MailExport.TransparentBackground";

    // The services offered default to those the share service has here.
    MailOptionsViewController(
        const QSizeF &imageSize, const QSizeF &selectionSize, QWidget *parent = nullptr,
        const QList<SharingService> &services = ShareService::instance().availableServices());

    void restoreState();
    void commitState();

    quint32 exportFormats() const;
    void setExportFormats(quint32 formats);
    QCheckBox *formatCheckBox(int format) const;
    bool includeLinkToViewer() const;
    // The identifier of the selected service; e-mail when none is selected.
    QString selectedService() const;

    // Keeps the button without owning it and sets its enabled state.
    void setOkButton(QAbstractButton *button);
    // Refreshes the options (the action of the format boxes, range radios and density popup).
    void imageFormatChanged();

    QCheckBox *viewerCheckbox() const { return m_viewerCheckbox; }
    QComboBox *serviceSelector() const { return m_serviceSelector; }

private:
    QList<QPair<int, QCheckBox *>> m_formatChecks;
    QCheckBox *m_viewerCheckbox;
    QLabel *m_serviceLabel;
    QComboBox *m_serviceSelector;
    QPointer<QAbstractButton> m_okButton;
};

} // namespace quorvix
