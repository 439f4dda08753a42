#include "CalendarStoredTimeZoneSheet.h"

#include "SignInClosures.h"
#include "TimeZoneChoices.h"
#include "ZoneButton.h"

#include "model/CalendarEventRecord.h"
#include "sync/calendar/CalendarRecordOperations.h"
#include "sync/calendar/CalendarTimeZoneChangeError.h"
#include "sync/events/CalendarTimeZoneChangeController.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/WrappingCheckBox.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

constexpr int zoneSheetWidth = 410;

QString systemZoneID()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

} // namespace

CalendarStoredTimeZoneSheet::CalendarStoredTimeZoneSheet(const OperationSheetServices &services,
                                                         std::shared_ptr<CalendarEventRecord> event,
                                                         std::function<void()> completed,
                                                         QWidget *parent)
    : OperationSheet(parent, zoneSheetWidth, 14, 20), m_s(services), m_event(std::move(event)),
      m_completed(std::move(completed)),
      m_controller(std::make_shared<CalendarTimeZoneChangeController>(
          services.clock, services.sampleMode, services.calendarRoot)),
      m_startZone(m_event->startTimeZoneID().value_or(systemZoneID())),
      m_endZone(m_event->endTimeZoneID().value_or(systemZoneID()))
{
    using Style = DorvikTheme::TextStyle;
    setObjectName(QStringLiteral("storedTimeZoneSheet"));
    setEscapeCloses(false);

    addEventTitle(m_event->title(), Style::callout);
    blockLayout().addWidget(columnLabel(explanationText, Style::callout, false, this));
    buildNormalBlock();
    buildResultBlock();

    m_save = addActionButton(saveText, QStringLiteral("saveZonesButton"), ButtonStyle::primary);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_save->isEnabled())
            return;
        const QString startZone = m_startZone;
        const QString endZone = m_endZone;
        start(
            [this, startZone, endZone](SameAccountCheck isCurrent) {
                return m_controller->applyChange(m_event, startZone, endZone, m_s.context,
                                                 SignInClosures::tokenProvider(m_s.signIn),
                                                 std::move(isCurrent));
            },
            true);
    });
    followController(*m_controller);
    updateButtons();
}

CalendarStoredTimeZoneSheet::~CalendarStoredTimeZoneSheet() = default;

TimeZoneChoices *CalendarStoredTimeZoneSheet::choices() const
{
    return m_choices;
}

void CalendarStoredTimeZoneSheet::buildNormalBlock()
{
    using Style = DorvikTheme::TextStyle;
    const ModeBlock block = addModeBlock(QStringLiteral("zoneNormalBlock"), 10);
    m_normalBlock = block.widget;
    QVBoxLayout *column = block.column;
    const int width = contentWidth();
    m_startButton = new ZoneButton(startTitle, width, m_normalBlock);
    m_startButton->setObjectName(QStringLiteral("startZoneButton"));
    m_startButton->setZoneID(m_startZone);
    m_endButton = new ZoneButton(endTitle, width, m_normalBlock);
    m_endButton->setObjectName(QStringLiteral("endZoneButton"));
    m_endButton->setZoneID(m_endZone);
    column->addWidget(m_startButton);
    column->addWidget(m_endButton);

    QLabel *current = columnLabel(currentZonesLine(*m_event), Style::caption, true, m_normalBlock);
    current->setObjectName(QStringLiteral("currentZonesLabel"));
    QLabel *scope = columnLabel(scopeText, Style::caption, true, m_normalBlock);
    m_unknownZone = columnLabel(unknownZoneText, Style::caption, true, m_normalBlock);
    m_unknownZone->setObjectName(QStringLiteral("unknownZoneLabel"));
    for (QLabel *label : {current, scope, m_unknownZone})
        column->addWidget(label);
    m_acknowledged = new WrappingCheckBox(acknowledgementText, m_normalBlock);
    m_acknowledged->setObjectName(QStringLiteral("acknowledgedCheckBox"));
    m_acknowledged->setFont(DorvikTheme::font(Style::callout));
    column->addWidget(m_acknowledged);

    connect(m_startButton, &QPushButton::clicked, this, [this] { openChoices(true); });
    connect(m_endButton, &QPushButton::clicked, this, [this] { openChoices(false); });
    connect(m_acknowledged, &QCheckBox::toggled, this, &CalendarStoredTimeZoneSheet::updateButtons);
}

void CalendarStoredTimeZoneSheet::buildResultBlock()
{
    using Style = DorvikTheme::TextStyle;
    const ModeBlock block = addModeBlock(QStringLiteral("zoneResultBlock"), 10);
    m_resultBlock = block.widget;
    QVBoxLayout *column = block.column;
    QLabel *note = columnLabel(resultNoteText, Style::caption, true, m_resultBlock);
    note->setObjectName(QStringLiteral("resultCheckNote"));
    m_check = new QPushButton(resultCheckText, m_resultBlock);
    m_check->setObjectName(QStringLiteral("resultCheckButton"));
    m_discard = new QPushButton(discardText, m_resultBlock);
    m_discard->setObjectName(QStringLiteral("discardChangeButton"));
    QLabel *discardNote = columnLabel(discardNoteText, Style::caption, true, m_resultBlock);
    column->addWidget(note);
    for (QPushButton *button : {m_check, m_discard}) {
        button->setAutoDefault(false);
        auto *row = new QHBoxLayout;
        row->addWidget(button);
        row->addStretch();
        column->addLayout(row);
    }
    column->addWidget(discardNote);

    connect(m_check, &QPushButton::clicked, this, [this] {
        if (!m_check->isEnabled())
            return;
        start(
            [this](SameAccountCheck isCurrent) {
                return m_controller->confirmResult(m_event, m_s.context,
                                                   SignInClosures::tokenProvider(m_s.signIn),
                                                   std::move(isCurrent));
            },
            false);
    });
    connect(m_discard, &QPushButton::clicked, this, &CalendarStoredTimeZoneSheet::discard);
}

