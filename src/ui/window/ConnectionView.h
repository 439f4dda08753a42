#pragma once

#include "sync/account/GoogleSignInService.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedLayout;

// What the window shows while no account is signed in: a waiting indicator
// while the sign-in is being settled, with "キャンセル" while a browser
// sign-in can be ended, else the invitation to connect, with the last
// failure's message. It holds no state beyond what it is given.
// The invitation's button takes the keyboard as the invitation appears, and
// when nothing else in the window shows it, so that Space or Return
// connects at once.
class ConnectionView : public QWidget
{
    Q_OBJECT

public:
    ConnectionView(std::function<void()> connect, std::function<void()> cancel,
                   QWidget *parent = nullptr);

    void setState(const GoogleSignInService::State &state, bool canCancel = false);
    bool isChecking() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void focusButtonIfNothingShowsFocus();
    QWidget *buildCheckingView();
    QWidget *buildInvitation();

    std::function<void()> m_connect;
    std::function<void()> m_cancel;
    QStackedLayout *m_stack;
    QWidget *m_checking;
    QWidget *m_invitation;
    QLabel *m_failureMessage = nullptr;
    QPushButton *m_connectButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
