#pragma once

#include <QObject>

class QToolButton;

// Names a menu button after the item a key or a click chooses, before its
// menu closes. A menu closes before it acts on the choice, and the keys come
// back to the button then: a reader heard it with what it held before, and
// then a rename. Each item that names the button this way holds the text it
// gives the button as its data, as the choice's own handler will set it.
class MenuChoiceName : public QObject
{
    Q_OBJECT

public:
    // Watches the menu of `button` for as long as it lives.
    static void install(QToolButton &button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit MenuChoiceName(QToolButton &button);

    QToolButton &m_button;
};
