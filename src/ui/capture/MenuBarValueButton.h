#pragma once

#include <QPushButton>
#include <QString>

// A tray-window field button that shows a value (a day) and is read by what
// it is for and that value, "期限日、3月1日". The shown value is not the
// button's own text: Qt tells a reader of each new text as a new name, and
// the name read is told as well, so each new value was heard twice, or, with
// only the purpose for a name, never.
class MenuBarValueButton : public QPushButton
{
public:
    // `purpose`: what a reader hears before the value.
    MenuBarValueButton(const QString &purpose, QWidget *parent = nullptr);

    // Shows `shown`; a reader hears `spoken` after the purpose. Nothing is
    // told when neither changes.
    void setValue(const QString &shown, const QString &spoken);
    const QString &shownText() const { return m_shown; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_purpose;
    QString m_shown;
};
