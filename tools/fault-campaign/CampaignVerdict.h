#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// What the oracle found at the end of one run. Each broken check counts one;
// `firstBroken` tells the first of them in words, for the failing seed's line.
struct CampaignVerdict
{
    // The same item twice on Google, or shown twice here.
    int duplicates = 0;
    int lost = 0;
    int cacheMismatches = 0;
    int seriesBroken = 0;
    // Series recovery rows removed while Google holds their operation's change.
    int seriesRecordLost = 0;
    // Fields another client changed on Google that a save of other fields wrote over.
    int remoteFieldsOverwritten = 0;
    // Shown otherwise than the last pull read it: found after any step in
    // which a side's sync time moved, or at the end; a message naming a
    // change that does not wait; a sync time later than the last pull.
    int staleShown = 0;
    // Input the application must refuse (a link's day that does not exist)
    // that made a task or a queued row.
    int refusedInputQueued = 0;
    // Rows still stored once the user answered everything the window asks,
    // by "side/kind" ("task/create"): each is a failure.
    QMap<QString, int> leftAfterAnswers;
    // The same rows, by whether they wait for the user or for the queue.
    QMap<QString, int> leftAttention;
    QMap<QString, int> leftUncertain;
    // Each left row with its message, for the step-by-step log.
    QStringList leftRows;
    QString firstBroken;
    // Every broken check in words, in the order found.
    QStringList findings;

    bool passed() const
    {
        return duplicates == 0 && lost == 0 && cacheMismatches == 0 && seriesBroken == 0 &&
               seriesRecordLost == 0 && remoteFieldsOverwritten == 0 && staleShown == 0 &&
               refusedInputQueued == 0 && leftAfterAnswers.isEmpty() && firstBroken.isEmpty();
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
