#include "ui/events/EventDateCalendarDay.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"

#include <QKeyEvent>
#include <QPainter>

EventDateCalendarDay::EventDateCalendarDay(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(cellSize, cellSize);
    // The calendar gives Tab to one day at a time.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(15);
    setFont(font);
}

void EventDateCalendarDay::setDay(const QDate &date, bool selected, bool inDisplayedMonth)
{
    // Every name set is told to a reader, even the same one: the calendar
    // sets all its days on each arrow key, which within a month keeps them.
    // The number drawn is not the button's text, which Qt would tell as a
    // second new name.
    if (date != m_date)
        setAccessibleName(QLocale(QLocale::Japanese, QLocale::Japan)
                              .toString(date, QStringLiteral("yyyy年M月d日 dddd")));
    m_date = date;
    m_isSelected = selected;
    m_isInDisplayedMonth = inDisplayedMonth;
    update();
}

void EventDateCalendarDay::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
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
    if (hasFocus()) {
        // On the filled selection the ring goes inside, in the text colour.
        const QColor ring = m_isSelected ? textColor : DorvikPalette::focusRing(palette());
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(m_isSelected ? circle.adjusted(3, 3, -3, -3)
                                         : circle.adjusted(1, 1, -1, -1));
    }
    painter.setPen(textColor);
    painter.setFont(font());
    painter.drawText(circle, Qt::AlignCenter, QString::number(m_date.day()));
}
