#include "ui/settings/ColorSwatchButton.h"

#include "ui/base/SpokenValue.h"

#include <QColorDialog>
#include <QPainter>

namespace {

constexpr QSize swatchSize{28, 16};

QIcon swatchIcon(const QColor &color)
{
    QPixmap pixmap(swatchSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(QPointF(0.5, 0.5), QSizeF(swatchSize) - QSizeF(1, 1)), 4, 4);
    return QIcon(pixmap);
}

} // namespace

ColorSwatchButton::ColorSwatchButton(const QString &accessibleName, QWidget *parent)
    : QToolButton(parent), m_purpose(accessibleName)
{
    setAccessibleName(accessibleName);
    setToolTip(accessibleName.toHtmlEscaped());
    setIconSize(swatchSize);
    setColor(Qt::white);
    connect(this, &QToolButton::clicked, this, &ColorSwatchButton::openDialog);
}

void ColorSwatchButton::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    setIcon(swatchIcon(color));
    SpokenValue::nameButton(*this, m_purpose, color.name(QColor::HexRgb).toUpper());
}

void ColorSwatchButton::openDialog()
{
    if (m_dialog) {
        m_dialog->raise();
        return;
    }
    m_dialog = new QColorDialog(m_color, this);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    m_dialog->setWindowTitle(accessibleName());
    // The swatch follows the dialog while it is open; only OK keeps the
    // colour, and Cancel puts back the one from before.
    const QColor before = m_color;
    connect(m_dialog, &QColorDialog::currentColorChanged, this, &ColorSwatchButton::setColor);
    connect(m_dialog, &QColorDialog::colorSelected, this, [this](const QColor &color) {
        setColor(color);
        Q_EMIT colorPicked(color);
    });
    connect(m_dialog, &QDialog::rejected, this, [this, before] { setColor(before); });
    m_dialog->open();
}
