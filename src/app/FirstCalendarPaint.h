#pragma once

#include <QObject>

// Tells, once, that a calendar grid of the window has been painted: a line
// "dorvik: calendar painted" on standard output, for a launcher that times
// the start-up. Watches the whole application, so install it only when asked
// (main() does so when DORVIK_REPORT_CALENDAR_PAINT is set).
class FirstCalendarPaint : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *variable = "DORVIK_REPORT_CALENDAR_PAINT";
    static constexpr const char *line = "dorvik: calendar painted";

    // Installs the watch on the application when the variable is set.
    static void installIfAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FirstCalendarPaint(QObject *parent);
    void report();

    bool m_seen = false;
};
