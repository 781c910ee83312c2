/*
 * Plays an HTTP/1.1 server over plain TCP sockets on one thread's event loop. Incoming bytes
 * gather in a buffer per connection, are cut into whole requests, recorded and announced, and then
 * matched with a response from the queue, the handler or the 500 fallback. That response passes an
 * optional delay, then an optional hold, and is written last. Since a peer may be gone by then,
 * sockets travel as QPointer and are checked before writing.
 */
#include "support/scripted_http_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace brovana::test {

// Stays in m_connections until the server object is destroyed, even after the peer has left, so
// the reference held by the readyRead slot remains valid. The socket pointer turns null once Qt
// deletes the socket; buffer keeps the bytes of a request that has not fully arrived.
struct ScriptedHttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
};

namespace {

constexpr QByteArrayView headerEnd = "\r\n\r\n";

// A status outside the table still gets a well-formed status line: 418 goes out as "HTTP/1.1 418
// Status".
QByteArray reasonPhrase(int status) {
    static const std::pair<int, const char*> phrases[] = {
        {200, "OK"},           {201, "Created"},      {204, "No Content"},
        {400, "Bad Request"},  {401, "Unauthorized"}, {403, "Forbidden"},
        {404, "Not Found"},    {409, "Conflict"},     {422, "Unprocessable Entity"},
        {500, "Server Error"}, {502, "Bad Gateway"},  {503, "Service Unavailable"},
    };
    const auto* found = std::find_if(std::begin(phrases), std::end(phrases),
                                     [&](const auto& entry) { return entry.first == status; });
    return found == std::end(phrases) ? QByteArray("Status") : QByteArray(found->second);
}

bool sameName(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Parses one complete request from the front of buffer and removes it; false while incomplete.
bool takeRequest(QByteArray& buffer, RecordedRequest& request) {
    // For "POST /a HTTP/1.1", "Content-Length: 2" and the body "{}", the blank line is found at
    // 35, the body starts at 39 and the request takes 41 bytes.
    const qsizetype end = buffer.indexOf(headerEnd);
    if (end < 0) {
        return false;
    }
    // Splitting at the line feed leaves a carriage return on the lines; the trimmed() calls below
    // remove it.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    HttpHeaders headers;
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0) {
            continue;
        }
        QByteArray name = lines[i].left(colon).trimmed();
        QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (sameName(name, "content-length")) {
            // Text that is not a number gives 0, so the body is then empty. If the header is
            // repeated, the last one counts.
            contentLength = value.toLongLong();
        }
        headers.emplace_back(std::move(name), std::move(value));
    }
    const qsizetype bodyStart = end + headerEnd.size();
    // Nothing has been taken from the buffer yet, so the next readyRead can parse the same request
    // again from its start.
    if (buffer.size() < bodyStart + contentLength) {
        return false;
    }
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    request.headers = std::move(headers);
    request.body = buffer.mid(bodyStart, contentLength);
    // Bytes behind the body belong to the next request on this connection and must stay.
    buffer.remove(0, bodyStart + contentLength);
    return true;
}

} // namespace

QByteArray RecordedRequest::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) {
            return value;
        }
    }
    return {};
}

bool RecordedRequest::hasHeader(QByteArrayView name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& entry) { return sameName(entry.first, name); });
}

Json RecordedRequest::json() const {
    Json value = Json::parse(body.toStdString(), nullptr, false);
    return value.is_discarded() ? Json() : value;
}

ScriptedResponse ScriptedResponse::json(int status, const Json& body) {
    return raw(status, "application/json", QByteArray::fromStdString(body.dump()));
}

ScriptedResponse ScriptedResponse::raw(int status, QByteArray contentType, QByteArray body) {
    ScriptedResponse response;
    response.status = status;
    response.headers.emplace_back("Content-Type", std::move(contentType));
    response.body = std::move(body);
    return response;
}

ScriptedResponse ScriptedResponse::dropConnection() {
    ScriptedResponse response;
    // write() looks at this flag first, so status, headers and body are ignored; a delay or a hold
    // still applies before the connection is closed.
    response.drop = true;
    return response;
}

ScriptedResponse& ScriptedResponse::header(QByteArray name, QByteArray value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

ScriptedResponse& ScriptedResponse::after(std::chrono::milliseconds wait) {
    delay = wait;
    return *this;
}

ScriptedResponse& ScriptedResponse::heldUntilRelease() {
    held = true;
    return *this;
}

ScriptedResponse& ScriptedResponse::trickled(std::chrono::milliseconds interval) {
    byteInterval = interval;
    return *this;
}

ScriptedHttpServer::ScriptedHttpServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this)) {
    // Port 0 lets the system choose a free port. It is remembered in m_port because resume() must
    // listen on the same one after close().
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        qFatal("scripted HTTP server could not listen: %s", qPrintable(m_server->errorString()));
    }
    m_port = m_server->serverPort();
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::acceptConnections);
}

