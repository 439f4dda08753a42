#pragma once

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikThemeAccent.h"

#include <QToolButton>

// One icon button of the compact sidebar: 38 × 38, the symbol white on the
// accent gradient when selected, a faint fill while hovered otherwise.
class SidebarIcon : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int side = 38;

    SidebarIcon(const QString &systemName, const QString &title, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovering() const { return m_isHovering; }
    void setThemeAccent(const DorvikThemeAccent &accent);
    // Whether the hover background may show: never on a selected icon, which
    // already shows its selection.
    bool showsHoverBackground() const { return m_isHovering && !m_selected; }
    // Whether to paint a selection or hover fill at all (off for the settings link).
    void setDrawsBackground(bool draws) { m_drawsBackground = draws; }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovering(bool hovering);
    QPixmap tintedSymbol(const QColor &color) const;
    DorvikPalette::InkedPlate selectedPlate() const;

    QString m_systemName;
    bool m_selected = false;
    bool m_isHovering = false;
    bool m_drawsBackground = true;
    DorvikThemeAccent m_accent = DorvikThemeAccent::standard();
};
