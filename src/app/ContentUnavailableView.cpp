#include "app/ContentUnavailableView.h"

#include "ui/base/DorvikTheme.h"

#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

// Narrow enough for the 520-point settings window, wide enough that a long
// error reads as a paragraph.
constexpr int descriptionWidth = 440;

} // namespace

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
    // A wrapped label in a centred column gets only one line's height from
    // the layout; it claims the height of all its lines at its fixed width.
    m_description->setFixedWidth(descriptionWidth);
    m_description->setMinimumHeight(m_description->heightForWidth(descriptionWidth));
    setDescription(m_description);
}

QString ContentUnavailableView::description() const
{
    return m_description->text();
}
