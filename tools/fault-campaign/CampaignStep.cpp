#include "fault-campaign/CampaignStep.h"

using namespace Qt::Literals::StringLiterals;

QString CampaignStep::kindName(Kind kind)
{
    switch (kind) {
    case Kind::createTask:
        return u"createTask"_s;
    case Kind::createSubtask:
        return u"createSubtask"_s;
    case Kind::createRepeatingTask:
        return u"createRepeatingTask"_s;
    case Kind::editTask:
        return u"editTask"_s;
    case Kind::toggleTask:
        return u"toggleTask"_s;
    case Kind::moveTask:
        return u"moveTask"_s;
    case Kind::reparentTask:
        return u"reparentTask"_s;
    case Kind::reorderTask:
        return u"reorderTask"_s;
    case Kind::deleteTask:
        return u"deleteTask"_s;
    case Kind::deleteTaskThenUndo:
        return u"deleteTaskThenUndo"_s;
    case Kind::createEvent:
        return u"createEvent"_s;
    case Kind::createRecurringEvent:
        return u"createRecurringEvent"_s;
    case Kind::editEvent:
        return u"editEvent"_s;
    case Kind::deleteEvent:
        return u"deleteEvent"_s;
    case Kind::deleteEventThenUndo:
        return u"deleteEventThenUndo"_s;
    case Kind::editOccurrence:
        return u"editOccurrence"_s;
    case Kind::deleteOccurrence:
        return u"deleteOccurrence"_s;
    case Kind::restoreOccurrence:
        return u"restoreOccurrence"_s;
    case Kind::moveEvent:
        return u"moveEvent"_s;
    case Kind::changeTimeZone:
        return u"changeTimeZone"_s;
    case Kind::splitSeries:
        return u"splitSeries"_s;
    case Kind::trimSeries:
        return u"trimSeries"_s;
    case Kind::editSeries:
        return u"editSeries"_s;
    case Kind::deleteSeries:
        return u"deleteSeries"_s;
    case Kind::discardSeriesRecord:
        return u"discardSeriesRecord"_s;
    case Kind::signOutAndIn:
        return u"signOutAndIn"_s;
    case Kind::switchAccount:
        return u"switchAccount"_s;
    case Kind::remoteTaskEdit:
        return u"remoteTaskEdit"_s;
    case Kind::remoteEventEdit:
        return u"remoteEventEdit"_s;
    case Kind::createLikeNamedTask:
        return u"createLikeNamedTask"_s;
    case Kind::advanceClock:
        return u"advanceClock"_s;
    case Kind::runQueues:
        return u"runQueues"_s;
    case Kind::syncPasses:
        return u"syncPasses"_s;
    case Kind::crash:
        return u"crash"_s;
    case Kind::storeWritesFail:
        return u"storeWritesFail"_s;
    }
    return u"?"_s;
}
