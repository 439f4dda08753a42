#pragma once

#include <QSet>
#include <QString>

class FakeGoogle;
class ModelContext;
struct CampaignVerdict;

// The end's comparison of the store with Google, item by item: every live
// cached task and event is on Google with the same fields, and everything
// Google has in its lists, shown or hidden, and in the calendars the store
// pulls, is cached; and no task or event is shown twice. Nothing is excused:
// it runs once the user answered everything and the last pull ran. Only
// the tasks of a list Google deleted, which the pull hides, are left alone.
class CampaignStoreCheck
{
public:
    // `otherClientsTasks`: IDs of tasks another client made, which may
    // carry one of our titles exactly.
    static void check(FakeGoogle &fake, const QString &account, const ModelContext &context,
                      const QSet<QString> &otherClientsTasks, CampaignVerdict &verdict);

private:
    static void checkTasks(FakeGoogle &fake, const QString &account, const ModelContext &context,
                           CampaignVerdict &verdict);
    static void checkLists(FakeGoogle &fake, const QString &account, const ModelContext &context,
                           CampaignVerdict &verdict);
    static void checkEvents(FakeGoogle &fake, const QString &account, const ModelContext &context,
                            CampaignVerdict &verdict);
    static void checkTasksShownOnce(const ModelContext &context,
                                    const QSet<QString> &otherClientsTasks,
                                    CampaignVerdict &verdict);
    static void checkEventsShownOnce(const ModelContext &context, CampaignVerdict &verdict);
};
