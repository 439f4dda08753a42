#include "AccountGuard.h"

#include "SyncScheduler.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/PendingTaskMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "sync/series/CalendarSplitIntentRebinding.h"

#include <QPushButton>

namespace {

// Rows that keep a split series recoverable; they outlive an account switch.
bool isSplitRecoveryKind(const QString &kind)
{
    return kind == PendingCalendarKind::seriesSplit ||
           kind == PendingCalendarKind::archivedSeriesSplit;
}

template<typename R> void deleteAll(ModelContext &context)
{
    const QList<std::shared_ptr<R>> rows = context.fetch<R>();
    for (const auto &row : rows)
        context.remove(row);
}

} // namespace

AccountGuard::AccountGuard(const Services &services, QWidget &window)
    : QObject(&window), m_s(services), m_window(window)
{}

void AccountGuard::signOut()
{
    m_s.syncs.stopAll();
    // The service skips the client itself in sample mode.
    m_s.signIn.signOut();
}

void AccountGuard::handleAccountState(const GoogleSignInService::State &state)
{
    // A question about an earlier sign-in is answered by this state now.
    closeQuestion();
    if (state.kind() != GoogleSignInService::State::Case::signedIn) {
        m_s.syncs.stopAll();
        Q_EMIT accountLeft();
        m_s.syncs.updateAutomaticSync();
        return;
    }
    const QString email = state.email();
    const auto stored = m_s.settings.string(SettingsKeys::cachedGoogleAccountEmail);
    if (stored && *stored != email)
        Q_EMIT accountLeft();
    guardAccountConnection(email);
    m_s.syncs.updateAutomaticSync();
}

void AccountGuard::guardAccountConnection(const QString &email)
{
    const auto stored = m_s.settings.string(SettingsKeys::cachedGoogleAccountEmail);
    if (!stored) {
        bindFirstAccount(email);
        return;
    }
    if (*stored == email)
        return;
    m_s.syncs.stopAll();
    qsizetype unsent = 0;
    try {
        unsent = unsentChangeCount();
    } catch (...) {
        fail();
        return;
    }
    // Emptying the cache would silently drop edits that never reached the
    // previous account: the user decides first.
    if (unsent > 0)
        askBeforeSwitching(email, *stored, unsent);
    else
        switchAccount(email);
}

void AccountGuard::bindFirstAccount(const QString &email)
{
    try {
        m_s.context.saveOrUndo(
            [&] { CalendarSplitIntentRebinding::rebindSplitIntents(email, m_s.context, false); });
    } catch (...) {
        fail();
        return;
    }
    m_s.settings.setValue(SettingsKeys::cachedGoogleAccountEmail, email);
}

qsizetype AccountGuard::unsentChangeCount() const
{
    qsizetype count = m_s.context.count<PendingTaskMutation>();
    for (const auto &row : m_s.context.fetch<PendingCalendarMutation>()) {
        if (!isSplitRecoveryKind(row->kind()))
            ++count;
    }
    return count;
}

void AccountGuard::askBeforeSwitching(const QString &email, const QString &previous,
                                      qsizetype unsentCount)
{
    auto *box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("未送信の変更があります"),
        QStringLiteral(
            "前のアカウント（%1）の未送信の変更が%2件あります。切り替えると削除され、Google"
            "には送信されません。")
            .arg(previous)
            .arg(unsentCount),
        QMessageBox::NoButton, &m_window);
    box->setObjectName(QStringLiteral("accountSwitchQuestion"));
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *switchButton =
        box->addButton(QStringLiteral("削除して切り替える"), QMessageBox::DestructiveRole);
    switchButton->setObjectName(QStringLiteral("accountSwitchConfirm"));
    QPushButton *cancel = box->addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("accountSwitchCancel"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    m_question = box;
    connect(box, &QMessageBox::finished, this,
            [this, box, switchButton, email] { answerQuestion(box, switchButton, email); });
    box->open();
}

void AccountGuard::answerQuestion(QMessageBox *box, const QAbstractButton *switchButton,
                                  const QString &email)
{
    if (m_question != box)
        return; // closed because the sign-in state moved on
    m_question = nullptr;
    if (m_s.signIn.state() != GoogleSignInService::State::signedIn(email))
        return;
    if (box->clickedButton() == switchButton) {
        switchAccount(email);
        m_s.syncs.updateAutomaticSync();
    } else {
        // Nothing deleted and the previous address kept: the question
        // comes again at the next sign-in with this account.
        signOut();
    }
}

void AccountGuard::closeQuestion()
{
    if (!m_question)
        return;
    QMessageBox *box = m_question;
    m_question = nullptr;
    box->done(QMessageBox::Cancel);
}

void AccountGuard::switchAccount(const QString &email)
{
    m_s.syncs.stopAll();
    try {
        m_s.context.saveOrUndo([&] {
            CalendarSplitIntentRebinding::rebindSplitIntents(email, m_s.context, false);
            deleteAllRows();
        });
    } catch (...) {
        fail();
        return;
    }
    // The sync times dated the previous account's data.
    m_s.syncs.forgetSyncTimes();
    m_s.settings.remove(SettingsKeys::tasksUpdatedSinceByList);
    // Tasks deleted here are kept from coming back until Google has the
    // delete. A delete that went with the unsent changes never reaches it,
    // and on a return to that account the task must show again.
    m_s.settings.remove(SettingsKeys::deletedGoogleTaskKeys);
    m_s.settings.setValue(SettingsKeys::cachedGoogleAccountEmail, email);
}

void AccountGuard::deleteAllRows()
{
    deleteAll<TaskListRecord>(m_s.context);
    deleteAll<TaskRecord>(m_s.context);
    deleteAll<PendingTaskMutation>(m_s.context);
    deleteAll<CalendarRecord>(m_s.context);
    deleteAll<CalendarEventRecord>(m_s.context);
    for (const auto &row : m_s.context.fetch<PendingCalendarMutation>()) {
        if (!isSplitRecoveryKind(row->kind()))
            m_s.context.remove(row);
    }
}

// The failed step has taken back its own changes. Edits that an earlier
// failed save left pending stay for the next save: rolling the whole context
// back would drop them, or revive a queue row Google already has.
void AccountGuard::fail()
{
    Q_EMIT failed(failureText);
    signOut();
}
