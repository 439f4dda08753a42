#include "ui/events/EventCalendarChoices.h"

#include "model/CalendarRecord.h"
#include "ui/base/DorvikTheme.h"
#include "ui/events/EventColorDot.h"
#include "ui/events/EventEditorState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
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

void EventCalendarChoices::open(QWidget &anchor)
{
    m_state.showingCalendarChoices = true;
    delete m_popup;
    m_popup = new EditorPopup(&m_sheet);
    m_popup->setObjectName(u"eventCalendarChoices"_s);
    auto *outer = new QVBoxLayout(m_popup);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(m_popup);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    int count = 0;
    for (const auto &calendar : m_state.calendars) {
        if (!isWritable(*calendar))
            continue;
        ++count;
        column->addWidget(choiceRow(*calendar, list));
    }
    column->addStretch();
    scroll->setWidget(list);
    outer->addWidget(scroll);
    m_popup->setFixedSize(width, std::min(rowHeight * count + 16, maxHeight));
    connect(m_popup, &EditorPopup::closed, this, [this] {
        m_state.showingCalendarChoices = false;
        Q_EMIT edited();
    });
    if (m_sheet.isVisible())
        m_popup->showUnder(anchor);
}

QWidget *EventCalendarChoices::choiceRow(const CalendarRecord &calendar, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setFlat(true);
    row->setAutoDefault(false);
    row->setFixedHeight(rowHeight - 4);
    row->setObjectName(u"eventCalendarChoice"_s);
    row->setProperty("calendarID", calendar.remoteID());
    row->setAccessibleName(calendar.title());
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
    connect(row, &QPushButton::clicked, this, [this, id = calendar.remoteID()] { choose(id); });
    return row;
}

void EventCalendarChoices::choose(const QString &calendarID)
{
    m_state.selectedCalendarID = calendarID;
    m_state.showingCalendarChoices = false;
    if (m_popup)
        m_popup->close();
    Q_EMIT edited();
}
