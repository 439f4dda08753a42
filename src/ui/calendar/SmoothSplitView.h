#pragma once

#include "ui/calendar/SplitWidthCoordinator.h"

#include <QWidget>

class DorvikSplitView;

// The calendar grid beside the day panel: the trailing pane stays between 224
// and 420 px, keeps the width the user dragged through window resizes and
// collapses, hides (with its divider) while collapsed, and returns to the
// preferred width on each new reset request. Window width changes go to the
// leading pane.
class SmoothSplitView : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of both panes.
    SmoothSplitView(QWidget *leading, QWidget *trailing, double preferredTrailingWidth,
                    QWidget *parent = nullptr);

    void setTrailingCollapsed(bool collapsed);
    bool isTrailingCollapsed() const { return m_coordinator.isCollapsed(); }
    // Used at the first application and at each reset.
    void setPreferredTrailingWidth(double width);
    void setResetRequest(int request);

    // The remembered width, applied whenever the pane is shown.
    double rememberedTrailingWidth() const { return m_coordinator.trailingWidth(); }
    // How often a width was applied to the panes.
    int applicationCount() const { return m_applicationCount; }
    DorvikSplitView *splitView() const { return m_split; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyTrailingWidth();
    void scheduleApplication();

    DorvikSplitView *m_split;
    QWidget *m_trailing;
    SplitWidthCoordinator m_coordinator;
    double m_preferredTrailingWidth;
    int m_applicationCount = 0;
};
