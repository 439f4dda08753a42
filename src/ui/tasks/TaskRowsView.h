#pragma once

#include <QListView>

// The list of task rows. It asks for the height of all its rows, so that a
// short list makes a short card, and scrolls when given less.
class TaskRowsView : public QListView
{
    Q_OBJECT

public:
    using QListView::QListView;

    void setContentHeight(int height);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int m_contentHeight = 0;
};
