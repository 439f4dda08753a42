#pragma once

#include <QObject>
#include <QUrl>
#include <QVersionNumber>

#include <optional>

class QNetworkAccessManager;

// Tells the user whether a newer release exists. It only reads a small JSON
// feed over HTTPS, {"version": "1.2.3", "releasePage": "https://…"}; it never
// downloads or runs anything.
//
// The feed's address is a setting of the build. Without an https feed the
// updater is not configured and checks nothing.
class Updater : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        bool isNewer = false;
        QVersionNumber latest;
        QUrl releasePage; // https only; empty otherwise
    };

    Updater(QUrl feed, QVersionNumber running, QObject *parent = nullptr);
    ~Updater() override;

    bool isConfigured() const { return m_feed.isValid() && m_feed.scheme() == u"https"; }
    // Whether start() has run; the updater checks only on request.
    bool isStarted() const { return m_started; }
    void start() { m_started = true; }

    // Starts one check now; its outcome arrives as checked() or checkFailed().
    void checkForUpdates();

    // The feed's answer, or none when it is not the expected JSON.
    static std::optional<Result> parseFeed(const QByteArray &body, const QVersionNumber &running);

Q_SIGNALS:
    void checked(const Updater::Result &result);
    void checkFailed();

private:
    QUrl m_feed;
    QVersionNumber m_running;
    QNetworkAccessManager *m_network;
    bool m_started = false;
};
