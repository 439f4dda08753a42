#include "ui/events/EventDatePopover.h"

#include "model/LocalTimeResolver.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/EventEditorState.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

EventDatePopover::EventDatePopover(EventEditorState &state, Qt::DayOfWeek firstWeekday,
                                   QWidget &sheet)
    : QObject(&sheet), m_state(state), m_firstWeekday(firstWeekday), m_sheet(sheet)
{}

void EventDatePopover::open(const QString &title, QWidget *anchor)
{
    m_state.datePickerSelection = title == EventEditorState::endFieldTitle ? 1 : 0;
    m_state.activeDateField = title;
    delete m_popup;
    m_popup = new EditorPopup(&m_sheet);
    m_popup->setObjectName(u"eventDatePopup"_s);
    // Heard as it opens: the field it belongs to.
    m_popup->setAccessibleName(title);
    auto *column = new QVBoxLayout(m_popup);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    if (!m_state.isAllDay)
        column->addWidget(makeSegments());
    m_popup->setProperty("calendarSlot", column->count());
    setSelection(m_state.datePickerSelection);
    connect(m_popup, &EditorPopup::closed, this, [this, title] {
        if (m_state.activeDateField == title)
            m_state.activeDateField.reset();
        Q_EMIT edited();
    });
    if (anchor && m_sheet.isVisible()) {
        m_popup->showUnder(*anchor);
        // The keys start on the day the field holds, not on the segments.
        picker()->focusDay();
    }
    Q_EMIT edited();
}

QWidget *EventDatePopover::makeSegments()
{
    auto *segments = new QWidget(m_popup);
    segments->setAccessibleName(u"変更する日付"_s);
    auto *row = new QHBoxLayout(segments);
    row->setContentsMargins(16, 12, 16, 0);
    row->setSpacing(0);
    auto *group = new QButtonGroup(segments);
    group->setObjectName(u"eventDatePickerSegments"_s);
    for (const auto &[id, text] : {std::pair{0, EventEditorState::startFieldTitle},
                                   std::pair{1, EventEditorState::endFieldTitle}}) {
        auto *segment = new QToolButton(segments);
        segment->setText(text);
        segment->setCheckable(true);
        segment->setChecked(id == m_state.datePickerSelection);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group->addButton(segment, id);
        row->addWidget(segment);
    }
    connect(group, &QButtonGroup::idClicked, this, &EventDatePopover::setSelection);
    return segments;
}

void EventDatePopover::setSelection(int selection)
{
    m_state.datePickerSelection = selection;
    if (!m_popup)
        return;
    // The grid starts at the month of the date it edits.
    delete picker();
    const QDateTime &edited = selection != 0 ? m_state.end : m_state.start;
    const QDate day = LocalTimeResolver::dateIn(edited, m_state.seriesCalendar());
    auto *grid = new EventDateCalendar(
        day, [this](const QDate &picked) { pickDay(picked); }, day, m_firstWeekday, m_popup);
    static_cast<QVBoxLayout *>(m_popup->layout())->addWidget(grid);
    m_popup->adjustSize();
}

EventDateCalendar *EventDatePopover::picker() const
{
    return m_popup ? m_popup->findChild<EventDateCalendar *>() : nullptr;
}

void EventDatePopover::pickDay(const QDate &day)
{
    const bool done = EventEditorDates::applyPickedDay(m_state, day);
    Q_EMIT edited();
    if (done)
        close();
}

void EventDatePopover::close()
{
    if (m_popup)
        m_popup->close();
}
