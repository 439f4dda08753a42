#pragma once

#include <QString>

class QLabel;
class QWidget;
struct DorvikThemeAccent;

// An editor header's title on a capsule of the accent gradient. The capsule
// stands out from the header and the title from the capsule, whatever the
// accent and the scheme.
class TitleCapsule
{
public:
    static QLabel *create(const QString &text, const QString &objectName,
                          const DorvikThemeAccent &accent, QWidget *parent);
};
