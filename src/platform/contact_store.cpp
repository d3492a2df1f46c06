/*
 * Reads an address book from a folder of vCard files and turns each VCARD block into a Contact,
 * filling in only the groups of fields the caller asked for besides the identifier. cardFiles()
 * lists the files, ContentLineReader parses each into components, forEachCard() picks out the
 * cards and contactFromCard() maps their properties. Lookup by identifier is an enumeration whose
 * block stops at the first match, while contactsFromVCardData() joins the same path with text
 * already in memory. The root folder is the only state, so each enumeration or lookup that runs
 * reads the files again.
 */
#include "platform/contact_store.h"

#include "platform/application_support_folder.h"
#include "platform/content_line_reader.h"
#include "platform/quorvix_error.h"
#include "platform/string_table.h"
#include "platform/user_defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvix {

namespace {

// Only the part after the last dot counts, in any case: "team.old.VCF" is a card file,
// "team.vcf.bak" is not.
bool isCardFile(const QFileInfo &info) {
    const QString suffix = info.suffix();
    return info.isFile() && (suffix.compare(QLatin1String("vcf"), Qt::CaseInsensitive) == 0 ||
                             suffix.compare(QLatin1String("vcard"), Qt::CaseInsensitive) == 0);
}

// The first TYPE value that says more than "preferred", "voice" or "internet".
QString labelOf(const ContentLine &line) {
    // Both ways of writing several types are covered: "TYPE=pref,CELL" gives "cell", and
    // "TYPE=VOICE;TYPE=WORK" goes on to the second parameter and gives "work". Labels come out in
    // lower case.
    for (const auto &[name, values] : line.parameters) {
        if (name != QLatin1String("TYPE"))
            continue;
        for (const QString &value : values) {
            const QString type = value.trimmed().toLower();
            if (!type.isEmpty() && type != QLatin1String("pref") && type != QLatin1String("voice") &&
                type != QLatin1String("internet"))
                return type;
        }
    }
    return QString();
}

// The picture's bytes: inline base64 (vCard 2.1 and 3.0) or a "data:" address
// (vCard 4.0). A picture named by any other address is not fetched.
QByteArray pictureData(const ContentLine &line) {
    QString value = line.value;
    // The decoding below refuses any character outside the base64 alphabet, so blanks left over
    // from folded lines have to go first.
    value.remove(QLatin1Char(' '));
    value.remove(QLatin1Char('\t'));
    if (value.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        const qsizetype comma = value.indexOf(QLatin1Char(','));
        // In "data:image/png;base64,AAAA" the text before the comma must end in ";base64"; a data
        // address in another encoding gives no picture.
        if (comma < 0 || !value.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
            return QByteArray();
        value = value.mid(comma + 1);
    } else if (!line.hasParameterValue(QStringLiteral("ENCODING"), QStringLiteral("b")) &&
               !line.hasParameterValue(QStringLiteral("ENCODING"), QStringLiteral("BASE64"))) {
        // Without a declared base64 encoding the value may be a plain address, so it is not
        // decoded as picture bytes.
        return QByteArray();
    }
    // One bad character fails the whole decoding, so the result is the full picture or nothing,
    // never a damaged part.
    const auto decoded =
        QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

// The identifier is filled in whatever the keys say, because lookup compares it and
// Contact::isNull() depends on it.
Contact contactFromCard(const ContentComponent &card, const QString &fallbackIdentifier, ContactKeys keys) {
    Contact contact;
    if (const ContentLine *uid = card.property(QStringLiteral("UID")))
        contact.identifier = ContentLineReader::unescapeText(uid->value).trimmed();
    if (contact.identifier.isEmpty())
        contact.identifier = fallbackIdentifier;
    if (keys & ContactKey::Names) {
        if (const ContentLine *n = card.property(QStringLiteral("N"))) {
            // The family name comes first: "Doe;Jane;;;" gives "Doe" and "Jane". value() returns
            // an empty string for a part the card leaves out.
            const QStringList parts = ContentLineReader::splitStructured(n->value);
            contact.familyName = parts.value(0).trimmed();
            contact.givenName = parts.value(1).trimmed();
        }
        if (const ContentLine *fn = card.property(QStringLiteral("FN")))
            contact.formattedName = ContentLineReader::unescapeText(fn->value).trimmed();
        // Further parts of ORG name units within the organisation; "Library;Reading Room" keeps
        // "Library".
        if (const ContentLine *org = card.property(QStringLiteral("ORG")))
            contact.organizationName = ContentLineReader::splitStructured(org->value).value(0).trimmed();
    }
    if (keys & ContactKey::PhoneNumbers) {
        for (const ContentLine *tel : card.propertiesNamed(QStringLiteral("TEL"))) {
            QString number = ContentLineReader::unescapeText(tel->value).trimmed();
            // A number may be written as an address, so "tel:+1-555-0100" becomes "+1-555-0100"; a
            // bare "tel:" leaves nothing and is dropped below.
            if (number.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
                number = number.mid(4);
            if (!number.isEmpty())
                contact.phoneNumbers.append({labelOf(*tel), number});
        }
    }
    if (keys & ContactKey::EmailAddresses) {
        for (const ContentLine *email : card.propertiesNamed(QStringLiteral("EMAIL"))) {
            const QString address = ContentLineReader::unescapeText(email->value).trimmed();
            if (!address.isEmpty())
                contact.emailAddresses.append({labelOf(*email), address});
        }
    }
    if (keys & ContactKey::PostalAddresses) {
        for (const ContentLine *adr : card.propertiesNamed(QStringLiteral("ADR"))) {
            QStringList parts = ContentLineReader::splitStructured(adr->value);
            // Trimming comes before removeAll(), so parts holding only blanks vanish too: ";;1
            // Main St;Springfield;;12345;" becomes three lines. The position of a part is lost
            // here, so a line no longer tells whether it was the street or the city.
            for (QString &part : parts)
                part = part.trimmed();
            parts.removeAll(QString());
            if (!parts.isEmpty())
                contact.postalAddresses.append({labelOf(*adr), parts.join(QLatin1Char('\n'))});
        }
    }
    if (keys & ContactKey::ThumbnailImageData)
        if (const ContentLine *photo = card.property(QStringLiteral("PHOTO")))
            contact.thumbnailImageData = pictureData(*photo);
    return contact;
}

// Calls the block with each card of the blocks read from one file, until it stops.
bool forEachCard(const QList<ContentComponent> &components, const QString &fallbackIdentifier,
                 ContactKeys keys, const ContactStore::ContactBlock &block) {
    // Counts the cards alone, with or without a UID, so other components in the file do not shift
    // the identifiers. Three cards without UID in "friends.vcf" become "friends", "friends-1" and
    // "friends-2".
    int index = 0;
    bool stop = false;
    for (const ContentComponent &card : components) {
        if (card.name != QLatin1String("VCARD"))
            continue;
        const QString fallback =
            index == 0 ? fallbackIdentifier : fallbackIdentifier + QStringLiteral("-%1").arg(index);
        ++index;
        block(contactFromCard(card, fallback, keys), &stop);
        // The result tells the caller to leave the remaining files alone as well, not just the
        // rest of this one.
        if (stop)
            return true;
    }
    return false;
}

} // namespace

QString Contact::displayName() const {
    if (!formattedName.isEmpty())
        return formattedName;
    // Trimming removes the joining space when one of the names is missing, and leaves an empty
    // string when both are, which selects the organisation.
    const QString name = QStringList{givenName, familyName}.join(QLatin1Char(' ')).trimmed();
    return name.isEmpty() ? organizationName : name;
}

ContactStore::ContactStore(const QString &rootDirectory)
    : m_root(QDir::cleanPath(rootDirectory.isEmpty() ? defaultRootDirectory() : rootDirectory)) {}

ContactStore::~ContactStore() = default;

QString ContactStore::defaultRootDirectory() {
    return sharedDataFolder(QStringLiteral("ContactStore.Directory"), QStringLiteral("quorvix/contacts"));
}

ContactAuthorizationStatus ContactStore::authorizationStatus() const {
    return ContactAuthorizationStatus::Authorized;
}

QStringList ContactStore::cardFiles(QuorvixError *error) const {
    QStringList files;
    const QDir root(m_root);
    // Files and folders are sorted together by name, and a folder's cards take the folder's place
    // in that order. A root that does not exist gives an empty list, hence an empty address book
    // and no error.
    const QFileInfoList top = root.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : top) {
        if (entry.isDir()) {
            const QFileInfoList inner = QDir(entry.filePath()).entryInfoList(QDir::Files, QDir::Name);
            for (const QFileInfo &file : inner)
                if (isCardFile(file))
                    files.append(file.filePath());
        } else if (isCardFile(entry)) {
            files.append(entry.filePath());
        }
        // Checked after each top entry, once all cards of a folder are added. Exactly
        // MaximumCardFiles files pass; one more drops the whole list instead of cutting it short.
        if (files.size() > MaximumCardFiles) {
            setContentStoreError(error, ContactStoreErrorTooManyCards, "contact_store_error_too_many_cards",
                 QString::number(MaximumCardFiles));
            return QStringList();
        }
    }
    return files;
}

QList<Contact> ContactStore::contactsFromVCardData(const QByteArray &data, const QString &fallbackIdentifier,
                                                   ContactKeys keys, QuorvixError *error) {
    QList<Contact> contacts;
    ContentLineLimits limits;
    limits.maximumBytes = MaximumCardFileBytes;
    QList<ContentComponent> components;
    // An empty list can mean refused text or text without cards; the error tells them apart.
    if (!ContentLineReader::parse(data, &components, error, limits))
        return contacts;
    forEachCard(components, fallbackIdentifier, keys,
                [&contacts](const Contact &contact, bool *) { contacts.append(contact); });
    return contacts;
}

bool ContactStore::enumerateContacts(ContactKeys keys, const ContactBlock &block, QuorvixError *error) {
    // A local error is needed because an empty list alone does not show failure, and the caller
    // may have passed no error to look at.
    QuorvixError listError;
    const QStringList files = cardFiles(&listError);
    if (!listError.isNull()) {
        setError(error, listError);
        return false;
    }
    ContentLineLimits limits;
    limits.maximumBytes = MaximumCardFileBytes;
    for (const QString &path : files) {
        QList<ContentComponent> components;
        // Parsing is all or nothing, so a file with one unbalanced card contributes none of its
        // cards, while the other files are still read.
        if (!ContentLineReader::readFile(path, &components, nullptr, limits))
            continue;
        if (forEachCard(components, QFileInfo(path).completeBaseName(), keys | ContactKey::Identifier, block))
            return true;
    }
    return true;
}

Contact ContactStore::unifiedContactWithIdentifier(const QString &identifier, ContactKeys keys,
                                                   QuorvixError *error) {
    Contact found;
    // An empty identifier cannot name a contact, so the files are not read for it. Otherwise files
    // are read in order until the first match, which wins over later cards with the same
    // identifier.
    if (!identifier.isEmpty())
        enumerateContacts(keys, [&](const Contact &contact, bool *stop) {
            if (contact.identifier == identifier) {
                found = contact;
                *stop = true;
            }
        });
    if (found.isNull())
        setContentStoreError(error, ContactStoreErrorNotFound, "contact_store_error_not_found", identifier);
    return found;
}

} // namespace quorvix
