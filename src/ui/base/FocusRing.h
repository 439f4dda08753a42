#pragma once

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QPainter;
class QWidget;

// One ring that follows the keyboard focus through every window: whatever
// control Tab reaches shows it in the accent colour, just outside its edges
// and above its neighbours, whatever look its screen gave it (a style sheet
// draws no focus of its own, and the style draws none inside a control).
// A button or a box that took the focus from a click shows no ring, and a
// click anywhere puts the ring away until a key is pressed again; a text
// field, where the keys go, keeps it. Views that ring the focused item
// inside them, the painted lists and grids, opt out.
class FocusRing : public QObject
{
    Q_OBJECT

public:
    // Once, after the application's style is set.
    static void install();
    static void drawsOwnRing(QWidget &widget);
    // For a view that draws its own ring round an item: whether the ring
    // shows now, by the rules above, and the ring along the inside of
    // `outer`, the item starting `margin()` inside it.
    static bool showsOn(const QWidget &view);
    static void paint(QPainter &painter, const QRect &outer);
    static int margin();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FocusRing(QObject *parent);
    void follow(QWidget *focus);
    void setKeyboardDriven(bool keyboardDriven);

    QPointer<QFocusFrame> m_frame;
    bool m_keyboardDriven = true;
};
