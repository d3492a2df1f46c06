/*
 * Fills the size pop-ups and runs the dialog that asks what becomes of a full-size picture.
 * executeWithImageLinkData drives a whole round: the constructor builds the widgets and reads the
 * remembered frame, mode and size, setLinkData fits the radios to the record and proposes a
 * choice, and on OK commitToLinkData writes the choice back before it is remembered in the user
 * defaults. setLinkData has to run before the dialog is shown, since no radio is checked until
 * then. The chosen mode lives in the checked radio, and the size controls are shown or hidden to
 * follow it.
 */
#include "panels/pictures/image_link_panel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "model/custom_image_settings.h"
#include "model/image_utilities.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"
#include "store/provider_type.h"
#include "window/kit/view_layout_helpers.h"
#include "window/kit/window_frames.h"

namespace quorvix {

// ---- size pop-ups ---------------------------------------------------------

void ImageSizePopupButtons::applyThumbnailImageSizes(QComboBox *popup) {
    popup->clear();
    popup->addItem(localizedString(QStringLiteral("thumbnail_size_default")), 160);
    popup->addItem(localizedString(QStringLiteral("thumbnail_size_large")), 240);
    popup->addItem(localizedString(QStringLiteral("thumbnail_size_extra_large")), 320);
    // The label borrows the upload text and swaps the number in it; a translation that does not
    // contain "1600" literally keeps its text, while the item's data is 480 either way.
    popup->addItem(localizedString(QStringLiteral("image_upload_size_xx_large"))
                       .replace(QLatin1String("1600"), QLatin1String("480")),
                   480);
    popup->addItem(localizedString(QStringLiteral("image_size_maximum_fmt")).arg(ThumbnailImageSizeLimit),
                   ThumbnailImageSizeLimit);
}

void ImageSizePopupButtons::applyUploadImageSizes(QComboBox *popup) {
    popup->clear();
    popup->addItem(localizedString(QStringLiteral("image_upload_size_normal")), 640);
    popup->addItem(localizedString(QStringLiteral("image_upload_size_large")), 960);
    popup->addItem(localizedString(QStringLiteral("image_upload_size_extra_large")), 1280);
    popup->addItem(localizedString(QStringLiteral("image_upload_size_xx_large")), 1600);
    popup->addItem(localizedString(QStringLiteral("image_size_limit_unrestricted")),
                   UnrestrictedImageSizeLimit);
}

void ImageSizePopupButtons::setImageSize(qint64 size, QComboBox *popup) {
    // Takes the first match, so the items must stand in ascending order. With the upload sizes,
    // 1000 passes over 640 and 960 and selects 1280.
    for (int i = 0; i < popup->count(); ++i) {
        if (popup->itemData(i).toLongLong() >= size) {
            popup->setCurrentIndex(i);
            return;
        }
    }
    // An empty pop-up has no index 0, so it gets -1, no selection.
    popup->setCurrentIndex(popup->count() > 0 ? 0 : -1);
}

qint64 ImageSizePopupButtons::getImageSizeFromPopup(const QComboBox *popup) {
    if (popup->count() == 0)
        return 0;
    return popup->itemData(popup->currentIndex() < 0 ? 0 : popup->currentIndex()).toLongLong();
}

// ---- the dialog -----------------------------------------------------------

QV2ImageLinkPanelController::QV2ImageLinkPanelController(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("QV2ImageLinkPanel"));
    setWindowTitle(localizedString(QStringLiteral("action_add_linked_image")));
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    m_modeLabel = new QLabel(localizedString(QStringLiteral("image_picker_full_size_image_mode")), this);
    m_modeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_modeLabel, 0, 0);

    m_linkModeRadios = new QButtonGroup(this);
    m_linkModeRadios->setExclusive(true);
    struct RadioSpec {
        ImageLinkMode mode;
        const char *title;
    };
    // The order here is the order of the rows and of the group's buttons, which setLinkData walks
    // for its fallback.
    static const RadioSpec radios[] = {
        {ImageLinkMode::None, "image_picker_thumbnail_only"},
        {ImageLinkMode::Embed, "image_picker_embed_full_size_image"},
        {ImageLinkMode::Link, "image_picker_link_source"},
        {ImageLinkMode::Upload, "image_picker_upload_to_cloud"},
    };
    int row = 0;
    for (const RadioSpec &spec : radios) {
        auto *button = new QRadioButton(localizedString(QString::fromLatin1(spec.title)), this);
        m_linkModeRadios->addButton(button, int(spec.mode));
        grid->addWidget(button, row++, 1);
    }
    m_uploadSizeLabel =
        new QLabel(localizedString(QStringLiteral("image_picker_full_size_image_limit")), this);
    m_uploadSizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_uploadSizePopup = new QComboBox(this);
    ImageSizePopupButtons::applyUploadImageSizes(m_uploadSizePopup);
    // The four radios took rows 0 to 3, so row is 4 here and the size controls stand below them.
    grid->addWidget(m_uploadSizeLabel, row, 0);
    grid->addWidget(m_uploadSizePopup, row, 1, Qt::AlignLeft);
    // Hidden widgets take no room in a layout; the fixed minimum keeps the row's height when
    // linkModeRadiosClicked hides the pop-up.
    grid->setRowMinimumHeight(row, m_uploadSizePopup->sizeHint().height());
    layout->addLayout(grid);
    layout->addStretch(1);

    m_cancelButton = new QPushButton(localizedString(QStringLiteral("cancel_button_title")), this);
    m_okButton = new QPushButton(localizedString(QStringLiteral("ok_button_title")), this);
    m_okButton->setDefault(true);
    layout->addLayout(dialogButtonRow(m_cancelButton, m_okButton));

    // idClicked comes from the user's clicks only, not from setChecked, so code that checks a
    // radio has to call linkModeRadiosClicked itself.
    connect(m_linkModeRadios, &QButtonGroup::idClicked, this, [this] { linkModeRadiosClicked(); });
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The frame the user left it at, when a screen still shows it.
    UserDefaults &defaults = UserDefaults::standardUserDefaults();
    if (const std::optional<QRect> frame = frameFromString(defaults.stringForKey(ImageLinkPanelFrameName)))
        setGeometry(frameFittingScreens(*frame));

    // The mode stays unset when nothing was stored, which setLinkData tells apart from every
    // stored mode. The size needs no such flag, as values below 1 count as not remembered.
    if (defaults.hasStoredValue(ImageLinkPanelLinkModeKey))
        m_defaultLinkMode = defaults.integerForKey(ImageLinkPanelLinkModeKey);
    m_defaultImageSize = defaults.integerForKey(ImageLinkPanelImageSizeKey);
}

