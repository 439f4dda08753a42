#pragma once

#include "sync/taskqueue/TaskBoardAssignments.h"
#include "ui/base/AccessibleListItem.h"
#include "ui/tasks/TaskBoardMatrixInputs.h"
#include "ui/tasks/TaskBoardOrdering.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <optional>

class Clock;
class MatrixCategoryColumn;
class MatrixUnassignedTray;
class QMenu;
class QMimeData;
class Settings;
class TaskCardList;

// The task board's matrix: a tray of tasks in no category beside a 2 × 2
// grid of category columns, with cards dragged between them.
//
// A task's category is an entry of the stored assignments, never a task
// field. Each change is one read-change-write through TaskBoardAssignments,
// and the matrix re-reads the stored entries whenever they change, so that
// keys the task queue adds for confirmed or moved tasks are shown and kept.
// The cards refresh once per event-loop turn after a change of inputs or
// settings, never inside the click that caused it.
class TaskBoardMatrix : public QWidget
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds dropFeedbackDuration{360};

    TaskBoardMatrix(Settings &settings, Clock &clock, QWidget *parent = nullptr);
    ~TaskBoardMatrix() override;

    void setInputs(TaskBoardMatrixInputs inputs);
    // Lays out the cards at once when a refresh waits for the next turn.
    void refreshNow();
    const TaskBoardMatrixInputs &inputs() const { return m_inputs; }

    // -1 for the tray, 0 to 3 for a column.
    std::optional<int> targetedCategory() const { return m_targeted; }
    std::optional<int> dropFeedbackCategory() const { return m_dropFeedback; }

    // The context menu a card opens; the caller owns it.
    QMenu *cardMenu(const TaskBoardMatrixInputs::TaskPointer &task, QWidget *parent);
    // What a card offers the keyboard and assistive technology besides its
    // completion and its menu.
    QList<AccessibleListItem::Action> cardActions(const TaskBoardMatrixInputs::TaskPointer &task);

    // Whether moving the matrix's bottom edge by `change` pixels (negative:
    // up) leaves the card or heading under the pointer in place: the tray and
    // the upper categories hang from their tops, the lower ones move with the
    // edge. False when the pointer is not on the matrix.
    bool keepsPointedPlace(int change) const;

Q_SIGNALS:
    // What keepsPointedPlace() says may have changed: one of its lists
    // scrolled, or the pointer went to another list.
    void pointedPlaceChanged();
    // After the cards were picked, sorted and laid out again: the costly
    // step, which one change should take once.
    void refreshed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void connectDestination(class MatrixDropTarget &target);
    QList<TaskCardList *> cardLists() const;
    void scheduleRefresh();
    void refresh();
    void settingChanged(const QString &key);
    void updateLooks();

    bool drop(int destination, const QMimeData &dropped);
    void setTargeted(int destination, bool targeted);
    void assign(std::optional<int> category, const QString &key);
    void emptyCategory(int category);
    void setCategorySort(int category, const QString &sortName);
    static QCoro::Task<> clearDropFeedbackLater(QPointer<TaskBoardMatrix> matrix, Clock &clock,
                                                int destination);

    Settings &m_settings;
    Clock &m_clock;
    TaskBoardAssignments m_assignments;
    QHash<QString, int> m_entries;
    // Keeps each title's collation key between refreshes.
    TaskBoardOrdering m_ordering;
    TaskBoardMatrixInputs m_inputs;
    std::optional<int> m_targeted;
    std::optional<int> m_dropFeedback;
    bool m_refreshScheduled = false;
    MatrixUnassignedTray *m_tray;
    std::array<MatrixCategoryColumn *, 4> m_columns{};
};
