#pragma once

#include "platform/contact_store_types.h"

#include <QAbstractListModel>

#include <memory>

namespace quorvix {

class ContactPickerModel;
class ContactStore;

// The kinds of contact property a picker offers.
enum class ContactPropertyKey : int {
    GivenName = 0,
    FamilyName = 1,
    PhoneNumber = 2,
    EmailAddress = 3,
    PostalAddress = 4
};

// One property the user picked: which contact, which kind, its label and value.
struct ContactProperty {
    QString contactIdentifier;
    ContactPropertyKey key = ContactPropertyKey::GivenName;
    QString label;
    QString value;
};

// Told what the user picked and when the picker closes.
class ContactPickerDelegate {
public:
    virtual ~ContactPickerDelegate() = default;
    virtual void contactPickerDidSelectContactProperty(ContactPickerModel *picker,
                                                       const ContactProperty &property) = 0;
    virtual void contactPickerWillClose(ContactPickerModel *picker) = 0;
};

// The contact picker's contents: one row per contact of the address book, with
// the properties of the displayed keys that the user can pick.
class ContactPickerModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdentifierRole = Qt::UserRole + 1 };

    ContactPickerModel(std::shared_ptr<ContactStore> store, ContactKeys displayedKeys,
                       QObject *parent = nullptr);

    ContactKeys displayedKeys() const { return m_displayedKeys; }
    // Reads the contacts again from the store.
    void reload();
    const QList<Contact> &contacts() const { return m_contacts; }
    // The properties of the row's contact that the picker shows, in the order
    // given name, family name, phone numbers, e-mail addresses.
    QList<ContactProperty> properties(int row) const;

    // Not owned.
    void setDelegate(ContactPickerDelegate *delegate) { m_delegate = delegate; }
    ContactPickerDelegate *delegate() const { return m_delegate; }
    // Called by the view when the user picks a property, and when it closes.
    void selectProperty(const ContactProperty &property);
    void close();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<ContactStore> m_store;
    ContactKeys m_displayedKeys;
    QList<Contact> m_contacts;
    ContactPickerDelegate *m_delegate = nullptr;
};

} // namespace quorvix
