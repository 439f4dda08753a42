#include "fault-campaign/CampaignServer.h"

#include "fault-campaign/CampaignSignInClient.h"

#include "fakegoogle/FakeCalendar.h"
#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeOAuth.h"
#include "fakegoogle/FakeTaskStore.h"
#include "platform/ManualClock.h"

using namespace Qt::Literals::StringLiterals;

CampaignServer::CampaignServer()
    : m_folder(std::make_unique<QTemporaryDir>()), m_clock(std::make_unique<ManualClock>(start)),
      m_fake(std::make_unique<FakeGoogle>(FakeGoogle::Options{0, m_clock.get()}))
{
    m_fake->addAccount(account);
    // A token without expiry: runs span hours of the manual clock.
    m_fake->oauth().addAccessToken(account, CampaignSignInClient::token);
    FakeTaskStore &store = m_fake->tasks(account);
    m_firstListID = store.taskList(FakeTaskStore::defaultListAlias).id;
    m_secondListID = store.insertList(u"仕事"_s).id;
    FakeCalendar work;
    work.id = workCalendarID;
    work.summary = u"仕事"_s;
    m_fake->calendar(account).addCalendar(work);
}

CampaignServer::~CampaignServer() = default;

quint16 CampaignServer::port() const
{
    return m_fake->port();
}
