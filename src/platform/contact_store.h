#pragma once

#include "platform/quorvix_error_codes.h"

#include "platform/contact_store_types.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace quorvix {

struct QuorvixError;

// The user's address book, kept as a folder of vCard files (".vcf", one or
// more cards each), the way common address-book tools keep and synchronise
// it; files of the folders directly inside the root count as well (one folder
// per address book). Cards come from outside: each file is read within a size
// limit, a card's picture is only taken from the card itself (addresses of
// pictures elsewhere are never fetched) and decoded by the caller.
class ContactStore {
public:
    // Root of the address book: the given folder, else the one set under
    // "ContactStore.Directory" in the user defaults, else
    // "$XDG_DATA_HOME/quorvix/contacts".
    explicit ContactStore(const QString &rootDirectory = QString());
    virtual ~ContactStore();
    ContactStore(const ContactStore &) = delete;
    ContactStore &operator=(const ContactStore &) = delete;

    static QString defaultRootDirectory();
    QString rootDirectory() const { return m_root; }

    // A folder of the user's own needs no permission: authorised.
    virtual ContactAuthorizationStatus authorizationStatus() const;

    // Calls the block for each contact, in file-name order, until it sets *stop.
    // Unreadable and oversized files are skipped. False only when the address
    // book has too many files to be read.
    using ContactBlock = std::function<void(const Contact &contact, bool *stop)>;
    virtual bool enumerateContacts(ContactKeys keys, const ContactBlock &block,
                                   QuorvixError *error = nullptr);
    // The contact with that identifier, or a null contact with an error.
    virtual Contact unifiedContactWithIdentifier(const QString &identifier, ContactKeys keys,
                                                 QuorvixError *error = nullptr);

    // The contacts of vCard text; the identifiers of cards without UID are made
    // from `fallbackIdentifier` (and the card's position after the first).
    static QList<Contact> contactsFromVCardData(const QByteArray &data, const QString &fallbackIdentifier,
                                                ContactKeys keys, QuorvixError *error = nullptr);

    static constexpr qint64 MaximumCardFileBytes = 4 * 1024 * 1024;
    static constexpr int MaximumCardFiles = 20000;

private:
    QStringList cardFiles(QuorvixError *error) const;

    QString m_root;
};

} // namespace quorvix
