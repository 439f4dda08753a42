#include "model/StoreError.h"

StoreError::StoreError(const QString &description) : std::runtime_error(description.toStdString())
{}

QString StoreError::description() const
{
    return QString::fromStdString(what());
}
