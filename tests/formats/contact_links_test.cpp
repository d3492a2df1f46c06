// Contact links: finding a linked contact, picking one, and its circular picture.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "calendar_fixture.h"
#include "formats/container/qvrx_archive_reader.h"
#include "formats/outputs/base_contact_handler.h"
#include "formats/outputs/contact_card_model.h"
#include "formats/outputs/contact_handler.h"
#include "formats/outputs/contact_handler_editor.h"
#include "formats/outputs/contact_picker_model.h"
#include "model/custom_image_store.h"
#include "model/diagram_link.h"
#include "model/mind_map_format.h"
#include "platform/contact_store.h"
#include "platform/string_table.h"
#include "support/test_support.h"

using namespace quorvix;

namespace {

// The canvas as the handler sees it: records what it is asked to show and close.
class RecordingEditor : public ContactHandlerEditor {
public:
    // Set by ContactFixture once its map exists; the editor does not own it.
    MindMap *map = nullptr;
    // Shared ownership keeps each card and picker alive for the test even after the handler has
    // dropped it.
    QList<std::shared_ptr<ContactCardModel>> cards;
    QList<std::shared_ptr<ContactPickerModel>> pickers;
    // One entry for each card or picker shown, in order. Both kinds share rects and edges, so an
    // index here matches cards or pickers only while a test shows just one kind.
    QList<QRectF> rects;
    QList<RectEdge> edges;
    // Cards and pickers in one list, hence the untyped pointers. They are only counted, never
    // followed.
    QList<void *> closed;

    MindMap *mindMap() const override { return map; }
    // Shifts by 1000 so that a handler passing on map coordinates without converting them would be
    // noticed.
    QRectF mapRectToViewRect(const QRectF &rect) const override { return rect.translated(1000, 0); }
    void showContactCard(const std::shared_ptr<ContactCardModel> &card, const QRectF &rect,
                         RectEdge edge) override {
        cards << card;
        rects << rect;
        edges << edge;
    }
    void showContactPicker(const std::shared_ptr<ContactPickerModel> &picker, const QRectF &rect,
                           RectEdge edge) override {
        pickers << picker;
        rects << rect;
        edges << edge;
    }
    // Only records the request and does not call close() on the card, so the handler has to clear
    // its own list without help from the view.
    void closeContactCard(ContactCardModel *card) override { closed << card; }
    void closeContactPicker(ContactPickerModel *picker) override { closed << picker; }
};

// The fixture address book, with the access answer a test chooses.
class CountingContactStore : public ContactStore {
public:
    // Reads the contact files from the test data, so names, numbers and pictures in the tests
    // refer to those files.
    CountingContactStore() : ContactStore(test::dataPath("contacts")) {}
    ContactAuthorizationStatus status = ContactAuthorizationStatus::Authorized;
    int enumerations = 0;
    ContactAuthorizationStatus authorizationStatus() const override { return status; }
    // Counts before passing on, so a read counts even when it fails. This is how a test proves
    // that no contact was read.
    bool enumerateContacts(ContactKeys keys, const ContactBlock &block, QuorvixError *error) override {
        ++enumerations;
        return ContactStore::enumerateContacts(keys, block, error);
    }
};

// A map with one selected topic, an editor that records and a counting store. The folder and the
// document are declared before the map that uses them, so they are destroyed after it.
struct ContactFixture {
    QTemporaryDir images;
    test::UndoDocument document;
    MindMap map{&document, std::make_shared<CustomImageStore>(images.path())};
    MindMapNode *topic = nullptr;
    RecordingEditor editor;
    std::shared_ptr<CountingContactStore> store = std::make_shared<CountingContactStore>();
    test::NotificationRecorder recorder;

    ContactFixture() {
        map.newMindMap(QString(), false);
        MindMapNode *theme = map.addNode(nullptr, QPointF(0, 0));
        topic = map.addNode(theme, QPointF(200, 50));
        topic->setText(QStringLiteral("Call"), TextFormatPlain);
        // The handler works on the selected topic: cards open beside it, and a picked contact is
        // linked to it.
        map.setSelectedNode(topic);
        editor.map = &map;
    }
};

// Finds a property by contact and kind. Without a value the first match is taken, which is enough
// unless the contact has several of that kind, as Ada has with two numbers. If nothing matches,
// the test is marked as failed and an empty property is returned, so the caller still runs on.
ContactProperty pickedProperty(ContactPickerModel &picker, const QString &contactId, ContactPropertyKey key,
                               const QString &value = QString()) {
    for (int row = 0; row < picker.rowCount(); ++row)
        for (const ContactProperty &p : picker.properties(row))
            if (p.contactIdentifier == contactId && p.key == key && (value.isEmpty() || p.value == value))
                return p;
    ADD_FAILURE() << "no such property of " << contactId.toStdString();
    return ContactProperty();
}

QColor pixel(const QImage &image, int x, int y) {
    return image.pixelColor(x, y);
}

} // namespace

