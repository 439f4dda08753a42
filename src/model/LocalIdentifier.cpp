#include "model/LocalIdentifier.h"

#include <QUuid>

QString LocalIdentifier::make()
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool LocalIdentifier::isLocal(const QString &identifier)
{
    return identifier.startsWith(prefix);
}
