#include "ui/calendar/DisplayModeControl.h"

#include "ui/window/base/DorvikPalette.h"
#include "ui/window/base/DorvikTheme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int segmentWidth = 38;
constexpr int segmentHeight = 26;
} // namespace

DisplayModeControl::DisplayModeControl(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"displayModeControl"_s);
    setToolTip(u"週／月を切り替え"_s);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(3);
    m_week = makeSegment(u"週"_s, CalendarDisplayMode::week, u"displayModeWeek"_s);
    m_month = makeSegment(u"月"_s, CalendarDisplayMode::month, u"displayModeMonth"_s);
    row->addWidget(m_week);
    row->addWidget(m_month);
    restyle();
}

QToolButton *DisplayModeControl::makeSegment(const QString &title, CalendarDisplayMode mode,
                                             const QString &name)
{
    auto *segment = new QToolButton(this);
    segment->setObjectName(name);
    segment->setText(title);
    segment->setCheckable(true);
    segment->setAutoRaise(true);
    segment->setFocusPolicy(Qt::NoFocus);
    segment->setFixedSize(segmentWidth, segmentHeight);
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    segment->setFont(font);
    connect(segment, &QToolButton::clicked, this, [this, mode] {
        // A press on the chosen segment keeps it chosen.
        restyle();
        Q_EMIT modeChosen(mode);
    });
    return segment;
}

void DisplayModeControl::setSelection(CalendarDisplayMode mode)
{
    if (m_selection == mode)
        return;
    m_selection = mode;
    restyle();
}

void DisplayModeControl::setAccent(const QColor &accent)
{
    if (m_accent == accent)
        return;
    m_accent = accent;
    restyle();
}

void DisplayModeControl::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void DisplayModeControl::restyle()
{
    for (QToolButton *segment : {m_week, m_month}) {
        const bool chosen = (segment == m_week) == (m_selection == CalendarDisplayMode::week);
        segment->setChecked(chosen);
        const QColor ink = chosen ? m_accent : DorvikPalette::secondaryText(palette());
        const QColor plate =
            chosen ? DorvikPalette::segmentFill(palette()) : QColor(Qt::transparent);
        segment->setStyleSheet(
            u"QToolButton { border: none; border-radius: 8px; color: %1; "
            u"background: %2; }"_s.arg(ink.name(QColor::HexArgb), plate.name(QColor::HexArgb)));
        if (chosen) {
            auto *shadow = new QGraphicsDropShadowEffect(segment);
            shadow->setColor(DorvikPalette::segmentShadow(palette()));
            shadow->setBlurRadius(6);
            shadow->setOffset(0, 1);
            segment->setGraphicsEffect(shadow);
        } else {
            segment->setGraphicsEffect(nullptr);
        }
    }
}
