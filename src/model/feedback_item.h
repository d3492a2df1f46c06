#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

namespace quorvix {

// The kind of a feedback message. Other values are accepted and shown with a
// neutral icon.
enum FeedbackState : quint64 {
    FeedbackStateInfo = 0, // information or success
    FeedbackStateWarning = 1,
    FeedbackStateError = 2,
};

// One message of the feedback centre: a title, a message, its kind, an
// optional icon and the GUID of the local map it is about.
class FeedbackItem {
public:
    FeedbackItem(const QString &title, const QString &message, quint64 state, const QImage &image = QImage(),
                 const QString &guid = QString());

    quint64 state() const { return m_state; }
    void setState(quint64 state) { m_state = state; }

    // Never null: a missing title or message answers "".
    QString title() const { return m_title.isNull() ? QStringLiteral("") : m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString message() const { return m_message.isNull() ? QStringLiteral("") : m_message; }
    void setMessage(const QString &message) { m_message = message; }

    // Replaces the state icon in the message table when set.
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }

    QString guid() const { return m_guid; }
    void setGuid(const QString &guid) { m_guid = guid; }

    // The moment the item was made.
    QDateTime timeStamp() const { return m_timeStamp; }

private:
    quint64 m_state;
    QString m_title;
    QString m_message;
    QImage m_image;
    QString m_guid;
    QDateTime m_timeStamp;
};

} // namespace quorvix
