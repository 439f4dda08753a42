#include "ui/events/EventDateSection.h"

#include "model/LocalTimeResolver.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/RoundedPanel.h"
#include "ui/events/CompositionKeyGuard.h"
#include "ui/events/EventDateField.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/EventEditorState.h"
#include "ui/events/EventFormParts.h"
#include "ui/events/EventTimeInput.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace EventFormParts;

EventDateSection::EventDateSection(EventEditorState &state, const QColor &accent,
                                   QWidget *choicesHost, QWidget *parent)
    : QWidget(parent), m_state(state), m_accent(accent)
{
    setObjectName(u"eventEditorDateSection"_s);
    auto *column = new QVBoxLayout(this);
    tight(column, 6);
    m_title = DorvikTheme::plainLabel(QString(), DorvikTheme::TextStyle::body, true, this);
    m_title->setFont(sizedFont(12));
    column->addWidget(m_title);
    m_row = new RoundedPanel(faintInk(palette(), 0.025f), 12, this);
    m_row->setObjectName(u"eventEditorDateRow"_s);
    // One height for both rows, so that 終日 never moves what lies below,
    // its own check box included.
    auto *stack = new QStackedLayout(m_row);
    stack->setContentsMargins(0, 0, 0, 0);
    m_allDayRow = buildAllDayRow(m_row);
    m_timedRow = buildTimedRow(m_row, choicesHost);
    stack->addWidget(m_allDayRow);
    stack->addWidget(m_timedRow);
    column->addWidget(m_row);
    column->addWidget(buildFooter());
}

EventDateField *EventDateSection::addDateField(const QString &title, bool labelled, QWidget *parent)
{
    auto *field = new EventDateField(title, labelled, parent);
    field->setObjectName(u"eventDateField"_s + (labelled ? u"Labelled"_s : QString()));
    connect(field, &QAbstractButton::clicked, this,
            [this, title] { Q_EMIT dateFieldOpened(title); });
    connect(field, &EventDateField::hoverChanged, this, [this, title](bool hovered) {
        if (hovered)
            m_state.hoveredDateField = title;
        else if (m_state.hoveredDateField == title)
            m_state.hoveredDateField.reset();
        Q_EMIT edited();
    });
    m_fields.append(field);
    return field;
}

QWidget *EventDateSection::buildAllDayRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(8);
    line->addWidget(addDateField(EventEditorState::startFieldTitle, true, row), 1);
    line->addWidget(rule(row, 1, 28, 0.08f));
    line->addWidget(iconLabel(u"arrow.right"_s, 14, row));
    line->addWidget(addDateField(EventEditorState::endFieldTitle, true, row), 1);
    return row;
}

QWidget *EventDateSection::buildTimedRow(QWidget *parent, QWidget *choicesHost)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 12, 6);
    line->setSpacing(8);
    line->addWidget(addDateField(EventEditorState::startFieldTitle, false, row), 1);
    line->addWidget(rule(row, 1, 18, 0.08f));
    const QString zone = QString::fromUtf8(m_state.seriesCalendar().id());
    m_startTime = new EventTimeInput(m_state.start, true, zone, choicesHost, row);
    m_startTime->setObjectName(u"eventStartTime"_s);
    m_startTime->setAccessibleName(u"開始時刻"_s);
    m_endTime = new EventTimeInput(m_state.end, true, zone, choicesHost, row);
    m_endTime->setObjectName(u"eventEndTime"_s);
    m_endTime->setAccessibleName(u"終了時刻"_s);
    connect(m_startTime, &EventTimeInput::dateEdited, this, &EventDateSection::startEdited);
    connect(m_endTime, &EventTimeInput::dateEdited, this, &EventDateSection::endEdited);
    connectTimeInput(m_startTime, m_state.startTimeIsValid);
    connectTimeInput(m_endTime, m_state.endTimeIsValid);
    line->addWidget(m_startTime);
    line->addWidget(iconLabel(u"arrow.right"_s, 12, row));
    line->addWidget(m_endTime);
    return row;
}

void EventDateSection::connectTimeInput(EventTimeInput *input, bool &validity)
{
    CompositionKeyGuard::install(input);
    connect(input, &EventTimeInput::validityChanged, this, [this, &validity](bool valid) {
        validity = valid;
        Q_EMIT edited();
    });
    connect(input, &EventTimeInput::skippedTimeChanged, this, [this] {
        EventEditorDates::showSkippedTime(m_state, m_startTime->isSkippedTime() ||
                                                       m_endTime->isSkippedTime());
        Q_EMIT edited();
    });
}

QWidget *EventDateSection::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *footerRow = new QHBoxLayout(footer);
    tight(footerRow, 8);
    m_footerEnd = new QWidget(footer);
    m_footerEnd->setObjectName(u"eventEditorFooterEnd"_s);
    auto *endRow = new QHBoxLayout(m_footerEnd);
    tight(endRow, 8);
    endRow->addWidget(DorvikTheme::plainLabel(EventEditorState::endFieldTitle,
                                              DorvikTheme::TextStyle::caption, true, m_footerEnd));
    EventDateField *footerField = addDateField(EventEditorState::endFieldTitle, false, m_footerEnd);
    footerField->setObjectName(u"eventDateFieldFooterEnd"_s);
    footerField->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    endRow->addWidget(footerField);
    footerRow->addWidget(m_footerEnd);
    footerRow->addStretch();
    m_duration = DorvikTheme::plainLabel(QString(), DorvikTheme::TextStyle::caption, true, footer);
    m_duration->setObjectName(u"eventEditorDuration"_s);
    m_duration->setWordWrap(false);
    footerRow->addWidget(m_duration);
    // The end's day shows only for a timed event over several days: its
    // height is kept either way.
    footer->setMinimumHeight(m_footerEnd->sizeHint().height());
    return footer;
}

void EventDateSection::showState()
{
    const QTimeZone zone = m_state.seriesCalendar();
    m_title->setText(m_state.isAllDay ? u"日程"_s : u"日時"_s);
    static_cast<QStackedLayout *>(m_row->layout())
        ->setCurrentWidget(m_state.isAllDay ? m_allDayRow : m_timedRow);
    for (EventDateField *field : std::as_const(m_fields)) {
        const QDateTime &date =
            field->title() == EventEditorState::endFieldTitle ? m_state.end : m_state.start;
        field->setDateText(EventEditorDates::dateLabel(date, false, zone),
                           EventEditorDates::dateLabel(date, true, zone));
        field->setHighlight(m_state.hoveredDateField == field->title(),
                            m_state.activeDateField == field->title(), m_accent);
    }
    m_startTime->setDate(m_state.start);
    m_endTime->setDate(m_state.end);
    m_footerEnd->setVisible(!m_state.isAllDay && LocalTimeResolver::dateIn(m_state.start, zone) !=
                                                     LocalTimeResolver::dateIn(m_state.end, zone));
    m_duration->setText(EventEditorDates::durationText(m_state));
}

EventDateField *EventDateSection::visibleField(const QString &title) const
{
    EventDateField *shown = nullptr;
    for (EventDateField *field : m_fields) {
        if (field->title() == title && field->isVisibleTo(parentWidget()))
            shown = field;
    }
    return shown;
}