// Each row looks up one text, either as a number or as an address, and expects the owner's card
// or, if there is none, a message naming the text. The last row shows that the two kinds are kept
// apart: a number Ada really has is not found as an address.
TEST(ContactLinks, FindsTheContactThatOwnsTheLinkedTextIgnoringCase) {
    const struct {
        const char *name;
        bool email;
        const char *linked;
        const char *contactId; // empty: no contact has it
    } cases[] = {
        {"first number", false, "+44 20 7946 0001", "ada-lovelace-1815"},
        {"second number", false, "+44 20 7946 0002", "ada-lovelace-1815"},
        {"number from a tel: address", false, "+1-555-0100", "grace-hopper-1906"},
        {"address in capitals", true, "ADA@EXAMPLE.ORG", "ada-lovelace-1815"},
        {"address in other case", true, "Grace@Navy.Example", "grace-hopper-1906"},
        {"second card of a file", true, "kurt@ias.example", "pair-1"},
        {"unknown number", false, "+1 000", ""},
        {"a number is no address", true, "+44 20 7946 0001", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ContactFixture f;
        BaseContactHandler handler(&f.editor, f.store);
        const QString linked = QString::fromUtf8(c.linked);
        if (c.email)
            handler.showEmailContact(linked);
        else
            handler.showPhoneContact(linked);
        // An empty id starts with the terminating zero, which counts as false and selects the
        // branch for no match.
        if (*c.contactId) {
            ASSERT_EQ(f.editor.cards.size(), 1);
            EXPECT_EQ(f.editor.cards.first()->contact().identifier, QString::fromUtf8(c.contactId));
            EXPECT_EQ(f.editor.edges.first(), RectEdge::MaxY);
            // The card is anchored at the topic's bounds in view coordinates, that is, moved by
            // the 1000 the recording editor adds.
            EXPECT_EQ(f.editor.rects.first(), f.topic->bounds().translated(1000, 0));
            EXPECT_EQ(handler.popovers().size(), 1);
            EXPECT_TRUE(f.recorder.shown.isEmpty());
        } else {
            EXPECT_TRUE(f.editor.cards.isEmpty());
            ASSERT_EQ(f.recorder.shown.size(), 1);
            EXPECT_EQ(f.recorder.shown.first().title, localizedString("unable_to_locate_contact"));
            EXPECT_EQ(f.recorder.shown.first().message,
                      localizedString(c.email ? "no_contact_found_for_email_address"
                                              : "no_contact_found_for_phone_number")
                          .arg(linked));
            EXPECT_EQ(f.recorder.shown.first().state, 2u);
        }
    }
}

// Looks up Ada by her first number, but the card must list all her values and not just the one
// that was linked.
TEST(ContactLinks, TheCardShowsTheContactsValuesAndPicture) {
    ContactFixture f;
    BaseContactHandler handler(&f.editor, f.store);
    handler.showPhoneContact(QStringLiteral("+44 20 7946 0001"));
    ASSERT_EQ(f.editor.cards.size(), 1);
    ContactCardModel &card = *f.editor.cards.first();
    EXPECT_EQ(card.title(), QStringLiteral("Ada Lovelace"));
    // Two numbers, then one address. Row 1 is therefore the second number and row 2 the address.
    ASSERT_EQ(card.rowCount(), 3);
    EXPECT_EQ(card.data(card.index(1), Qt::DisplayRole).toString(), QStringLiteral("+44 20 7946 0002"));
    EXPECT_EQ(card.data(card.index(1), ContactCardModel::LabelRole).toString(), QStringLiteral("work"));
    EXPECT_EQ(card.data(card.index(2), ContactCardModel::KindRole).toInt(),
              int(ContactCardModel::RowKind::EmailAddress));
    // The card shows the picture in its own shape. The linked picture in the picking test is a
    // square made from the contact's picture.
    EXPECT_EQ(card.picture().size(), QSize(64, 48));
    EXPECT_EQ(ContactCardModel::preferredSize(), QSizeF(420, 350));
    EXPECT_EQ(ContactCardModel::behavior(), PopoverBehavior::SemiTransient);
    // Closing through the model must reach the handler, or its list would keep a card that is no
    // longer on screen.
    card.close(); // the view closed the popover
    EXPECT_TRUE(handler.popovers().isEmpty());
}

// Denied and Restricted end before the store is read. NotDetermined does not: there the lookup
// goes ahead and finds the contact.
TEST(ContactLinks, WithoutAccessThePermissionMessageShowsAndNothingIsRead) {
    for (const auto status : {ContactAuthorizationStatus::Denied, ContactAuthorizationStatus::Restricted,
                              ContactAuthorizationStatus::NotDetermined}) {
        SCOPED_TRACE(int(status));
        ContactFixture f;
        f.store->status = status;
        BaseContactHandler handler(&f.editor, f.store);
        handler.showEmailContact(QStringLiteral("ada@example.org"));
        if (status == ContactAuthorizationStatus::NotDetermined) {
            EXPECT_EQ(f.store->enumerations, 1); // the first access asks the user
            EXPECT_EQ(f.editor.cards.size(), 1);
            continue;
        }
        EXPECT_EQ(f.store->enumerations, 0);
        EXPECT_TRUE(f.editor.cards.isEmpty());
        ASSERT_EQ(f.recorder.shown.size(), 1);
        EXPECT_EQ(f.recorder.shown.first().message,
                  localizedString("contact_permission_required_description"));
        EXPECT_EQ(f.recorder.shown.first().state, 2u);
    }
}

// Follows one pick to the end: the link on the topic, the picture in the image store, the picture
// inside the saved container, and undo.
TEST(ContactLinks, PickingANumberLinksTheTopicWithTheContactsCircularPicture) {
    ContactFixture f;
    ContactHandler handler(&f.editor, f.store);
    handler.addContactLink();
    ASSERT_EQ(f.editor.pickers.size(), 1);
    EXPECT_EQ(f.editor.edges.first(), RectEdge::MaxX);
    ContactPickerModel &picker = *f.editor.pickers.first();
    EXPECT_EQ(picker.rowCount(), 6);
    // Ada has two numbers, so the value is given. Picking the second proves that the chosen number
    // is linked and not just the first.
    picker.selectProperty(
        pickedProperty(picker, "ada-lovelace-1815", ContactPropertyKey::PhoneNumber, "+44 20 7946 0002"));

    DiagramLink *link = f.topic->diagramLink();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->linkType(), LinkPhoneContact);
    EXPECT_EQ(link->linkID(), QStringLiteral("+44 20 7946 0002"));
    ASSERT_TRUE(link->imageHash().startsWith('#'));
    // The link marks the picture with a leading '#'; the image store knows it by the rest, without
    // that sign.
    const QString key = link->imageHash().mid(1);
    EXPECT_EQ(key.size(), 40);
    {
        // The picture travels with the map in its container.
        QTemporaryDir otherImages;
        // A second map with an empty image folder of its own, so the file can only be found there
        // if it came out of the container.
        MindMap copy(nullptr, std::make_shared<CustomImageStore>(otherImages.path()));
        QvrxArchiveReader container(f.map.dataOfType(MindMapFormatQvrx));
        ASSERT_TRUE(container.isValid());
        container.importCustomImages(copy.imageStore().get());
        ASSERT_TRUE(copy.readFromData(container.extractMindMapDocument(), QString(), MindMapFormatXml));
        EXPECT_TRUE(QFile::exists(copy.imageStore()->customImageFilePath(key)));
    }

    // The circle in a 96 by 96 square has a radius of 48 around the middle. (20, 20) is about 40
    // from there and must be red, (8, 8) is about 57 away and must be transparent.
    const QImage picture(f.map.imageStore()->customImageFilePath(key));
    ASSERT_EQ(picture.size(), QSize(96, 96));
    const QColor red(200, 30, 40);
    // The thumbnail fills the whole square (stretched), clipped to the inscribed circle.
    for (const QPoint inside :
         {QPoint(48, 48), QPoint(48, 2), QPoint(2, 48), QPoint(93, 48), QPoint(48, 93), QPoint(20, 20)}) {
        // Puts both coordinates in one number for the failure message: (48, 2) reads 48002.
        SCOPED_TRACE(inside.x() * 1000 + inside.y());
        EXPECT_EQ(pixel(picture, inside.x(), inside.y()).rgba(), red.rgba());
    }
    for (const QPoint outside :
         {QPoint(0, 0), QPoint(95, 0), QPoint(0, 95), QPoint(95, 95), QPoint(8, 8), QPoint(87, 87)}) {
        SCOPED_TRACE(outside.x() * 1000 + outside.y());
        EXPECT_EQ(pixel(picture, outside.x(), outside.y()).alpha(), 0);
    }

    // Taken before the undo, because the topic pointer is not valid after the map has been
    // reloaded; the guid finds the topic again.
    const QString guid = f.topic->guid();
    f.document.undo.undo(); // reloads the map: the old topic is gone
    MindMapNode *again = dynamic_cast<MindMapNode *>(f.map.elementWithGuid(guid));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->diagramLink(), nullptr);
}

