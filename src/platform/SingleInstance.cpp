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

const QByteArray messageEnd = QByteArrayLiteral("\n");
const QByteArray acceptedAnswer = QByteArrayLiteral("accepted");
const QByteArray refusedAnswer = QByteArrayLiteral("refused: ");
constexpr qint64 maxAnswerBytes = 1024;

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
                                                  std::chrono::milliseconds timeout,
                                                  QString *reason)
{
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::ReadWrite);
    const bool isOverLimit = message.size() > maxMessageBytes;
    if (!socket.waitForConnected(int(timeout.count()))) {
        const bool isAbsent = socket.error() == QLocalSocket::ServerNotFoundError ||
                              socket.error() == QLocalSocket::ConnectionRefusedError;
        return isAbsent ? HandOver::noInstance : HandOver::failed;
    }
    // Of a message over the limit only what shows it goes: the running
    // process reads all of it, refuses it, and says so in its window too.
    socket.write(isOverLimit ? message.left(maxMessageBytes + 1) : message + messageEnd);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(int(timeout.count()))) {
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(int(timeout.count())))
            break;
    }
    const QByteArray line = socket.readLine(maxAnswerBytes).trimmed();
    socket.disconnectFromServer();
    if (line == acceptedAnswer)
        return HandOver::delivered;
    if (!line.startsWith(refusedAnswer) && !isOverLimit)
        return HandOver::failed;
    // Over the limit, it is refused whether or not the answer made it back.
    if (reason)
        *reason = line.startsWith(refusedAnswer) ? QString::fromUtf8(line.mid(refusedAnswer.size()))
                                                 : overLimitText;
    return HandOver::refused;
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
                           [this, socket] { drop(socket, unfinishedText); });
        readFrom(socket);
        if (socket->state() == QLocalSocket::UnconnectedState)
            finish(socket);
    }
}

// A message over the limit is refused and its connection closed at once,
// so that nobody can make the process hold an unbounded text.
void SingleInstance::readFrom(QLocalSocket *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || found->isDropped || found->isAnswered)
        return;
    found->message += socket->read(maxMessageBytes + 2 - found->message.size());
    const qsizetype end = found->message.indexOf(messageEnd);
    if (end >= 0 && end <= maxMessageBytes) {
        found->isAnswered = true;
        const QByteArray message = found->message.left(end);
        found->message.clear();
        answer(socket, message);
        return;
    }
    if (found->message.size() > maxMessageBytes)
        drop(socket, overLimitText);
}

void SingleInstance::answer(QLocalSocket *socket, const QByteArray &message)
{
    const std::optional<QString> refusal = receive(message);
    const QByteArray line =
        refusal ? QByteArray(refusedAnswer + refusal->toUtf8()) : acceptedAnswer;
    socket->write(line + messageEnd);
    socket->disconnectFromServer();
}

void SingleInstance::drop(QLocalSocket *socket, const QString &reason)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end() || found->isDropped || found->isAnswered)
        return;
    refuse(reason);
    found->isDropped = true;
    found->message.clear();
    // The answer may not reach a sender that is still writing; the abort
    // that follows ends the connection either way.
    socket->write(refusedAnswer + reason.toUtf8() + messageEnd);
    socket->flush();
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
    if (!connection.isDropped && !connection.isAnswered)
        receive(connection.message);
}

std::optional<QString> SingleInstance::receive(const QByteArray &message)
{
    if (message.size() > maxMessageBytes)
        return refuse(overLimitText);
    if (message.isEmpty()) {
        Q_EMIT activationRequested();
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(message);
    if (decoder.hasError())
        return refuse(notUtf8Text);
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(m_acceptedScheme, Qt::CaseInsensitive) != 0)
        return refuse(notAppLinkText);
    if (m_urlHandler) {
        // The handler has said its own refusal where it acts.
        if (std::optional<QString> refusal = m_urlHandler(url)) {
            qCWarning(lcSingleInstance).noquote() << "refused:" << *refusal;
            return refusal;
        }
    }
    Q_EMIT urlReceived(url);
    return std::nullopt;
}

QString SingleInstance::refuse(const QString &reason)
{
    qCWarning(lcSingleInstance).noquote() << "refused:" << reason;
    Q_EMIT messageRefused(reason);
    return reason;
}
