#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QWidget>

class EventDateField;
class EventTimeInput;
class QLabel;
struct EventEditorState;

// The event editor's days and times: the date fields of an all-day event,
// or the start and end day and time of a timed one, with the end's day
// under them when it differs and the duration. It shows the form's state
// and says what was asked of it; the editor applies it.
class EventDateSection : public QWidget
{
    Q_OBJECT

public:
    // `choicesHost`: the window the time fields show their lists in.
    EventDateSection(EventEditorState &state, const QColor &accent, QWidget *choicesHost,
                     QWidget *parent);

    // Shows the form's state again.
    void showState();
    // The field titled `title` the user sees; null when none shows.
    EventDateField *visibleField(const QString &title) const;

Q_SIGNALS:
    void dateFieldOpened(const QString &title);
    void startEdited(const QDateTime &start);
    void endEdited(const QDateTime &end);
    // The state changed: a hover, the validity of a typed time.
    void edited();

private:
    EventDateField *addDateField(const QString &title, bool labelled, QWidget *parent);
    QWidget *buildAllDayRow(QWidget *parent);
    QWidget *buildTimedRow(QWidget *parent, QWidget *choicesHost);
    QWidget *buildFooter();
    void connectTimeInput(EventTimeInput *input, bool &validity);

    EventEditorState &m_state;
    const QColor m_accent;
    QLabel *m_title = nullptr;
    QWidget *m_row = nullptr;
    QWidget *m_allDayRow = nullptr;
    QWidget *m_timedRow = nullptr;
    QList<EventDateField *> m_fields;
    EventTimeInput *m_startTime = nullptr;
    EventTimeInput *m_endTime = nullptr;
    QWidget *m_footerEnd = nullptr;
    QLabel *m_duration = nullptr;
};
