#include "ui/base/DetailLinkButton.h"

DetailLinkButton::DetailLinkButton(const QString &title, QString rawTarget,
                                   DetailLinkOpener::Filter filter, QWidget *parent)
    : TextLinkButton(title, parent), m_title(title), m_rawTarget(std::move(rawTarget)),
      m_filter(std::move(filter))
{
    connect(this, &QToolButton::clicked, this,
            [this] { DetailLinkOpener::open(m_rawTarget, m_filter); });
}
