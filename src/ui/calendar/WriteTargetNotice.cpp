#include "ui/calendar/WriteTargetNotice.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/StatusText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

WriteTargetNotice::WriteTargetNotice(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("writeTargetNotice"));
    const QFont font = DorvikTheme::font(DorvikTheme::TextStyle::caption);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 7, 20, 7);
    row->setSpacing(10);

    auto *symbol = new QLabel(this);
    DorvikTheme::setSymbol(*symbol, QStringLiteral("calendar.badge.exclamationmark"), 14);
    row->addWidget(symbol);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("writeTargetNoticeText"));
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    StatusText::apply(*label, StatusText::Tone::warning);
    row->addWidget(label);
    row->addStretch();

    auto *link = new QToolButton(this);
    link->setObjectName(QStringLiteral("writeTargetSettingsLink"));
    link->setText(QStringLiteral("設定を開く"));
    link->setAutoRaise(true);
    link->setFont(font);
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QToolButton::clicked, this, &WriteTargetNotice::openSettingsRequested);
    row->addWidget(link);
}
