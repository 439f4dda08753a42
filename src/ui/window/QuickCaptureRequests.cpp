#include "QuickCaptureRequests.h"

#include "AccountGuard.h"
#include "EventEditorPresenter.h"
#include "QuickCapturePresenter.h"
#include "TaskEditorPresenter.h"
#include "WindowPresentations.h"
#include "WindowState.h"

#include "model/DisplayTitle.h"
#include "model/RequestedDueDay.h"
#include "model/ShownText.h"
#include "model/TaskTitle.h"
#include "platform/Rfc3339Date.h"
#include "sync/account/GoogleSignInService.h"
#include "ui/capture/CapturePanel.h"
#include "ui/capture/TopAnchoredCapturePresenter.h"
#include "ui/tasks/TaskEditorSheet.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>

using Case = GoogleSignInService::State::Case;

QuickCaptureRequests::QuickCaptureRequests(const Services &services, QObject *parent)
    : QObject(parent), m_s(services)
{}

QVariantMap QuickCaptureRequests::textItems(const QVariantMap &userInfo)
{
    for (const QVariant &value : userInfo) {
        if (value.typeId() != QMetaType::QString)
            return {};
    }
    return userInfo;
}

QString QuickCaptureRequests::unreadableStartText(const QString &start)
{
    return QStringLiteral("開始日時「%1」を読み取れないため、予定の追加を開けませんでした。時差を"
                          "含む日時（例: 2025-03-14T09:30:00+09:00）で指定してください。")
        .arg(ShownText::shortened(start));
}

QString QuickCaptureRequests::unreadableDueText(const QString &due)
{
    return QStringLiteral("期日「%1」を読み取れないため、タスクの追加を開けませんでした。実在する"
                          "日付（例: 2025-03-14）で指定してください。")
        .arg(ShownText::shortened(due));
}

QString QuickCaptureRequests::overLongTitleText(const QString &title)
{
    return QStringLiteral("タイトル「%1」が1,024文字を超えるため、タスクの追加を開けませんでした。"
                          "1,024文字以内で指定してください。")
        .arg(ShownText::shortened(title));
}

std::optional<QString> QuickCaptureRequests::handleQuickTask(const QVariantMap &userInfo)
{
    return handle({Kind::task, userInfo});
}

std::optional<QString> QuickCaptureRequests::handleQuickEvent(const QVariantMap &userInfo)
{
    return handle({Kind::event, userInfo});
}

bool QuickCaptureRequests::isRestoringAtLaunch() const
{
    const Case state = m_s.signIn.state().kind();
    return !m_launchRestoreEnded && (state == Case::restoring || state == Case::signingIn);
}

// A start without its offset would silently become "now", and an impossible
// due day another day: such a request is refused as it comes, before it
// could wait.
std::optional<QString> QuickCaptureRequests::handle(const Request &request)
{
    if (request.kind == Kind::event) {
        const QString start = textItems(request.userInfo).value(QStringLiteral("start")).toString();
        if (!start.isEmpty() && !parseRFC3339Date(start))
            return refuse(unreadableStartText(start));
    }
    if (request.kind == Kind::task) {
        const QString due = textItems(request.userInfo).value(QStringLiteral("due")).toString();
        if (refusesRequestedDue(due))
            return refuse(unreadableDueText(due));
    }
    // Google would refuse it once sent: said now, the sender can shorten it.
    if (request.kind == Kind::task) {
        const QString title = textItems(request.userInfo).value(QStringLiteral("title")).toString();
        if (!TaskTitle::fitsGoogle(title))
            return refuse(overLongTitleText(title));
    }
    // A new request never overtakes those already waiting; signed out, it
    // is refused as they will be.
    const bool mayWait = isRestoringAtLaunch() || m_s.signIn.state().kind() == Case::signedIn;
    if (!m_waiting.isEmpty() && mayWait) {
        if (QWidget *form = blockingForm())
            bringForward(*form);
        wait(request, true);
        return std::nullopt;
    }
    QString refusal;
    if (act(request, true, &refusal) == Outcome::refused)
        return refusal;
    return std::nullopt;
}

// `isNew`: the user asked just now, and a form that holds the request back
// comes forward; a waiting request tried again moves nothing.
QuickCaptureRequests::Outcome QuickCaptureRequests::act(const Request &request, bool isNew,
                                                        QString *refusal)
{
    if (m_s.signIn.state().kind() != Case::signedIn) {
        if (!isRestoringAtLaunch()) {
            const QString reason = refuse(signedOutText);
            if (refusal)
                *refusal = reason;
            return Outcome::refused;
        }
        wait(request, isNew);
        return Outcome::waits;
    }
    if (QWidget *form = blockingForm()) {
        if (isNew)
            bringForward(*form);
        wait(request, isNew);
        return Outcome::waits;
    }
    closeUntouchedSheets();
    const QVariantMap items = textItems(request.userInfo);
    if (request.kind == Kind::task)
        openTask(items);
    else
        openEvent(items);
    return Outcome::opened;
}

