#pragma once

#include "ui/base/PaintedItemList.h"

// The list of task rows. It asks for the height of all its rows, so that a
// short list makes a short card, and scrolls when given less. Over a row's
// completion mark it shows the pointing hand, as over any button.
class TaskRowsView : public PaintedItemList
{
    Q_OBJECT

public:
    explicit TaskRowsView(QWidget *parent = nullptr);

    void setContentHeight(int height);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool isOverCompletionMark(const QPoint &position) const override;

private:
    int m_contentHeight = 0;
};
