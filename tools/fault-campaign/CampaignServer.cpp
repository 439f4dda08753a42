/*
 * Sets up the fake Google that a campaign runs against: a main account with two task lists and an
 * added work calendar, and a second account to switch to. The constructor does all the seeding, so
 * the data is in place before a caller can ask for the port.
 */
#include "fault-campaign/CampaignServer.h"

#include "fault-campaign/CampaignSignInClient.h"

#include "fakegoogle/FakeCalendar.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakeTaskStore.h"
#include "platform/ManualClock.h"

#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

// The fake gets a plain pointer to the manual clock, so the clock must be built first and outlive
// it.
CampaignServer::CampaignServer()
    : m_folder(std::make_unique<QTemporaryDir>()), m_clock(std::make_unique<ManualClock>(start)),
      m_fake(std::make_unique<FakeGoogle>(FakeGoogle::Options{0, m_clock.get()}))
{
    m_fake->addAccount(account);
    // Tokens without expiry: runs span hours of the manual clock.
    m_fake->oauth().addAccessToken(account, CampaignSignInClient::tokenFor(account));
    addOtherAccount();
    FakeTaskStore &store = m_fake->tasks(account);
    // List IDs are assigned by the store, so they are kept here for later use; the calendar's ID
    // is chosen by this class instead.
    m_firstListID = store.taskList(FakeTaskStore::defaultListAlias).id;
    m_secondListID = store.insertList(u"仕事"_s).id;
    FakeCalendar work;
    work.id = workCalendarID;
    work.summary = u"仕事"_s;
    m_fake->calendar(account).addCalendar(work);
}

// Defaulted here, where the owned types are complete, as unique_ptr needs in order to destroy
// them.
CampaignServer::~CampaignServer() = default;

void CampaignServer::addOtherAccount()
{
    m_fake->addAccount(otherAccount);
    m_fake->oauth().addAccessToken(otherAccount, CampaignSignInClient::tokenFor(otherAccount));
    // Untagged items: a cache that keeps them after switching back shows
    // them as tasks and events the run's account lacks.
    m_fake->tasks(otherAccount)
        .insertTask(FakeTaskStore::defaultListAlias, {{u"title"_s, u"他のアカウントのタスク"_s}});
    // The event runs for one hour from the manual clock's starting time.
    const QString from = start.toString(Qt::ISODate);
    const QString until = start.addSecs(3600).toString(Qt::ISODate);
    m_fake->calendar(otherAccount)
        .insertEvent(otherAccount, {{u"summary"_s, u"他のアカウントの予定"_s},
                                    {u"start"_s, QJsonObject{{u"dateTime"_s, from}}},
                                    {u"end"_s, QJsonObject{{u"dateTime"_s, until}}}});
}

quint16 CampaignServer::port() const
{
    return m_fake->port();
}
