#include "ui/calendar/CalendarStatusBar.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/calendar/NarrowWrappingLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimeZone>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

QString clockTime(const QDateTime &instant)
{
    return instant.toTimeZone(QTimeZone::systemTimeZone()).time().toString(u"H:mm:ss"_s);
}

QString sideTime(const std::optional<QDateTime> &syncDate)
{
    return syncDate ? clockTime(*syncDate) : u"未同期"_s;
}

const QString syncNowHelp = u"Google TasksとGoogle Calendarを今すぐ同期"_s;

} // namespace

CalendarStatusBar::CalendarStatusBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"calendarStatusBar"_s);
    const QFont font = DorvikTheme::font(DorvikTheme::TextStyle::caption);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(24, 9, 24, 9);

    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(u"manualSyncProgress"_s);
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(28, 6);
    m_spinner->hide();
    row->addWidget(m_spinner);

    m_button = new QToolButton(this);
    m_button->setObjectName(u"syncStatusButton"_s);
    m_button->setAutoRaise(true);
    m_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_button->setFont(font);
    m_button->setCursor(Qt::PointingHandCursor);
    connect(m_button, &QToolButton::clicked, this, &CalendarStatusBar::syncRequested);
    row->addWidget(m_button);
    row->addStretch();

    // While a sync backs off its text grows long; in a narrow window it takes
    // a second line rather than pushing the sync times out.
    m_intervals = new NarrowWrappingLabel(intervalsText(std::nullopt, std::nullopt), this);
    m_intervals->setObjectName(u"syncIntervalsText"_s);
    m_intervals->setFont(font);
    m_intervals->installEventFilter(this);
    DorvikTheme::makeSecondary(*m_intervals);
    row->addWidget(m_intervals);
    setState({});
}

QString CalendarStatusBar::intervalsText(const std::optional<QDateTime> &taskNext,
                                         const std::optional<QDateTime> &calendarNext)
{
    const QString tasks =
        taskNext ? u"Tasksは"_s + clockTime(*taskNext) + u"に再試行"_s : u"Tasksは15秒ごと"_s;
    const QString calendar = calendarNext
                                 ? u"Calendarは"_s + clockTime(*calendarNext) + u"に再試行"_s
                                 : u"Calendarは1分ごとに同期"_s;
    if (!taskNext && !calendarNext)
        return tasks + u"、"_s + calendar;
    const QString tasksPart = taskNext ? tasks : tasks + u"に同期"_s;
    return tasksPart + u"、"_s + calendar +
           u"（エラーのため間隔を延ばしています。クリックで今すぐ同期）"_s;
}

void CalendarStatusBar::setNextAttempts(const std::optional<QDateTime> &taskNext,
                                        const std::optional<QDateTime> &calendarNext)
{
    m_isBackingOff = taskNext || calendarNext;
    m_intervals->setText(intervalsText(taskNext, calendarNext));
    m_intervals->setCursor(m_isBackingOff ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_intervals->setToolTip(m_isBackingOff ? syncNowHelp : QString());
}

bool CalendarStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_intervals && event->type() == QEvent::MouseButtonRelease && m_isBackingOff &&
        m_button->isEnabled())
        Q_EMIT syncRequested();
    return QWidget::eventFilter(watched, event);
}

// Each side is dated by its own last pull: while one side fails or holds
// Google's changes back, a later pull of the other side would otherwise
// vouch for data the first has not brought.
QString CalendarStatusBar::syncText(const std::optional<QDateTime> &taskSyncDate,
                                    const std::optional<QDateTime> &calendarSyncDate)
{
    if (!taskSyncDate && !calendarSyncDate)
        return u"今すぐ同期"_s;
    return u"同期: Tasks "_s + sideTime(taskSyncDate) + u"、Calendar "_s +
           sideTime(calendarSyncDate);
}

void CalendarStatusBar::setState(const State &state)
{
    m_spinner->setVisible(state.isSyncing);
    m_button->setIcon(state.isSyncing ? QIcon()
                                      : DorvikTheme::icon(u"arrow.triangle.2.circlepath"_s));
    m_button->setText(state.isSyncing ? u"同期中…"_s
                                      : syncText(state.taskSyncDate, state.calendarSyncDate));
    m_button->setEnabled(!state.isSyncing && !state.sampleMode && !state.syncStopped);
    m_button->setToolTip(state.syncStopped ? QString() : syncNowHelp);
    // Without a time to show, the stopped button would read "今すぐ同期".
    m_button->setVisible(!state.syncStopped || state.taskSyncDate || state.calendarSyncDate);
    m_intervals->setVisible(!state.syncStopped);
}

QString CalendarStatusBar::buttonText() const
{
    return m_button->text();
}

void CalendarStatusBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), DorvikPalette::canvas(palette()));
}
