#include "ui/base/SpokenValue.h"

#include <QString>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace SpokenValue {

void nameButton(QWidget &button, const QString &purpose, const QString &value)
{
    const QString shown = value.trimmed();
    SpokenValue::name(button, shown.isEmpty() ? purpose : purpose + u"、"_s + shown);
}

void describe(QWidget &widget, const QString &help)
{
    widget.setToolTip(help);
    setDescription(widget, help);
}

void name(QWidget &widget, const QString &name)
{
    if (widget.accessibleName() != name)
        widget.setAccessibleName(name);
}

void setDescription(QWidget &widget, const QString &description)
{
    if (widget.accessibleDescription() != description)
        widget.setAccessibleDescription(description);
}

} // namespace SpokenValue
