/*
 * Turns an opened phone or e-mail link into a contact card. showPhoneContact and showEmailContact
 * both end in showContact, which checks the permission, searches the store and either reports an
 * error or hands the match to showContactPopover. Open cards stay in m_popovers with this handler
 * as their delegate, so the list and the delegate links have to be changed together.
 */
#include "formats/outputs/base_contact_handler.h"

#include "base/string_helpers.h"
#include "formats/outputs/contact_handler_editor.h"
#include "model/feedback_center.h"
#include "model/mind_map.h"
#include "platform/contact_store.h"
#include "platform/string_table.h"

namespace quorvix {

namespace {

const QString kNotFoundTitleKey = QStringLiteral("unable_to_locate_contact");

void showContactError(const QString &message) {
    FeedbackCenter::feedbackCenter().showEditorNotification(localizedString(kNotFoundTitleKey), message, 2);
}

bool ownsLinkText(const QList<ContactLabeledValue> &values, const QString &linkText) {
    for (const ContactLabeledValue &value : values)
        if (caseInsensitiveEqual(linkText, value.value))
            return true;
    return false;
}

} // namespace

BaseContactHandler::BaseContactHandler(ContactHandlerEditor *editor, std::shared_ptr<ContactStore> store)
    : m_editor(editor), m_store(std::move(store)) {}

BaseContactHandler::~BaseContactHandler() {
    // The cards are shared, so one may outlive the handler; without this it would still point to a
    // destroyed delegate when it closes.
    for (const auto &card : std::as_const(m_popovers))
        card->setDelegate(nullptr);
}

const std::shared_ptr<ContactStore> &BaseContactHandler::contactStore() {
    if (!m_store)
        m_store = std::make_shared<ContactStore>();
    return m_store;
}

QRectF BaseContactHandler::selectedNodeViewRect() const {
    if (!m_editor)
        return QRectF();
    MindMap *map = m_editor->mindMap();
    MindMapNode *node = map ? map->selectedNode() : nullptr;
    return node ? m_editor->mapRectToViewRect(node->bounds()) : QRectF();
}

void BaseContactHandler::showPhoneContact(const QString &phoneNumber) {
    showContact(phoneNumber, false);
}

void BaseContactHandler::showEmailContact(const QString &emailAddress) {
    showContact(emailAddress, true);
}

void BaseContactHandler::showContact(const QString &linkText, bool email) {
    ContactStore *store = contactStore().get();
    const ContactAuthorizationStatus status = store->authorizationStatus();
    // Only these two statuses stop here; any other goes on to the search.
    if (status == ContactAuthorizationStatus::Restricted || status == ContactAuthorizationStatus::Denied) {
        showContactError(localizedString(QStringLiteral("contact_permission_required_description")));
        return;
    }
    // Any of the contact's numbers (or addresses) counts: a link may name any
    // of them, and the card to show is the one of the contact that owns it.
    Contact match;
    const ContactKeys keys = ContactKey::Identifier | ContactKey::Names | ContactKey::PhoneNumbers |
                             ContactKey::EmailAddresses | ContactKey::PostalAddresses |
                             ContactKey::ThumbnailImageData;
    // The search ends at the first owner, so when two contacts share a number, the one enumerated
    // first is shown. match stays null when no contact owns the text.
    store->enumerateContacts(keys, [&](const Contact &contact, bool *stop) {
        if (ownsLinkText(email ? contact.emailAddresses : contact.phoneNumbers, linkText)) {
            match = contact;
            *stop = true;
        }
    });
    if (match.isNull()) {
        const char *key = email ? "no_contact_found_for_email_address" : "no_contact_found_for_phone_number";
        showContactError(localizedString(QString::fromLatin1(key)).arg(linkText));
        return;
    }
    showContactPopover(match);
}

void BaseContactHandler::showContactPopover(const Contact &contact) {
    auto card = std::make_shared<ContactCardModel>(contact);
    card->setDelegate(this);
    // Listed before it is shown, so that a card closing at once is already there for
    // popoverDidClose to remove.
    m_popovers.append(card);
    if (m_editor)
        m_editor->showContactCard(card, selectedNodeViewRect(), RectEdge::MaxY);
}

void BaseContactHandler::popoverDidClose(ContactCardModel *card) {
    // Cards are matched by address. The list may hold the last reference, so the card can be
    // destroyed here and must not be used afterwards.
    m_popovers.removeIf([card](const std::shared_ptr<ContactCardModel> &open) { return open.get() == card; });
}

void BaseContactHandler::cancelPopovers() {
    // The list is emptied first and walked as a local copy: a close that reports back finds
    // nothing left to remove, and the copy keeps each card alive until the loop has ended.
    const QList<std::shared_ptr<ContactCardModel>> open = std::exchange(m_popovers, {});
    for (const auto &card : open) {
        card->setDelegate(nullptr);
        if (m_editor)
            m_editor->closeContactCard(card.get());
    }
}

} // namespace quorvix
