/*
 * Decodes one task list: id and title are required, while a missing time just leaves updated
 * empty.
 */
#include "sync/tasks/RemoteTaskList.h"

#include "platform/JsonReader.h"
#include "platform/Rfc3339Date.h"

using namespace Qt::Literals::StringLiterals;

RemoteTaskList RemoteTaskList::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    RemoteTaskList list;
    list.id = reader.string(u"id"_s);
    list.title = reader.string(u"title"_s);
    list.updated = readRFC3339Text(reader, u"updated"_s);
    return list;
}
