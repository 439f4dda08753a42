#include "platform/SecretStore.h"

SecretStoreError::SecretStoreError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString()), m_kind(kind)
{}

QString SecretStoreError::message() const
{
    return QString::fromStdString(what());
}
