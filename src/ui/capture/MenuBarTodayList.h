#pragma once

#include "ui/base/PaintedItemList.h"

#include <memory>

class MenuBarTodayDelegate;
class MenuBarTodayModel;
class TaskRecord;

// The today area of the tray window: as tall as its rows, up to
// maximumHeight, then it scrolls. A click on an open task's mark asks for its
// completion; a completed task's mark is inert, like a disabled button.
// From the keyboard or assistive technology, a row's press brings the
// application forward, where the record can be opened.
class MenuBarTodayList : public PaintedItemList
{
    Q_OBJECT

public:
    static constexpr int maximumHeight = 234;
    static inline const QString completionHelp = QStringLiteral("完了にする");

    explicit MenuBarTodayList(QWidget *parent = nullptr);

    MenuBarTodayModel &todayModel() const { return *m_model; }
    MenuBarTodayDelegate &todayDelegate() const { return *m_delegate; }
    // Rebuilds the height after the rows changed.
    void updateHeight();
    // The open task whose mark lies under `position` (viewport coordinates), or null.
    std::shared_ptr<TaskRecord> openTaskMarkAt(const QPoint &position) const;
    // What the keyboard and assistive technology know of a row.
    AccessibleListItem describeRow(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void completionRequested(const std::shared_ptr<TaskRecord> &task);
    void appRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool isOverCompletionMark(const QPoint &position) const override;
    bool viewportEvent(QEvent *event) override;

private:
    int contentHeight() const;

    MenuBarTodayModel *m_model;
    MenuBarTodayDelegate *m_delegate;
    std::shared_ptr<TaskRecord> m_pressedTask;
};
