#pragma once

#include "ui/base/DorvikThemeAccent.h"
#include "ui/events/EventEditorPending.h"
#include "ui/events/EventEditorState.h"

#include "ui/events/EventCalendarChoices.h"
#include "ui/events/EventDatePopover.h"
#include "ui/events/EventEditorOperations.h"
#include "ui/events/EventOptionPopovers.h"

#include <QDialog>

#include <functional>

namespace EventEditorSubmission {
struct Outcome;
}

class DorvikPrimaryButton;
class EventDateSection;
class EventSeriesBanner;
class ModelContext;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SeriesNotesField;
class QVBoxLayout;

// The form in which one event is edited: title, days and times, the
// all-day switch, the calendar, the recurrence of a new event, location and
// notes, colour, reminders and visibility, the series banner and the
// notices that say what is locked and why. It writes nothing: its values
// leave only through the presenter's closures, and it closes only when the
// presenter stored them; what other screens change reaches it through the
// cache. Locks and notices follow the cache and the form once per turn of
// the event loop.
//
// The context must outlive the sheet.
class EventEditorSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 390;
    static constexpr int padding = 20;
    static constexpr int notesHeight = 72;

    using Operation = EventEditorOperation;

    struct Services
    {
        const ModelContext &context;
        // Drops the event's stopped access change with its unsent edits;
        // whether it did.
        std::function<bool()> discardAccessReview;
        DorvikThemeAccent accent = DorvikThemeAccent::standard();
        // The first column of every date picker in the form.
        Qt::DayOfWeek firstWeekday = Qt::Sunday;
    };
    using OperationSheetFactory = EventEditorOperations::SheetFactory;

    EventEditorSheet(EventEditorState state, Services services, QWidget *parent = nullptr);
    ~EventEditorSheet() override;

    const EventEditorState &state() const { return m_state; }
    bool hasUnsavedChanges() const;
    // The pending tests over the rows as the cache holds them now.
    EventEditorPending pending() const;
    // Whether nothing was edited since the form opened.
    bool formEqualsOpening() const;
    // The notices shown, in their order.
    QStringList notices() const;
    // Applies everything changed this turn now instead of at its end.
    void refresh();
    // Whether the primary button may save.
    bool canSave() const;
    // The save: checks the form, hands it to the presenter once and closes
    // when the presenter stored it. A refusal, the form's or the
    // presenter's, shows in the message line and keeps every input.
    void submit();

    // What the controls do, for the controls and for tests.
    void setTitle(const QString &title);
    void setLocation(const QString &location);
    void setNotes(const QString &notes);
    void setAllDay(bool isAllDay);
    void setStart(const QDateTime &start);
    void setEnd(const QDateTime &end);
    void openDateField(const QString &title);
    // A new event's calendar choices; an existing event's move.
    void openCalendarDestination();
    void openMove();
    void openStoredTimeZones();
    void openSeriesMetadata();
    void openSeriesSplit();

    // What opens over the form: the date grid, a new event's calendar
    // choices, the options' popovers, and the operations on the event.
    EventDatePopover &datePopover() const { return *m_datePopover; }
    EventCalendarChoices &calendarChoices() const { return *m_calendarChoices; }
    EventOptionPopovers &options() const { return *m_options; }
    EventEditorOperations &operations() const { return *m_operations; }
    DorvikPrimaryButton *primaryButton() const { return m_primary; }
    SeriesNotesField *notesField() const { return m_notes; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildParts();
    void buildHeader(QVBoxLayout *layout);
    void buildTitle(QVBoxLayout *layout);
    void buildRecurrenceNotice(QVBoxLayout *layout);
    void buildDateSection(QVBoxLayout *layout);
    void buildCalendarRow(QVBoxLayout *layout);
    void buildStoredTimeZone(QVBoxLayout *layout);
    void buildRepeatRow(QVBoxLayout *layout);
    void buildNotesCard(QVBoxLayout *layout);
    void buildOptionRow(QVBoxLayout *layout);
    void buildExistingGroup(QVBoxLayout *layout);
    void buildMessages(QVBoxLayout *layout);
    void buildMoveRow(QVBoxLayout *layout);
    void buildFooter(QVBoxLayout *layout);
    std::optional<QString> handOver(const EventEditorSubmission::Outcome &outcome);
    QLabel *addNotice(const QString &text, const QString &name, QVBoxLayout *layout);

    void scheduleUpdate();
    void updateControls();
    void updateCalendarButton(const EventEditorPending &pending);
    void updateNotices(const EventEditorPending &pending);
    void updateSections(const EventEditorPending &pending);
    void updateFooter(const EventEditorPending &pending);
    void focusTitle();
    void refocusTitle();
    // Whether a control of the editor other than the title has the keys.
    bool keepsItsKeys() const;
    bool isCalendarButtonEnabled(const EventEditorPending &pending) const;
    EventEditorPending::Rows pendingRows() const;

    EventEditorState m_state;
    const EventEditorState m_opening;

    Services m_s;
    bool m_updateQueued = false;

    QLineEdit *m_title = nullptr;
    QCheckBox *m_allDay = nullptr;
    QPushButton *m_calendarButton = nullptr;
    QPushButton *m_storedTimeZoneButton = nullptr;
    QPushButton *m_repeatButton = nullptr;
    QLineEdit *m_location = nullptr;
    SeriesNotesField *m_notes = nullptr;
    QPushButton *m_colorButton = nullptr;
    QPushButton *m_remindersButton = nullptr;
    QPushButton *m_accessButton = nullptr;
    QWidget *m_moveRow = nullptr;
    QPushButton *m_moveButton = nullptr;
    QPushButton *m_cancel = nullptr;
    DorvikPrimaryButton *m_primary = nullptr;
    EventSeriesBanner *m_banner = nullptr;
    QWidget *m_accessReview = nullptr;
    // Why the event's edits are stopped: a refused visibility change or a refused write.
    QLabel *m_stoppedNotice = nullptr;
    QPushButton *m_discardButton = nullptr;
    QLabel *m_unsavedNotice = nullptr;
    QLabel *m_moveNotice = nullptr;
    QLabel *m_seriesNotice = nullptr;
    QLabel *m_validation = nullptr;
    QList<QLabel *> m_noticeOrder;

    EventDateSection *m_dates = nullptr;
    EventDatePopover *m_datePopover = nullptr;
    EventCalendarChoices *m_calendarChoices = nullptr;
    EventOptionPopovers *m_options = nullptr;
    EventEditorOperations *m_operations = nullptr;
};
