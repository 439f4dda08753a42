#include "ui/events/EventDateCalendar.h"

#include "platform/Settings.h"
#include "platform/SettingsKeys.h"
#include "ui/base/DorvikTheme.h"
#include "ui/events/EventDateCalendarDay.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

const QLocale japanese(QLocale::Japanese, QLocale::Japan);

QToolButton *navigationButton(const QString &symbol, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(DorvikTheme::icon(symbol));
    button->setAccessibleName(name);
    button->setToolTip(name);
    return button;
}

} // namespace

EventDateCalendar::EventDateCalendar(const QDate &selection, Select select, const QDate &month,
                                     Qt::DayOfWeek firstWeekday, QWidget *parent)
    : QWidget(parent), m_selection(selection), m_select(std::move(select)),
      m_month(month.isValid() ? month : selection), m_firstWeekday(firstWeekday)
{
    setObjectName(u"eventDateCalendar"_s);
    setFixedSize(fixedWidth, fixedHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *header = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(u"eventDateCalendarTitle"_s);
    m_title->setFont(DorvikTheme::font(DorvikTheme::TextStyle::headline));
    header->addWidget(m_title);
    header->addStretch();
    auto *previous = navigationButton(u"chevron.left"_s, u"前の月"_s, this);
    previous->setObjectName(u"eventDateCalendarPrevious"_s);
    connect(previous, &QToolButton::clicked, this, &EventDateCalendar::showPreviousMonth);
    header->addWidget(previous);
    auto *next = navigationButton(u"chevron.right"_s, u"次の月"_s, this);
    next->setObjectName(u"eventDateCalendarNext"_s);
    connect(next, &QToolButton::clicked, this, &EventDateCalendar::showNextMonth);
    header->addWidget(next);
    column->addLayout(header);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(4);
    const QStringList titles = weekdayTitles();
    for (int c = 0; c < 7; ++c) {
        auto *title = new QLabel(titles[c], this);
        title->setAlignment(Qt::AlignCenter);
        title->setFixedSize(EventDateCalendarDay::cellSize, 28);
        title->setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption));
        DorvikTheme::makeSecondary(*title);
        grid->addWidget(title, 0, c);
    }
    for (int k = 0; k < dayCount; ++k) {
        auto *day = new EventDateCalendarDay(this);
        day->setObjectName(u"eventDateCalendarDay%1"_s.arg(k));
        connect(day, &QAbstractButton::clicked, this, [this, day] {
            if (m_select)
                m_select(day->date());
        });
        m_days[std::size_t(k)] = day;
        grid->addWidget(day, 1 + k / 7, k % 7);
    }
    column->addLayout(grid);
    column->addStretch();
    updateDays();
}

// The stored day counts from Sunday as 1; Qt counts from Monday as 1.
Qt::DayOfWeek EventDateCalendar::firstWeekday(const Settings &settings)
{
    constexpr qint64 sunday = 1;
    qint64 stored = settings.integer(SettingsKeys::firstWeekday).value_or(sunday);
    if (stored < 1 || stored > 7)
        stored = sunday;
    return Qt::DayOfWeek((stored + 5) % 7 + 1);
}

QDate EventDateCalendar::firstGridDay(const QDate &month, Qt::DayOfWeek firstWeekday)
{
    const QDate first(month.year(), month.month(), 1);
    const int offset = (first.dayOfWeek() - int(firstWeekday) + 7) % 7;
    return first.addDays(-offset);
}

QString EventDateCalendar::monthTitle() const
{
    return japanese.toString(m_month, u"yyyy年M月"_s);
}

QStringList EventDateCalendar::weekdayTitles() const
{
    QStringList titles;
    for (int c = 0; c < 7; ++c) {
        const int weekday = (int(m_firstWeekday) - 1 + c) % 7 + 1; // Qt: Monday is 1
        titles.append(japanese.standaloneDayName(weekday, QLocale::ShortFormat));
    }
    return titles;
}

void EventDateCalendar::setSelection(const QDate &selection)
{
    m_selection = selection;
    updateDays();
}

void EventDateCalendar::shiftMonth(int months)
{
    const QDate base(m_month.year(), m_month.month(), 1);
    const QDate shifted = base.addMonths(months);
    m_month = shifted.isValid() ? shifted : base;
    updateDays();
}

void EventDateCalendar::updateDays()
{
    m_title->setText(monthTitle());
    const QDate first = firstGridDay(m_month, m_firstWeekday);
    const auto inMonth = [this](const QDate &date) {
        return date.year() == m_month.year() && date.month() == m_month.month();
    };
    if (!inMonth(m_keyDay))
        m_keyDay = inMonth(m_selection) ? m_selection : QDate(m_month.year(), m_month.month(), 1);
    for (int k = 0; k < dayCount; ++k) {
        const QDate date = first.addDays(k);
        EventDateCalendarDay *day = m_days[std::size_t(k)];
        day->setDay(date, date == m_selection, inMonth(date));
        day->setFocusPolicy(date == m_keyDay ? Qt::TabFocus : Qt::NoFocus);
    }
}

EventDateCalendarDay *EventDateCalendar::dayShowing(const QDate &date) const
{
    for (EventDateCalendarDay *day : m_days) {
        if (day->date() == date)
            return day;
    }
    return nullptr;
}

void EventDateCalendar::focusDay()
{
    if (EventDateCalendarDay *day = dayShowing(m_keyDay))
        day->setFocus(Qt::TabFocusReason);
}

void EventDateCalendar::moveFocus(int days)
{
    const auto *focused = qobject_cast<EventDateCalendarDay *>(focusWidget());
    const QDate from = focused ? focused->date() : m_keyDay;
    const QDate to = from.addDays(days);
    if (!to.isValid())
        return;
    m_keyDay = to;
    if (to.year() != m_month.year() || to.month() != m_month.month())
        m_month = QDate(to.year(), to.month(), 1);
    updateDays();
    focusDay();
}

void EventDateCalendar::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        moveFocus(-1);
        break;
    case Qt::Key_Right:
        moveFocus(1);
        break;
    case Qt::Key_Up:
        moveFocus(-7);
        break;
    case Qt::Key_Down:
        moveFocus(7);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto *day = qobject_cast<EventDateCalendarDay *>(focusWidget()))
            day->click();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}
