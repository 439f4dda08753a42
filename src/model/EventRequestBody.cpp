#include "model/EventRequestBody.h"

using namespace Qt::Literals::StringLiterals;

QJsonObject addDescriptionAndLocation(const std::optional<QString> &description,
                                      const std::optional<QString> &location, QJsonObject body)
{
    if (description)
        body.insert(u"description"_s, *description);
    if (location)
        body.insert(u"location"_s, *location);
    return body;
}
