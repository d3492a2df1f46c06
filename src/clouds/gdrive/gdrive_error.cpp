/*
 * Turns a failed Drive answer into a value that can be asked for its kind and its text.
 * fromResponse keeps the answer and its JSON object, and fills the structured error only when
 * Drive sent one; the text methods prefer that error, then fall back to the kept JSON or the
 * failure's own text. The status tests on an error go by code(), which is 0 when no HTTP status
 * came, so a network failure matches none of them.
 */
#include "clouds/gdrive/gdrive_error.h"

#include <QJsonArray>

#include "clouds/common/cloud_listing_bounds.h"
#include "platform/string_table.h"

namespace quorvix {

GDriveError GDriveError::fromResponse(const CloudHttpResponse &response) {
    GDriveError error;
    error.m_failed = true;
    error.m_response = response;
    error.m_json = response.json();
    const QJsonValue body = error.m_json.value(QStringLiteral("error"));
    // A token endpoint sends "error" as plain text, such as "invalid_grant"; the structured error
    // then stays unset and invalidCredentials() reads the text from m_json.
    if (body.isObject()) {
        const QJsonObject object = body.toObject();
        GDriveServiceError service;
        service.code = object.value(QStringLiteral("code")).toInt();
        service.message = object.value(QStringLiteral("message")).toString();
        for (const QJsonValue &entry : object.value(QStringLiteral("errors")).toArray())
            service.reasons << entry.toObject().value(QStringLiteral("reason")).toString();
        error.m_serviceError = service;
    }
    return error;
}

int GDriveError::getGDriveErrorCode(const GDriveError &error) {
    return error.m_failed && error.m_response.status > 0 ? error.m_response.status : 0;
}

bool GDriveError::isAuthenticationError(const GDriveError &error) {
    const int code = getGDriveErrorCode(error);
    return code == 401 || (code == 400 && error.invalidCredentials());
}

GDriveError GDriveError::listingDidNotEnd() {
    GDriveError error;
    error.m_failed = true;
    error.m_listingDidNotEnd = true;
    error.m_response =
        CloudHttpResponse::failure(CloudHttpErrorKind::OtherStatus, CloudListingBounds::didNotEndText());
    return error;
}

QString GDriveError::getDefaultErrorMessage(const GDriveError &error) {
    if (error.m_serviceError)
        return error.serviceErrorText();
    if (error.m_listingDidNotEnd)
        return error.m_response.errorText;
    return QStringLiteral("%1 (%2)").arg(error.m_response.errorText, QString::number(error.code()));
}

QString GDriveError::errorDescription() const {
    if (isNull())
        return QString();
    // Checked before the 400 case, so error_description is read only when the answer carried no
    // structured error.
    if (m_serviceError)
        return serviceErrorText();
    if (code() == 400) {
        const QString description = m_json.value(QStringLiteral("error_description")).toString();
        if (!description.isEmpty())
            return description;
    }
    if (!m_response.errorText.isEmpty())
        return m_response.errorText;
    return localizedString(QStringLiteral("db_unspecified_error"));
}

QString GDriveError::serviceErrorText() const {
    // A code that is missing or not a number was read as 0: the message "Forbidden" without a code
    // in a 403 answer gives "Forbidden (403)".
    const int serviceCode = m_serviceError->code != 0 ? m_serviceError->code : code();
    return QStringLiteral("%1 (%2)").arg(m_serviceError->message, QString::number(serviceCode));
}

bool GDriveError::invalidCredentials() const {
    const int status = code();
    if (status == 401)
        return true;
    if (status != 400)
        return false;
    // toString() gives an empty text for an object, so a structured 400 never matches.
    // "invalid_grant" with "Token has been revoked" does; with "Bad Request" it does not.
    return m_json.value(QStringLiteral("error"))
                   .toString()
                   .compare(QLatin1String("invalid_grant"), Qt::CaseInsensitive) == 0 &&
           m_json.value(QStringLiteral("error_description"))
               .toString()
               .contains(QLatin1String("revoked"), Qt::CaseInsensitive);
}

bool GDriveError::hasReason(const QString &reason) const {
    return m_serviceError && m_serviceError->reasons.contains(reason);
}

bool GDriveError::isThrottledResponse(const CloudHttpResponse &response) {
    if (response.status == 429)
        return true;
    if (response.status != 403)
        return false;
    const GDriveError error = fromResponse(response);
    if (!error.m_serviceError)
        return false;
    // One throttling reason among several is enough, compared in exact case; a 403 for
    // storageQuotaExceeded alone ends in false.
    for (const QString &reason : error.m_serviceError->reasons) {
        if (reason == QLatin1String("userRateLimitExceeded") || reason == QLatin1String("rateLimitExceeded"))
            return true;
    }
    return false;
}

} // namespace quorvix
