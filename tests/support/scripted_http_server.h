#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace brovana::test {

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// One request as the server received it.
struct RecordedRequest {
    QByteArray method;   // "GET", "POST", ...
    QByteArray target;   // path with query, as sent: "/api/restaurant?since=4"
    HttpHeaders headers; // in arrival order, names as sent
    QByteArray body;

    // The first value of a header (names compare case-insensitively); empty when absent.
    QByteArray header(QByteArrayView name) const;
    bool hasHeader(QByteArrayView name) const;
    // The body parsed as JSON; null when it is empty or not JSON.
    Json json() const;
};

// What the server does with one request. Build with the factories, then chain the modifiers:
//   ScriptedResponse::json(200, {{"ok", true}}).header("Set-Cookie", "a=b").after(50ms)
struct ScriptedResponse {
    int status = 200;
    HttpHeaders headers; // sent as given; Content-Length is added unless given
    QByteArray body;
    std::chrono::milliseconds delay{0};
    bool drop = false; // close the connection without answering
    bool held = false; // answer only after ScriptedHttpServer::release()
    // When positive, the body is sent one byte at a time with this pause between bytes.
    std::chrono::milliseconds byteInterval{0};

    static ScriptedResponse json(int status, const Json& body);
    static ScriptedResponse raw(int status, QByteArray contentType, QByteArray body);
    // No answer: the connection is closed once the request has arrived. Qt's client sends a
    // request whose connection closed unanswered once more on a new connection, so the retry
    // takes the next queued response; to fail a request, drop it twice or use a handler that
    // drops every request to that path.
    static ScriptedResponse dropConnection();

    ScriptedResponse& header(QByteArray name, QByteArray value);
    ScriptedResponse& after(std::chrono::milliseconds wait);
    ScriptedResponse& heldUntilRelease();
    ScriptedResponse& trickled(std::chrono::milliseconds interval);
};

// An HTTP/1.1 server on 127.0.0.1 (a free port) for tests, running on the thread's event loop
// (drive it with QCoro::waitFor). Requests are answered from the queue of enqueued responses in
// arrival order; when the queue is empty the handler answers; without one the answer is 500
// {"error": "No scripted response"}. Bodies must come with Content-Length (chunked uploads are not
// read). Connections are kept alive.
class ScriptedHttpServer final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    explicit ScriptedHttpServer(QObject* parent = nullptr);
    ~ScriptedHttpServer() override;

    // "http://127.0.0.1:<port>", usable as a server address.
    QString origin() const;
    quint16 port() const;

    void enqueue(ScriptedResponse response);
    void setHandler(Handler handler);
    // Sends every held answer, and lets later held answers go at once.
    void release();
    // Stops listening and closes every connection: later requests are refused.
    void stop();
    // Listens again on the same port after stop().
    void resume();

    const std::vector<RecordedRequest>& requests() const { return m_requests; }

signals:
    void requestReceived(const brovana::test::RecordedRequest& request);

private:
    struct Connection;

    void acceptConnections();
    void readFrom(Connection& connection);
    void answer(const RecordedRequest& request, QPointer<QTcpSocket> socket);
    void respond(ScriptedResponse response, QPointer<QTcpSocket> socket);
    static void write(const ScriptedResponse& response, QPointer<QTcpSocket> socket);

    QTcpServer* m_server;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::deque<ScriptedResponse> m_queue;
    Handler m_handler;
    std::vector<RecordedRequest> m_requests;
    std::vector<std::pair<ScriptedResponse, QPointer<QTcpSocket>>> m_held;
    bool m_released = false;
};

} // namespace brovana::test
