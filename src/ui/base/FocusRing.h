#pragma once

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

// One ring that follows the keyboard focus through every window: whatever
// control Tab reaches shows it in the accent colour, just outside its edges
// and above its neighbours, whatever look its screen gave it (a style sheet
// draws no focus of its own). Views that ring the focused item inside them,
// the painted lists and grids, opt out.
class FocusRing : public QObject
{
    Q_OBJECT

public:
    // Once, after the application's style is set.
    static void install();
    static void drawsOwnRing(QWidget &widget);

private:
    explicit FocusRing(QObject *parent);
    void follow(QWidget *focus);

    QPointer<QFocusFrame> m_frame;
};
