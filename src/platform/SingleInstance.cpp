#include "platform/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

Q_LOGGING_CATEGORY(lcSingleInstance, "dorvik.singleinstance")

namespace {

QString lockPath(const QString &name)
{
    const QString path = QDir::isAbsolutePath(name) ? name : QDir::temp().filePath(name);
    return path + u".lock"_s;
}

} // namespace

SingleInstance::SingleInstance(QString name, QString acceptedScheme, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_acceptedScheme(std::move(acceptedScheme)),
      m_server(new QLocalServer(this)), m_lock(lockPath(m_name))
{
    // Only a lock whose process has ended is stale, however old it is.
    m_lock.setStaleLockTime(0);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::nameForProfile(const QString &profile)
{
    // The runtime folder belongs to the user alone (mode 0700), unlike /tmp.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(u"dorvik-"_s + profile + u".socket"_s);
}

SingleInstance::HandOver SingleInstance::handOver(const QString &name, const QByteArray &message,
                                                  std::chrono::milliseconds timeout)
{
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::WriteOnly);
    if (!socket.waitForConnected(int(timeout.count()))) {
        const bool isAbsent = socket.error() == QLocalSocket::ServerNotFoundError ||
                              socket.error() == QLocalSocket::ConnectionRefusedError;
        return isAbsent ? HandOver::noInstance : HandOver::failed;
    }
    if (socket.write(message) != message.size())
        return HandOver::failed;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(timeout.count())))
            return HandOver::failed;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(timeout.count()));
    return HandOver::delivered;
}

SingleInstance::Listen SingleInstance::listen()
{
    if (!m_lock.isLocked() && !m_lock.tryLock(0)) {
        return m_lock.error() == QLockFile::LockFailedError ? Listen::anotherInstance
                                                            : Listen::failed;
    }
    // Qt puts a socket with access options in place by renaming, which would
    // silently replace a live one; the lock above is what rules that out.
    if (m_server->listen(m_name))
        return Listen::listening;
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(m_name);
        if (m_server->listen(m_name))
            return Listen::listening;
    }
    return Listen::failed;
}

bool SingleInstance::isListening() const
{
    return m_server->isListening();
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        socket->setReadBufferSize(maxMessageBytes + 1);
        m_connections.insert(socket, Connection());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { finish(socket); });
        QTimer::singleShot(m_messageTimeout, socket,
                           [this, socket] { drop(socket, "a message that did not end in time"); });
        readFrom(socket);
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish(socket);
    }
}

// A message over the limit closes its connection at once, so that nobody can
// make the process hold an unbounded text.
void SingleInstance::readFrom(QLocalSocket *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || found->isDropped)
        return;
    found->message += socket->read(maxMessageBytes + 1 - found->message.size());
    if (found->message.size() > maxMessageBytes)
        drop(socket, "a message over 64 KiB");
}

void SingleInstance::drop(QLocalSocket *socket, const char *reason)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || found->isDropped)
        return;
    qCWarning(lcSingleInstance) << "dropped" << reason;
    found->isDropped = true;
    found->message.clear();
    socket->abort();
}

void SingleInstance::finish(QLocalSocket *socket)
{
    readFrom(socket);
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    const Connection connection = found.value();
    m_connections.erase(found);
    socket->deleteLater();
    if (!connection.isDropped)
        receive(connection.message);
}

void SingleInstance::receive(const QByteArray &message)
{
    if (message.size() > maxMessageBytes) {
        qCWarning(lcSingleInstance) << "dropped a message over 64 KiB";
        return;
    }
    if (message.isEmpty()) {
        Q_EMIT activationRequested();
        return;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(message);
    if (decoder.hasError()) {
        qCWarning(lcSingleInstance) << "dropped a message that is not UTF-8";
        return;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(m_acceptedScheme, Qt::CaseInsensitive) != 0) {
        qCWarning(lcSingleInstance) << "dropped a message that is not a URL of the app";
        return;
    }
    Q_EMIT urlReceived(url);
}
