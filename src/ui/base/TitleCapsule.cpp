#include "ui/base/TitleCapsule.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/DorvikThemeAccent.h"

#include <QLabel>

using namespace Qt::Literals::StringLiterals;

QLabel *TitleCapsule::create(const QString &text, const QString &objectName,
                             const DorvikThemeAccent &accent, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    label->setFont(font);
    const DorvikPalette::InkedPlate plate =
        DorvikPalette::standingTextPlate(accent.stops(), parent->palette());
    label->setStyleSheet(u"QLabel { color: %1; padding: 5px 13px; border-radius: 11px;"
                         " background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
                         " stop:0 %2, stop:1 %3); }"_s.arg(plate.ink.name(),
                                                           plate.stops.first().name(),
                                                           plate.stops.last().name()));
    return label;
}
