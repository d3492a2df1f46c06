/*
 * Flattens one contact into a list of labelled rows, built once in the constructor and left
 * unchanged afterwards, so the model has no reset to announce. A view reads the rows through the
 * role names below, and its closing is passed on to the delegate, if one is set.
 */
#include "formats/outputs/contact_card_model.h"

#include "model/image_utilities.h"

namespace quorvix {

ContactCardModel::ContactCardModel(const Contact &contact, QObject *parent)
    : QAbstractListModel(parent), m_contact(contact) {
    for (const ContactLabeledValue &phone : contact.phoneNumbers)
        m_rows.append({RowKind::PhoneNumber, phone.label, phone.value});
    for (const ContactLabeledValue &email : contact.emailAddresses)
        m_rows.append({RowKind::EmailAddress, email.label, email.value});
    for (const ContactLabeledValue &postal : contact.postalAddresses)
        m_rows.append({RowKind::PostalAddress, postal.label, postal.value});
    // An organisation has no label, so its row carries a null one; an empty name gives no row.
    if (!contact.organizationName.isEmpty())
        m_rows.append({RowKind::Organization, QString(), contact.organizationName});
}

QImage ContactCardModel::picture() const {
    return m_contact.thumbnailImageData.isEmpty() ? QImage() : decodeImageData(m_contact.thumbnailImageData);
}

void ContactCardModel::close() {
    if (m_delegate)
        m_delegate->popoverDidClose(this);
}

int ContactCardModel::rowCount(const QModelIndex &parent) const {
    // The list is flat: a valid parent is a row, and rows have no children, as Qt expects of list
    // models.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ContactCardModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return QVariant();
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.value;
    case LabelRole:
        return row.label;
    case KindRole:
        return int(row.kind);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ContactCardModel::roleNames() const {
    return {{Qt::DisplayRole, "value"}, {LabelRole, "label"}, {KindRole, "kind"}};
}

} // namespace quorvix
