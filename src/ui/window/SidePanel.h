#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CalendarRecord;
class QLabel;
class QScrollArea;
class TaskListRecord;

// The panel of the items to show: one check box per cached task list and
// calendar and, while the cache is empty, why. It owns nothing: the window
// gives it what to show and the actions its controls run.
class SidePanel : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 270;

    struct Actions
    {
        std::function<void(const std::shared_ptr<TaskListRecord> &, bool)> setTaskListVisible;
        std::function<void(const std::shared_ptr<CalendarRecord> &, bool)> setCalendarVisible;
        std::function<void()> close;
        std::function<void()> retry;
    };

    struct Contents
    {
        // The signed-in address; none while not signed in.
        std::optional<QString> email;
        QList<std::shared_ptr<TaskListRecord>> taskLists;
        QList<std::shared_ptr<CalendarRecord>> calendars;
        // Colour text per calendar ID that wins over the calendar's own.
        std::function<std::optional<QString>(const CalendarRecord &)> dotColor;
        // The task sync's failure, else the calendar sync's.
        std::optional<QString> syncError;
        bool hasFinishedSync = false;
        // Whether the store takes writes; the retry shows only then.
        bool storeTakesWrites = true;
    };

    SidePanel(Actions actions, QWidget *parent = nullptr);

    void setContents(const Contents &contents);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildContent(const Contents &contents);
    QWidget *buildStatus(const Contents &contents, QWidget *parent);
    void addTaskListSection(const Contents &contents, QWidget *content);
    void addCalendarSection(const Contents &contents, QWidget *content);

    Actions m_actions;
    QLabel *m_email;
    QScrollArea *m_scroll;
    QStringList m_shownLines;
};
