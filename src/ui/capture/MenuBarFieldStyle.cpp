#include "ui/capture/MenuBarFieldStyle.h"

#include "ui/base/DorvikTheme.h"
#include "ui/base/FocusRing.h"

#include <QPainter>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

void MenuBarFieldStyle::apply(QPushButton &button, int fontSize, double radius, bool outlined)
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(fontSize);
    button.setFont(font);
    // Tab reaches the field; a click leaves the focus in the title field.
    button.setFocusPolicy(Qt::TabFocus);
    // Its own border turns into the ring.
    FocusRing::drawsOwnRing(button);
    button.setCursor(Qt::PointingHandCursor);
    const QString border = outlined ? u"1px solid rgba(128, 128, 128, 40)"_s : u"none"_s;
    button.setStyleSheet(
        u"QPushButton { background: palette(base); border: %1; border-radius: %2px;"
        " padding: 0 8px; text-align: left; }"
        " QPushButton:focus { border: 2px solid palette(highlight); }"
        " QPushButton::menu-indicator { image: none; width: 0; }"_s.arg(border)
            .arg(radius));
}

void MenuBarFieldStyle::setTintedIcon(QAbstractButton &button, const QString &symbol,
                                      const QColor &tint)
{
    QPixmap pixmap = DorvikTheme::icon(symbol).pixmap(QSize(16, 16), button.devicePixelRatioF());
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    painter.end();
    button.setIcon(QIcon(pixmap));
}
