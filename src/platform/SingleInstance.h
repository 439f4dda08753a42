#pragma once

#include <QHash>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

// Keeps one running process per profile and lets a later start hand its URL
// to it.
//
// The running process listens on a local socket that only its user may open.
// A later start connects and writes its message (the URL as UTF-8, or
// nothing) followed by one "\n"; the running process answers with one line,
// "accepted" or "refused: " and the reason, and closes. The later start
// then exits instead of opening a second window. A message that ends by
// closing the connection, without "\n", is taken the same way but cannot
// be answered.
//
// A message is untrusted: anything the user's other programs write reaches
// it. Only a URL of the accepted scheme, parsed strictly from valid UTF-8 of
// at most maxMessageBytes, is passed on; an empty message asks for the window
// to come forward. Everything else is dropped, and the server keeps serving.
// A URL passed on may still be refused by the URL handler, whose reason is
// the answer the later start gets.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 maxMessageBytes = 64 * 1024;
    // Why a message is refused before any URL handler sees it.
    static inline const QString overLimitText =
        QStringLiteral("リンクが64 KiBを超えるため、受け付けませんでした。");
    static inline const QString notUtf8Text =
        QStringLiteral("リンクの文字をUTF-8として読めないため、受け付けませんでした。");
    static inline const QString notAppLinkText =
        QStringLiteral("Dorvikのリンク（dorvik:）ではないため、受け付けませんでした。");
    static inline const QString unfinishedText =
        QStringLiteral("リンクが時間内に届き終わらなかったため、受け付けませんでした。");
    // A connection that has not finished its message by then is closed.
    static constexpr std::chrono::milliseconds defaultMessageTimeout{5000};

    // `name` is the socket's name, an absolute path or a bare name;
    // `acceptedScheme` is compared without case.
    SingleInstance(QString name, QString acceptedScheme, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket path of `profile` in the user's runtime folder.
    static QString nameForProfile(const QString &profile);

    enum class HandOver {
        delivered,  // a running process accepted the message
        refused,    // a running process read the message and refused it
        noInstance, // nobody listens on the name
        failed,     // somebody listens but did not answer in time
    };
    // Hands `message` to the process listening on `name`; on a refusal,
    // `reason` gets the running process's reason. Of a message over the
    // limit only its first maxMessageBytes + 1 bytes are sent, for the
    // running process to refuse; it is refused even when no answer comes.
    static HandOver handOver(const QString &name, const QByteArray &message,
                             std::chrono::milliseconds timeout = std::chrono::milliseconds(3000),
                             QString *reason = nullptr);

    enum class Listen {
        listening,
        anotherInstance, // a live process already serves the name
        failed,          // the socket could not be made
    };
    // Starts serving. The process that serves a name holds a lock file next
    // to the socket for as long as it runs; while a live process holds it, no
    // other one serves the name, so that two processes never share one store.
    // A socket or lock left by a process that has ended is replaced.
    Listen listen();
    bool isListening() const;
    const QString &name() const { return m_name; }
    void setMessageTimeout(std::chrono::milliseconds timeout) { m_messageTimeout = timeout; }

    // Acts on a URL that passed the checks; returns why it will not, or none.
    using UrlHandler = std::function<std::optional<QString>(const QUrl &)>;
    void setUrlHandler(UrlHandler handler) { m_urlHandler = std::move(handler); }

    // Takes a message as if it had come over the socket: this process's own
    // command-line URL goes through the same checks. Returns the reason of
    // a refusal, or none when the message was passed on and accepted.
    std::optional<QString> receive(const QByteArray &message);

Q_SIGNALS:
    // A URL that passed the checks and that the URL handler, if any, accepted.
    void urlReceived(const QUrl &url);
    // A message refused by the checks here, with the reason its sender is
    // given. A URL handler's refusal is not repeated: the handler said it.
    void messageRefused(const QString &reason);
    void activationRequested();

private:
    struct Connection
    {
        QByteArray message;
        bool isDropped = false;
        bool isAnswered = false;
    };

    void accept();
    void readFrom(QLocalSocket *socket);
    void drop(QLocalSocket *socket, const QString &reason);
    void answer(QLocalSocket *socket, const QByteArray &message);
    QString refuse(const QString &reason);
    void finish(QLocalSocket *socket);

    QString m_name;
    QString m_acceptedScheme;
    QLocalServer *m_server;
    QLockFile m_lock;
    std::chrono::milliseconds m_messageTimeout = defaultMessageTimeout;
    UrlHandler m_urlHandler;
    QHash<QLocalSocket *, Connection> m_connections;
};