QV2ImageLinkPanelController::~QV2ImageLinkPanelController() = default;

// Answers null for a mode without a radio, which is how setLinkData notices an unknown stored
// value.
QRadioButton *QV2ImageLinkPanelController::radio(ImageLinkMode mode) const {
    return qobject_cast<QRadioButton *>(m_linkModeRadios->button(int(mode)));
}

void QV2ImageLinkPanelController::setLinkData(const ImageLinkData &data) {
    m_options = data.options;
    // A remembered size wins over the record's own. It is applied through setImageSize, so a value
    // that is no longer offered moves up to the next larger item.
    ImageSizePopupButtons::setImageSize(m_defaultImageSize >= 1 ? m_defaultImageSize : data.uploadSize,
                                        m_uploadSizePopup);
    const auto provider = ProviderType(data.providerType);
    if (provider == ProviderType::Files)
        radio(ImageLinkMode::Upload)
            ->setText(localizedString(QStringLiteral("image_picker_save_in_mindmap_directory")));
    const bool inMapCloud = m_options & ImageLinkInMapCloud;
    radio(ImageLinkMode::Link)->setEnabled(m_options & ImageLinkHasSourceFile);
    // A local map offers no upload, and a picture already in the map's cloud needs none.
    radio(ImageLinkMode::Upload)->setEnabled(provider != ProviderType::Local && !inMapCloud);

    ImageLinkMode proposal;
    if (m_defaultLinkMode) {
        proposal = ImageLinkMode(*m_defaultLinkMode);
        // A remembered Link is kept only for pictures in the map's cloud; elsewhere it turns into
        // Upload, which may in turn be disabled and fall through to the fallback below.
        if (proposal == ImageLinkMode::Link && !inMapCloud)
            proposal = ImageLinkMode::Upload;
    } else if (inMapCloud) {
        proposal = ImageLinkMode::Link;
    } else {
        proposal = provider == ProviderType::Files ? ImageLinkMode::Link : ImageLinkMode::Upload;
    }
    // A proposal whose radio cannot be chosen (or an unknown stored value)
    // falls back to the first choice that can.
    QRadioButton *proposed = radio(proposal);
    // With a Local provider and nothing remembered, the proposal is Upload, whose radio is
    // disabled; the walk then stops at None, the first button, which is not disabled here.
    if (!proposed || !proposed->isEnabled()) {
        for (QAbstractButton *button : m_linkModeRadios->buttons())
            if (button->isEnabled()) {
                proposal = ImageLinkMode(m_linkModeRadios->id(button));
                break;
            }
    }
    setSelectedLinkMode(proposal);
    linkModeRadiosClicked();
}

