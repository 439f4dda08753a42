#include "ui/calendar/DisplayModeControl.h"

#include "ui/base/DorvikSegment.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/SegmentKeys.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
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
    segment->installEventFilter(this);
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

// Nothing else switches week and month, so the keyboard reaches the switch:
// Tab lands on the chosen segment and an arrow chooses the other.
bool DisplayModeControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || (watched != m_week && watched != m_month))
        return QWidget::eventFilter(watched, event);
    const int step = SegmentKeys::stepOf(*static_cast<QKeyEvent *>(event));
    if (step == 0)
        return false;
    QToolButton *next = step < 0 ? m_week : m_month;
    if (next != watched)
        next->click();
    return true;
}

void DisplayModeControl::restyle()
{
    QToolButton *chosen = m_selection == CalendarDisplayMode::week ? m_week : m_month;
    for (QToolButton *segment : {m_week, m_month})
        DorvikSegment::setChosen(*segment, segment == chosen, m_accent);
    SegmentKeys::keepOneStop({m_week, m_month}, chosen);
}
