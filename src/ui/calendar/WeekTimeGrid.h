#pragma once

#include "ui/calendar/CalendarGridInputs.h"

#include <QWidget>

#include <optional>

class Clock;
class DorvikOverlayScrollView;
class QPropertyAnimation;
class WeekTimeGridCanvas;

// The week's scrolling hour grid (see WeekTimeGridCanvas for what it shows).
// Each time it is shown it scrolls, once the layout is done, so that the
// current hour stands one hour below the top in today's week, or 08:00 in any
// other.
class WeekTimeGrid : public QWidget
{
    Q_OBJECT

public:
    explicit WeekTimeGrid(Clock &clock, QWidget *parent = nullptr);

    void setData(const CalendarGridData &gridData);
    void setActions(const CalendarGridActions &actions);
    // Pixels per hour; positive. 56 unless set.
    void setHourHeight(double hourHeight);
    // Every change of the value after the first scrolls, animated, to one
    // hour before the current hour, whichever week is shown.
    void setScrollToNowRequest(int request);

    WeekTimeGridCanvas *canvas() const { return m_canvas; }
    DorvikOverlayScrollView *scrollView() const { return m_scrollView; }

    static constexpr int scrollAnimationMilliseconds = 250;
    static constexpr int hourWithoutToday = 8;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int currentHour() const;
    int initialHour() const;
    int hourOffset(int hour) const;

    Clock &m_clock;
    DorvikOverlayScrollView *m_scrollView;
    WeekTimeGridCanvas *m_canvas;
    QPropertyAnimation *m_scrollAnimation;
    std::optional<int> m_scrollToNowRequest;
};
