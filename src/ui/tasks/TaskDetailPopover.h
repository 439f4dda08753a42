#pragma once

#include "ui/base/DetailPopoverFrame.h"

#include <functional>
#include <memory>

class QLabel;
class QToolButton;
class QVBoxLayout;
class TaskRecord;

// A read-only summary of one task, opened from its card in the calendar: its
// state, title, due day, notes and, for a task assigned from a document or a
// chat, where it comes from. "編集" and "削除" close the popover and then
// call the host; "削除" is disabled for an assigned task, whose deletion
// would reach its source. The completion mark is where the keyboard starts:
// Space on it completes or reopens the task, as on the card, while the
// popover stays open with the new state.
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

private:
    void buildContent();
    QWidget *buildBody();
    void addHeader(QVBoxLayout *layout, QWidget *content);
    void showHeader();
    void addFacts(QVBoxLayout *layout, QWidget *content);
    void addNotes(QVBoxLayout *layout, QWidget *content);
    void addButtons(QVBoxLayout *layout, QWidget *content);

    std::shared_ptr<TaskRecord> m_task;
    std::function<void()> m_edit;
    std::function<void()> m_remove;
    std::function<void()> m_toggle;
    QWidget *m_content = nullptr;
    QWidget *m_body = nullptr;
    QToolButton *m_mark = nullptr;
    QLabel *m_title = nullptr;
};
