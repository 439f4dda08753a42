#pragma once

#include "model/EventReminders.h"

#include <QWidget>

class NumberField;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The event's reminders: the calendar's default ones, or up to five of its
// own, each a method and the minutes before the start. Every edit is
// reported whole; nothing is corrected, so a value out of range stays as
// typed and the error line says what Google accepts. ↑ and ↓ in a minutes
// field step it by one minute within that range, as in any number field.
class EventRemindersPanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 350;
    static constexpr int maximumOverrides = 5;
    static inline const QString title = QStringLiteral("Google Calendarの通知");

    explicit EventRemindersPanel(const EventReminders &reminders, QWidget *parent = nullptr);

    const EventReminders &reminders() const { return m_reminders; }

    // What the controls do, for the controls and for tests. A row position
    // that no longer exists changes nothing.
    void setUseDefault(bool useDefault);
    void addReminder();
    void setMethod(int row, const QString &method);
    void setMinutes(int row, qint64 minutes);
    void removeReminder(int row);

Q_SIGNALS:
    void remindersEdited(const EventReminders &reminders);
    void doneRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What an edit does to the rows: a row being typed in keeps them.
    enum class Rows { kept, rebuilt, rebuiltWithKeysOnTheLast };

    void stepMinutes(NumberField &field, int row, int step);
    void rebuildRows(bool keysOnTheLast = false);
    void orderTabStops();
    void giveKeysToTheLastRow();
    QWidget *makeRow(int row, const EventReminder &reminder);
    void write(const EventReminders &reminders, Rows rows);
    void updateStatus();

    EventReminders m_reminders;
    QCheckBox *m_useDefault = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowLayout = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_done = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_error = nullptr;
};
