#include "ui/base/SpokenComboValue.h"

#include <QAccessible>
#include <QComboBox>

namespace SpokenComboValue {

void follow(QComboBox &combo)
{
    QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo, [&combo] { tell(combo); });
}

void tell(QComboBox &combo)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(&combo, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace SpokenComboValue
