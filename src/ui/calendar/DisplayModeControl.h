#pragma once

#include "ui/calendar/CalendarDisplayMode.h"

#include <QColor>
#include <QWidget>

class QToolButton;

// The week/month switch of the calendar header: "週" and "月" side by side,
// the chosen one in the accent colour on a raised plate, the other in the
// secondary colour. Choosing a segment only reports the choice. The switch
// is one Tab stop, on the chosen segment; the arrows choose the other.
class DisplayModeControl : public QWidget
{
    Q_OBJECT

public:
    explicit DisplayModeControl(QWidget *parent = nullptr);

    void setSelection(CalendarDisplayMode mode);
    CalendarDisplayMode selection() const { return m_selection; }
    void setAccent(const QColor &accent);

Q_SIGNALS:
    void modeChosen(CalendarDisplayMode mode);

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *makeSegment(const QString &title, CalendarDisplayMode mode, const QString &name);
    void restyle();

    CalendarDisplayMode m_selection = CalendarDisplayMode::month;
    QColor m_accent;
    QToolButton *m_week = nullptr;
    QToolButton *m_month = nullptr;
};