// Fills the record from the widgets, except the thumbnail size, which comes from the image
// settings. The upload size is written for every mode, because the pop-up keeps its selection
// while hidden.
void QV2ImageLinkPanelController::commitToLinkData(ImageLinkData &data) const {
    data.linkMode = selectedLinkMode();
    data.thumbnailSize = CustomImageSettings::customImageSettings().thumbnailSize();
    data.uploadSize = ImageSizePopupButtons::getImageSizeFromPopup(m_uploadSizePopup);
    data.convertToPng = false;
}

ImageLinkMode QV2ImageLinkPanelController::selectedLinkMode() const {
    for (QAbstractButton *button : m_linkModeRadios->buttons())
        if (button->isChecked())
            return ImageLinkMode(m_linkModeRadios->id(button));
    return ImageLinkMode::None;
}

void QV2ImageLinkPanelController::setSelectedLinkMode(ImageLinkMode mode) {
    // The group is exclusive: unchecking its checked button has no effect, and checking another
    // one unchecks it. The order of the buttons therefore does not matter, and a mode without a
    // radio leaves the selection as it was.
    for (QAbstractButton *button : m_linkModeRadios->buttons())
        button->setChecked(m_linkModeRadios->id(button) == int(mode));
}

void QV2ImageLinkPanelController::linkModeRadiosClicked() {
    const ImageLinkMode mode = selectedLinkMode();
    const bool sized = mode == ImageLinkMode::Embed || mode == ImageLinkMode::Upload;
    m_uploadSizePopup->setVisible(sized);
    m_uploadSizeLabel->setVisible(sized);
}

void QV2ImageLinkPanelController::closeEvent(QCloseEvent *event) {
    UserDefaults::standardUserDefaults().setString(ImageLinkPanelFrameName, frameString(geometry()));
    QDialog::closeEvent(event);
}

// On Cancel the record and the remembered mode and size stay untouched; the frame is saved for
// either answer.
bool QV2ImageLinkPanelController::executeWithImageLinkData(ImageLinkData &data, QWidget *parent) {
    // Taken before the dialog becomes the active window. The guarded pointer turns null if that
    // window is destroyed while exec runs its event loop.
    QPointer<QWidget> keyWindow = QApplication::activeWindow();
    QV2ImageLinkPanelController panel(parent ? parent : keyWindow.data());
    panel.setLinkData(data);
    const int result = panel.exec();
    UserDefaults::standardUserDefaults().setString(ImageLinkPanelFrameName, frameString(panel.geometry()));
    if (result == QDialog::Accepted) {
        // Must come before the defaults are written, since they are taken from the record.
        panel.commitToLinkData(data);
        UserDefaults &defaults = UserDefaults::standardUserDefaults();
        defaults.setInteger(ImageLinkPanelLinkModeKey, qint64(data.linkMode));
        defaults.setInteger(ImageLinkPanelImageSizeKey, data.uploadSize);
    }
    if (keyWindow)
        keyWindow->activateWindow();
    return result == QDialog::Accepted;
}

} // namespace quorvix