// Defined here because destroying the unique_ptr elements needs the complete Connection type,
// which the header only declares.
ScriptedHttpServer::~ScriptedHttpServer() = default;

QString ScriptedHttpServer::origin() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

quint16 ScriptedHttpServer::port() const {
    return m_port;
}

void ScriptedHttpServer::enqueue(ScriptedResponse response) {
    m_queue.push_back(std::move(response));
}

void ScriptedHttpServer::setHandler(Handler handler) {
    m_handler = std::move(handler);
}

void ScriptedHttpServer::release() {
    m_released = true;
    // The list is emptied before writing, so a second release() does not send the same answers
    // again.
    auto held = std::exchange(m_held, {});
    for (auto& [response, socket] : held) {
        write(response, socket);
    }
}

void ScriptedHttpServer::stop() {
    m_server->close();
    // abort() discards data not yet sent. Queue, handler and recorded requests are kept for use
    // after resume().
    for (auto& connection : m_connections) {
        if (connection->socket) {
            connection->socket->abort();
        }
    }
}

void ScriptedHttpServer::resume() {
    if (!m_server->isListening() && !m_server->listen(QHostAddress::LocalHost, m_port)) {
        qFatal("scripted HTTP server could not listen again: %s",
               qPrintable(m_server->errorString()));
    }
}

void ScriptedHttpServer::acceptConnections() {
    // One newConnection signal can stand for several waiting connections, so they are taken until
    // none is left.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        // Refers to the heap object and not to the vector's element, so it survives the vector
        // growing.
        Connection& accepted = *connection;
        m_connections.push_back(std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, &accepted] { readFrom(accepted); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void ScriptedHttpServer::readFrom(Connection& connection) {
    if (!connection.socket) {
        return;
    }
    connection.buffer += connection.socket->readAll();
    RecordedRequest request;
    // One read can bring several requests or only part of one. Each complete one is recorded
    // before the signal, so a slot already finds it in requests().
    while (connection.socket && takeRequest(connection.buffer, request)) {
        m_requests.push_back(request);
        emit requestReceived(request);
        answer(request, connection.socket);
    }
}

void ScriptedHttpServer::answer(const RecordedRequest& request, QPointer<QTcpSocket> socket) {
    ScriptedResponse response;
    // A queued response is used up when its request arrives, not when the answer is written, so a
    // delayed one still keeps its place in the order.
    if (!m_queue.empty()) {
        response = std::move(m_queue.front());
        m_queue.pop_front();
    } else if (m_handler) {
        response = m_handler(request);
    } else {
        response = ScriptedResponse::json(500, {{"error", "No scripted response"}});
    }
    if (response.delay.count() > 0) {
        // With this as context, the timer's call is dropped if the server is destroyed first. The
        // hold is checked after the delay, so a release() in between lets the answer go out on
        // time.
        QTimer::singleShot(response.delay, this, [this, response, socket]() mutable {
            respond(std::move(response), socket);
        });
        return;
    }
    respond(std::move(response), socket);
}

void ScriptedHttpServer::respond(ScriptedResponse response, QPointer<QTcpSocket> socket) {
    if (response.held && !m_released) {
        m_held.emplace_back(std::move(response), socket);
        return;
    }
    write(response, socket);
}

void ScriptedHttpServer::write(const ScriptedResponse& response, QPointer<QTcpSocket> socket) {
    if (!socket) {
        return;
    }
    if (response.drop) {
        socket->abort();
        return;
    }
    QByteArray message = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                         reasonPhrase(response.status) + "\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : response.headers) {
        message += name + ": " + value + "\r\n";
        hasLength = hasLength || sameName(name, "content-length");
    }
    // A scripted Content-Length is sent as given, even when it differs from the body's size.
    if (!hasLength) {
        message += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    }
    message += "\r\n";
    if (response.byteInterval.count() <= 0) {
        socket->write(message + response.body);
        return;
    }
    socket->write(message);
    // As a child of the socket, the timer ends with the connection. The lambda copies the body
    // because response may be gone before the first tick. With "{}" and 10 ms, the head leaves at
    // once, "{" after about 10 ms and "}" after about 20 ms, when sent reaches 2 and the timer
    // stops. An empty body stops it on the first tick.
    auto* timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket,
                     [timer, socket, body = response.body, sent = qsizetype(0)]() mutable {
                         if (sent < body.size()) {
                             socket->write(body.mid(sent++, 1));
                         }
                         if (sent >= body.size()) {
                             timer->stop();
                             timer->deleteLater();
                         }
                     });
    timer->start(response.byteInterval);
}

} // namespace brovana::test
