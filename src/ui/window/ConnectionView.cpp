#include "ConnectionView.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EmptyContentView.h"
#include "ui/base/StatusText.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QLabel *centredText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

constexpr int descriptionWidth = 460;

// A wrapped label inside a centred column gets only its one-line height from
// the layout; it claims the height its lines take at the column's width.
void fitWrappedHeight(QLabel &label)
{
    label.setMinimumHeight(std::max(0, label.heightForWidth(descriptionWidth)));
}

} // namespace

ConnectionView::ConnectionView(std::function<void()> connect, std::function<void()> cancel,
                               QWidget *parent)
    : QWidget(parent), m_connect(std::move(connect)), m_cancel(std::move(cancel)),
      m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("connectionView"));
    m_checking = buildCheckingView();
    m_invitation = buildInvitation();
    m_stack->addWidget(m_checking);
    m_stack->addWidget(m_invitation);
    setState(GoogleSignInService::State::restoring());
}

QWidget *ConnectionView::buildCheckingView()
{
    auto *view = new QWidget(this);
    view->setObjectName(QStringLiteral("connectionChecking"));
    auto *column = new QVBoxLayout(view);
    column->setSpacing(12);
    column->addStretch();
    auto *indicator = new QProgressBar(view);
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedWidth(120);
    column->addWidget(indicator, 0, Qt::AlignHCenter);
    auto *text = centredText(QStringLiteral("Googleアカウントを確認しています…"), view);
    text->setObjectName(QStringLiteral("connectionCheckingText"));
    DorvikTheme::makeSecondary(*text);
    column->addWidget(text);
    // A browser sign-in may never come back (no network, the browser
    // closed): the user can end it instead of waiting for its time-out.
    m_cancelButton = new QPushButton(QStringLiteral("キャンセル"), view);
    m_cancelButton->setObjectName(QStringLiteral("cancelSignInButton"));
    m_cancelButton->setAutoDefault(false);
    m_cancelButton->hide();
    QObject::connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_cancel)
            m_cancel();
    });
    column->addWidget(m_cancelButton, 0, Qt::AlignHCenter);
    column->addStretch();
    return view;
}

QWidget *ConnectionView::buildInvitation()
{
    auto *view = new EmptyContentView(QStringLiteral("person.crop.circle.badge.plus"),
                                      QStringLiteral("Googleアカウントを接続"), this);
    view->setObjectName(QStringLiteral("connectionInvitation"));

    auto *description = new QWidget(view);
    auto *lines = new QVBoxLayout(description);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    lines->addWidget(
        centredText(QStringLiteral("Google Tasks と Google Calendar を一つの画面で確認できます。"),
                    description));
    auto *note =
        centredText(QStringLiteral("接続後に設定で書き込み先カレンダーを一つ選ぶと、予定の作"
                                   "成・編集・移動ができるようになります。"),
                    description);
    DorvikTheme::makeSecondary(*note);
    fitWrappedHeight(*note);
    lines->addWidget(note);
    m_failureMessage = centredText(QString(), description);
    m_failureMessage->setObjectName(QStringLiteral("connectionFailureMessage"));
    m_failureMessage->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                              Qt::TextSelectableByKeyboard);
    StatusText::apply(*m_failureMessage, StatusText::Tone::error);
    lines->addWidget(m_failureMessage);
    description->setFixedWidth(descriptionWidth);
    view->setDescription(description);

    auto *button = new QPushButton(QStringLiteral("Googleアカウントを接続"), view);
    m_connectButton = button;
    button->setObjectName(QStringLiteral("connectButton"));
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, this, [this] {
        if (m_connect)
            m_connect();
    });
    view->addAction(button);
    return view;
}

void ConnectionView::setState(const GoogleSignInService::State &state, bool canCancel)
{
    using Case = GoogleSignInService::State::Case;
    const bool checking = state.kind() == Case::restoring || state.kind() == Case::signingIn;
    const bool invites = !checking && m_stack->currentWidget() != m_invitation;
    const QWidget *focus = window()->focusWidget();
    const bool hadKeys = focus == m_connectButton || focus == m_cancelButton;
    // Hidden with the keys, a button hands them to the window's next stop,
    // which a reader hears, before the shown button takes them.
    const QWidget *shown = checking ? (canCancel ? m_cancelButton : nullptr) : m_connectButton;
    if (hadKeys && focus != shown && state.kind() != Case::signedIn)
        window()->focusWidget()->clearFocus();
    m_cancelButton->setVisible(checking && canCancel);
    m_stack->setCurrentWidget(checking ? m_checking : m_invitation);
    m_failureMessage->setText(state.message());
    fitWrappedHeight(*m_failureMessage);
    m_failureMessage->setVisible(state.kind() == Case::failed);
    // The shown action has the keys as the invitation appears, when the other
    // button had them, and whenever they were left nowhere to be seen.
    if (state.kind() == Case::signedIn)
        return;
    if (invites)
        m_connectButton->setFocus(Qt::OtherFocusReason);
    else if (hadKeys && checking && canCancel)
        m_cancelButton->setFocus(Qt::OtherFocusReason);
    else
        focusButtonIfNothingShowsFocus();
}

// A focus given before the window was first shown does not survive its
// showing; the button takes the keys again once it is on screen.
void ConnectionView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusButtonIfNothingShowsFocus();
}

void ConnectionView::focusButtonIfNothingShowsFocus()
{
    QPushButton *button = isChecking() ? m_cancelButton : m_connectButton;
    if (button->isHidden())
        return;
    const QWidget *focus = window()->focusWidget();
    if (!focus || !focus->isVisibleTo(window()) || focus == window())
        button->setFocus(Qt::OtherFocusReason);
}

bool ConnectionView::isChecking() const
{
    return m_stack->currentWidget() == m_checking;
}
