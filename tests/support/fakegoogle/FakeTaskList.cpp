/*
 * Looks up tasks in a list and writes the list's own JSON resource, which leaves out the tasks.
 */
#include "fakegoogle/FakeTaskList.h"

#include "fakegoogle/FakeTime.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

// Finds deleted and hidden tasks too. The pointer is good until `tasks` gains or loses an element.
FakeTask *FakeTaskList::find(const QString &taskId)
{
    for (FakeTask &task : tasks) {
        if (task.id == taskId)
            return &task;
    }
    return nullptr;
}

QJsonObject FakeTaskList::toJson(const QString &baseUrl) const
{
    return QJsonObject{
        {u"kind"_s, u"tasks#taskList"_s},
        {u"id"_s, id},
        {u"etag"_s, etag},
        {u"title"_s, title},
        {u"updated"_s, FakeTime::formatUtcMillis(updated)},
        {u"selfLink"_s, QString(baseUrl + u"/tasks/v1/users/@me/lists/"_s +
                                QString::fromLatin1(QUrl::toPercentEncoding(id)))},
    };
}
