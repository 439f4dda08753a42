#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What the oracle found at the end of one run. Each broken check counts one;
// `firstBroken` tells the first of them in words, for the failing seed's line.
struct CampaignVerdict
{
    int duplicates = 0;
    int lost = 0;
    int cacheMismatches = 0;
    int seriesBroken = 0;
    // Series recovery rows removed while Google holds their operation's change.
    int seriesRecordLost = 0;
    // Fields another client changed on Google that a save of other fields wrote over.
    int remoteFieldsOverwritten = 0;
    // After the last passes: an item another client changed, with nothing of
    // it waiting here, shown otherwise than Google has it; or a sync time
    // older than the last pass that applied all of Google's changes.
    int staleShown = 0;
    // Input the application must refuse (a link's day that does not exist)
    // that made a task or a queued row.
    int refusedInputQueued = 0;
    // Pending rows left after the quiescence, by "side/kind" ("task/create").
    QMap<QString, int> leftAttention;
    QMap<QString, int> leftUncertain;
    // Each left row with its message, for the step-by-step log.
    QStringList leftRows;
    // Left rows that show no message: silently stuck.
    int stuck = 0;
    QString firstBroken;
    // Every broken check in words, in the order found.
    QStringList findings;

    bool passed() const
    {
        return duplicates == 0 && lost == 0 && cacheMismatches == 0 && seriesBroken == 0 &&
               seriesRecordLost == 0 && remoteFieldsOverwritten == 0 && staleShown == 0 &&
               refusedInputQueued == 0 && stuck == 0 && firstBroken.isEmpty();
    }
    void breakCheck(int CampaignVerdict::*counter, const QString &what)
    {
        ++(this->*counter);
        note(what);
    }
    void note(const QString &what)
    {
        findings.append(what);
        if (firstBroken.isEmpty())
            firstBroken = what;
    }
};
