#pragma once

#include <QSet>
#include <QString>

// What the user confirms before a list's completed tasks are cleared:
// `taskIDs` are the tasks the clean-up will hide. The clean-up goes ahead only
// while a fresh preview still equals the confirmed one (sets compared as sets).
struct CompletedCleanupPreview
{
    QString listID;
    QString title;
    QSet<QString> taskIDs;
    QSet<QString> fingerprint;

    friend bool operator==(const CompletedCleanupPreview &,
                           const CompletedCleanupPreview &) = default;
};
