// The editing canvas's contact card and contact picker: popups next to the
// selected topic over the models of the contact handler.
#include "canvas/mind_map_editor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QVBoxLayout>

#include "formats/outputs/contact_card_model.h"
#include "formats/outputs/contact_handler.h"
#include "formats/outputs/contact_picker_model.h"
#include "model/diagram_link.h"
#include "model/mind_map.h"

namespace quorvix {

namespace {

// A popup that tells its model when it closes, however it closes.
class ModelPopup : public QFrame {
public:
    ModelPopup(QWidget *parent, std::function<void()> closed)
        : QFrame(parent, Qt::Popup), m_closed(std::move(closed)) {
        // Closing deletes the popup, though through the event loop and not at once. The editor
        // keeps just a QPointer to it, which then turns null, so no one has to delete a popup by
        // hand.
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::StyledPanel);
    }
    ~ModelPopup() override { notify(); }

protected:
    void hideEvent(QHideEvent *event) override {
        QFrame::hideEvent(event);
        notify();
    }

private:
    void notify() {
        // Emptying m_closed before the call makes the report happen once: close() hides the popup,
        // the destructor runs later, and the model's close() may lead back to closing the popup.
        // The local copy also keeps the captured model alive during the call.
        if (auto closed = std::exchange(m_closed, nullptr))
            closed();
    }
    std::function<void()> m_closed;
};

// A new popup over the model in place of the one in `slot`, which is closed first.
template <class Model>
ModelPopup *replacePopup(QWidget *parent, const QPointer<QWidget> &slot, const std::shared_ptr<Model> &model,
                         const QString &name) {
    // The old popup's hide event tells the old model it is closed before the new popup exists. The
    // caller stores the new popup in the slot.
    if (slot)
        slot->close();
    auto *popup = new ModelPopup(parent, [model] { model->close(); });
    popup->setObjectName(name);
    return popup;
}

} // namespace

BaseContactHandler *MindMapEditor::contactHandler() {
    if (!m_contactHandler)
        m_contactHandler = std::make_unique<ContactHandler>(this, m_contactStore);
    return m_contactHandler.get();
}

void MindMapEditor::setContactStore(std::shared_ptr<ContactStore> store) {
    if (m_contactHandler)
        m_contactHandler->cancelPopovers();
    // The handler took its store when it was made, so it is dropped and contactHandler() makes the
    // next one over the new store.
    m_contactHandler.reset();
    m_contactStore = std::move(store);
}

void MindMapEditor::addContactLink() {
    if (isReadOnly() || !mindMap() || !mindMap()->selectedNode())
        return;
    cancelEditorModes();
    contactHandler()->addContactLink();
}

// The result says whether the link type was a contact's, not whether the contact was found; false
// leaves the link to the caller.
bool MindMapEditor::handleContactLink(int linkType, const QString &linkId) {
    if (linkType == LinkPhoneContact)
        contactHandler()->showPhoneContact(linkId);
    else if (linkType == LinkEmailContact)
        contactHandler()->showEmailContact(linkId);
    else
        return false;
    return true;
}

// `r` is in canvas coordinates and `edge` names the side of it the popup touches, centred along
// the other axis. With r at (100, 50) sized 80 by 20 and a popup of 200 by 100, MaxX gives x = 180
// and y = 60 - 50 = 10.
void MindMapEditor::placePopup(QWidget *popup, const QRectF &r, RectEdge edge) {
    popup->adjustSize();
    QPointF at;
    switch (edge) {
    case RectEdge::MinX:
        at = QPointF(r.left() - popup->width(), r.center().y() - popup->height() / 2.0);
        break;
    case RectEdge::MaxX:
        at = QPointF(r.right(), r.center().y() - popup->height() / 2.0);
        break;
    case RectEdge::MinY:
        at = QPointF(r.center().x() - popup->width() / 2.0, r.top() - popup->height());
        break;
    case RectEdge::MaxY:
        at = QPointF(r.center().x() - popup->width() / 2.0, r.bottom());
        break;
    }
    // A Qt::Popup is a window of its own, so move() takes screen coordinates.
    popup->move(mapToGlobal(at.toPoint()));
    popup->show();
}

