#pragma once

#include <QToolButton>

// A raised-on-hover symbol button that opens its menu on a press and draws
// no arrow of its own: the symbol says that it opens a menu. It is drawn by
// the application's style with the current palette, so that it follows a
// change of appearance; a style sheet on the button would keep drawing its
// hover and pressed plate in the palette it was first polished with.
class MenuButton : public QToolButton
{
public:
    explicit MenuButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
