#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "clouds/http/cloud_http_request.h"

namespace quorvix {

// The structured error of Drive's JSON answers: {"error": {"code", "message",
// "errors": [{"reason", …}]}}.
struct GDriveServiceError {
    int code = 0;
    QString message;
    QStringList reasons;
};

// A failed Drive request: the answer as the HTTP layer gave it (the
// "foundation" error: its HTTP status, or 0 for a network failure) and, when
// Drive answered in its JSON error shape, the structured error. Callers
// branch on is404Error (the file is gone), is409Error (an id is taken) and
// invalidCredentials (sign in again), and show errorDescription().
class GDriveError {
public:
    GDriveError() = default; // no error
    // errorWithFoundationError: made from an answer that is not ok.
    static GDriveError fromResponse(const CloudHttpResponse &response);

    // A listing whose pages did not end (a page token answered before, or
    // past the listing limits); its text is CloudListingBounds::didNotEndText().
    static GDriveError listingDidNotEnd();

    bool isNull() const { return !m_failed; }
    bool isListingDidNotEnd() const { return m_listingDidNotEnd; }
    const CloudHttpResponse &foundationError() const { return m_response; }
    const std::optional<GDriveServiceError> &serviceError() const { return m_serviceError; }

    // The HTTP status of an HTTP error, else 0 (network failures, local files, time-outs).
    static int getGDriveErrorCode(const GDriveError &error);
    int code() const { return getGDriveErrorCode(*this); }
    // 401, or 400 with invalidCredentials().
    static bool isAuthenticationError(const GDriveError &error);
    // "message (code)": the structured error's message and code, else the failure's text and code.
    static QString getDefaultErrorMessage(const GDriveError &error);

    // "message (code)" of the structured error; else, for HTTP 400, the
    // "error_description" of the JSON answer (a token endpoint's refusal)
    // when present; else the failure's text.
    QString errorDescription() const;
    // HTTP 401, or HTTP 400 whose JSON "error" is "invalid_grant" (ignoring
    // case) and whose "error_description" mentions "revoked" (ignoring case):
    // the account must sign in again.
    bool invalidCredentials() const;
    // Drive named that reason (storageQuotaExceeded, rateLimitExceeded, …) among its errors.
    bool hasReason(const QString &reason) const;
    bool is404Error() const { return code() == 404; }
    bool is409Error() const { return code() == 409; }

    // Whether an answer says the caller is throttled: 429, or 403 with the
    // reason "userRateLimitExceeded" or "rateLimitExceeded". A throttled
    // request is tried again after a wait; it never counts as a missing file
    // or as a refused sign-in.
    static bool isThrottledResponse(const CloudHttpResponse &response);

private:
    // "message (code)" of the structured error (the HTTP status when it names no code).
    QString serviceErrorText() const;

    bool m_failed = false;
    bool m_listingDidNotEnd = false;
    CloudHttpResponse m_response;
    std::optional<GDriveServiceError> m_serviceError;
    QJsonObject m_json; // the answer's JSON object, when it was one
};

} // namespace quorvix
