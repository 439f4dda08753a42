#pragma once

#include "ui/base/DetailPopoverFrame.h"

#include <QStringList>

#include <functional>
#include <memory>

class DorvikOverlayScrollView;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TaskRecord;

// A read-only summary of one task, opened from its card in the calendar: its
// state, title, due day, notes and, for a task assigned from a document or a
// chat, where it comes from. "編集" and "削除" close the popover and then
// call the host; "削除" is disabled for an assigned task, whose deletion
// would reach its source. The completion mark is where the keyboard starts:
// Space on it completes or reopens the task, as on the card, while the
// popover stays open with the new state. Everything above the buttons
// scrolls within a height that keeps the popover on the screen, and notes
// longer than an event popover shows are cut, as there.
class TaskDetailPopover : public DetailPopoverFrame
{
    Q_OBJECT

public:
    static constexpr int popoverWidth = 340;

    TaskDetailPopover(std::shared_ptr<TaskRecord> task, std::function<void()> edit,
                      std::function<void()> remove, QWidget *owner);

    const std::shared_ptr<TaskRecord> &task() const { return m_task; }
    // What the completion mark does; without it the mark is only shown.
    void setToggle(std::function<void()> toggle);
    // Shows the task's current values, after a sync or an edit changed it.
    void refresh();

    static QString shownTitle(const TaskRecord &task);
    static QString deleteToolTip(const TaskRecord &task);
    // The notes as shown: cut after as many characters as an event popover shows.
    static QString shownNotes(const QString &notes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildContent();
    QWidget *buildBody();
    void addHeader(QVBoxLayout *layout, QWidget *content);
    void showHeader();
    void addFacts(QVBoxLayout *layout, QWidget *content);
    void addNotes(QVBoxLayout *layout, QWidget *content);
    QWidget *buildFooter();
    void showFooter();
    void measureContent();

    std::shared_ptr<TaskRecord> m_task;
    std::function<void()> m_edit;
    std::function<void()> m_remove;
    std::function<void()> m_toggle;
    DorvikOverlayScrollView *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_body = nullptr;
    QStringList m_bodyLines;
    QPushButton *m_removeButton = nullptr;
    double m_measuredHeight;
    QToolButton *m_mark = nullptr;
    QLabel *m_title = nullptr;
};
