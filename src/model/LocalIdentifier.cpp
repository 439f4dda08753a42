#include "model/LocalIdentifier.h"

#include "platform/UuidText.h"

QString LocalIdentifier::make()
{
    return prefix + uuidText(QUuid::createUuid());
}

bool LocalIdentifier::isLocal(const QString &identifier)
{
    return identifier.startsWith(prefix);
}
