#pragma once

#include <QAbstractButton>
#include <QDate>

// One day of the month grid: its number centred in a 36 px circle, filled
// with the accent when the day is the selection. Days of the neighbouring
// months are faded but clickable like the others.
class EventDateCalendarDay : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr int cellSize = 40;
    static constexpr int circleSize = 36;

    explicit EventDateCalendarDay(QWidget *parent = nullptr);

    const QDate &date() const { return m_date; }
    bool isSelected() const { return m_isSelected; }
    bool isInDisplayedMonth() const { return m_isInDisplayedMonth; }
    void setDay(const QDate &date, bool selected, bool inDisplayedMonth);

    QSize sizeHint() const override { return {cellSize, cellSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // The arrows and Enter belong to the calendar, which moves between days.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate m_date;
    bool m_isSelected = false;
    bool m_isInDisplayedMonth = true;
};
