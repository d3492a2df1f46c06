/*
 * Adds contact links to a map from what the user picks in a contact picker. addContactLink() opens
 * a picker with this handler as its delegate; a picked phone number or e-mail address comes back
 * through the delegate call, which fetches the contact's picture and hands both to
 * addContactLinkType(). The handler shares ownership of each open picker until that picker reports
 * its closing or cancelPopovers() drops them all.
 */
#include "formats/outputs/contact_handler.h"

#include "formats/outputs/contact_handler_editor.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/image_utilities.h"
#include "model/mind_map.h"
#include "platform/contact_store.h"

#include <QPainterPath>

namespace quorvix {

ContactHandler::ContactHandler(ContactHandlerEditor *editor, std::shared_ptr<ContactStore> store)
    : BaseContactHandler(editor, std::move(store)) {}

ContactHandler::~ContactHandler() {
    // The pickers are shared with the editor, so one may outlive the handler; without this it
    // would call back into a destroyed delegate.
    for (const auto &picker : std::as_const(m_contactPickers))
        picker->setDelegate(nullptr);
}

void ContactHandler::addContactLink() {
    const ContactKeys shown = ContactKey::Names | ContactKey::PhoneNumbers | ContactKey::EmailAddresses;
    auto picker = std::make_shared<ContactPickerModel>(contactStore(), shown);
    picker->setDelegate(this);
    m_contactPickers.append(picker);
    if (editor())
        editor()->showContactPicker(picker, selectedNodeViewRect(), RectEdge::MaxX);
}

void ContactHandler::cancelPopovers() {
    BaseContactHandler::cancelPopovers();
    // The member list is emptied before the first picker is closed, so nothing that happens while
    // closing can alter the list being walked. The local copy keeps the pickers alive until the
    // loop ends.
    const QList<std::shared_ptr<ContactPickerModel>> open = std::exchange(m_contactPickers, {});
    for (const auto &picker : open) {
        picker->setDelegate(nullptr);
        if (editor())
            editor()->closeContactPicker(picker.get());
    }
}

void ContactHandler::contactPickerWillClose(ContactPickerModel *picker) {
    m_contactPickers.removeIf(
        [picker](const std::shared_ptr<ContactPickerModel> &open) { return open.get() == picker; });
}

void ContactHandler::contactPickerDidSelectContactProperty(ContactPickerModel *,
                                                           const ContactProperty &property) {
    qint32 linkType = 0;
    if (property.key == ContactPropertyKey::PhoneNumber)
        linkType = LinkPhoneContact;
    else if (property.key == ContactPropertyKey::EmailAddress)
        linkType = LinkEmailContact;
    else
        return;
    if (property.value.isEmpty())
        return;
    // The picture has to be read from the store here, because the picker loads its contacts
    // without pictures.
    addContactLinkType(linkType, property.value, getImageForContact(property.contactIdentifier));
}

QImage ContactHandler::getImageForContact(const QString &contactIdentifier) {
    const Contact contact = contactStore()->unifiedContactWithIdentifier(
        contactIdentifier, ContactKey::Identifier | ContactKey::ThumbnailImageData);
    if (contact.thumbnailImageData.isEmpty())
        return QImage();
    // Decoded within the picture limits: a card from outside may hold anything.
    const QImage thumbnail = decodeImageData(contact.thumbnailImageData);
    return thumbnail.isNull() ? QImage() : circularProfileImage(thumbnail);
}

QImage ContactHandler::circularProfileImage(const QImage &thumbnail) {
    if (thumbnail.isNull())
        return QImage();
    return unscaledImageWithDrawingBlock(MaxProfileImageSize, MaxProfileImageSize,
                                         [&thumbnail](QPainter &painter, const QRect &bounds) {
                                             // The clip must be set before drawing to keep the
                                             // corners of the square free. Proportions are not
                                             // kept: a 200 x 100 thumbnail is squeezed into the
                                             // square.
                                             QPainterPath circle;
                                             circle.addEllipse(QRectF(bounds));
                                             painter.setClipPath(circle);
                                             painter.drawImage(QRectF(bounds), thumbnail);
                                         });
}

void ContactHandler::addContactLinkType(qint32 linkType, const QString &property, const QImage &thumbnail) {
    MindMap *map = editor() ? editor()->mindMap() : nullptr;
    if (!map)
        return;
    // Stays empty without a thumbnail or image store, or when the import gives no hash; the link
    // is then added without a picture. A hash "ab12" gives the key "#ab12".
    QString imageKey;
    if (!thumbnail.isNull() && map->imageStore()) {
        const QString hash = map->imageStore()->importImage(thumbnail, MaxProfileImageSize);
        if (!hash.isEmpty())
            imageKey = QStringLiteral("#") + hash;
    }
    map->addContactLink(property, imageKey, linkType);
}

} // namespace quorvix
