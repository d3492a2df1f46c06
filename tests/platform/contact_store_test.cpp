// The address book over a folder of vCards, judged against a second vCard reader.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/contact_store.h"
#include "platform/quorvix_error.h"
#include "support/outside_tools.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// The keys choose which fields a contact is filled with; a field not asked for stays empty, as the
// look-up by postal address alone shows.
constexpr ContactKeys kAllKeys = ContactKey::Identifier | ContactKey::Names | ContactKey::PhoneNumbers |
                                 ContactKey::EmailAddresses | ContactKey::PostalAddresses |
                                 ContactKey::ThumbnailImageData;

// Each contact is copied into the list, so the result does not depend on the reference handed to
// the callback. The order is the store's own, which the comparison with the second reader relies
// on.
QList<Contact> allContacts(ContactStore &store) {
    QList<Contact> contacts;
    store.enumerateContacts(kAllKeys, [&contacts](const Contact &c, bool *) { contacts.append(c); });
    return contacts;
}


} // namespace

// Cards are compared by index, so the store has to go through files by name and through the cards
// of a file from top to bottom, as the script does.
TEST(ContactStore, ReadsTheFixtureCardsAsASecondVCardReaderDoes) {
    QUORVIX_REQUIRE_TOOL(test::pythonHasModule("vobject"), "python3-vobject");
    const QString folder = test::dataPath("contacts");
    // vobject's reading of every card: name, numbers, addresses and the inline picture.
    const QString script = QStringLiteral(R"py(
import base64, glob, json, sys, vobject
out = []
for path in sorted(glob.glob(sys.argv[1] + "/*.vcf")):
    for card in vobject.readComponents(open(path, newline="")):
        photo = card.contents.get("photo", [None])[0]
        data = photo.value if photo is not None and isinstance(photo.value, bytes) else b""
        out.append({"fn": card.fn.value,
                    "tel": [t.value for t in card.contents.get("tel", [])],
                    "email": [e.value for e in card.contents.get("email", [])],
                    "photo": base64.b64encode(data).decode(), "hasPhoto": photo is not None})
print(json.dumps(out))
)py");
    // The script passes on picture bytes just where vobject decoded them. A picture given as an
    // address leaves "photo" empty while "hasPhoto" is still true.
    const test::ToolResult r = test::runTool(test::systemPython(), {"-c", script, folder});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QJsonArray expected = QJsonDocument::fromJson(r.out).array();

    ContactStore store(folder);
    const QList<Contact> contacts = allContacts(store);
    // Fatal on purpose: with unequal counts the pairs below would no longer belong together.
    ASSERT_EQ(contacts.size(), expected.size());
    for (int i = 0; i < contacts.size(); ++i) {
        const Contact &contact = contacts.at(i);
        const QJsonObject card = expected.at(i).toObject();
        SCOPED_TRACE(contact.displayName().toStdString());
        EXPECT_FALSE(contact.identifier.isEmpty());
        EXPECT_EQ(contact.displayName(), card["fn"].toString());
        QStringList tel, email;
        for (const ContactLabeledValue &v : contact.phoneNumbers)
            tel << v.value;
        for (const ContactLabeledValue &v : contact.emailAddresses)
            email << v.value;
        QStringList expectedTel;
        for (const QJsonValue &v : card["tel"].toArray())
            expectedTel << v.toString().remove(QRegularExpression("^tel:")); // a vCard 4.0 "tel:" address
        EXPECT_EQ(tel, expectedTel);
        EXPECT_EQ(email.size(), card["email"].toArray().size());
        // If the counts differ, the JSON array gives an undefined value past its end, which reads
        // as an empty string. The mismatch is reported and nothing crashes.
        for (int k = 0; k < email.size(); ++k)
            EXPECT_EQ(email.at(k), card["email"].toArray().at(k).toString());
        // Each card with a PHOTO must yield picture data, so a fixture whose picture lies on a
        // server would fail here. The bytes themselves are compared only where the script has
        // them.
        EXPECT_EQ(!contact.thumbnailImageData.isEmpty(), card["hasPhoto"].toBool());
        if (!card["photo"].toString().isEmpty()) {
            EXPECT_EQ(contact.thumbnailImageData,
                      QByteArray::fromBase64(card["photo"].toString().toLatin1()));
        }
    }
}

