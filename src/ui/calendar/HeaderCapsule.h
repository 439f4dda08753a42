#pragma once

#include <QWidget>

// A group of header controls on a rounded canvas-coloured plate with a faint
// shadow below. Children go into layout(), which keeps 4 px around them.
class HeaderCapsule : public QWidget
{
    Q_OBJECT

public:
    explicit HeaderCapsule(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
