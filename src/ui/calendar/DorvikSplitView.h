#pragma once

#include <QSplitter>

// Two panes side by side with a transparent divider 10 px wide that is the
// drag strip. Dragging keeps the divider where constrainedDividerPosition
// allows it; while the divider handle is hidden there is nothing to drag.
class DorvikSplitView : public QSplitter
{
    Q_OBJECT

public:
    static constexpr int dividerThickness = 10;

    explicit DorvikSplitView(QWidget *parent = nullptr);

    bool hidesDividerHandle() const { return m_hidesDividerHandle; }
    void setHidesDividerHandle(bool hides);

    // Where a drag may put the divider in this view, as the leading pane's width.
    int constrainedPosition(int proposed) const;
    // Puts the divider at `position` (the leading pane's width) at once.
    void placeDivider(int position);

protected:
    QSplitterHandle *createHandle() override;

private:
    class Handle;

    bool m_hidesDividerHandle = false;
};
