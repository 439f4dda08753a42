/*
 * Converts a task's assignment details between the struct, a JSON object and stored text, and
 * derives from them what the editor shows. Writing goes from jsonString() through toJson(), and
 * decode() comes back through fromJson(), with both directions sharing the key constants. The link
 * check stands apart: it is static and judges only the link it is given.
 */
#include "model/TaskAssignmentDetails.h"

#include "model/TaskRelatedLink.h"
#include "platform/JsonReader.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString linkToTaskKey = u"linkToTask"_s;
const QString surfaceTypeKey = u"surfaceType"_s;
const QString driveResourceInfoKey = u"driveResourceInfo"_s;
const QString spaceInfoKey = u"spaceInfo"_s;
const QString driveFileIdKey = u"driveFileId"_s;
const QString resourceKeyKey = u"resourceKey"_s;
const QString spaceKey = u"space"_s;

// Tests presence, not content: an empty text is still written, and only an absent one leaves its
// key out.
void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}

} // namespace

QJsonObject TaskAssignmentDetails::toJson() const
{
    QJsonObject object;
    insertIfPresent(object, linkToTaskKey, linkToTask);
    insertIfPresent(object, surfaceTypeKey, surfaceType);
    // A resource without any members is still written, as an empty object, so that it differs from
    // an absent one.
    if (driveResourceInfo) {
        QJsonObject drive;
        insertIfPresent(drive, driveFileIdKey, driveResourceInfo->driveFileId);
        insertIfPresent(drive, resourceKeyKey, driveResourceInfo->resourceKey);
        object.insert(driveResourceInfoKey, drive);
    }
    if (spaceInfo) {
        QJsonObject space;
        insertIfPresent(space, spaceKey, spaceInfo->space);
        object.insert(spaceInfoKey, space);
    }
    return object;
}

TaskAssignmentDetails TaskAssignmentDetails::fromJson(const QJsonObject &object)
{
    const JsonReader reader(object);
    TaskAssignmentDetails details;
    details.linkToTask = reader.optionalString(linkToTaskKey);
    details.surfaceType = reader.optionalString(surfaceTypeKey);
    if (const auto drive = reader.optionalObject(driveResourceInfoKey)) {
        const JsonReader driveReader(*drive);
        details.driveResourceInfo = DriveResource{driveReader.optionalString(driveFileIdKey),
                                                  driveReader.optionalString(resourceKeyKey)};
    }
    if (const auto space = reader.optionalObject(spaceInfoKey))
        details.spaceInfo = ChatSpace{JsonReader(*space).optionalString(spaceKey)};
    return details;
}

std::optional<QString> TaskAssignmentDetails::jsonString() const
{
    return toJsonText(toJson());
}

std::optional<TaskAssignmentDetails>
TaskAssignmentDetails::decode(const std::optional<QString> &text)
{
    // Stored text passes through fromJson(), so the same member rules apply to it.
    return decodeStoredObject(text,
                              [](const JsonReader &reader) { return fromJson(reader.object()); });
}

QString TaskAssignmentDetails::sourceLabel() const
{
    // An absent surfaceType equals neither text and so gets the general label at the end.
    if (surfaceType == u"DOCUMENT"_s)
        return u"Google Docs"_s;
    if (surfaceType == u"SPACE"_s)
        return u"Google Chat"_s;
    return u"Googleの割り当て元"_s;
}

std::optional<QUrl> TaskAssignmentDetails::trustedSourceURL(const std::optional<QString> &link)
{
    auto url = taskLinkHTTPSURL(link);
    if (!url)
        return std::nullopt;
    // QUrl gives the host in lower case, and non-ASCII look-alikes in Unicode
    // form, which can never equal these names.
    const QString host = url->host();
    const bool trustedHost = host == "docs.google.com"_L1 || host == "drive.google.com"_L1 ||
                             host == "chat.google.com"_L1;
    // port() is -1 when the address names none. An explicit 443 passes too, while 8443 is refused
    // even on a listed host.
    if (!trustedHost || (url->port() != -1 && url->port() != 443))
        return std::nullopt;
    return url;
}
