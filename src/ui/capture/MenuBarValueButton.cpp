#include "ui/capture/MenuBarValueButton.h"

#include "ui/base/SpokenValue.h"

#include <QStyleOptionButton>
#include <QStylePainter>

MenuBarValueButton::MenuBarValueButton(const QString &purpose, QWidget *parent)
    : QPushButton(parent), m_purpose(purpose)
{
    setAccessibleName(purpose);
}

void MenuBarValueButton::setValue(const QString &shown, const QString &spoken)
{
    SpokenValue::nameButton(*this, m_purpose, spoken);
    if (shown == m_shown)
        return;
    m_shown = shown;
    updateGeometry();
    update();
}

// As a push button measures its text, with the shown value in its place.
QSize MenuBarValueButton::sizeHint() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = m_shown;
    const QSize text = fontMetrics().size(Qt::TextSingleLine,
                                          m_shown.isEmpty() ? QStringLiteral("XXXX") : m_shown);
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, text, this);
}

void MenuBarValueButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = m_shown;
    painter.drawControl(QStyle::CE_PushButton, option);
}
