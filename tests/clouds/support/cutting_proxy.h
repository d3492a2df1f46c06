#pragma once

// A small HTTP proxy on a free port of 127.0.0.1 in front of a real server
// (the WebDAV test server): it passes every byte both ways, except that the
// answer to the next GET it is told to cut goes out with only half of its
// body before the connection ends, either short of its Content-Length or,
// `untilClose`, without a length, so that nothing in HTTP shows the cut.

#include <QObject>
#include <QTcpServer>
#include <QUrl>

namespace quorvix::test {

class CuttingProxy : public QObject {
public:
    explicit CuttingProxy(const QUrl &target);
    ~CuttingProxy() override;

    // The target's address with the proxy's host and port.
    QUrl address() const;
    void cutNextGet(bool untilClose);
    // GET answers cut so far.
    int cutCount() const { return m_cutCount; }

private:
    struct Pipe;
    void accept();
    void fromClient(Pipe *pipe);
    void fromUpstream(Pipe *pipe);
    void close(Pipe *pipe);

    QUrl m_target;
    QTcpServer m_server;
    QList<Pipe *> m_pipes;
    bool m_armed = false;
    bool m_untilClose = false;
    int m_cutCount = 0;
};

} // namespace quorvix::test
