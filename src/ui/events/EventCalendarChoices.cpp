#include "ui/events/EventCalendarChoices.h"

#include "model/CalendarRecord.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/PopupChoiceList.h"
#include "ui/events/EventColorDot.h"
#include "ui/events/EventEditorState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isWritable(const CalendarRecord &calendar)
{
    return calendar.accessRole() == u"owner" || calendar.accessRole() == u"writer";
}

} // namespace

EventCalendarChoices::EventCalendarChoices(EventEditorState &state, QWidget &sheet)
    : QObject(&sheet), m_state(state), m_sheet(sheet)
{}

void EventCalendarChoices::open(QWidget &anchor, const QString &name)
{
    m_state.showingCalendarChoices = true;
    delete m_popup;
    m_popup = new EditorPopup(&m_sheet);
    m_popup->setObjectName(u"eventCalendarChoices"_s);
    m_popup->setAccessibleName(name);
    auto *outer = new QVBoxLayout(m_popup);
    outer->setContentsMargins(8, 8, 8, 8);
    auto *list = new PopupChoiceList(m_popup);
    list->setObjectName(u"eventCalendarChoiceList"_s);
    int count = 0;
    for (const auto &calendar : m_state.calendars) {
        if (!isWritable(*calendar))
            continue;
        ++count;
        list->addChoice(calendar->remoteID(), calendar->title(), rowHeight,
                        choiceRow(*calendar, list));
    }
    connect(list, &PopupChoiceList::chosen, this, &EventCalendarChoices::choose);
    outer->addWidget(list);
    m_popup->setFixedSize(width, std::min(rowHeight * count + 16, maxHeight));
    connect(m_popup, &EditorPopup::closed, this, [this] {
        m_state.showingCalendarChoices = false;
        Q_EMIT edited();
    });
    if (!m_sheet.isVisible())
        return;
    m_popup->showUnder(anchor);
    list->takeKeys(m_state.selectedCalendarID);
}

// The calendar's colour, its title on one line, and a check on the chosen one.
QWidget *EventCalendarChoices::choiceRow(const CalendarRecord &calendar, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"eventCalendarChoice"_s);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(8);
    auto *dot = new QLabel(row);
    dot->setPixmap(EventColorDot::pixmap(calendar.colorHex()));
    line->addWidget(dot);
    auto *title = new QLabel(row);
    title->setObjectName(u"eventCalendarChoiceTitle"_s);
    DorvikTheme::setOneLineText(*title, calendar.title(), width - 80);
    line->addWidget(title);
    line->addStretch();
    if (calendar.remoteID() == m_state.selectedCalendarID) {
        auto *check = new QLabel(row);
        DorvikTheme::setSymbol(*check, u"checkmark"_s, 12);
        check->setObjectName(u"eventCalendarChoiceCheck"_s);
        line->addWidget(check);
    }
    return row;
}

void EventCalendarChoices::choose(const QString &calendarID)
{
    m_state.selectedCalendarID = calendarID;
    m_state.showingCalendarChoices = false;
    Q_EMIT edited();
    if (m_popup)
        m_popup->close();
}
