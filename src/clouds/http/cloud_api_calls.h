#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include "clouds/http/cloud_http_client.h"

namespace quorvix {

// The address of a call of a web interface: the base address's path (without
// its final "/") followed by `path` (its parts percent-encoded by the caller),
// and the query's names and values fully percent-encoded ("+" and "&" too).
QUrl cloudApiUrl(const QUrl &base, const QString &path, const QList<QPair<QString, QString>> &query = {});

// The completion of a request whose answer, when it is ok, `read` turns into
// the caller's value: `done(read(response), Error())`; a failure gets an
// empty value and the service's reading of it (`Error::fromResponse`).
template <class Error, class Read, class Done>
CloudHttpClient::Completion cloudAnswerReader(Read read, Done done) {
    return [read = std::move(read), done = std::move(done)](const CloudHttpResponse &response) {
        if (!response.ok()) {
            done(decltype(read(response))(), Error::fromResponse(response));
            return;
        }
        done(read(response), Error());
    };
}

// Requests sent one after another (a redirect, a listing's pages, an upload
// session's chunks) behind one handle: cancelling stops whichever runs, and
// nothing is reported after it.
class CloudHttpChain : public CloudHttpCancelable {
public:
    void cancel() override {
        running = false;
        inner.cancel();
    }
    bool isRunning() const override { return running; }

    CloudHttpCall inner; // the request that runs now
    bool running = true;
};

} // namespace quorvix
