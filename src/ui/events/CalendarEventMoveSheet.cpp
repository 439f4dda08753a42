#include "CalendarEventMoveSheet.h"

#include "SignInClosures.h"

#include "model/CalendarEventRecord.h"
#include "model/CalendarRecord.h"
#include "model/ModelContext.h"
#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "sync/events/CalendarEventMoveController.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/WrappingCheckBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int moveSheetWidth = 390;

} // namespace

CalendarEventMoveSheet::CalendarEventMoveSheet(const OperationSheetServices &services,
                                               const Settings &settings,
                                               std::shared_ptr<CalendarEventRecord> event,
                                               CalendarList calendars,
                                               std::function<void()> completed, QWidget *parent)
    : OperationSheet(parent, moveSheetWidth, 16, 22), m_s(services), m_event(std::move(event)),
      m_calendars(std::move(calendars)), m_completed(std::move(completed)),
      m_controller(std::make_shared<CalendarEventMoveController>(
          settings, services.clock, services.sampleMode, services.calendarRoot))
{
    using Style = DorvikTheme::TextStyle;
    setObjectName(QStringLiteral("eventMoveSheet"));
    setEscapeCloses(false);

    addEventTitle(m_event->title(), Style::headline);
    QLabel *source = columnLabel(sourcePrefix + calendarName(m_calendars, m_event->calendarID()),
                                 Style::caption, true, this);
    source->setObjectName(QStringLiteral("sourceCalendarLabel"));
    blockLayout().addWidget(source);
    buildNormalBlock();
    buildResultBlock();

    m_action = addActionButton(moveText, QStringLiteral("eventMoveButton"), ButtonStyle::primary);
    connect(m_action, &QPushButton::clicked, this, &CalendarEventMoveSheet::startMove);
    followController(*m_controller);
    connect(&m_s.context, &ModelContext::changed, this, [this](ModelKinds models) {
        if (models.testFlag(ModelKind::pendingCalendar))
            followPending();
    });
    followPending();
}

CalendarEventMoveSheet::~CalendarEventMoveSheet() = default;

void CalendarEventMoveSheet::buildNormalBlock()
{
    using Style = DorvikTheme::TextStyle;
    const ModeBlock block = addModeBlock(QStringLiteral("moveNormalBlock"), 12);
    m_normalBlock = block.widget;
    QVBoxLayout *column = block.column;

    auto *pickerRow = new QHBoxLayout;
    auto *pickerLabel =
        DorvikTheme::plainLabel(destinationLabelText, Style::body, false, m_normalBlock);
    pickerLabel->setWordWrap(false);
    m_destination = new QComboBox(m_normalBlock);
    m_destination->setObjectName(QStringLiteral("destinationPicker"));
    m_destination->setAccessibleName(destinationLabelText);
    m_destination->addItem(noChoiceText, QString());
    for (const auto &calendar : destinationChoices(m_calendars, m_event->calendarID()))
        m_destination->addItem(calendar->title(), calendar->remoteID());
    pickerLabel->setBuddy(m_destination);
    pickerRow->addWidget(pickerLabel);
    pickerRow->addWidget(m_destination, 1);
    column->addLayout(pickerRow);

    column->addWidget(columnLabel(scopeText, Style::callout, true, m_normalBlock));
    m_acknowledged = new WrappingCheckBox(acknowledgementText, m_normalBlock);
    m_acknowledged->setObjectName(QStringLiteral("acknowledgedCheckBox"));
    m_acknowledged->setFont(DorvikTheme::font(Style::callout));
    column->addWidget(m_acknowledged);
    column->addWidget(columnLabel(warningText, Style::caption, true, m_normalBlock));

    connect(m_destination, &QComboBox::currentIndexChanged, this,
            &CalendarEventMoveSheet::updateButtons);
    connect(m_acknowledged, &QCheckBox::toggled, this, &CalendarEventMoveSheet::updateButtons);
}

