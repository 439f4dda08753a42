#include "ui/base/TextLinkButton.h"

#include <QEvent>

TextLinkButton::TextLinkButton(const QString &text, QWidget *parent) : QToolButton(parent)
{
    setPlainText(text);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setForegroundRole(QPalette::Link);
    followLinkColour();
}

void TextLinkButton::setPlainText(const QString &text)
{
    // "&" would otherwise become a mnemonic.
    setText(QString(text).replace(u'&', QStringLiteral("&&")));
}

void TextLinkButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    // The style draws a tool button's text in ButtonText; it follows the link
    // colour of the palette the button inherits, also after a theme change.
    if (event->type() == QEvent::PaletteChange)
        followLinkColour();
}

void TextLinkButton::followLinkColour()
{
    QPalette linkPalette = palette();
    bool differs = false;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        const QColor link = linkPalette.color(group, QPalette::Link);
        differs = differs || linkPalette.color(group, QPalette::ButtonText) != link;
        linkPalette.setColor(group, QPalette::ButtonText, link);
    }
    // Setting the palette is itself a palette change; only a real one repeats.
    if (differs)
        setPalette(linkPalette);
}
