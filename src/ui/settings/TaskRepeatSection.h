#pragma once

#include <QGroupBox>

// "タスクの繰り返し": how the application's own repeating tasks work, behind a
// disclosure group that starts closed. It has no control.
class TaskRepeatSection : public QGroupBox
{
    Q_OBJECT

public:
    explicit TaskRepeatSection(QWidget *parent = nullptr);
};
