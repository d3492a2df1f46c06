#pragma once

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QString>

namespace quorvix {

// The user's answer on access to the address book.
enum class ContactAuthorizationStatus : int { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

// What a fetch fills in of each contact; the rest stays empty.
enum class ContactKey : int {
    Identifier = 0x01,
    Names = 0x02, // given, family, formatted and organisation names
    PhoneNumbers = 0x04,
    EmailAddresses = 0x08,
    PostalAddresses = 0x10,
    ThumbnailImageData = 0x20,
};
Q_DECLARE_FLAGS(ContactKeys, ContactKey)
Q_DECLARE_OPERATORS_FOR_FLAGS(ContactKeys)

// A value of a contact with its label ("work", "home", "cell" ...; empty when none).
struct ContactLabeledValue {
    QString label;
    QString value;
};

// A person or organisation of the address book.
struct Contact {
    QString identifier; // the card's UID, else its file's name
    QString givenName;
    QString familyName;
    QString formattedName;
    QString organizationName;
    QList<ContactLabeledValue> phoneNumbers;
    QList<ContactLabeledValue> emailAddresses;
    QList<ContactLabeledValue> postalAddresses; // one line per address part, joined by line breaks
    QByteArray thumbnailImageData;              // the card's picture as stored (PNG, JPEG ...)

    bool isNull() const { return identifier.isEmpty(); }
    // The formatted name, else given and family name, else the organisation.
    QString displayName() const;
};

} // namespace quorvix
