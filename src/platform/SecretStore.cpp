#include "platform/SecretStore.h"

SecretStoreError::SecretStoreError(Case errorCase, const QString &message)
    : CaseError(errorCase, message)
{}

QString SecretStoreError::message() const
{
    return description();
}
