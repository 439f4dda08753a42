#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;
class QPalette;

// The one-line header of a list section: an accent dot, the title and, at
// the far end, the number of items.
class PanelSectionTitle
{
public:
    static constexpr int topPadding = 6;

    static int height();
    static void paint(QPainter &painter, const QRect &rect, const QString &title, qsizetype count,
                      const QColor &accent, const QPalette &palette);
};
