#include "WeekTaskCard.h"

#include "model/DisplayTitle.h"
#include "ui/base/DorvikPalette.h"
#include "ui/calendar/SpokenEventFacts.h"
#include "ui/calendar/WeekHeaderLook.h"

#include "model/TaskRecord.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double horizontalPadding = 6;
constexpr double verticalPadding = 5;
constexpr double spacing = 4;
constexpr double checkboxSize = 14;
constexpr double cornerRadius = 6;
constexpr double completedOpacity = 0.58;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// A tick inside the filled circle, in proportions that read at 14 px.
QPainterPath checkPath(const QRectF &box)
{
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.28, box.top() + box.height() * 0.52);
    path.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.68);
    path.lineTo(box.left() + box.width() * 0.72, box.top() + box.height() * 0.36);
    return path;
}

} // namespace

WeekTaskCard::WeekTaskCard(std::shared_ptr<TaskRecord> task, const QRectF &rect,
                           const WeekHeaderLook &look)
    : m_task(std::move(task)), m_rect(rect), m_titleFont(look.captionFont), m_canvas(look.canvas),
      m_outline(withAlpha(look.primary, 0.035)), m_primary(look.primary),
      m_accent(DorvikPalette::standingOut(look.accent.color, look.palette,
                                          DorvikPalette::minimumMarkContrast)),
      m_tick(DorvikPalette::markPlate({m_accent}, look.palette).ink),
      m_isCompleted(m_task->status() == QStringLiteral("completed"))
{
    m_checkboxRect = QRectF(rect.left() + horizontalPadding, rect.center().y() - checkboxSize / 2,
                            checkboxSize, checkboxSize);
    const double titleLeft = m_checkboxRect.right() + spacing;
    m_titleRect = QRectF(titleLeft, rect.top() + verticalPadding,
                         std::max(0.0, rect.right() - horizontalPadding - titleLeft),
                         rect.height() - 2 * verticalPadding);
    m_titleFont.setStrikeOut(m_isCompleted);
    const QString full = fullTitle();
    m_shownTitle = QFontMetricsF(m_titleFont)
                       .elidedText(full, Qt::ElideRight, m_titleRect.width(), Qt::TextSingleLine);
    m_isTitleElided = m_shownTitle != full;
    m_cardPath.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    m_checkPath = checkPath(m_checkboxRect);
}

double WeekTaskCard::height(const WeekHeaderLook &look)
{
    const double line = QFontMetricsF(look.captionFont).height();
    return std::max(line, checkboxSize) + 2 * verticalPadding;
}

QString WeekTaskCard::fullTitle() const
{
    return DisplayTitle::of(m_task->title());
}

QString WeekTaskCard::accessibleName() const
{
    return SpokenEventFacts::taskTitle(m_task->title()) + QStringLiteral("、") +
           (m_isCompleted ? QStringLiteral("完了") : QStringLiteral("未完了"));
}

QString WeekTaskCard::toggleActionName() const
{
    return SpokenEventFacts::taskMarkName(m_task->title(), m_isCompleted);
}

void WeekTaskCard::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(m_isCompleted ? completedOpacity : 1.0);
    painter.fillPath(m_cardPath, m_canvas);
    painter.strokePath(m_cardPath, QPen(m_outline, 1));
    const QRectF circle = m_checkboxRect.adjusted(1, 1, -1, -1);
    if (m_isCompleted) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_accent);
        painter.drawEllipse(circle);
        painter.strokePath(m_checkPath,
                           QPen(m_tick, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
        painter.setPen(QPen(m_primary, 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);
    }
    painter.setFont(m_titleFont);
    painter.setPen(m_primary);
    painter.drawText(m_titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_shownTitle);
    painter.restore();
}