TEST(ContactStore, NamesIdentifiersAndLookUpByIdentifier) {
    ContactStore store(test::dataPath("contacts"));
    const QList<Contact> contacts = allContacts(store);
    QStringList ids;
    for (const Contact &c : contacts)
        ids << c.identifier;
    // Cards without UID are named by their file, the second card of a file by its position.
    EXPECT_TRUE(ids.contains("pair") && ids.contains("pair-1")) << ids.join(' ').toStdString();
    // Counting starts at 0 and the first card keeps the bare file name, so "pair-1" is the second.
    // Such derived names work for the look-up just as a UID does.
    const Contact goedel = store.unifiedContactWithIdentifier("pair-1", kAllKeys);
    EXPECT_EQ(goedel.familyName, QStringLiteral("Gödel"));
    EXPECT_EQ(goedel.givenName, QStringLiteral("Kurt"));
    const Contact grace = store.unifiedContactWithIdentifier("grace-hopper-1906", kAllKeys);
    // These are the first bytes of every PNG file, so the address was decoded and not kept as
    // text.
    EXPECT_TRUE(grace.thumbnailImageData.startsWith("\x89PNG")); // from the "data:" address
    EXPECT_EQ(grace.phoneNumbers.first().label, QStringLiteral("work"));
    // The identifier is not among the keys, yet the card is found: the keys limit what is filled
    // in, not what can be looked up.
    const Contact alan = store.unifiedContactWithIdentifier("alan-turing-1912", ContactKey::PostalAddresses);
    ASSERT_EQ(alan.postalAddresses.size(), 1);
    EXPECT_TRUE(alan.postalAddresses.first().value.contains("Wilmslow"));
    EXPECT_TRUE(alan.phoneNumbers.isEmpty()); // not asked for
    QuorvixError error;
    // A miss gives a null contact together with an error code, so callers can test either.
    EXPECT_TRUE(store.unifiedContactWithIdentifier("nobody", kAllKeys, &error).isNull());
    EXPECT_EQ(error.code, ContactStoreErrorNotFound);
}

TEST(ContactStore, SkipsOversizedFilesAndNeverFetchesPicturesFromElsewhere) {
    QTemporaryDir root;
    // The note alone fills the allowance, so the file is too large and its card is dropped whole,
    // name included.
    ASSERT_TRUE(test::writeFile(root.filePath("big.vcf"), "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Big\r\nNOTE:" +
                                                        QByteArray(ContactStore::MaximumCardFileBytes, 'x') +
                                                        "\r\nEND:VCARD\r\n"));
    // The one readable card lies in a subfolder, so finding it shows that the store searches below
    // its root too.
    ASSERT_TRUE(QDir(root.path()).mkdir("book"));
    ASSERT_TRUE(test::writeFile(root.filePath("book/remote.vcf"),
                          "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:remote\r\nFN:Remote\r\n"
                          "PHOTO;VALUE=uri:https://example.org/p.png\r\nEND:VCARD\r\n"));
    // With no END line the text is malformed. That costs this file alone and must not end the
    // reading of the others.
    ASSERT_TRUE(test::writeFile(root.filePath("broken.vcf"), "BEGIN:VCARD\r\nFN:Never closed\r\n"));
    ContactStore store(root.path());
    const QList<Contact> contacts = allContacts(store);
    ASSERT_EQ(contacts.size(), 1);
    EXPECT_EQ(contacts.first().identifier, QStringLiteral("remote"));
    // A picture that is only linked leaves the field empty, while the card itself is kept.
    EXPECT_TRUE(contacts.first().thumbnailImageData.isEmpty());
}
