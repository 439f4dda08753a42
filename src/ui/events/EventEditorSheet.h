#pragma once

#include "ui/base/DorvikThemeAccent.h"
#include "ui/events/EventEditorPending.h"
#include "ui/events/EventEditorState.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <functional>

#include "ui/base/EditorPopup.h"

namespace EventEditorSubmission {
struct Outcome;
}

class CalendarRecord;
class DorvikPrimaryButton;
class EventAccessPanel;
class EventDateCalendar;
class EventDateField;
class EventRecurrencePanel;
class EventRemindersPanel;
class EventSeriesBanner;
class EventTimeInput;
class ModelContext;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SeriesNotesField;
class QToolButton;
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
    static constexpr int calendarRowHeight = 36;
    static constexpr int calendarChoicesWidth = 240;
    static constexpr int calendarChoicesMaxHeight = 280;
    static constexpr int notesHeight = 72;

    // The confirmed operations the editor offers on the event it edits.
    enum class Operation { seriesMetadata, seriesSplit, move, storedTimeZones };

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
    // A new sheet of `operation` on the edited event, not yet shown, whose
    // `completed` runs after a finished operation.
    using OperationSheetFactory =
        std::function<QDialog *(Operation operation, std::function<void()> completed)>;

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
    void setDatePickerSelection(int selection);
    void pickDay(const QDate &day);
    void openCalendarDestination();
    void chooseCalendar(const QString &calendarID);
    void openSeriesSettings();
    void openStoredTimeZones();
    void openSeriesMetadata();
    void openSeriesSplit();
    // Where the operation buttons get their sheets; without it they open nothing.
    void setOperationSheetFactory(OperationSheetFactory factory)
    {
        m_operationSheetFactory = std::move(factory);
    }
    // The operation sheet shown over the editor; null when none shows.
    QDialog *operationSheet() const { return m_operationSheet; }
    void askToDiscardAccessReview();
    void discardAccessReview();
    void openColorPalette();
    void chooseColor(const QString &colorID);
    void openReminders();
    void setReminders(const EventReminders &reminders);
    void openAccess();
    void setAccess(const EventAccessSettings &access);
    void setAccessAcknowledged(bool acknowledged);
    void openMove();

    // The popovers and the question, while open.
    EditorPopup *datePopup() const { return m_datePopup; }
    EventDateCalendar *datePicker() const;
    EditorPopup *calendarChoices() const { return m_calendarPopup; }
    EditorPopup *seriesSettings() const { return m_seriesPopup; }
    EventRecurrencePanel *recurrencePanel() const;
    EditorPopup *colorPalette() const { return m_colorPopup; }
    EditorPopup *remindersPopup() const { return m_remindersPopup; }
    EventRemindersPanel *remindersPanel() const;
    EditorPopup *accessPopup() const { return m_accessPopup; }
    EventAccessPanel *accessPanel() const;
    DorvikPrimaryButton *primaryButton() const { return m_primary; }
    SeriesNotesField *notesField() const { return m_notes; }
    QMessageBox *discardQuestion() const { return m_discardBox; }

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildHeader(QVBoxLayout *layout);
    void buildTitle(QVBoxLayout *layout);
    void buildRecurrenceNotice(QVBoxLayout *layout);
    void buildDateSection(QVBoxLayout *layout);
    QWidget *buildAllDayRow(QWidget *parent);
    QWidget *buildTimedRow(QWidget *parent);
    void buildCalendarRow(QVBoxLayout *layout);
    void buildStoredTimeZone(QVBoxLayout *layout);
    void buildRepeatRow(QVBoxLayout *layout);
    void buildNotesCard(QVBoxLayout *layout);
    void buildOptionRow(QVBoxLayout *layout);
    void buildExistingGroup(QVBoxLayout *layout);
    void buildMessages(QVBoxLayout *layout);
    void buildMoveRow(QVBoxLayout *layout);
    void buildFooter(QVBoxLayout *layout);
    // A new popover bound to `flag`: the flag is set now and cleared when
    // the popover closes, however it closes.
    EditorPopup *newPopover(const QString &name, bool &flag);
    std::optional<QString> handOver(const EventEditorSubmission::Outcome &outcome);
    EventDateField *addDateField(const QString &title, bool labelled, QWidget *parent);
    QWidget *calendarChoiceRow(const CalendarRecord &calendar, QWidget *parent);
    QLabel *addNotice(const QString &text, const QString &name, QVBoxLayout *layout);

    void scheduleUpdate();
    void updateControls();
    void updateDates();
    void updateCalendarButton(const EventEditorPending &pending);
    void updateNotices(const EventEditorPending &pending);
    void updateSections(const EventEditorPending &pending);
    void updateFooter(const EventEditorPending &pending);
    void focusTitle();
    void refocusTitle();
    // Whether a control of the editor other than the title has the keys.
    bool keepsItsKeys() const;
    void closeDatePopup();
    bool isCalendarButtonEnabled(const EventEditorPending &pending) const;
    EventEditorPending::Rows pendingRows() const;

    EventEditorState m_state;
    const EventEditorState m_opening;
    void presentOperation(Operation operation, bool &showing);
    // After an operation finished on the event: the presenter hears of it
    // and the editor, whose form no longer matches the event, closes.
    void finishOperation();

    Services m_s;
    OperationSheetFactory m_operationSheetFactory;
    QPointer<QDialog> m_operationSheet;
    bool m_updateQueued = false;

    QLineEdit *m_title = nullptr;
    QLabel *m_dateTitle = nullptr;
    QWidget *m_dateRow = nullptr;
    QWidget *m_allDayRow = nullptr;
    QWidget *m_timedRow = nullptr;
    QList<EventDateField *> m_dateFields;
    EventTimeInput *m_startTime = nullptr;
    EventTimeInput *m_endTime = nullptr;
    QWidget *m_footerEnd = nullptr;
    QLabel *m_duration = nullptr;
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

    QPointer<EditorPopup> m_datePopup;
    QPointer<EditorPopup> m_calendarPopup;
    QPointer<EditorPopup> m_seriesPopup;
    QPointer<EditorPopup> m_colorPopup;
    QPointer<EditorPopup> m_remindersPopup;
    QPointer<EditorPopup> m_accessPopup;
    QPointer<QMessageBox> m_discardBox;
};
