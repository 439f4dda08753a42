#include "ui/calendar/DayOverflowPopover.h"

#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"

#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

DayOverflowPopover::DayOverflowPopover(QDate day, QWidget *owner)
    : DetailPopoverFrame(owner), m_day(day), m_scroll(new QScrollArea(this)),
      m_list(new DayOverflowList)
{
    setObjectName(QStringLiteral("dayOverflowPopover"));
    setFixedWidth(popoverWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(12);
    auto *heading = new QLabel(title(day), this);
    heading->setObjectName(QStringLiteral("dayOverflowTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(DorvikTheme::font(DorvikTheme::TextStyle::headline));
    layout->addWidget(heading);
    m_scroll->setObjectName(QStringLiteral("dayOverflowScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes straight to the list, which scrolls its focused card into view.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DorvikTaskScroller::configure(*m_scroll);
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll);
    setAccessibleName(heading->text());
    // The keys start on the day's first item, which is what the list is for.
    setInitialFocus(m_list);
}

QString DayOverflowPopover::title(QDate day)
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return QStringLiteral("%1月%2日 %3")
        .arg(day.month())
        .arg(day.day())
        .arg(japanese.dayName(day.dayOfWeek(), QLocale::LongFormat));
}

void DayOverflowPopover::setItems(const QList<DayCalendarItem> &items,
                                  const CalendarGridData &gridData, const DorvikThemeAccent &accent)
{
    m_list->setItems(m_day, items, gridData, accent);
    m_scroll->setFixedHeight(std::min(m_list->height(), maxListHeight));
    if (isVisible())
        refit();
}
