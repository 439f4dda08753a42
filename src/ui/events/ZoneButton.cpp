#include "ZoneButton.h"

#include "ui/base/DorvikTheme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int padding = 8;
constexpr int chevronSize = 12;

} // namespace

ZoneButton::ZoneButton(const QString &title, int width, QWidget *parent)
    : QPushButton(parent), m_title(title)
{
    using Style = DorvikTheme::TextStyle;
    setFlat(true);
    setAutoDefault(false);
    setFixedWidth(width);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(8);
    QLabel *heading = DorvikTheme::plainLabel(title, Style::callout, false, this);
    heading->setWordWrap(false);
    m_zone = DorvikTheme::plainLabel(QString(), Style::callout, false, this);
    m_zone->setObjectName(QStringLiteral("zoneIDLabel"));
    m_zone->setWordWrap(false);
    m_zone->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QLabel *chevron = new QLabel(this);
    DorvikTheme::setSymbol(*chevron, QStringLiteral("chevron.down"), chevronSize);
    for (QLabel *label : {heading, m_zone, chevron})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(heading);
    row->addStretch();
    row->addWidget(m_zone);
    row->addWidget(chevron);
    m_zoneWidth = width - 2 * padding - heading->sizeHint().width() - chevronSize - 2 * 8 - 8;
}

void ZoneButton::setZoneID(const QString &zoneID)
{
    m_zoneID = zoneID;
    DorvikTheme::setOneLineText(*m_zone, zoneID, m_zoneWidth);
    setAccessibleName(m_title + QStringLiteral("：") + zoneID);
}

QSize ZoneButton::sizeHint() const
{
    return {width(), layout()->sizeHint().height()};
}
