#pragma once

#include "ui/base/EditorPopup.h"

#include <QObject>
#include <QPointer>
#include <QString>

class CalendarRecord;
class QWidget;
struct EventEditorState;

// The popover in which a new event's calendar is chosen: every calendar the
// account may write, with its colour and a check on the chosen one. A choice
// edits the form's state and says so.
class EventCalendarChoices : public QObject
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 36;
    static constexpr int width = 240;
    static constexpr int maxHeight = 280;

    EventCalendarChoices(EventEditorState &state, QWidget &sheet);

    // Opens the choices under `anchor`, named `name` for a reader.
    void open(QWidget &anchor, const QString &name);
    void choose(const QString &calendarID);

    EditorPopup *popup() const { return m_popup; }

Q_SIGNALS:
    void edited();

private:
    QWidget *choiceRow(const CalendarRecord &calendar, QWidget *parent);

    EventEditorState &m_state;
    QWidget &m_sheet;
    QPointer<EditorPopup> m_popup;
};
