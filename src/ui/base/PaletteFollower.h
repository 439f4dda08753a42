#pragma once

#include <QObject>

class QWidget;

// Redoes something on a widget each time the widget's palette changes: what
// was derived from the palette (a readable colour, a symbol drawn in the
// text colour) goes stale when the scheme or the accent changes. One
// follower serves every widget it follows; what to redo rides on the widget.
class PaletteFollower : public QObject
{
public:
    using Redo = void (*)(QWidget &widget);

    explicit PaletteFollower(Redo redo);

    // Does it now, and again after each palette change of `widget`.
    void follow(QWidget &widget);
    // Stops redoing it, leaving the widget as it stands.
    void stop(QWidget &widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Redo m_redo;
};
