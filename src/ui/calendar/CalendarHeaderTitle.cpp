/*
 * Paints the calendar's date title from separate parts, each with a size and colour by its role.
 * setTitle turns the parts into pieces and sets the width limits, layOut gives each piece its x at
 * one scale, and relayout tries smaller scales until a week title fits. Painting then uses the
 * stored positions with the same m_scale, so the two must come from the same layOut call.
 */
#include "ui/calendar/CalendarHeaderTitle.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/SpokenValue.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int monthWidth = 104;
constexpr int weekMinimumWidth = 150;
constexpr int weekWidth = 320;
constexpr qreal smallestScale = 0.78;
constexpr qreal scaleStep = 0.02;
} // namespace

CalendarHeaderTitle::CalendarHeaderTitle(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"headerTitle"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(44);
}

void CalendarHeaderTitle::setTitle(const QStringList &parts, CalendarDisplayMode mode, bool compact)
{
    m_parts = parts;
    m_mode = mode;
    // Painted with the year last, as the header shows it; read year first,
    // as a date is said.
    QStringList spoken = parts;
    const QString year = spoken.isEmpty() ? QString() : spoken.takeLast();
    SpokenValue::name(*this, year.isEmpty() ? QString() : year + u"年"_s + spoken.join(QString()));
    m_pieces.clear();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &text = parts[i];
        // Signs are matched by their text before position counts, so only a last part that is none
        // of them becomes the year. For "7", "月", "2025" the roles are number, unit, year, and the
        // spoken name is "2025年7月".
        Role role = Role::number;
        if (text == u"月" || text == u"日")
            role = Role::unit;
        else if (text == u"–")
            role = Role::dash;
        else if (i == parts.size() - 1)
            role = Role::year;
        m_pieces.append({text, role});
    }
    if (mode == CalendarDisplayMode::month) {
        setMinimumWidth(monthWidth);
        setMaximumWidth(monthWidth);
    } else {
        // A week title that cannot shrink into its frame widens the frame
        // instead: cut, it would lose its last month or its year.
        const int needed = int(std::ceil(layOut(smallestScale)));
        const int minimum = std::max(weekMinimumWidth, needed);
        setMinimumWidth(minimum);
        // If 170 pixels are needed, a compact title is fixed at 170 and a normal one may range
        // from 170 to 320. If 120 are needed, the compact one is fixed at 150.
        setMaximumWidth(std::max(minimum, compact ? weekMinimumWidth : weekWidth));
    }
    relayout();
    updateGeometry();
}

QSize CalendarHeaderTitle::sizeHint() const
{
    return {m_mode == CalendarDisplayMode::month ? monthWidth : weekWidth, height()};
}

QFont CalendarHeaderTitle::fontOf(Role role, qreal scale) const
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::largeTitle);
    switch (role) {
    case Role::number:
        // Sizes round to whole pixels, so the width shrinks in jumps: at 0.78 the number's 28
        // becomes 22 and the year's 12 becomes 9.
        font.setPixelSize(qRound(28 * scale));
        font.setWeight(QFont::Light);
        break;
    case Role::unit:
        font.setPixelSize(qRound(14 * scale));
        font.setWeight(QFont::Medium);
        break;
    case Role::dash:
        font.setPixelSize(qRound(16 * scale));
        font.setWeight(QFont::Light);
        break;
    case Role::year:
        font.setPixelSize(qRound(12 * scale));
        font.setWeight(QFont::Normal);
        break;
    }
    return font;
}

QColor CalendarHeaderTitle::colorOf(Role role) const
{
    QColor ink = palette().color(QPalette::WindowText);
    if (role == Role::unit)
        ink.setAlphaF(0.82f);
    else if (role == Role::dash || role == Role::year)
        ink = DorvikPalette::secondaryText(palette());
    return ink;
}

qreal CalendarHeaderTitle::gapBefore(const Piece &piece, qsizetype index) const
{
    if (index == 0)
        return 0;
    const qreal spacing = m_mode == CalendarDisplayMode::month ? 5 : 4;
    const Role previous = m_pieces[index - 1].role;
    qreal gap = spacing;
    // A dash gets the extra space on both sides. In a week title that makes 4 + 2 = 6 pixels
    // around it, and 4 + 3 = 7 before a year that follows a unit, all times the scale.
    if (piece.role == Role::dash || previous == Role::dash)
        gap += 2;
    if (piece.role == Role::year && m_mode == CalendarDisplayMode::week)
        gap += 3;
    return gap * m_scale;
}

qreal CalendarHeaderTitle::layOut(qreal scale)
{
    // Must be set before the loop, because gapBefore multiplies by m_scale and not by the
    // argument.
    m_scale = scale;
    qreal x = 0;
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        Piece &piece = m_pieces[i];
        x += gapBefore(piece, i);
        piece.x = x;
        x += QFontMetricsF(fontOf(piece.role, scale)).horizontalAdvance(piece.text);
    }
    m_naturalWidth = x;
    return x;
}

void CalendarHeaderTitle::relayout()
{
    // Whole steps, so that the last one is exactly the smallest scale the
    // frame was sized for.
    for (int step = 0;; ++step) {
        const qreal scale = std::max(smallestScale, 1 - scaleStep * step);
        const qreal x = layOut(scale);
        // A month title stops at full scale whatever its width, and paintEvent clips what does not
        // fit.
        const bool fits = x <= width() || m_mode == CalendarDisplayMode::month;
        if (fits || scale <= smallestScale)
            break;
    }
    update();
}

void CalendarHeaderTitle::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The search starts again from full scale, so the title also grows back when the frame widens.
    relayout();
}

void CalendarHeaderTitle::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
}

void CalendarHeaderTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setClipRect(rect());
    // Centres the number's capital height and puts every piece on that one baseline. With a height
    // of 44 and capitals 20 high it lies at 32, leaving 12 pixels above and below.
    const qreal baseline =
        (height() + QFontMetricsF(fontOf(Role::number, m_scale)).capHeight()) / 2;
    for (const Piece &piece : m_pieces) {
        painter.setFont(fontOf(piece.role, m_scale));
        painter.setPen(colorOf(piece.role));
        painter.drawText(QPointF(piece.x, baseline), piece.text);
    }
}
