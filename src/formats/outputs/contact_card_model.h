#pragma once

#include "platform/contact_store_types.h"

#include <QAbstractListModel>
#include <QImage>
#include <QSizeF>

namespace quorvix {

class ContactCardModel;

// Told when a contact card closes.
class ContactCardDelegate {
public:
    virtual ~ContactCardDelegate() = default;
    virtual void popoverDidClose(ContactCardModel *card) = 0;
};

// How a popover closes: only on an explicit close, or on a click outside it
// (transient), or on a click outside it unless it is being interacted with.
enum class PopoverBehavior : int { ApplicationDefined = 0, Transient = 1, SemiTransient = 2 };

// The contact card a canvas shows in a popover for a contact link: the
// contact's name, picture and one row per phone number, e-mail address,
// postal address and organisation, for the view that draws it.
class ContactCardModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { LabelRole = Qt::UserRole + 1, KindRole };
    enum class RowKind : int { PhoneNumber = 0, EmailAddress = 1, PostalAddress = 2, Organization = 3 };

    explicit ContactCardModel(const Contact &contact, QObject *parent = nullptr);

    const Contact &contact() const { return m_contact; }
    QString title() const { return m_contact.displayName(); }
    // The card's picture, decoded within the picture limits; null without one.
    QImage picture() const;
    // The card's size in points and how its popover closes.
    static QSizeF preferredSize() { return QSizeF(420, 350); }
    static PopoverBehavior behavior() { return PopoverBehavior::SemiTransient; }

    // Not owned; told when the view closes the card.
    void setDelegate(ContactCardDelegate *delegate) { m_delegate = delegate; }
    ContactCardDelegate *delegate() const { return m_delegate; }
    // Called by the view when its popover has closed.
    void close();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Row {
        RowKind kind;
        QString label;
        QString value;
    };
    Contact m_contact;
    QList<Row> m_rows;
    ContactCardDelegate *m_delegate = nullptr;
};

} // namespace quorvix
