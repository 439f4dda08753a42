#include "platform/ApplicationLocale.h"

namespace ApplicationLocale {

QLocale japanese()
{
    return QLocale(QLocale::Japanese, QLocale::Japan);
}

void install()
{
    QLocale::setDefault(japanese());
}

} // namespace ApplicationLocale
