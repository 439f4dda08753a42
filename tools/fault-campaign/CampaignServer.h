#pragma once

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class FakeGoogle;
class ManualClock;

// Google's side of a run and the folder the application keeps its files in:
// a manual clock, FakeGoogle on loopback with the run's account (two task
// lists, the primary calendar and a second one) and another account that the
// user switches to now and then (one task, one event), and a temporary
// folder. Whatever happens to the application's side, this side lives on.
class CampaignServer
{
public:
    static inline const QString account = QStringLiteral("campaign@example.com");
    // The account of the switches; nothing of the run's account may ever reach it.
    static inline const QString otherAccount = QStringLiteral("other@example.com");
    static inline const QDateTime start{QDate(2025, 3, 1), QTime(9, 0), Qt::UTC};
    // A second calendar of the account, where events are moved to.
    static inline const QString workCalendarID = QStringLiteral("work@group.calendar.google.com");

    CampaignServer();
    ~CampaignServer();

    ManualClock &clock() { return *m_clock; }
    FakeGoogle &fake() { return *m_fake; }
    quint16 port() const;
    QString folder() const { return m_folder->path(); }
    const QString &firstListID() const { return m_firstListID; }
    const QString &secondListID() const { return m_secondListID; }

private:
    void addOtherAccount();

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeGoogle> m_fake;
    QString m_firstListID;
    QString m_secondListID;
};
