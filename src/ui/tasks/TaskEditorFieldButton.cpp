/*
 * Draws and measures a field-like button whose parts all share one row. textRect works out the
 * room left between the leading mark and the chevron, and both painting and the tooltip depend on
 * it. Each setter that alters the text or that room therefore calls showToolTip again, as do
 * resizing and a font change. The text lives in m_fieldText, so accessible name, tooltip and size
 * hint must be updated here by hand.
 */
#include "ui/tasks/TaskEditorFieldButton.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/SpokenValue.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int fieldHeight = 34;
constexpr int horizontalPadding = 12;
constexpr int gap = 8;

QColor primary(const QPalette &palette, float opacity)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(opacity);
    return color;
}

} // namespace

TaskEditorFieldButton::TaskEditorFieldButton(double radius, bool tracksHover, QWidget *parent)
    : QAbstractButton(parent), m_radius(radius), m_tracksHover(tracksHover)
{
    setFixedHeight(fieldHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Has Qt repaint the widget when the pointer enters or leaves; the look itself follows
    // m_hovering.
    setAttribute(Qt::WA_Hover);
}

void TaskEditorFieldButton::setLeading(Leading leading, const QIcon &icon)
{
    m_leading = leading;
    m_icon = icon;
    showToolTip();
    update();
}

void TaskEditorFieldButton::setShowsChevron(bool shows)
{
    m_showsChevron = shows;
    showToolTip();
    update();
}

void TaskEditorFieldButton::setOutlined(bool outlined)
{
    m_outlined = outlined;
    update();
}

void TaskEditorFieldButton::setHelpText(const QString &help)
{
    m_help = help;
    showToolTip();
}

void TaskEditorFieldButton::setPurpose(const QString &purpose)
{
    m_purpose = purpose;
    SpokenValue::nameButton(*this, m_purpose, m_fieldText);
}

void TaskEditorFieldButton::setFieldText(const QString &text)
{
    // Setting the same text again stops here, so a screen reader is not given an unchanged name
    // anew.
    if (text == m_fieldText)
        return;
    m_fieldText = text;
    SpokenValue::nameButton(*this, m_purpose, text);
    showToolTip();
    updateGeometry();
    update();
}

// Whether the text is cut short decides it, so it follows the width too.
// The help is also the button's description: a changed tooltip alone tells
// a reader nothing, and a reader went on reading the value held before.
void TaskEditorFieldButton::showToolTip()
{
    const bool elided = fontMetrics().horizontalAdvance(m_fieldText) > textRect().width();
    const bool showsText = m_help.isEmpty() || elided;
    // Remote text (a list or task title) only ever reaches the tooltip escaped.
    setToolTip(showsText ? m_fieldText.toHtmlEscaped() : m_help);
    // Passed on unescaped, unlike the tooltip, because a reader would speak the escapes aloud.
    const QString help = showsText ? m_fieldText : m_help;
    SpokenValue::setDescription(*this, help);
}

QRect TaskEditorFieldButton::textRect() const
{
    // With an icon and a chevron in a width of 200, left is 12 + 14 + 8 = 34 and right is 200 - 12
    // - 11 - 8 = 169, leaving 135 for the text. In a very narrow field the width stops at 0 and
    // does not turn negative.
    int left = horizontalPadding;
    int right = width() - horizontalPadding;
    if (m_leading == Leading::accentDot)
        left += 9 + gap;
    else if (m_leading == Leading::icon)
        left += 14 + gap;
    if (m_showsChevron)
        right -= 11 + gap;
    return {left, 0, std::max(0, right - left), height()};
}

QSize TaskEditorFieldButton::sizeHint() const
{
    const int text = fontMetrics().horizontalAdvance(m_fieldText);
    int width = 2 * horizontalPadding + text;
    // Either mark is counted at the icon's 14, so a field with the 9 wide dot gets 5 to spare. The
    // paddings, gaps and chevron match textRect; a change there belongs here too.
    if (m_leading != Leading::none)
        width += 14 + gap;
    if (m_showsChevron)
        width += 11 + gap;
    return {width, fieldHeight};
}

void TaskEditorFieldButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    showToolTip();
}

void TaskEditorFieldButton::changeEvent(QEvent *event)
{
    // A new font changes the text's width and with it whether the text is cut.
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        showToolTip();
}

void TaskEditorFieldButton::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TaskEditorFieldButton::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TaskEditorFieldButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so it fades the field, its marks and the text together.
    if (!isEnabled())
        painter.setOpacity(0.5);
    const bool hover = m_tracksHover && m_hovering && isEnabled();
    // Moved in by half a unit so that the pen of width 1 lies wholly inside the widget and its
    // edges stay sharp.
    const QRectF field = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(primary(palette(), hover ? 0.055f : 0.025f));
    QColor stroke = primary(palette(), m_tracksHover ? 0.12f : 0.1f);
    // m_outlined keeps the accent stroke after the pointer has left, but has no effect on a button
    // made without tracksHover.
    if (m_tracksHover && (hover || m_outlined)) {
        stroke = palette().color(QPalette::Highlight);
        stroke.setAlphaF(0.55f);
    }
    painter.setPen(QPen(stroke, 1));
    painter.drawRoundedRect(field, m_radius, m_radius);

    const QRect text = textRect();
    if (m_leading == Leading::accentDot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(DorvikPalette::accentMark(palette()));
        painter.drawEllipse(QRectF(horizontalPadding, (height() - 9) / 2.0, 9, 9));
    } else if (m_leading == Leading::icon) {
        m_icon.paint(&painter, QRect(horizontalPadding, (height() - 14) / 2, 14, 14));
    }
    if (m_showsChevron) {
        DorvikTheme::icon(QStringLiteral("chevron.down"))
            .paint(&painter, QRect(width() - horizontalPadding - 11, (height() - 11) / 2, 11, 11));
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(m_fieldText, Qt::ElideRight, text.width()));
}
