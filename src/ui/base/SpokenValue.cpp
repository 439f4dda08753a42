#include "ui/base/SpokenValue.h"

#include <QString>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace SpokenValue {

void nameButton(QWidget &button, const QString &purpose, const QString &value)
{
    const QString shown = value.trimmed();
    const QString name = shown.isEmpty() ? purpose : purpose + u"、"_s + shown;
    // Qt tells a reader of every name set, the same one too.
    if (button.accessibleName() != name)
        button.setAccessibleName(name);
}

} // namespace SpokenValue
