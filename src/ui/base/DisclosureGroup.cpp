#include "ui/base/DisclosureGroup.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

DisclosureGroup::DisclosureGroup(const QString &title, QWidget *parent)
    : QWidget(parent), m_toggle(new QToolButton(this)), m_content(new QWidget(this)),
      m_contentLayout(new QVBoxLayout(m_content))
{
    m_toggle->setObjectName(QStringLiteral("disclosureToggle"));
    m_toggle->setText(QString(title).replace(u'&', QStringLiteral("&&")));
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_content->setVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    layout->addWidget(m_content);
    // Not a checkable button: a checked one is drawn sunken, and the group
    // shows its state by the arrow.
    connect(m_toggle, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    m_toggle->installEventFilter(this);
}

bool DisclosureGroup::eventFilter(QObject *watched, QEvent *event)
{
    // A tool button takes Space only; Return opens a group as it does a link.
    if (watched == m_toggle && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_toggle->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DisclosureGroup::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_toggle->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    m_content->setVisible(expanded);
}
