#pragma once

#include "sync/account/GoogleSignInService.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

class ModelContext;
class Settings;
class SyncScheduler;
class QWidget;

// Binds the local cache to one Google account. A sign-in with another
// account than the cache holds empties the cache first, after asking when
// that would drop changes that never reached the previous account.
class AccountGuard : public QObject
{
    Q_OBJECT

public:
    struct Services
    {
        GoogleSignInService &signIn;
        ModelContext &context;
        Settings &settings;
        SyncScheduler &syncs;
    };

    static inline const QString failureText =
        QStringLiteral("分割の復旧情報を保護できないため接続を停止しました。");

    // The question shows window-modal over `window`.
    AccountGuard(const Services &services, QWidget &window);

    // Acts on the sign-in state `state`: binds, switches or asks for a
    // signed-in account, stops everything for any other state.
    void handleAccountState(const GoogleSignInService::State &state);
    // Stops everything and signs out; the cache and its account stay.
    void signOut();
    // Whether the user is asked to confirm deleting unsent changes.
    bool isAwaitingAnswer() const { return m_question != nullptr; }

Q_SIGNALS:
    // The account shown goes: whatever was open for it closes.
    void accountLeft();
    // The guard could not protect the cache and signed out.
    void failed(const QString &message);

private:
    void guardAccountConnection(const QString &email);
    void bindFirstAccount(const QString &email);
    qsizetype unsentChangeCount() const;
    void askBeforeSwitching(const QString &email, const QString &previous, qsizetype unsentCount);
    void answerQuestion(QMessageBox *box, const QAbstractButton *switchButton,
                        const QString &email);
    void closeQuestion();
    void switchAccount(const QString &email);
    void deleteAllRows();
    void fail();

    Services m_s;
    QWidget &m_window;
    QPointer<QMessageBox> m_question;
};
