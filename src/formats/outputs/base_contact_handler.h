#pragma once

#include "formats/outputs/contact_card_model.h"

#include <QList>
#include <QString>

#include <memory>

namespace quorvix {

class ContactHandlerEditor;
class ContactStore;

// A read-only canvas's contact handler: finds the contact that owns a linked
// phone number or e-mail address and shows its card. One per canvas view, for
// as long as the view lives; open cards stay in its list until they close.
class BaseContactHandler : public ContactCardDelegate {
public:
    // Without a store the handler opens the default address book when needed.
    explicit BaseContactHandler(ContactHandlerEditor *editor, std::shared_ptr<ContactStore> store = nullptr);
    ~BaseContactHandler() override;
    BaseContactHandler(const BaseContactHandler &) = delete;
    BaseContactHandler &operator=(const BaseContactHandler &) = delete;

    // Called when the user opens a link to a phone number or an e-mail address:
    // shows the card of the contact that has it, ignoring letter case, or an
    // error notification.
    void showPhoneContact(const QString &phoneNumber);
    void showEmailContact(const QString &emailAddress);
    void showContactPopover(const Contact &contact);

    void popoverDidClose(ContactCardModel *card) override;
    // Closes every open card (the canvas ends its editor modes).
    virtual void cancelPopovers();
    // Adding a link needs an editing view: nothing here.
    virtual void addContactLink() {}

    ContactHandlerEditor *editor() const { return m_editor; }
    const QList<std::shared_ptr<ContactCardModel>> &popovers() const { return m_popovers; }

protected:
    // The address book, opened on first use.
    const std::shared_ptr<ContactStore> &contactStore();
    // The selected topic's bounds in view coordinates (empty without one).
    QRectF selectedNodeViewRect() const;

private:
    void showContact(const QString &linkText, bool email);

    ContactHandlerEditor *m_editor; // not owned
    std::shared_ptr<ContactStore> m_store;
    QList<std::shared_ptr<ContactCardModel>> m_popovers;
};

} // namespace quorvix