// The picture and the link are decided apart: a missing or too large picture still gives a link,
// only without an image, while a property that is neither a number nor an address gives no link at
// all.
TEST(ContactLinks, OnlyNumbersAndAddressesAreLinkedAndBadPicturesAreLeftOut) {
    const struct {
        const char *name;
        const char *contactId;
        ContactPropertyKey key;
        int linkType; // 0: no link
        bool picture;
    } cases[] = {
        {"e-mail address with picture", "grace-hopper-1906", ContactPropertyKey::EmailAddress,
         LinkEmailContact, true},
        {"contact without picture", "alan-turing-1912", ContactPropertyKey::PhoneNumber, LinkPhoneContact,
         false},
        {"picture above the pixel limit", "pixel-bomb", ContactPropertyKey::PhoneNumber, LinkPhoneContact,
         false},
        {"a name", "ada-lovelace-1815", ContactPropertyKey::GivenName, 0, false},
        {"a postal address", "alan-turing-1912", ContactPropertyKey::PostalAddress, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ContactFixture f;
        ContactHandler handler(&f.editor, f.store);
        handler.addContactLink();
        ContactPickerModel &picker = *f.editor.pickers.first();
        ContactProperty property;
        // The postal address is put together by hand, not looked up in the picker's rows. The
        // handler must turn it down by its kind, even though it has a value.
        if (c.key == ContactPropertyKey::PostalAddress)
            property = {QString::fromUtf8(c.contactId), c.key, QString(),
                        QStringLiteral("Hollymeade\nWilmslow")};
        else
            property = pickedProperty(picker, QString::fromUtf8(c.contactId), c.key);
        picker.selectProperty(property);
        DiagramLink *link = f.topic->diagramLink();
        if (c.linkType == 0) {
            EXPECT_EQ(link, nullptr);
            continue;
        }
        ASSERT_NE(link, nullptr);
        EXPECT_EQ(link->linkType(), c.linkType);
        EXPECT_EQ(link->linkID(), property.value);
        // A link without a picture has an empty image hash.
        EXPECT_EQ(!link->imageHash().isEmpty(), c.picture);
        if (c.picture) {
            const QImage picture(f.map.imageStore()->customImageFilePath(link->imageHash().mid(1)));
            EXPECT_EQ(picture.pixelColor(48, 48).rgba(), QColor(20, 60, 220).rgba());
            // The corner lies outside the circle, so here too the picture was clipped and not just
            // scaled.
            EXPECT_EQ(picture.pixelColor(1, 1).alpha(), 0);
        }
    }
}

// Covers three ways a popover can end: closed by the user, closed by the handler, and reported
// closed by the view after the handler has already let go of it.
TEST(ContactLinks, CancellingTheModesClosesEveryCardAndPicker) {
    ContactFixture f;
    ContactHandler handler(&f.editor, f.store);
    handler.showPhoneContact(QStringLiteral("+44 20 7946 0001"));
    handler.showEmailContact(QStringLiteral("grace@navy.example"));
    handler.addContactLink();
    // Two cards may be open at once: showing the second does not replace the first.
    ASSERT_EQ(handler.popovers().size(), 2);
    ASSERT_EQ(handler.contactPickers().size(), 1);
    f.editor.pickers.first()->close(); // closed by the user
    EXPECT_TRUE(handler.contactPickers().isEmpty());
    handler.addContactLink();
    handler.cancelPopovers();
    EXPECT_TRUE(handler.popovers().isEmpty());
    EXPECT_TRUE(handler.contactPickers().isEmpty());
    // The two cards and the second picker. The first picker was closed by the user, so the handler
    // had already dropped it and did not ask the editor to close it.
    EXPECT_EQ(f.editor.closed.size(), 3);
    // A view that reports the close afterwards finds nothing left to drop.
    f.editor.cards.first()->close();
    EXPECT_TRUE(handler.popovers().isEmpty());
}
