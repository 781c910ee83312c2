/*
 * Takes TCP connections on the loopback address and cuts what each one sends into jobs, a job
 * ending with its status query. The mode is looked at when a connection is accepted, so a later
 * switch leaves open connections as they are. Unfinished bytes wait in a property of their own
 * socket, so parallel senders do not mix.
 */
#include "sandbox/printer/virtual_printer.h"

#include "sandbox/printer/escpos_text.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace brovana::sandbox {

namespace {

// DLE EOT 1's answer: online, no error (bits 1 and 4 are always set).
constexpr char readyStatus = 0x12;
// What a dropping printer reads of a job before it closes the connection.
constexpr qint64 droppedAfter = 8;

} // namespace

VirtualPrinter::VirtualPrinter(QObject* parent)
    : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, &VirtualPrinter::accept);
}

VirtualPrinter::~VirtualPrinter() = default;

bool VirtualPrinter::listen(quint16 port) {
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return false;
    // Kept so that setMode can reopen the same port after Refuse, even when the system chose it.
    m_port = m_server.serverPort();
    return true;
}

void VirtualPrinter::setMode(Mode mode) {
    m_mode = mode;
    if (mode == Mode::Refuse)
        m_server.close();
    else if (!m_server.isListening())
        m_server.listen(QHostAddress::LocalHost, m_port);
}

void VirtualPrinter::accept() {
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        ++m_connections;
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (m_mode == Mode::Stall) {
            // Never read: the job stays in the connection until the sender gives up.
            socket->setReadBufferSize(1);
            continue;
        }
        socket->setProperty("dropping", m_mode == Mode::Drop);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        // Bytes may have arrived before readyRead was connected, and no signal would come for
        // those.
        read(socket);
    }
}

void VirtualPrinter::read(QTcpSocket* socket) {
    if (socket->property("dropping").toBool()) {
        if (socket->bytesAvailable() >= droppedAfter) {
            socket->read(droppedAfter);
            socket->abort();
        }
        return;
    }
    QByteArray buffer = socket->property("job").toByteArray() + socket->readAll();
    const std::string_view bytes(buffer.constData(), static_cast<std::size_t>(buffer.size()));
    const std::size_t end = statusQueryEnd(bytes);
    if (end == std::string_view::npos) {
        socket->setProperty("job", buffer);
        return;
    }
    // Copies the bytes out of buffer, query included; what follows the query is kept for the next
    // job.
    m_jobs.emplace_back(bytes.substr(0, end));
    socket->setProperty("job", buffer.mid(static_cast<qsizetype>(end)));
    socket->write(&readyStatus, 1);
    // Emitted after the job is stored, since listeners look it up in jobs() by this index.
    emit jobTaken(static_cast<int>(m_jobs.size()) - 1);
}

} // namespace brovana::sandbox
