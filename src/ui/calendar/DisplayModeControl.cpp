#include "ui/calendar/DisplayModeControl.h"

#include "ui/base/DorvikSegment.h"
#include "ui/base/DorvikTheme.h"

#include <QEvent>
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
    // Nothing else switches week and month, so the keyboard needs to reach
    // the segments: Tab lands on them and Space chooses.
    segment->setFocusPolicy(Qt::TabFocus);
    segment->setFixedSize(segmentWidth, segmentHeight);
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::caption);
    font.setWeight(QFont::DemiBold);
    segment->setFont(font);
    // Toggled, not clicked: a screen reader's toggle action checks a segment
    // without clicking it.
    connect(segment, &QToolButton::toggled, this, [this, mode](bool on) {
        if (on && mode != m_selection)
            Q_EMIT modeChosen(mode);
        // A press on the chosen segment keeps it chosen.
        restyle();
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
        DorvikSegment::setChosen(*segment, chosen, m_accent);
    }
}
