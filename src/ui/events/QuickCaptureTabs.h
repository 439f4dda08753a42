#pragma once

#include "ui/base/DorvikThemeAccent.h"
#include "ui/events/QuickCaptureKind.h"

#include <QWidget>

class QuickCaptureTabButton;

// The switch between the two forms of a quick capture, 予定 before タスク.
// A click sets the bound kind at once; refresh() shows the bound value.
class QuickCaptureTabs : public QWidget
{
    Q_OBJECT

public:
    QuickCaptureTabs(EditorBinding<QuickCaptureKind> selection, const DorvikThemeAccent &accent,
                     QWidget *parent = nullptr);

    QuickCaptureTabButton *tab(QuickCaptureKind kind) const;
    // A window that lives on re-reads the accent when the settings change.
    void setAccent(const DorvikThemeAccent &accent);
    // Marks the tab of the bound value as selected.
    void refresh();

Q_SIGNALS:
    void selected(QuickCaptureKind kind);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    EditorBinding<QuickCaptureKind> m_selection;
    QuickCaptureTabButton *m_event;
    QuickCaptureTabButton *m_task;
};
