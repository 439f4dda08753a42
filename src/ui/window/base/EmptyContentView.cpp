/*
 * Stacks an icon, a title and two initially empty slots in a vertically centred column. The slots
 * take their places in the constructor, so a description stays above the actions whichever is
 * added first.
 */
#include "EmptyContentView.h"

#include "DorvikTheme.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyContentView::EmptyContentView(const QString &symbol, const QString &title, QWidget *parent)
    : QWidget(parent), m_column(new QVBoxLayout(this)), m_descriptionSlot(new QVBoxLayout),
      m_actionSlot(new QVBoxLayout)
{
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("emptyContentIcon"));
    icon->setPixmap(DorvikTheme::icon(symbol).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    DorvikTheme::makeSecondary(*icon);

    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("emptyContentTitle"));
    // Plain text, so that markup characters in a title show literally.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(DorvikTheme::font(DorvikTheme::TextStyle::title3));
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);

    m_column->setSpacing(10);
    // This stretch and the one at the end share the spare height equally, which centres the
    // content.
    m_column->addStretch();
    m_column->addWidget(icon);
    m_column->addWidget(titleLabel);
    m_column->addLayout(m_descriptionSlot);
    // The margin adds to the column's spacing: 10 + 6 puts the actions 16 pixels below what
    // precedes them.
    m_actionSlot->setContentsMargins(0, 6, 0, 0);
    m_column->addLayout(m_actionSlot);
    m_column->addStretch();
}

void EmptyContentView::setDescription(QWidget *description)
{
    m_descriptionSlot->addWidget(description, 0, Qt::AlignHCenter);
}

void EmptyContentView::addAction(QWidget *action)
{
    m_actionSlot->addWidget(action, 0, Qt::AlignHCenter);
}
