#include "ui/base/DetailLinkButton.h"

DetailLinkButton::DetailLinkButton(const QString &title, QString rawTarget,
                                   DetailLinkOpener::Filter filter, QWidget *parent)
    : QToolButton(parent), m_title(title), m_rawTarget(std::move(rawTarget)),
      m_filter(std::move(filter))
{
    // Remote titles: "&" would otherwise become a mnemonic.
    setText(QString(title).replace(u'&', QStringLiteral("&&")));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setForegroundRole(QPalette::Link);
    QPalette linkPalette = palette();
    linkPalette.setColor(QPalette::ButtonText, linkPalette.color(QPalette::Link));
    setPalette(linkPalette);
    connect(this, &QToolButton::clicked, this,
            [this] { DetailLinkOpener::open(m_rawTarget, m_filter); });
}
