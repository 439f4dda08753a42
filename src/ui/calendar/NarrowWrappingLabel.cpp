/*
 * Asks the layout for the width of its unwrapped text and wraps when given less.
 */
#include "ui/calendar/NarrowWrappingLabel.h"

NarrowWrappingLabel::NarrowWrappingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

QSize NarrowWrappingLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // The huge box keeps long lines from wrapping while measured; QLabel insets its text by both
    // kinds of margin.
    const int width =
        fontMetrics()
            .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), Qt::AlignLeft, text())
            .width() +
        margins.left() + margins.right() + 2 * margin();
    return {width, heightForWidth(width)};
}
