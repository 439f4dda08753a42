#pragma once

#include "ui/events/QuickCaptureKind.h"

#include <QColor>
#include <QWidget>

class QToolButton;

// The tray window's switch between the event form and the task form: two
// segments, "予定" and "タスク", the chosen one in the accent.
class MenuBarKindTabs : public QWidget
{
    Q_OBJECT

public:
    static constexpr int tabWidth = 94;
    static constexpr int tabHeight = 32;

    explicit MenuBarKindTabs(QWidget *parent = nullptr);

    void setKind(QuickCaptureKind kind, const QColor &accent);
    QToolButton *tab(QuickCaptureKind kind) const;

Q_SIGNALS:
    void kindChosen(QuickCaptureKind kind);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *m_eventTab;
    QToolButton *m_taskTab;
};
