#pragma once

#include "formats/outputs/base_contact_handler.h"
#include "formats/outputs/contact_picker_model.h"

#include <QImage>

namespace quorvix {

// The editing canvas's contact handler: also adds contact links through the
// contact picker, with the contact's picture as the link's image.
class ContactHandler : public BaseContactHandler, public ContactPickerDelegate {
public:
    explicit ContactHandler(ContactHandlerEditor *editor, std::shared_ptr<ContactStore> store = nullptr);
    ~ContactHandler() override;

    // Opens the contact picker next to the selected topic.
    void addContactLink() override;
    // Closes the open cards, then every open picker.
    void cancelPopovers() override;

    void contactPickerWillClose(ContactPickerModel *picker) override;
    // A phone number gives a phone link, an e-mail address an e-mail link;
    // other properties add nothing.
    void contactPickerDidSelectContactProperty(ContactPickerModel *picker,
                                               const ContactProperty &property) override;

    // The contact's picture drawn into a 96 x 96 circle, or a null image.
    QImage getImageForContact(const QString &contactIdentifier);
    // Stores the picture in the map's image store and gives the selected topic
    // the link, as one undoable step.
    void addContactLinkType(qint32 linkType, const QString &property, const QImage &thumbnail);

    // The circular picture of a contact's thumbnail: the whole thumbnail
    // scaled into the square, clipped to the circle inscribed in it.
    static QImage circularProfileImage(const QImage &thumbnail);

    const QList<std::shared_ptr<ContactPickerModel>> &contactPickers() const { return m_contactPickers; }

private:
    QList<std::shared_ptr<ContactPickerModel>> m_contactPickers;
};

} // namespace quorvix
