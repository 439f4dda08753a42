#pragma once

#include <QColor>
#include <QList>
#include <QPalette>

#include <optional>

class QWidget;

// Words said in a status colour: a warning, an error, a success. The fixed
// status colours do not read on every window, so the widget's text takes
// the one DorvikPalette keeps readable on the window it is shown on, and
// takes it again whenever that window changes scheme.
class StatusText
{
public:
    enum class Tone { warning, error, success };

    // `role` of `widget`'s palette in the readable colour of `tone`, from now
    // on; no tone stops following, leaving the role as it stands.
    static void apply(QWidget &widget, std::optional<Tone> tone,
                      QPalette::ColorRole role = QPalette::WindowText);
    // The readable colour of `tone` on the window of `palette`, and on each
    // of `moreGrounds`.
    static QColor color(Tone tone, const QPalette &palette, const QList<QColor> &moreGrounds = {});
};