void MindMapEditor::showContactCard(const std::shared_ptr<ContactCardModel> &card, const QRectF &relativeTo,
                                    RectEdge preferredEdge) {
    if (!card)
        return;
    ModelPopup *popup = replacePopup(this, m_contactCardPopup, card, QStringLiteral("contactCard"));
    auto *layout = new QVBoxLayout(popup);
    auto *header = new QHBoxLayout;
    const QImage picture = card->picture();
    if (!picture.isNull()) {
        auto *image = new QLabel(popup);
        // Fits into 64 by 64 with its proportions kept: a picture of 200 by 100 becomes 64 by 32.
        image->setPixmap(
            QPixmap::fromImage(picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        header->addWidget(image);
    }
    auto *title = new QLabel(card->title(), popup);
    title->setObjectName(QStringLiteral("contactCardTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    header->addWidget(title, 1);
    layout->addLayout(header);
    // One row per number, address and organisation, with its label.
    auto *rows = new QListWidget(popup);
    rows->setObjectName(QStringLiteral("contactCardRows"));
    for (int row = 0; row < card->rowCount(); ++row) {
        const QModelIndex index = card->index(row, 0);
        const QString label = index.data(ContactCardModel::LabelRole).toString();
        const QString value = index.data(Qt::DisplayRole).toString();
        rows->addItem(label.isEmpty() ? value : label + QStringLiteral(": ") + value);
    }
    layout->addWidget(rows);
    popup->resize(card->preferredSize().toSize());
    m_contactCardPopup = popup;
    placePopup(popup, relativeTo, preferredEdge);
    // placePopup() calls adjustSize(), which replaces the size set before it, so the preferred
    // size is set again.
    popup->resize(card->preferredSize().toSize());
}

void MindMapEditor::showContactPicker(const std::shared_ptr<ContactPickerModel> &picker,
                                      const QRectF &relativeTo, RectEdge preferredEdge) {
    if (!picker)
        return;
    ModelPopup *popup = replacePopup(this, m_contactPickerPopup, picker, QStringLiteral("contactPicker"));
    auto *layout = new QHBoxLayout(popup);
    auto *contacts = new QListView(popup);
    contacts->setObjectName(QStringLiteral("contactPickerContacts"));
    // The view does not own the model; the two lambdas below each hold a shared pointer to it for
    // as long as the popup's connections last.
    contacts->setModel(picker.get());
    contacts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *properties = new QListWidget(popup);
    properties->setObjectName(QStringLiteral("contactPickerProperties"));
    layout->addWidget(contacts);
    layout->addWidget(properties);
    // A contact shows its properties; picking one links the topic and closes the picker.
    connect(contacts->selectionModel(), &QItemSelectionModel::currentRowChanged, popup,
            [picker, properties](const QModelIndex &current) {
                properties->clear();
                if (!current.isValid())
                    return;
                for (const ContactProperty &p : picker->properties(current.row())) {
                    auto *item = new QListWidgetItem(
                        p.label.isEmpty() ? p.value : p.label + QStringLiteral(": ") + p.value, properties);
                    // The property travels in four item roles, since the shown text mixes label
                    // and value. The activation handler reads the same roles back, so both places
                    // must change together.
                    item->setData(Qt::UserRole, QVariant::fromValue(int(p.key)));
                    item->setData(Qt::UserRole + 1, p.value);
                    item->setData(Qt::UserRole + 2, p.contactIdentifier);
                    item->setData(Qt::UserRole + 3, p.label);
                }
            });
    connect(properties, &QListWidget::itemActivated, popup, [picker, popup](QListWidgetItem *item) {
        ContactProperty p;
        p.key = ContactPropertyKey(item->data(Qt::UserRole).toInt());
        p.value = item->data(Qt::UserRole + 1).toString();
        p.contactIdentifier = item->data(Qt::UserRole + 2).toString();
        p.label = item->data(Qt::UserRole + 3).toString();
        // The property was copied out of the item first, and it is handed over before the close,
        // which tells the picker it is finished.
        picker->selectProperty(p);
        popup->close();
    });
    popup->resize(520, 320);
    m_contactPickerPopup = popup;
    placePopup(popup, relativeTo, preferredEdge);
    popup->resize(520, 320);
}

// The model given is not compared: the slot holds one card at most, and once its popup is deleted
// the pointer is null and nothing happens.
void MindMapEditor::closeContactCard(ContactCardModel *) {
    if (m_contactCardPopup)
        m_contactCardPopup->close();
}

void MindMapEditor::closeContactPicker(ContactPickerModel *) {
    if (m_contactPickerPopup)
        m_contactPickerPopup->close();
}

} // namespace quorvix
