#pragma once

#include <QString>

class CampaignWorld;

// What the window does when the sign-in state changes, made with the same
// controller and store calls as the window (ContentView): a state other than
// signed in stops every controller; a sign-in binds the cache to the first
// account, leaves it to the same account, and empties it for another one,
// asking first when unsent changes would go with it. Where the window then
// resumes its queues, the outcome says so and the caller resumes them.
//
// The question "未送信の変更があります" waits for `answer` as the window's
// alert waits for a button; nothing may start meanwhile.
class CampaignAccountGuard
{
public:
    enum class Outcome {
        sameAccount,
        firstAccount,
        switched,
        // Waits for `answer`.
        question,
        // Signed out: the user cancelled the question, or the cache failed.
        signedOut,
    };
    // Whether the window resumes its queues after this outcome.
    static bool resumes(Outcome outcome)
    {
        return outcome != Outcome::question && outcome != Outcome::signedOut;
    }

    explicit CampaignAccountGuard(CampaignWorld &world);

    // The window's stop of its controllers.
    void stopControllers();
    // The window's handling of any state other than signed in.
    void handleSignedOut();
    // The window's sign-out: the controllers stop, the service signs out.
    void signOut();
    // The window's handling of the sign-in that has just arrived.
    Outcome handleSignIn();
    bool isAwaitingAnswer() const { return !m_askedFor.isEmpty(); }
    // The user's answer to the question: delete the unsent changes and
    // switch, or cancel, which deletes nothing, keeps the cache's account and
    // signs out.
    Outcome answer(bool deleteAndSwitch);
    // Rows the switch would delete, as the question counts them.
    qsizetype unsentChangeCount() const;

private:
    Outcome bindFirstAccount(const QString &email);
    Outcome switchAccount(const QString &email);
    void deleteAllRows();
    Outcome failGuard();

    CampaignWorld &m_world;
    // The address the question is about; empty while none is asked.
    QString m_askedFor;
};
