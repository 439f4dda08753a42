/*
 * Decides what happens to the local store and the stored account address when the user signs in or
 * out. A sign-in with no stored address binds the store to it, the same address leaves the store
 * as it is, and a different one stops the controllers and counts the unsent rows. With none, the
 * store is emptied at once; otherwise the new address waits in m_askedFor until answer() is
 * called. Store changes run inside saveOrUndo, and the address setting is written only after that
 * returns, so a failure keeps the old binding and ends in a sign-out.
 */
#include "fault-campaign/CampaignAccountGuard.h"

#include "fault-campaign/CampaignWorld.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/account/GoogleSignInService.h"
#include "sync/calendar/CalendarSyncController.h"
#include "sync/events/CalendarMutationController.h"
#include "sync/series/CalendarSplitIntentRebinding.h"
#include "sync/taskqueue/TaskMutationController.h"
#include "sync/tasks/TaskSyncController.h"

namespace {

// unsentChangeCount and deleteAllRows share this test, so the number in the question covers the
// same kinds of pending calendar rows as the switch deletes.
bool isSplitRecoveryKind(const QString &kind)
{
    return kind == PendingCalendarKind::seriesSplit ||
           kind == PendingCalendarKind::archivedSeriesSplit;
}

template<typename R> void deleteAll(ModelContext &context)
{
    for (const auto &row : context.fetch<R>())
        context.remove(row);
}

} // namespace

CampaignAccountGuard::CampaignAccountGuard(CampaignWorld &world) : m_world(world)
{}

void CampaignAccountGuard::stopControllers()
{
    m_world.taskSync().stop();
    m_world.calendarSync().stop();
    m_world.tasks().reset();
    m_world.events().stop();
    m_world.disownHeldRequests();
}

void CampaignAccountGuard::handleSignedOut()
{
    m_askedFor.clear();
    stopControllers();
}

void CampaignAccountGuard::signOut()
{
    stopControllers();
    m_world.signIn().signOut();
}

CampaignAccountGuard::Outcome CampaignAccountGuard::handleSignIn()
{
    // A question about an earlier sign-in is answered by this one.
    m_askedFor.clear();
    const QString email = m_world.signIn().state().email();
    Settings &settings = m_world.settings();
    const auto stored = settings.string(SettingsKeys::cachedGoogleAccountEmail);
    if (!stored)
        return bindFirstAccount(email);
    if (*stored == email)
        return Outcome::sameAccount;
    // The controllers are stopped before the rows are counted and stay stopped while the question
    // waits.
    stopControllers();
    qsizetype unsent = 0;
    try {
        unsent = unsentChangeCount();
    } catch (...) {
        return failGuard();
    }
    if (unsent == 0)
        return switchAccount(email);
    m_askedFor = email;
    return Outcome::question;
}

CampaignAccountGuard::Outcome CampaignAccountGuard::answer(bool deleteAndSwitch)
{
    // Copied before the field is cleared, so that a second answer finds it empty and returns
    // without touching the store.
    const QString email = m_askedFor;
    m_askedFor.clear();
    // The answer holds only while the service is still signed in with the address that was asked
    // about. After a sign-out or another sign-in, nothing is deleted.
    if (email.isEmpty() || m_world.signIn().state() != GoogleSignInService::State::signedIn(email))
        return Outcome::signedOut;
    if (deleteAndSwitch)
        return switchAccount(email);
    signOut();
    return Outcome::signedOut;
}

CampaignAccountGuard::Outcome CampaignAccountGuard::bindFirstAccount(const QString &email)
{
    ModelContext &context = m_world.context();
    try {
        context.saveOrUndo(
            [&] { CalendarSplitIntentRebinding::rebindSplitIntents(email, context, false); });
    } catch (...) {
        return failGuard();
    }
    // Written only after the save: if the rebinding throws, the setting stays unset and the next
    // sign-in comes through here again.
    m_world.settings().setValue(SettingsKeys::cachedGoogleAccountEmail, email);
    return Outcome::firstAccount;
}

qsizetype CampaignAccountGuard::unsentChangeCount() const
{
    const ModelContext &context = m_world.context();
    qsizetype count = context.count<PendingTaskMutation>();
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (!isSplitRecoveryKind(row->kind()))
            ++count;
    }
    return count;
}

CampaignAccountGuard::Outcome CampaignAccountGuard::switchAccount(const QString &email)
{
    stopControllers();
    ModelContext &context = m_world.context();
    try {
        // Rebinding and deletion form one unit, so a failure in either leaves the old account's
        // rows in place.
        context.saveOrUndo([&] {
            CalendarSplitIntentRebinding::rebindSplitIntents(email, context, false);
            deleteAllRows();
        });
    } catch (...) {
        return failGuard();
    }
    // The sync marks go only once the rows are gone, because a failed switch keeps the old rows
    // and still needs them.
    m_world.taskSync().forgetLastSync();
    m_world.calendarSync().forgetLastSync();
    m_world.settings().remove(SettingsKeys::tasksUpdatedSinceByList);
    m_world.settings().remove(SettingsKeys::deletedGoogleTaskKeys);
    m_world.settings().setValue(SettingsKeys::cachedGoogleAccountEmail, email);
    return Outcome::switched;
}

void CampaignAccountGuard::deleteAllRows()
{
    ModelContext &context = m_world.context();
    deleteAll<TaskListRecord>(context);
    deleteAll<TaskRecord>(context);
    deleteAll<PendingTaskMutation>(context);
    deleteAll<CalendarRecord>(context);
    deleteAll<CalendarEventRecord>(context);
    // No deleteAll here: the split recovery rows have to outlive the switch, and switchAccount has
    // just run the rebinding for the new address.
    for (const auto &row : context.fetch<PendingCalendarMutation>()) {
        if (!isSplitRecoveryKind(row->kind()))
            context.remove(row);
    }
}

// As in the window: the failed step has taken back its own changes, and what
// an earlier failed save left pending stays for the next save.
CampaignAccountGuard::Outcome CampaignAccountGuard::failGuard()
{
    signOut();
    return Outcome::signedOut;
}
