#include "ui/events/QuickCaptureTabButton.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QuickCaptureTabButton::QuickCaptureTabButton(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(label);
    setCheckable(true);
    setFixedSize(tabWidth, tabHeight);
    setCursor(Qt::PointingHandCursor);
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::headline);
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setAccessibleName(label + QStringLiteral("入力"));
}

void QuickCaptureTabButton::setAccent(const DorvikThemeAccent &accent)
{
    m_accent = accent;
    update();
}

void QuickCaptureTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(bounds, 8, 8);
        QLinearGradient gradient(bounds.topLeft(), bounds.topRight());
        // The underline is all that tells the chosen tab: it stands out on
        // the tab's plate whatever the accent and the scheme.
        const QList<QColor> colors = DorvikPalette::markGradient(m_accent.stops(), palette());
        gradient.setColorAt(0, colors.first());
        gradient.setColorAt(1, colors.last());
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(0, bounds.height() - 3, bounds.width(), 3), 1.5, 1.5);
    }
    painter.setPen(isChecked() ? palette().color(QPalette::WindowText)
                               : DorvikPalette::secondaryText(palette()));
    painter.setFont(font());
    painter.drawText(bounds, Qt::AlignCenter, text());
}
