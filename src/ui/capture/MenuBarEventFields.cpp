/*
 * Builds the event form's rows and keeps them in step with the values its owner supplies. Values
 * come in through setValues, which stores a copy and refreshes the widgets from it. What the user
 * does goes out as signals and leaves that copy alone, so the owner has to call setValues again
 * for a choice to become the stored state. The date popup reads the stored start and zone when it
 * opens, so it shows the day from the latest setValues.
 */
#include "ui/capture/MenuBarEventFields.h"

#include "model/CalendarRecord.h"
#include "model/LocalTimeResolver.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorPopup.h"
#include "ui/base/MenuPlacement.h"
#include "ui/capture/MenuBarCaptureRules.h"
#include "ui/capture/MenuBarFieldStyle.h"
#include "ui/events/EventDateCalendar.h"
#include "ui/events/EventEditorDates.h"
#include "ui/events/EventTimeInput.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QFont smallFont()
{
    QFont font = DorvikTheme::font(DorvikTheme::TextStyle::body);
    font.setPixelSize(12);
    return font;
}

// Serves the button and its popup alike, so both go by the same words.
const QString datePurpose = QStringLiteral("予定の日付");

// EventTimeInput takes its zone as ID text such as "Asia/Tokyo", while QTimeZone hands the ID out
// as bytes.
QString zoneID(const QTimeZone &zone)
{
    return QString::fromUtf8(zone.id());
}

} // namespace

MenuBarEventFields::MenuBarEventFields(QWidget *choicesHost, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(timeRow(choicesHost));
    column->addWidget(calendarRow());
    // Created once whatever the calendars are; setValues shows it only while none is writable.
    m_noWritable = DorvikTheme::plainLabel(noWritableCalendarText, DorvikTheme::TextStyle::caption,
                                           true, this);
    m_noWritable->setObjectName(u"menuBarNoWritableCalendar"_s);
    column->addWidget(m_noWritable);
    column->addStretch();
}

QWidget *MenuBarEventFields::timeRow(QWidget *choicesHost)
{
    auto *rowWidget = new QWidget(this);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_dateButton = new MenuBarValueButton(datePurpose, rowWidget);
    m_dateButton->setObjectName(u"menuBarEventDateButton"_s);
    m_dateButton->setFixedHeight(EventTimeInput::fieldHeight);
    MenuBarFieldStyle::apply(*m_dateButton, 12, 7, false);
    connect(m_dateButton, &QPushButton::clicked, this, &MenuBarEventFields::openDatePicker);
    row->addWidget(m_dateButton);

    // A placeholder shared by both inputs, as is the system's zone. The first setValues replaces
    // it with the real start, end and event zone.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_startInput =
        new EventTimeInput(now, true, zoneID(QTimeZone::systemTimeZone()), choicesHost, rowWidget);
    m_startInput->setObjectName(u"menuBarStartTime"_s);
    m_startInput->setAccessibleName(u"予定の開始時刻"_s);
    connect(m_startInput, &EventTimeInput::dateEdited, this, &MenuBarEventFields::startEdited);
    connect(m_startInput, &EventTimeInput::validityChanged, this,
            &MenuBarEventFields::startValidityChanged);
    row->addWidget(m_startInput);

    m_arrow = new QLabel(rowWidget);
    DorvikTheme::setSymbol(*m_arrow, u"arrow.right"_s, 12);
    row->addWidget(m_arrow);

    m_endInput =
        new EventTimeInput(now, true, zoneID(QTimeZone::systemTimeZone()), choicesHost, rowWidget);
    m_endInput->setObjectName(u"menuBarEndTime"_s);
    m_endInput->setAccessibleName(u"予定の終了時刻"_s);
    connect(m_endInput, &EventTimeInput::dateEdited, this, &MenuBarEventFields::endEdited);
    connect(m_endInput, &EventTimeInput::validityChanged, this,
            &MenuBarEventFields::endValidityChanged);
    row->addWidget(m_endInput);
    // Either input reports through the same signal, which carries no value. A receiver asks
    // showsSkippedTime for the state of the two together.
    for (EventTimeInput *input : {m_startInput, m_endInput})
        connect(input, &EventTimeInput::skippedTimeChanged, this,
                &MenuBarEventFields::skippedTimeChanged);
    row->addStretch();
    return rowWidget;
}

QWidget *MenuBarEventFields::calendarRow()
{
    auto *rowWidget = new QWidget(this);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);

    m_allDay = new QCheckBox(u"終日"_s, rowWidget);
    m_allDay->setObjectName(u"menuBarAllDaySwitch"_s);
    m_allDay->setFont(smallFont());
    m_allDay->setFocusPolicy(Qt::TabFocus);
    // clicked comes from the user alone. toggled would also fire on the setChecked in setValues
    // and send the owner's own value back as a choice.
    connect(m_allDay, &QCheckBox::clicked, this, &MenuBarEventFields::allDaySwitched);
    row->addWidget(m_allDay);
    row->addStretch();

    m_calendarMenu = new QToolButton(rowWidget);
    m_calendarMenu->setObjectName(u"menuBarCalendarMenu"_s);
    m_calendarMenu->setAccessibleName(u"予定の保存先"_s);
    m_calendarMenu->setFont(smallFont());
    m_calendarMenu->setAutoRaise(true);
    m_calendarMenu->setFocusPolicy(Qt::TabFocus);
    m_calendarMenu->setPopupMode(QToolButton::InstantPopup);
    // The menu belongs to the button and stays for its lifetime; fillCalendarMenu only swaps its
    // actions.
    m_calendarMenu->setMenu(new QMenu(m_calendarMenu));
    MenuPlacement::keepInsideWindow(*m_calendarMenu->menu(), m_calendarMenu);
    row->addWidget(m_calendarMenu);
    return rowWidget;
}

