#include "ui/events/EventDateField.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/SpokenValue.h"

#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int horizontalPadding = 8;
constexpr int labelledPadding = 4;
constexpr int lineSpacing = 4;
constexpr int fieldMinimumHeight = 32;
constexpr double radius = 7;

QColor primary(const QPalette &palette, float opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(opacity);
    return color;
}

} // namespace

EventDateField::EventDateField(const QString &title, bool labelled, QWidget *parent)
    : QAbstractButton(parent), m_title(title), m_labelled(labelled)
{
    setAccessibleName(purpose());
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QFont EventDateField::titleFont() const
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(11);
    return font;
}

QFont EventDateField::dateFont() const
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    return font;
}

QString EventDateField::purpose() const
{
    return m_title + u"の日付"_s;
}

// The day is in the name and the help: as the keys come back from the
// picker, a reader hears the day the field now holds, not only what the
// field is for, and no help naming the day it held.
void EventDateField::setDateText(const QString &shortText, const QString &longText)
{
    SpokenValue::describe(*this, longText + u"：クリックして日付を選択"_s);
    SpokenValue::nameButton(*this, purpose(), longText);
    if (shortText == m_dateText)
        return;
    m_dateText = shortText;
    updateGeometry();
    update();
}

void EventDateField::setHighlight(bool hovered, bool active, const QColor &accent)
{
    if (hovered == m_hovered && active == m_active && accent == m_accent)
        return;
    m_hovered = hovered;
    m_active = active;
    m_accent = accent;
    update();
}

QSize EventDateField::sizeHint() const
{
    // The date is never cut: the field is at least as wide as its text.
    const int width =
        QFontMetrics(dateFont()).horizontalAdvance(m_dateText) + 2 * horizontalPadding;
    int height = QFontMetrics(dateFont()).height();
    if (m_labelled)
        height += QFontMetrics(titleFont()).height() + lineSpacing + 2 * labelledPadding;
    return QSize(width, std::max(height, fieldMinimumHeight));
}

QSize EventDateField::minimumSizeHint() const
{
    return sizeHint();
}

void EventDateField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    painter.fillPath(shape, primary(palette(), m_hovered ? 0.055f : 0.025f));
    QColor border = primary(palette(), 0.12f);
    if (m_hovered || m_active) {
        border = m_accent;
        border.setAlphaF(0.55f);
    }
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);

    const QRect content = rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    const QFontMetrics dateMetrics(dateFont());
    int top = (height() - dateMetrics.height()) / 2;
    if (m_labelled) {
        const QFontMetrics titleMetrics(titleFont());
        const int block = titleMetrics.height() + lineSpacing + dateMetrics.height();
        top = (height() - block) / 2;
        painter.setFont(titleFont());
        painter.setPen(DorvikPalette::secondaryText(palette()));
        painter.drawText(QRect(content.left(), top, content.width(), titleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_title);
        top += titleMetrics.height() + lineSpacing;
    }
    painter.setFont(dateFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(content.left(), top, content.width(), dateMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, m_dateText);
}

void EventDateField::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    Q_EMIT hoverChanged(true);
}

void EventDateField::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    Q_EMIT hoverChanged(false);
}
