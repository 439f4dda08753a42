#pragma once

#include <QDate>
#include <QString>

class FakeGoogle;

// The emulator's data for one account: a small, realistic Japanese sample
// around `today`, and generated bulk for benchmarks.
class FakeSampleData
{
public:
    FakeSampleData(FakeGoogle &fake, const QString &email, const QDate &today);

    // Task lists with nested, completed and dated tasks; a primary, a shared
    // read-only and a holiday calendar with timed, all-day, multi-day and
    // weekly events, one of them across a DST change in New York.
    void addSample();
    // `count` tasks in a list of their own.
    void addTasks(int count);
    // `count` timed events on the primary calendar, a few a day.
    void addEvents(int count);

private:
    void addTaskLists();
    void addCalendars();
    void addPrimaryEvents();
    void addEditorEvents();
    void addCrowdedWeek();
    void addHolidays();
    QString dueText(int daysFromToday) const;
    QString dateTime(int daysFromToday, int hour, int minute = 0) const;

    FakeGoogle &m_fake;
    QString m_email;
    QDate m_today;
};
