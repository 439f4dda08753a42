#include "EmptyContentView.h"

#include "DorvikTheme.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyContentView::EmptyContentView(const QString &symbol, const QString &title, QWidget *parent)
    : QWidget(parent), m_title(new QLabel(title, this)), m_column(new QVBoxLayout(this)),
      m_descriptionSlot(new QVBoxLayout), m_actionSlot(new QVBoxLayout)
{
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("emptyContentIcon"));
    DorvikTheme::setSymbol(*icon, symbol, 40);
    icon->setAlignment(Qt::AlignCenter);
    DorvikTheme::makeSecondary(*icon);

    m_title->setObjectName(QStringLiteral("emptyContentTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(DorvikTheme::font(DorvikTheme::TextStyle::title3));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);

    m_column->setSpacing(10);
    m_column->addStretch();
    m_column->addWidget(icon);
    m_column->addWidget(m_title);
    m_column->addLayout(m_descriptionSlot);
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

void EmptyContentView::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString EmptyContentView::title() const
{
    return m_title->text();
}
