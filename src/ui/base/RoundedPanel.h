#pragma once

#include <QColor>
#include <QWidget>

// A plain container painted as a rounded rectangle in one colour; its layout
// and margins are the caller's.
class RoundedPanel : public QWidget
{
    Q_OBJECT

public:
    RoundedPanel(QColor fill, double radius, QWidget *parent = nullptr);

    const QColor &fill() const { return m_fill; }
    void setFill(const QColor &fill);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    double m_radius;
};
