#include "ui/base/DetailDisclosure.h"

#include "platform/FailureDescription.h"
#include "ui/base/DorvikTheme.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

DetailDisclosure::DetailDisclosure(const QString &name, const QFont &font, QWidget *parent)
    : DisclosureGroup(QStringLiteral("詳細"), parent)
{
    setObjectName(name + QStringLiteral("Details"));
    toggleButton()->setFont(font);
    m_text = new QLabel(this);
    m_text->setObjectName(name + QStringLiteral("DetailText"));
    // Technical words come from Google, SQLite and the sync: never rich text.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setFont(font);
    DorvikTheme::makeSecondary(*m_text);
    contentLayout()->addWidget(m_text);
    hide();
}

void DetailDisclosure::setMessage(const QString &message)
{
    const QString detail = messageDetail(message);
    if (detail != m_text->text())
        setExpanded(false);
    m_text->setText(detail);
    setVisible(!detail.isEmpty());
}

QString DetailDisclosure::detail() const
{
    return m_text->text();
}
