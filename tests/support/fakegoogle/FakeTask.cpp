/*
 * Turns a stored task into its JSON resource. The fields every task has are written first, and
 * optional ones are added when set, so a missing title, an empty parent or a false flag leaves no
 * key instead of a null or false.
 */
#include "fakegoogle/FakeTask.h"

#include "fakegoogle/FakeTime.h"

#include <QUrl>

using namespace Qt::Literals::StringLiterals;

QString FakeTask::positionText(quint64 position)
{
    // The zero padding makes text order equal to number order, and 20 digits hold the largest
    // quint64. 4294967296 becomes "00000000004294967296".
    return u"%1"_s.arg(position, 20, 10, QLatin1Char('0'));
}

QJsonObject FakeTask::toJson(const QString &listId, const QString &baseUrl) const
{
    const QString encodedList = QString::fromLatin1(QUrl::toPercentEncoding(listId));
    const QString encodedTask = QString::fromLatin1(QUrl::toPercentEncoding(id));
    QJsonObject json{
        {u"kind"_s, u"tasks#task"_s},
        {u"id"_s, id},
        {u"etag"_s, etag},
        {u"updated"_s, FakeTime::formatUtcMillis(updated)},
        {u"selfLink"_s,
         QString(baseUrl + u"/tasks/v1/lists/"_s + encodedList + u"/tasks/"_s + encodedTask)},
        {u"position"_s, positionText(position)},
        {u"status"_s, status},
        {u"webViewLink"_s, QString(u"https://tasks.google.com/task/"_s + encodedTask + u"?sa=6"_s)},
        {u"links"_s, links},
    };
    if (title)
        json.insert(u"title"_s, *title);
    if (notes)
        json.insert(u"notes"_s, *notes);
    if (!parent.isEmpty())
        json.insert(u"parent"_s, parent);
    // The day goes out as midnight UTC, for example 2024-05-10T00:00:00.000Z.
    if (due)
        json.insert(u"due"_s, QString(due->toString(Qt::ISODate) + u"T00:00:00.000Z"_s));
    if (completed)
        json.insert(u"completed"_s, FakeTime::formatUtcMillis(*completed));
    if (deleted)
        json.insert(u"deleted"_s, true);
    if (hidden)
        json.insert(u"hidden"_s, true);
    if (assignmentInfo)
        json.insert(u"assignmentInfo"_s, *assignmentInfo);
    return json;
}
