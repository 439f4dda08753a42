#pragma once

#include "ui/base/EditorPopup.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>

class EventDateCalendar;
class QWidget;
struct EventEditorState;

// The popover of the event editor's date fields: a month grid, and for a
// timed event the segments that choose whether it edits the start or the
// end. A pick edits the form's state and says so.
class EventDatePopover : public QObject
{
    Q_OBJECT

public:
    EventDatePopover(EventEditorState &state, Qt::DayOfWeek firstWeekday, QWidget &sheet);

    // Opens the grid of the field titled `title`, under `anchor` when the
    // field shows; the keys start on the day the field holds.
    void open(const QString &title, QWidget *anchor);
    // 0 edits the start, 1 the end.
    void setSelection(int selection);
    void pickDay(const QDate &day);
    void close();

    EditorPopup *popup() const { return m_popup; }
    EventDateCalendar *picker() const;

Q_SIGNALS:
    void edited();

private:
    QWidget *makeSegments();

    EventEditorState &m_state;
    const Qt::DayOfWeek m_firstWeekday;
    QWidget &m_sheet;
    QPointer<EditorPopup> m_popup;
};
