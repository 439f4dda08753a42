#pragma once

#include "platform/JsonReader.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One page of a Tasks API listing: the task lists of the account
// (TaskListResponse) or the tasks of one list (TaskResponse). `Item` is a
// message with a static fromJson(QJsonObject).
template<typename Item> struct TaskPage
{
    // Absent when the page has no "items" member; that is an empty page, not an
    // error. A null "items" fails the page: Google never sends one.
    std::optional<QList<Item>> items;
    // Absent on the last page.
    std::optional<QString> nextPageToken;

    // Decodes a whole response body; any malformed item fails the whole page
    // with JsonDecodeError.
    static TaskPage decode(const QByteArray &body)
    {
        using namespace Qt::Literals::StringLiterals;
        const JsonReader reader = JsonReader::parse(body);
        TaskPage page;
        if (const auto array = reader.optionalArray(u"items"_s, JsonReader::Null::refused)) {
            QList<Item> decoded;
            decoded.reserve(array->size());
            for (const QJsonValue &element : *array)
                decoded.append(Item::fromJson(JsonReader::toObject(element, u"items"_s)));
            page.items = std::move(decoded);
        }
        page.nextPageToken = reader.optionalString(u"nextPageToken"_s);
        return page;
    }
};

struct RemoteTaskList;
struct RemoteTask;
using TaskListResponse = TaskPage<RemoteTaskList>;
using TaskResponse = TaskPage<RemoteTask>;
