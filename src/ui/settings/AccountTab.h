#pragma once

#include <QScrollArea>

class GoogleSignInService;
class ModelContext;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// "アカウント": the connected Google account, and buttons to connect, switch
// or disconnect it, all through the sign-in service; and, while signed in,
// whether the application may write to each cached calendar. It deletes
// nothing itself: what a switch does to the previous account's cache is the
// main window's account guard's to decide.
class AccountTab : public QScrollArea
{
    Q_OBJECT

public:
    static const QString notKeptText;

    AccountTab(GoogleSignInService &signIn, ModelContext &context, QWidget *parent = nullptr);

    void refresh();
    void reloadCalendars();

private:
    QWidget *buildAccountSection(QWidget &parent);
    void switchAccount();

    GoogleSignInService &m_signIn;
    ModelContext &m_context;
    QWidget *m_signedInRows;
    QLabel *m_address;
    QLabel *m_notKept;
    QWidget *m_progress;
    QPushButton *m_add;
    QGroupBox *m_permissions;
    QVBoxLayout *m_permissionRows;
};
