#include "model/EventEditedFields.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

using Flag = bool EventEditedFields::*;

const std::array<std::pair<Flag, QString>, 7> namedFlags{{
    {&EventEditedFields::title, u"title"_s},
    {&EventEditedFields::times, u"times"_s},
    {&EventEditedFields::notes, u"notes"_s},
    {&EventEditedFields::location, u"location"_s},
    {&EventEditedFields::color, u"color"_s},
    {&EventEditedFields::reminders, u"reminders"_s},
    {&EventEditedFields::access, u"access"_s},
}};

} // namespace

bool EventEditedFields::isEmpty() const
{
    return *this == EventEditedFields{};
}

EventEditedFields EventEditedFields::all()
{
    EventEditedFields fields;
    for (const auto &[flag, name] : namedFlags)
        fields.*flag = true;
    return fields;
}

QString EventEditedFields::jsonString() const
{
    QJsonArray names;
    for (const auto &[flag, name] : namedFlags) {
        if (this->*flag)
            names.append(name);
    }
    return QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact));
}

std::optional<EventEditedFields> EventEditedFields::decode(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    if (!document.isArray())
        return std::nullopt;
    EventEditedFields fields;
    for (const QJsonValue &value : document.array()) {
        const auto named = std::find_if(namedFlags.cbegin(), namedFlags.cend(),
                                        [&](const auto &entry) { return value == entry.second; });
        if (!value.isString() || named == namedFlags.cend())
            return std::nullopt;
        fields.*(named->first) = true;
    }
    return fields;
}

EventEditedFields &EventEditedFields::operator|=(const EventEditedFields &other)
{
    for (const auto &[flag, name] : namedFlags)
        this->*flag = this->*flag || other.*flag;
    return *this;
}
