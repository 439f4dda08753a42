#include "app/ContentUnavailableView.h"

#include "ui/window/base/DorvikTheme.h"

#include <QLabel>

using namespace Qt::Literals::StringLiterals;

ContentUnavailableView::ContentUnavailableView(const QString &symbol, const QString &title,
                                               const QString &description, QWidget *parent)
    : EmptyContentView(symbol, title, parent), m_title(title),
      m_description(new QLabel(description))
{
    m_description->setObjectName(u"unavailableDescription"_s);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_description->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_description->setFont(DorvikTheme::font(DorvikTheme::TextStyle::body));
    DorvikTheme::makeSecondary(*m_description);
    m_description->setVisible(!description.isEmpty());
    setDescription(m_description);
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}