bool MenuBarEventFields::showsSkippedTime() const
{
    // An all-day event hides both inputs, so a skipped time left in one of them does not count.
    return !m_values.isAllDay && (m_startInput->isSkippedTime() || m_endInput->isSkippedTime());
}

void MenuBarEventFields::setValues(const Values &values)
{
    m_values = values;
    const QString day = EventEditorDates::dateLabel(values.start, false, values.zone);
    m_dateButton->setValue(day, day);
    // The zone goes in before the dates set below, so that each input already has the event's zone
    // when its date arrives. An input that has the right zone is left alone.
    for (EventTimeInput *input : {m_startInput, m_endInput}) {
        if (input->timeZone() != values.zone)
            input->setTimeZoneID(zoneID(values.zone));
        input->setVisible(!values.isAllDay);
    }
    m_arrow->setVisible(!values.isAllDay);
    m_startInput->setDate(values.start);
    m_endInput->setDate(values.end);
    m_allDay->setChecked(values.isAllDay);

    // The search covers all calendars, not just the writable ones, so a selected read-only
    // calendar still shows its title although the menu does not offer it. An empty or unknown ID
    // shows the placeholder.
    const auto selected =
        MenuBarCaptureRules::calendarWithID(values.calendars, values.selectedCalendarID);
    const QString title = selected ? selected->title() : noCalendarTitle;
    // The button's text is cut to 150 pixels so that a long title cannot stretch the row; the
    // tooltip keeps it whole.
    m_calendarMenu->setText(m_calendarMenu->fontMetrics().elidedText(title, Qt::ElideRight, 150));
    m_calendarMenu->setToolTip(title);
    const auto writable = MenuBarCaptureRules::writableCalendars(values.calendars);
    fillCalendarMenu(writable);
    m_noWritable->setVisible(writable.isEmpty());
}

void MenuBarEventFields::fillCalendarMenu(const QList<std::shared_ptr<CalendarRecord>> &writable)
{
    QMenu *menu = m_calendarMenu->menu();
    // Clearing deletes the actions the menu owns and their connections with them, so repeated
    // calls neither pile up entries nor report one choice twice.
    menu->clear();
    for (const auto &calendar : writable) {
        // "&" would mark a mnemonic; remote titles are plain text.
        QString label = calendar->title();
        // "R&D" becomes "R&&D", which the menu draws as "R&D".
        label.replace(u'&', u"&&"_s);
        QAction *action = menu->addAction(label);
        action->setObjectName(calendar->remoteID());
        // The handler captures its own copy of the ID, so it does not depend on the record or the
        // list after this loop.
        const QString id = calendar->remoteID();
        connect(action, &QAction::triggered, this, [this, id] { Q_EMIT calendarChosen(id); });
    }
}

void MenuBarEventFields::closePopups()
{
    // The QPointer turns null when the popup is destroyed, so a popup that is gone is skipped.
    if (m_datePopup)
        m_datePopup->close();
}

void MenuBarEventFields::openDatePicker()
{
    // While a popup exists, another click on the button leaves it as it is and does not stack a
    // second one over it.
    if (m_datePopup)
        return;
    // Read in the event's zone, to match the day on the button: 20:00 UTC on 3 May is 4 May for an
    // event in Tokyo.
    const QDate shown = LocalTimeResolver::dateIn(m_values.start, m_values.zone);
    m_datePopup = new EditorPopup(this);
    m_datePopup->setObjectName(u"menuBarEventDatePopup"_s);
    m_datePopup->setAccessibleName(datePurpose);
    auto *column = new QVBoxLayout(m_datePopup);
    column->setContentsMargins(1, 1, 1, 1);
    column->addWidget(new EventDateCalendar(
        shown,
        // Told first, so that the button holds the day as the keys return.
        [this](const QDate &day) {
            // Directly connected slots run inside this emit and may close the popup themselves,
            // which is why the pointer is tested again afterwards.
            Q_EMIT dayPicked(day);
            if (m_datePopup)
                m_datePopup->close();
        },
        shown, m_firstWeekday, m_datePopup));
    m_datePopup->showUnder(*m_dateButton);
    // The calendar was given the popup as parent above, so the search by type finds it. The focus
    // is set after showing, when the popup can take the keys.
    m_datePopup->findChild<EventDateCalendar *>()->focusDay();
}
