#pragma once

#include <QWidget>

// A one-pixel hairline between two grids, in the hairline colour of the
// current palette, so that it follows a switch between light and dark.
class GridDivider : public QWidget
{
    Q_OBJECT

public:
    explicit GridDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
