// The editing canvas's contact picker and contact card over the fixture address book.
#include "editor_fixture.h"

#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QTemporaryDir>

#include "formats/outputs/contact_picker_model.h"
#include "model/diagram_link.h"
#include "platform/contact_store.h"

namespace quorvix {
namespace {

// Reads the address book from the test data and reports access as granted, so the outcome does not
// hang on the permission state of the machine running the test.
class GrantedContactStore : public ContactStore {
public:
    GrantedContactStore() : ContactStore(test::dataPath("contacts")) {}
    ContactAuthorizationStatus authorizationStatus() const override {
        return ContactAuthorizationStatus::Authorized;
    }
};

using test::EditorTest;

TEST_F(EditorTest, ThePickerLinksTheTopicAndALinkShowsTheCard) {
    editor->setContactStore(std::make_shared<GrantedContactStore>());
    map->setSelectedElement(a);
    editor->addContactLink();
    QWidget *picker = editor->contactPickerPopup();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    auto *contacts = picker->findChild<QListView *>(QStringLiteral("contactPickerContacts"));
    auto *properties = picker->findChild<QListWidget *>(QStringLiteral("contactPickerProperties"));
    ASSERT_TRUE(contacts && properties);
    QModelIndex ada;
    // The contact is looked up by identifier, so the order of the rows does not matter. Without a
    // match `ada` stays invalid and the assertion below stops the test.
    for (int row = 0; row < contacts->model()->rowCount(); ++row) {
        const QModelIndex index = contacts->model()->index(row, 0);
        if (index.data(ContactPickerModel::IdentifierRole).toString() == QStringLiteral("ada-lovelace-1815"))
            ada = index;
    }
    ASSERT_TRUE(ada.isValid());
    // Choosing the contact comes before reading the properties list, which is searched for this
    // contact's number.
    contacts->setCurrentIndex(ada);
    QListWidgetItem *number = nullptr;
    // Only the end of the text is compared, so an item may show something ahead of the number.
    for (int i = 0; i < properties->count(); ++i)
        if (properties->item(i)->text().endsWith(QStringLiteral("+44 20 7946 0002")))
            number = properties->item(i);
    ASSERT_TRUE(number);
    if (qEnvironmentVariableIsSet("QUORVIX_SAVE_PICTURES"))
        picker->grab().save(QStringLiteral("/tmp/contact_picker.png"));
    // Raises the list's own signal instead of simulating a key or click. `number` belongs to the
    // list and is not used again, as the picker may close here.
    emit properties->itemActivated(number);
    // A popup that is gone and one that is merely hidden both pass.
    EXPECT_FALSE(editor->contactPickerPopup() && editor->contactPickerPopup()->isVisible());
    ASSERT_TRUE(a->diagramLink());
    EXPECT_EQ(a->diagramLink()->linkType(), LinkPhoneContact);
    EXPECT_EQ(a->diagramLink()->linkID(), QStringLiteral("+44 20 7946 0002"));

    // The link's click shows the contact's card; ending the editor modes closes it.
    EXPECT_TRUE(editor->handleContactLink(LinkPhoneContact, QStringLiteral("+44 20 7946 0002")));
    QWidget *card = editor->contactCardPopup();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    auto *title = card->findChild<QLabel *>(QStringLiteral("contactCardTitle"));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->text().contains(QStringLiteral("Ada")));
    if (qEnvironmentVariableIsSet("QUORVIX_SAVE_PICTURES"))
        card->grab().save(QStringLiteral("/tmp/contact_card.png"));
    editor->cancelEditorModes();
    QApplication::processEvents();
    EXPECT_FALSE(editor->contactCardPopup() && editor->contactCardPopup()->isVisible());

    // Read-only: no picker.
    editor->setReadOnly(true);
    QApplication::processEvents();
    // processEvents() alone does not deliver deferred deletions here, so they are sent explicitly,
    // for every receiver. The last check wants a null picker, not just a hidden one, and a popup
    // still awaiting deletion could fail it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    editor->addContactLink();
    EXPECT_FALSE(editor->contactPickerPopup());
}

} // namespace
} // namespace quorvix
