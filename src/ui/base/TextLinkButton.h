#pragma once

#include <QToolButton>

// A button drawn as a link: its text in the palette's link colour, with no
// frame until the pointer is over it and the pointing hand there, so that it
// reads as something to press among plain texts. Tab reaches it, and the
// focus ring shows round it. The text is taken as plain: "&" stays "&".
class TextLinkButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TextLinkButton(const QString &text, QWidget *parent = nullptr);

    void setPlainText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void followLinkColour();
};
