#pragma once

#include <QSet>
#include <QString>

// What the user confirms before a task list is deleted. The deletion goes
// ahead only while a fresh preview still equals the confirmed one; the
// fingerprint holds one text per live task, compared as a set.
struct TaskListDeletionPreview
{
    QString listID;
    QString title;
    int openCount = 0;
    int completedCount = 0;
    QSet<QString> fingerprint;

    friend bool operator==(const TaskListDeletionPreview &,
                           const TaskListDeletionPreview &) = default;
};
