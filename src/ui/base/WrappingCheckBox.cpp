#include "ui/base/WrappingCheckBox.h"

#include "ui/base/DorvikStyle.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr int textFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
// The narrowest a wrapped text gets before the box would rather grow.
constexpr int leastTextWidth = 120;

} // namespace

WrappingCheckBox::WrappingCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRect WrappingCheckBox::indicatorRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect =
        QRect(0, 0, width(), style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this));
    return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
}

int WrappingCheckBox::textLeft() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

QRect WrappingCheckBox::textBounds(int width) const
{
    const int textWidth = std::max(1, width - textLeft());
    return fontMetrics().boundingRect(QRect(0, 0, textWidth, 100000), textFlags, text());
}

int WrappingCheckBox::heightForWidth(int width) const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    return std::max(indicator, textBounds(width).height()) + 2;
}

// One line when nothing narrows it.
QSize WrappingCheckBox::sizeHint() const
{
    const int width = textLeft() + fontMetrics().horizontalAdvance(text()) + 2;
    return {width, heightForWidth(width)};
}

QSize WrappingCheckBox::minimumSizeHint() const
{
    const int width = std::min(sizeHint().width(), textLeft() + leastTextWidth);
    return {width, heightForWidth(width)};
}

void WrappingCheckBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The indicator level with the first line.
    const int lineHeight = fontMetrics().height();
    QStyleOptionButton indicator(option);
    indicator.rect = indicatorRect();
    indicator.rect.moveTop(1 + std::max(0, (lineHeight - indicator.rect.height()) / 2));
    const bool enabled = option.state & QStyle::State_Enabled;
    if (!enabled)
        painter.setOpacity(DorvikStyle::disabledOpacity);
    indicator.state |= QStyle::State_Enabled;
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);
    const QRect textRect(textLeft(), 1, width() - textLeft(), height() - 1);
    painter.setPen(palette().color(QPalette::Active, QPalette::WindowText));
    painter.drawText(textRect, textFlags, text());
}

bool WrappingCheckBox::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}
