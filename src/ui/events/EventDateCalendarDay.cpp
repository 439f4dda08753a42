#include "ui/events/EventDateCalendarDay.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"

#include <QPainter>

EventDateCalendarDay::EventDateCalendarDay(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(cellSize, cellSize);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(15);
    setFont(font);
}

void EventDateCalendarDay::setDay(const QDate &date, bool selected, bool inDisplayedMonth)
{
    m_date = date;
    m_isSelected = selected;
    m_isInDisplayedMonth = inDisplayedMonth;
    setText(QString::number(date.day()));
    setAccessibleName(QLocale(QLocale::Japanese, QLocale::Japan)
                          .toString(date, QStringLiteral("yyyy年M月d日 dddd")));
    update();
}

void EventDateCalendarDay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle((width() - circleSize) / 2.0, (height() - circleSize) / 2.0, circleSize,
                        circleSize);
    QColor textColor = palette().color(QPalette::WindowText);
    if (m_isSelected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
        painter.drawEllipse(circle);
        textColor = palette().color(QPalette::HighlightedText);
    } else if (!m_isInDisplayedMonth) {
        textColor = DorvikPalette::secondaryText(palette());
        textColor.setAlphaF(textColor.alphaF() * 0.5f);
    }
    painter.setPen(textColor);
    painter.setFont(font());
    painter.drawText(circle, Qt::AlignCenter, text());
}
