#pragma once

#include <QAbstractButton>
#include <QColor>

// A previous, today or next button of the calendar header: a text or a
// symbol in the primary colour, in the accent while hovered or pressed, on a
// faint accent plate only while pressed. At least 39 × 30 px.
class NavigationButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit NavigationButton(QWidget *parent = nullptr);

    void setAccent(const QColor &accent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QColor m_accent;
    bool m_isHovered = false;
};