void QuickCaptureRequests::accountStateSettled()
{
    if (isRestoringAtLaunch())
        return;
    m_launchRestoreEnded = true;
    retryWaiting();
}

QWidget *QuickCaptureRequests::blockingForm() const
{
    if (QuickCreationSheet *sheet = m_s.captures.openSheet(); sheet && sheet->isTouched())
        return m_s.captures.openPanel();
    if (TaskEditorSheet *sheet = m_s.taskEditor.sheet(); sheet && !sheet->formEqualsOpening())
        return sheet;
    if (EventEditorSheet *sheet = m_s.eventEditor.sheet();
        sheet && sheet->isVisible() && !sheet->formEqualsOpening())
        return sheet;
    // Series operations, the list sheet and the questions are not forms to
    // replace: a capture would open under them, out of reach.
    const bool othersOpen = std::any_of(
        allPresentationSlots.begin(), allPresentationSlots.end(), [this](PresentationSlot slot) {
            return !isCapturePanel(slot) && slot != PresentationSlot::taskEditorSheet &&
                   slot != PresentationSlot::eventEditorSheet &&
                   m_s.presentations.presentedIdentity(slot).has_value();
        });
    if (othersOpen || m_s.accountGuard.isAwaitingAnswer())
        return &m_s.window;
    return nullptr;
}

// Whatever holds the request back is one of the window's sheets, panels or
// questions; each closing of one may free the window. What the closing
// leads to (a sign-out, the next sheet) has run by the next turn.
void QuickCaptureRequests::wait(const Request &request, bool isNew)
{
    if (isNew)
        m_waiting.append(request);
    else
        m_waiting.prepend(request);
    retryWhenDialogsClose();
}

bool QuickCaptureRequests::retryWhenDialogsClose()
{
    bool waitsForDialog = false;
    for (QDialog *dialog : m_s.window.findChildren<QDialog *>(Qt::FindDirectChildrenOnly)) {
        if (!dialog->isVisible())
            continue;
        connect(dialog, &QDialog::finished, this, &QuickCaptureRequests::queueRetry,
                Qt::UniqueConnection);
        waitsForDialog = true;
    }
    return waitsForDialog;
}

void QuickCaptureRequests::queueRetry()
{
    QMetaObject::invokeMethod(this, &QuickCaptureRequests::retryWaiting, Qt::QueuedConnection);
}

// One request opens at a time: the next waits until the form it opened
// closes, since an untouched form would be replaced before the user saw it.
// Refused ones are said at once, in one alert.
void QuickCaptureRequests::retryWaiting()
{
    Outcome outcome = Outcome::refused;
    while (outcome == Outcome::refused && !m_waiting.isEmpty() && !isRestoringAtLaunch())
        outcome = act(m_waiting.takeFirst(), false);
    if (outcome == Outcome::opened && !m_waiting.isEmpty() && !retryWhenDialogsClose())
        queueRetry();
}

// A refusal while the previous one still shows replaces its text.
QString QuickCaptureRequests::refuse(const QString &reason)
{
    if (!m_refusalAlert || !m_refusalAlert->isVisible()) {
        auto *alert = new QMessageBox(QMessageBox::Information, refusalTitle, QString(),
                                      QMessageBox::NoButton, &m_s.window);
        alert->setObjectName(QStringLiteral("quickCaptureRefusal"));
        alert->setTextFormat(Qt::PlainText);
        alert->setWindowModality(Qt::WindowModal);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        m_refusalAlert = alert;
    }
    m_refusalAlert->setText(reason);
    m_refusalAlert->open();
    return reason;
}

void QuickCaptureRequests::closeUntouchedSheets()
{
    if (const auto &draft = m_s.taskEditor.editor(); draft && draft->task)
        m_s.taskEditor.setEditor(std::nullopt);
    if (const auto identity =
            m_s.presentations.presentedIdentity(PresentationSlot::eventEditorSheet))
        m_s.presentations.dismiss(PresentationSlot::eventEditorSheet, *identity);
}

void QuickCaptureRequests::bringForward(QWidget &form)
{
    QWidget *window = form.window();
    window->raise();
    window->activateWindow();
    if (form.isAncestorOf(QApplication::focusWidget()))
        return;
    if (QLineEdit *field = TopAnchoredCapturePresenter::firstEditableTextField(&form))
        field->setFocus(Qt::OtherFocusReason);
}

void QuickCaptureRequests::openTask(const QVariantMap &items)
{
    TaskEditorDraft draft;
    // An empty due names no day: the task starts without one.
    if (const QString due = items.value(QStringLiteral("due")).toString(); !due.isEmpty())
        draft.initialDueDateKey = due;
    draft.initialTitle = items.value(QStringLiteral("title")).toString();
    m_s.taskEditor.setEditor(draft);
}

void QuickCaptureRequests::openEvent(const QVariantMap &items)
{
    CalendarRequests &requests = m_s.state.calendarRequests();
    requests.newEventTitle = items.value(QStringLiteral("title")).toString();
    requests.newEventStart = parseRFC3339Date(items.value(QStringLiteral("start")).toString());
    m_s.captures.presentNewEvent();
}
