#include "RepeatTaskPreviewCard.h"

#include "ui/calendar/GridHelpers.h"
#include "ui/calendar/WeekHeaderLook.h"

#include "model/TaskRecord.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace {

constexpr double horizontalPadding = 4;
constexpr double verticalPadding = 2;
constexpr double spacing = 4;
constexpr double cornerRadius = 5;
constexpr double outlineWidth = 1;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace

RepeatTaskPreviewCard::RepeatTaskPreviewCard(std::shared_ptr<TaskRecord> task, const QRectF &rect,
                                             const WeekHeaderLook &look)
    : m_task(std::move(task)), m_rect(rect), m_font(look.caption2Font), m_symbol(look.repeatSymbol),
      m_text(look.secondary), m_fill(withAlpha(look.secondary, 0.06)),
      m_outline(withAlpha(look.secondary, 0.25), outlineWidth, Qt::CustomDashLine, Qt::FlatCap,
                Qt::MiterJoin)
{
    m_outline.setDashPattern({3, 2});
    const double size = WeekHeaderLook::repeatSymbolSize;
    m_symbolRect =
        QRectF(rect.left() + horizontalPadding, rect.center().y() - size / 2, size, size);
    const double titleLeft = m_symbolRect.right() + spacing;
    m_titleRect = QRectF(titleLeft, rect.top() + verticalPadding,
                         std::max(0.0, rect.right() - horizontalPadding - titleLeft),
                         rect.height() - 2 * verticalPadding);
    m_shownTitle = QFontMetricsF(m_font).elidedText(m_task->title(), Qt::ElideRight,
                                                    m_titleRect.width(), Qt::TextSingleLine);
    // The outline lies inside the card's edge.
    const double inset = outlineWidth / 2;
    m_cardPath.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius,
                              cornerRadius);
}

double RepeatTaskPreviewCard::height(const WeekHeaderLook &look)
{
    const double line = QFontMetricsF(look.caption2Font).height();
    return std::max(line, double(WeekHeaderLook::repeatSymbolSize)) + 2 * verticalPadding;
}

QString RepeatTaskPreviewCard::toolTip()
{
    return QStringLiteral(
        "繰り返しのプレビューです。Googleには未作成です。クリックで元のタスクを編集します");
}

QString RepeatTaskPreviewCard::accessibleName() const
{
    return accessibleName(*m_task);
}

QString RepeatTaskPreviewCard::accessibleName(const TaskRecord &task)
{
    return GridHelpers::spokenTitle(task.title()) +
           QStringLiteral("、繰り返しプレビュー、Googleには未作成");
}

void RepeatTaskPreviewCard::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(m_cardPath, m_fill);
    painter.strokePath(m_cardPath, m_outline);
    painter.drawPixmap(m_symbolRect, m_symbol, QRectF(m_symbol.rect()));
    painter.setFont(m_font);
    painter.setPen(m_text);
    painter.drawText(m_titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_shownTitle);
    painter.restore();
}
