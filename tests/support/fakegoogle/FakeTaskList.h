#pragma once

#include "fakegoogle/FakeTask.h"

#include <QList>

// One Google task list with its tasks, in no particular order (the store
// orders them by parent and position when it lists them).
struct FakeTaskList
{
    QString id;
    QString etag;
    QString title;
    QDateTime updated;
    QList<FakeTask> tasks;

    FakeTask *find(const QString &taskId);
    QJsonObject toJson(const QString &baseUrl) const;
};
