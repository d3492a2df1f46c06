#pragma once

#include <utility>

#include "clouds/auth/cloud_oauth_session.h"
#include "clouds/http/cloud_api_calls.h"

namespace quorvix {

// The client of a service's JSON web interface over the OAuth session of the
// signed-in account: the session every request goes through, the service's
// settings (its addresses and limits) and the sending of a request whose
// answer becomes the caller's value, or the service's reading of the failure
// (`Error::fromResponse`). A service adds its calls: how each request is made
// and what of its answer is read. Completions come on the main thread from the
// event loop; a cancelled call reports nothing.
template <class Settings, class Error> class CloudApiClient {
public:
    using Progress = CloudHttpClient::Progress;

    CloudApiClient(CloudOAuthSession *session, const Settings &settings)
        : m_session(session), m_settings(settings) {}

    CloudOAuthSession *session() const { return m_session; }
    const Settings &settings() const { return m_settings; }

protected:
    // Sends the request as it is; the answer goes to `done`.
    CloudHttpCall send(const CloudHttpRequest &request, CloudHttpClient::Completion done, Progress progress = {}) {
        return m_session->send(request, std::move(done), std::move(progress));
    }
    // Sends the request; an answer that is ok becomes the completion's value through `read`.
    template <class Read, class Done>
    CloudHttpCall sendReading(const CloudHttpRequest &request, Read read, Done done, Progress progress = {}) {
        return send(request, cloudAnswerReader<Error>(std::move(read), std::move(done)), std::move(progress));
    }

    CloudOAuthSession *m_session;
    Settings m_settings;
};

} // namespace quorvix
