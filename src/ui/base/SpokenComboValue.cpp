#include "ui/base/SpokenComboValue.h"

#include "ui/base/ReaderEvents.h"

#include <QAccessible>
#include <QComboBox>

namespace SpokenComboValue {

void follow(QComboBox &combo)
{
    QObject::connect(&combo, &QComboBox::currentIndexChanged, &combo, [&combo] { tell(combo); });
}

void tell(QComboBox &combo)
{
    if (!ReaderEvents::isListening())
        return;
    QAccessibleEvent event(&combo, QAccessible::NameChanged);
    ReaderEvents::send(event);
}

} // namespace SpokenComboValue