QString CalendarStoredTimeZoneSheet::currentZonesLine(const CalendarEventRecord &event)
{
    return QStringLiteral("現在：開始 ") + event.startTimeZoneID().value_or(noZoneText) +
           QStringLiteral(" ／ 終了 ") + event.endTimeZoneID().value_or(noZoneText);
}

void CalendarStoredTimeZoneSheet::appeared()
{
    lookUp();
}

void CalendarStoredTimeZoneSheet::lookUp()
{
    try {
        const bool recorded =
            CalendarRecordOperations::pendingTimeZoneChange(*m_event, m_s.context) != nullptr;
        m_mode = recorded ? Mode::resultCheck : Mode::normal;
    } catch (...) {
        // The row that could not be read may hold a change of unknown outcome.
        m_mode = Mode::unavailable;
        setOwnMessage(lookupFailedText);
    }
    updateButtons();
}

void CalendarStoredTimeZoneSheet::openChoices(bool forStart)
{
    if (m_choices)
        m_choices->close();
    auto *choices = new TimeZoneChoices(forStart ? startTitle : endTitle, this);
    connect(choices, &TimeZoneChoices::chosen, this,
            [this, forStart](const QString &zoneID) { choose(forStart, zoneID); });
    m_choices = choices;
    choices->showUnder(forStart ? *m_startButton : *m_endButton);
}

void CalendarStoredTimeZoneSheet::choose(bool forStart, const QString &zoneID)
{
    (forStart ? m_startZone : m_endZone) = zoneID;
    (forStart ? m_startButton : m_endButton)->setZoneID(zoneID);
    // Every change of a zone asks for the tick again.
    m_acknowledged->setChecked(false);
    updateButtons();
}

bool CalendarStoredTimeZoneSheet::hasNewZones() const
{
    // An absent stored zone differs from any chosen one.
    return std::optional(m_startZone) != m_event->startTimeZoneID() ||
           std::optional(m_endZone) != m_event->endTimeZoneID();
}

bool CalendarStoredTimeZoneSheet::zonesAreKnown() const
{
    return TimeZoneChoices::isKnownZone(m_startZone) && TimeZoneChoices::isKnownZone(m_endZone);
}

void CalendarStoredTimeZoneSheet::updateButtons()
{
    OperationSheet::updateButtons();
    if (!m_save)
        return;
    const bool resultCheck = m_mode == Mode::resultCheck;
    const bool normal = m_mode == Mode::normal;
    setHeadline(resultCheck ? resultHeadlineText : headlineText);
    m_normalBlock->setVisible(normal);
    m_resultBlock->setVisible(resultCheck);
    m_unknownZone->setVisible(!zonesAreKnown());
    m_check->setEnabled(!isBusy());
    m_discard->setEnabled(!isBusy());
    m_save->setVisible(normal);
    m_save->setEnabled(normal && !isBusy() && m_acknowledged->isChecked() && hasNewZones() &&
                       zonesAreKnown());
}

void CalendarStoredTimeZoneSheet::start(Action action, bool thenLookUp)
{
    setActing(true);
    SameAccountCheck isCurrent = SignInClosures::unchangedFromNow(m_s.signIn);
    QCoro::Task<bool> acting = action(isCurrent);
    runAction(this, m_controller, std::move(isCurrent), std::move(acting), thenLookUp);
}

QCoro::Task<>
CalendarStoredTimeZoneSheet::runAction(QPointer<CalendarStoredTimeZoneSheet> self,
                                       std::shared_ptr<CalendarTimeZoneChangeController> controller,
                                       SameAccountCheck isCurrent, QCoro::Task<bool> acting,
                                       bool thenLookUp)
{
    bool done = false;
    try {
        done = co_await std::move(acting);
    } catch (...) {
        done = false;
    }
    if (!self) {
        releaseLater(std::move(controller));
        co_return;
    }
    self->setActing(false);
    if (done) {
        self->finishCompleted();
        co_return;
    }
    // The controller is silent when the account changed under it.
    if (!controller->errorMessage() && !isCurrent())
        self->setOwnMessage(
            CalendarTimeZoneChangeError::sentence(CalendarTimeZoneChangeError::Case::changed));
    if (thenLookUp)
        self->lookUp();
}

void CalendarStoredTimeZoneSheet::discard()
{
    if (!m_discard->isEnabled() || m_mode != Mode::resultCheck)
        return;
    if (m_controller->discardPendingChange(m_event, m_s.context))
        finishCompleted();
}

void CalendarStoredTimeZoneSheet::finishCompleted()
{
    // The completion may close the presenter, and the sheet with it.
    const QPointer<CalendarStoredTimeZoneSheet> self(this);
    const std::function<void()> completed = m_completed;
    if (completed)
        completed();
    if (self)
        accept();
}
