#include "fakegoogle/FakeWireExchange.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QTimer>

QByteArray FakeWireExchange::Reply::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QJsonObject FakeWireExchange::Reply::json() const
{
    return QJsonDocument::fromJson(body).object();
}

FakeWireExchange::FakeWireExchange(quint16 port, const QByteArray &method, const QByteArray &target,
                                   const FakeHeaderList &headers, const QByteArray &body,
                                   QObject *parent)
    : QObject(parent)
{
    QByteArray head = method + ' ' + target +
                      " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                      "\r\nConnection: close\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    if (!body.isEmpty() || method == "POST" || method == "PATCH" || method == "PUT")
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "\r\n";

    connect(&m_socket, &QTcpSocket::readyRead, this, [this] { m_received += m_socket.readAll(); });
    connect(&m_socket, &QTcpSocket::disconnected, this, &FakeWireExchange::finish);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            finish();
    });
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    m_socket.write(head + body);
}

const FakeWireExchange::Reply &FakeWireExchange::wait(std::chrono::milliseconds limit)
{
    if (!m_finished) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(this, &FakeWireExchange::finished, &loop, &QEventLoop::quit);
        timer.start(limit);
        loop.exec();
        if (!m_finished) {
            m_socket.abort();
            finish();
        }
    }
    return m_reply;
}

void FakeWireExchange::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_received += m_socket.readAll();

    const qsizetype headEnd = m_received.indexOf("\r\n\r\n");
    if (headEnd >= 0) {
        const QList<QByteArray> lines = m_received.left(headEnd).split('\n');
        const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
        m_reply.status = statusLine.value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                m_reply.headers.append(
                    {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
        }
        const qsizetype length = m_reply.header("Content-Length").toLongLong();
        m_reply.body = m_received.mid(headEnd + 4, length);
        m_reply.answered = m_reply.status > 0 && m_reply.body.size() == length;
    }
    Q_EMIT finished();
}
