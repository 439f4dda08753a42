/*
 * Draws the two-segment switch and reports which form the user picks. A click only sends
 * kindChosen; the accent and the chosen look change when the owner answers with setKind, which
 * updates both segments together.
 */
#include "ui/capture/MenuBarKindTabs.h"

#include "ui/window/base/DorvikSegment.h"
#include "ui/window/base/DorvikTheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {

QToolButton *newTab(const QString &label, const QString &objectName, QWidget *parent)
{
    auto *tab = new QToolButton(parent);
    tab->setObjectName(objectName);
    tab->setText(label);
    tab->setAccessibleName(label + u"入力"_s);
    tab->setCheckable(true);
    // Neither Tab nor a click moves the focus here, so switching forms leaves it where the user
    // was typing.
    tab->setFocusPolicy(Qt::NoFocus);
    tab->setFixedSize(MenuBarKindTabs::tabWidth, MenuBarKindTabs::tabHeight);
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setWeight(QFont::DemiBold);
    tab->setFont(font);
    return tab;
}

} // namespace

MenuBarKindTabs::MenuBarKindTabs(QWidget *parent)
    : QWidget(parent), m_eventTab(newTab(u"予定"_s, u"menuBarEventTab"_s, this)),
      m_taskTab(newTab(u"タスク"_s, u"menuBarTaskTab"_s, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);
    row->addWidget(m_eventTab);
    row->addWidget(m_taskTab);
    // Keeps the switch at its layout's size: two tabs of 94 and margins of 2 make 192 wide, and 32
    // plus margins make 36 high.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicking the tab that is already chosen sends the signal too, so a receiver must accept an
    // unchanged kind.
    connect(m_eventTab, &QToolButton::clicked, this,
            [this] { Q_EMIT kindChosen(QuickCaptureKind::event); });
    connect(m_taskTab, &QToolButton::clicked, this,
            [this] { Q_EMIT kindChosen(QuickCaptureKind::task); });
}

QToolButton *MenuBarKindTabs::tab(QuickCaptureKind kind) const
{
    return kind == QuickCaptureKind::event ? m_eventTab : m_taskTab;
}

void MenuBarKindTabs::setKind(QuickCaptureKind kind, const QColor &accent)
{
    DorvikSegment::setChosen(*m_eventTab, kind == QuickCaptureKind::event, accent);
    DorvikSegment::setChosen(*m_taskTab, kind == QuickCaptureKind::task, accent);
}

void MenuBarKindTabs::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Taken from the palette at each paint, so the faint track darkens a light window and lightens
    // a dark one.
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.045f);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(path, fill);
}
