/*
 * Loads the store's contacts into a list with one row each and works out a row's pickable
 * properties on demand. The displayed keys given at construction steer both what reload() asks of
 * the store and what properties() offers. Picks and the closing of the view are passed on to the
 * delegate, if one is set.
 */
#include "formats/outputs/contact_picker_model.h"

#include "platform/contact_store.h"

namespace quorvix {

ContactPickerModel::ContactPickerModel(std::shared_ptr<ContactStore> store, ContactKeys displayedKeys,
                                       QObject *parent)
    : QAbstractListModel(parent), m_store(std::move(store)), m_displayedKeys(displayedKeys) {
    reload();
}

void ContactPickerModel::reload() {
    // Clearing and refilling happen between the two reset calls, as Qt requires when all rows are
    // replaced, so that attached views drop their old indexes. Without a store the list ends up
    // empty.
    beginResetModel();
    m_contacts.clear();
    // Identifier and names are requested even when they are not displayed, since data() answers
    // the display name and the identifier for each row.
    if (m_store) {
        // Pictures are not read for the list.
        const ContactKeys keys = (m_displayedKeys | ContactKey::Identifier | ContactKey::Names) &
                                 ~ContactKeys(ContactKey::ThumbnailImageData);
        m_store->enumerateContacts(keys,
                                   [this](const Contact &contact, bool *) { m_contacts.append(contact); });
    }
    endResetModel();
}

QList<ContactProperty> ContactPickerModel::properties(int row) const {
    QList<ContactProperty> found;
    if (row < 0 || row >= m_contacts.size())
        return found;
    const Contact &contact = m_contacts.at(row);
    // Empty values are skipped, so a contact with only a family name offers no given name entry.
    // The identifier travels with each property so that the delegate can look the contact up
    // again.
    const auto add = [&found, &contact](ContactPropertyKey key, const QString &label, const QString &value) {
        if (!value.isEmpty())
            found.append({contact.identifier, key, label, value});
    };
    if (m_displayedKeys & ContactKey::Names) {
        add(ContactPropertyKey::GivenName, QString(), contact.givenName);
        add(ContactPropertyKey::FamilyName, QString(), contact.familyName);
    }
    if (m_displayedKeys & ContactKey::PhoneNumbers)
        for (const ContactLabeledValue &phone : contact.phoneNumbers)
            add(ContactPropertyKey::PhoneNumber, phone.label, phone.value);
    if (m_displayedKeys & ContactKey::EmailAddresses)
        for (const ContactLabeledValue &email : contact.emailAddresses)
            add(ContactPropertyKey::EmailAddress, email.label, email.value);
    if (m_displayedKeys & ContactKey::PostalAddresses)
        for (const ContactLabeledValue &postal : contact.postalAddresses)
            add(ContactPropertyKey::PostalAddress, postal.label, postal.value);
    return found;
}

void ContactPickerModel::selectProperty(const ContactProperty &property) {
    if (m_delegate)
        m_delegate->contactPickerDidSelectContactProperty(this, property);
}

void ContactPickerModel::close() {
    if (m_delegate)
        m_delegate->contactPickerWillClose(this);
}

int ContactPickerModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_contacts.size());
}

QVariant ContactPickerModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_contacts.size())
        return QVariant();
    const Contact &contact = m_contacts.at(index.row());
    if (role == Qt::DisplayRole)
        return contact.displayName();
    if (role == IdentifierRole)
        return contact.identifier;
    return QVariant();
}

} // namespace quorvix
