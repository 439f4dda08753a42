#include "QuickCaptureRequests.h"

#include "ContentView.h"
#include "EventEditorPresenter.h"
#include "QuickCapturePresenter.h"
#include "TaskEditorPresenter.h"

#include "platform/Rfc3339Date.h"
#include "sync/account/GoogleSignInService.h"
#include "ui/capture/CapturePanel.h"
#include "ui/capture/TopAnchoredCapturePresenter.h"
#include "ui/tasks/TaskEditorSheet.h"

#include <QApplication>
#include <QLineEdit>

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

void QuickCaptureRequests::handleQuickTask(const QVariantMap &userInfo)
{
    handle({Kind::task, userInfo});
}

void QuickCaptureRequests::handleQuickEvent(const QVariantMap &userInfo)
{
    handle({Kind::event, userInfo});
}

bool QuickCaptureRequests::isRestoringAtLaunch() const
{
    const Case state = m_s.signIn.state().kind();
    return !m_launchRestoreEnded && (state == Case::restoring || state == Case::signingIn);
}

void QuickCaptureRequests::handle(const Request &request)
{
    if (m_s.signIn.state().kind() != Case::signedIn) {
        if (isRestoringAtLaunch())
            m_waiting = request;
        return;
    }
    if (keepsOpenForm())
        return;
    closeUntouchedSheets();
    const QVariantMap items = textItems(request.userInfo);
    if (request.kind == Kind::task)
        openTask(items);
    else
        openEvent(items);
}

void QuickCaptureRequests::accountStateSettled()
{
    if (isRestoringAtLaunch())
        return;
    m_launchRestoreEnded = true;
    const std::optional<Request> waiting = std::exchange(m_waiting, std::nullopt);
    // A guard that asks about unsent changes, or that failed, leaves no
    // account to capture for.
    if (waiting && m_s.signIn.state().kind() == Case::signedIn &&
        !m_s.window.isAwaitingAccountSwitchAnswer())
        handle(*waiting);
}

bool QuickCaptureRequests::keepsOpenForm()
{
    if (QuickCreationSheet *sheet = m_s.captures.openSheet(); sheet && sheet->isTouched()) {
        bringForward(*m_s.captures.openPanel());
        return true;
    }
    if (TaskEditorSheet *sheet = m_s.taskEditor.sheet(); sheet && !sheet->formEqualsOpening()) {
        bringForward(*sheet);
        return true;
    }
    if (EventEditorSheet *sheet = m_s.window.eventEditor().sheet();
        sheet && sheet->isVisible() && !sheet->formEqualsOpening()) {
        bringForward(*sheet);
        return true;
    }
    // Series operations, the list sheet and the questions are not forms to
    // replace: a capture would open under them, out of reach.
    const bool othersOpen = std::any_of(
        allPresentationSlots.begin(), allPresentationSlots.end(), [this](PresentationSlot slot) {
            return !isCapturePanel(slot) && slot != PresentationSlot::taskEditorSheet &&
                   slot != PresentationSlot::eventEditorSheet &&
                   m_s.window.presentedIdentity(slot).has_value();
        });
    if (othersOpen || m_s.window.isAwaitingAccountSwitchAnswer()) {
        bringForward(m_s.window);
        return true;
    }
    return false;
}

void QuickCaptureRequests::closeUntouchedSheets()
{
    if (const auto &draft = m_s.taskEditor.editor(); draft && draft->task)
        m_s.taskEditor.setEditor(std::nullopt);
    if (const auto identity = m_s.window.presentedIdentity(PresentationSlot::eventEditorSheet))
        m_s.window.dismiss(PresentationSlot::eventEditorSheet, *identity);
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
    if (items.contains(QStringLiteral("due")))
        draft.initialDueDateKey = items.value(QStringLiteral("due")).toString();
    draft.initialTitle = items.value(QStringLiteral("title")).toString();
    m_s.taskEditor.setEditor(draft);
}

void QuickCaptureRequests::openEvent(const QVariantMap &items)
{
    ContentView::CalendarRequests &requests = m_s.window.calendarRequests();
    requests.newEventTitle = items.value(QStringLiteral("title")).toString();
    requests.newEventStart = parseRFC3339Date(items.value(QStringLiteral("start")).toString());
    m_s.captures.presentNewEvent();
}
