#pragma once

#include "sync/tasks/TaskListDeletionPreview.h"
#include "ui/base/RoundedPanel.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Asks the user to confirm the deletion of the list a preview describes: its
// numbers of open and completed tasks, and its name typed out. The name must
// equal the previewed title as the user sees it (canonically equivalent
// forms count as equal), with no letter case ignored and nothing trimmed.
class TaskListDeletionConfirmation : public RoundedPanel
{
    Q_OBJECT

public:
    explicit TaskListDeletionConfirmation(QWidget *parent = nullptr);

    void showPreview(const TaskListDeletionPreview &preview);
    void clearTypedName();
    bool canDelete() const;

Q_SIGNALS:
    void cancelRequested();
    void deleteRequested();

private:
    void updateDeleteButton();

    QString m_title;
    QLabel *m_heading;
    QLabel *m_counts;
    QLineEdit *m_typedName;
    QPushButton *m_delete;
};
