#include "ui/capture/MenuBarFieldStyle.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/FocusRing.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps a field's style sheet in the application's current colours. A
// sheet resolves the colours it names once, when it is set, so a field on
// screen through a switch between light and dark kept the old scheme's
// fill under the new scheme's text.
class FieldSheet : public QObject
{
public:
    FieldSheet(QPushButton &button, double radius, bool outlined)
        : QObject(&button), m_button(button), m_radius(radius), m_outlined(outlined)
    {
        // The button's own palette is the sheet's and hears of no new
        // scheme; the parent's follows the window.
        if (QWidget *parent = button.parentWidget())
            parent->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            apply();
        return false;
    }

private:
    void apply()
    {
        const QPalette colors = QApplication::palette();
        const QString border = m_outlined ? u"1px solid rgba(128, 128, 128, 40)"_s : u"none"_s;
        const QString sheet = u"QPushButton { background: %1; border: %2; border-radius: %3px;"
                              " padding: 0 8px; text-align: left; }"
                              " QPushButton:focus { border: 2px solid %4; }"
                              " QPushButton::menu-indicator { image: none; width: 0; }"_s
                                  .arg(colors.color(QPalette::Base).name(QColor::HexArgb), border)
                                  .arg(m_radius)
                                  .arg(DorvikPalette::focusRing(colors).name(QColor::HexArgb));
        if (m_button.styleSheet() != sheet)
            m_button.setStyleSheet(sheet);
    }

    QPushButton &m_button;
    double m_radius;
    bool m_outlined;
};

} // namespace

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
    new FieldSheet(button, radius, outlined);
}

void MenuBarFieldStyle::setTintedIcon(QAbstractButton &button, const QString &symbol,
                                      const QColor &tint)
{
    button.setIcon(tintedIcon(symbol, tint, button.devicePixelRatioF()));
}

QIcon MenuBarFieldStyle::tintedIcon(const QString &symbol, const QColor &tint, qreal pixelRatio)
{
    QPixmap pixmap = DorvikTheme::icon(symbol).pixmap(QSize(16, 16), pixelRatio);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), tint);
    painter.end();
    return QIcon(pixmap);
}