void CalendarEventMoveSheet::buildResultBlock()
{
    using Style = DorvikTheme::TextStyle;
    const ModeBlock block = addModeBlock(QStringLiteral("moveResultBlock"), 12);
    m_resultBlock = block.widget;
    m_recordedDestination = columnLabel(QString(), Style::caption, false, m_resultBlock);
    m_recordedDestination->setObjectName(QStringLiteral("recordedDestinationLabel"));
    block.column->addWidget(m_recordedDestination);
    QLabel *note = columnLabel(resultNoteText, Style::callout, false, m_resultBlock);
    note->setObjectName(QStringLiteral("resultCheckNote"));
    block.column->addWidget(note);
}

CalendarEventMoveSheet::CalendarList
CalendarEventMoveSheet::destinationChoices(const CalendarList &calendars, const QString &sourceID)
{
    CalendarList choices;
    for (const auto &calendar : calendars) {
        if (calendar->canWrite() && calendar->remoteID() != sourceID)
            choices.append(calendar);
    }
    return choices;
}

QString CalendarEventMoveSheet::calendarName(const CalendarList &calendars, const QString &id)
{
    for (const auto &calendar : calendars) {
        if (calendar->remoteID() == id)
            return calendar->title();
    }
    return id;
}

void CalendarEventMoveSheet::followPending()
{
    std::shared_ptr<PendingCalendarMutation> recorded;
    try {
        for (const auto &row : m_s.context.fetch<PendingCalendarMutation>()) {
            if (row->kind() == PendingCalendarKind::move &&
                row->eventRemoteKey() == m_event->remoteKey()) {
                recorded = row;
                break;
            }
        }
    } catch (...) {
        // The row that could not be read may be a move of unknown outcome.
        m_mode = Mode::unavailable;
        setOwnMessage(lookupFailedText);
        updateButtons();
        return;
    }
    if (m_mode == Mode::unavailable)
        return;
    m_mode = recorded ? Mode::resultCheck : Mode::normal;
    if (recorded)
        showDestinationOf(*recorded);
    updateButtons();
}

void CalendarEventMoveSheet::showDestinationOf(const PendingCalendarMutation &row)
{
    const std::optional<QString> &destination = row.moveDestinationID();
    m_recordedDestination->setText(
        destinationPrefix +
        (destination ? calendarName(m_calendars, *destination) : unknownDestinationText));
}

void CalendarEventMoveSheet::updateButtons()
{
    OperationSheet::updateButtons();
    if (!m_action)
        return;
    const bool resultCheck = m_mode == Mode::resultCheck;
    setHeadline(resultCheck ? resultHeadlineText : headlineText);
    m_normalBlock->setVisible(m_mode == Mode::normal);
    m_resultBlock->setVisible(resultCheck);
    m_destination->setEnabled(!isBusy());
    m_acknowledged->setEnabled(!isBusy());
    m_action->setText(resultCheck ? resultCheckText : moveText);
    m_action->setVisible(m_mode == Mode::normal || resultCheck);
    const bool ready = resultCheck || (m_mode == Mode::normal && m_acknowledged->isChecked() &&
                                       !m_destination->currentData().toString().isEmpty());
    m_action->setEnabled(!isBusy() && ready);
}

void CalendarEventMoveSheet::startMove()
{
    if (!m_action->isEnabled())
        return;
    setActing(true);
    runMove(this, m_controller,
            m_controller->move(m_event, m_destination->currentData().toString(), m_s.context,
                               SignInClosures::tokenProvider(m_s.signIn),
                               SignInClosures::unchangedFromNow(m_s.signIn)));
}

QCoro::Task<>
CalendarEventMoveSheet::runMove(QPointer<CalendarEventMoveSheet> self,
                                std::shared_ptr<CalendarEventMoveController> controller,
                                QCoro::Task<bool> moving)
{
    bool moved = false;
    try {
        moved = co_await std::move(moving);
    } catch (...) {
        moved = false;
    }
    if (!self) {
        releaseLater(std::move(controller));
        co_return;
    }
    self->setActing(false);
    if (!moved) {
        // An uncertain move left its row; a refused one did not.
        self->followPending();
        co_return;
    }
    // The sheet goes first: the completion closes the editor behind it. The
    // presenter may delete the sheet as it closes.
    const std::function<void()> completed = self->m_completed;
    self->accept();
    if (completed)
        completed();
}
