#pragma once

#include "ui/base/DorvikThemeAccent.h"
#include "ui/events/QuickCaptureKind.h"
#include "ui/tasks/TaskEditorDraft.h"
#include "ui/tasks/TaskEditorForm.h"
#include "ui/tasks/TaskEditorRules.h"
#include "ui/tasks/TaskEditorSave.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class DisclosureGroup;
class DorvikPrimaryButton;
class EventDateCalendar;
class ModelContext;
class NotesTextField;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QVBoxLayout;
class TaskEditorFieldButton;
class EditorPopup;
class TaskListRecord;

// The form that makes one new task or edits one task: title, day, list,
// the app's own repeat, parent and notes, and for an existing task where an
// assignment comes from and its links. It changes nothing itself: on save it
// hands its values to `save` once and closes; the presenter decides what
// they do. A save the presenter refuses leaves the form open with what was
// typed and the reason under it, for another try. It follows the cache
// while open, so its guards see new queue rows.
//
// The context and the clock must outlive the sheet.
class TaskEditorSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int sheetWidth = 390;
    // Returns why nothing was saved; none when the save was made.
    using Save = std::function<std::optional<QString>(const TaskEditorSave &)>;

    struct Inputs
    {
        TaskEditorDraft draft;
        // The cached lists, in the order offered; only those that take
        // tasks are offered (WritableTaskLists), the first as a new task's.
        QList<std::shared_ptr<TaskListRecord>> taskLists;
        Save save;
        DorvikThemeAccent accent = DorvikThemeAccent::standard();
        // The first column of the due-date picker.
        Qt::DayOfWeek firstWeekday = Qt::Sunday;
        // Inside a quick capture only: the tab shown (the header then shows
        // the tabs instead of its title), and the title and notes that the
        // task and the event form share, which take the place of the form's own.
        std::optional<EditorBinding<QuickCaptureKind>> creationKind;
        std::optional<EditorBinding<QString>> sharedTitle;
        std::optional<EditorBinding<QString>> sharedNotes;
        // A notice under the notes; none hides it. Asked on every update.
        std::function<std::optional<QString>()> sharedNotesNotice;
        // Drops the task's stopped, unsent changes; false when nothing was
        // dropped. Without it the sheet offers no discard.
        std::function<bool()> discardStoppedChanges;
    };

    TaskEditorSheet(Inputs inputs, const ModelContext &context, const Clock &clock,
                    QWidget *parent = nullptr);
    ~TaskEditorSheet() override;

    const TaskEditorDraft &draft() const { return m_in.draft; }
    const TaskEditorForm &form() const { return m_form; }
    // Whether nothing was edited since the form opened.
    bool formEqualsOpening() const;
    // Shows the shared title and notes as the other form left them.
    void reloadSharedInputs();
    const TaskEditorRules &rules() const { return m_rules; }
    bool didSubmit() const { return m_didSubmit; }
    // Why the last save was refused; none before a refusal.
    const std::optional<QString> &refusal() const { return m_refusal; }
    bool canSave() const;
    QString headerTitle() const;
    QString dateLabel() const;
    QString listLabel() const;

    // What the controls do, for the controls and for tests.
    void submit();
    void chooseDay(const QDate &day);
    void chooseList(const QString &listID);
    void chooseParent(const std::optional<QString> &parentID);
    void openDatePicker();
    void openListChooser();
    // Opens with an empty search.
    void openParentChooser();
    void setParentSearch(const QString &search);
    // Puts the keys on the parent chooser's first row, from its search.
    void enterParentOptions();
    // The popups, while open.
    EventDateCalendar *datePicker() const;
    QListWidget *listOptions() const;
    QListWidget *parentOptions() const;

    // The day shown and saved when the form has none: today on the clock.
    QDate today() const;

    // Asks whether to drop the task's stopped changes; on yes, drops them
    // and closes without saving.
    void askToDiscardStoppedChanges();
    QMessageBox *discardQuestion() const { return m_discardBox; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildHeader(QVBoxLayout *layout);
    void buildTitle(QVBoxLayout *layout);
    void buildDateCard(QVBoxLayout *layout);
    void buildListRow(QVBoxLayout *layout);
    void buildRepeat(QVBoxLayout *layout);
    void buildParent(QVBoxLayout *layout);
    void buildNotes(QVBoxLayout *layout);
    void buildTaskDetails(QVBoxLayout *layout);
    void buildRefusalLine(QVBoxLayout *layout);
    void buildButtons(QVBoxLayout *layout);
    void updateControls();
    void updateSaveButton();
    void followPlacement();
    // The values a save hands over for `form`.
    TaskEditorSave::Fields fieldsToSave(const TaskEditorForm &form) const;
    void scheduleUpdate();
    void fillParentOptions();
    bool isAssignedTask() const;
    QList<std::shared_ptr<TaskListRecord>> offeredLists() const;

    Inputs m_in;
    const ModelContext &m_context;
    const Clock &m_clock;
    TaskEditorRules m_rules;
    TaskEditorForm m_form;
    // As the form opened, but following where Google puts the task while
    // the user leaves its list and parent alone.
    TaskEditorForm m_opening;
    bool m_didSubmit = false;
    std::optional<QString> m_refusal;
    bool m_updateQueued = false;
    QString m_parentSearch;

    QLineEdit *m_title = nullptr;
    QCheckBox *m_hasDueDate = nullptr;
    TaskEditorFieldButton *m_dateButton = nullptr;
    TaskEditorFieldButton *m_listButton = nullptr;
    QLabel *m_listNote = nullptr;
    QPushButton *m_discardStopped = nullptr;
    QPointer<QMessageBox> m_discardBox;
    QWidget *m_repeatSection = nullptr;
    QCheckBox *m_repeats = nullptr;
    TaskEditorFieldButton *m_repeatFrequency = nullptr;
    QMenu *m_repeatMenu = nullptr;
    DisclosureGroup *m_parentGroup = nullptr;
    TaskEditorFieldButton *m_parentButton = nullptr;
    QLabel *m_parentNote = nullptr;
    QWidget *m_notesSection = nullptr;
    NotesTextField *m_notes = nullptr;
    QLabel *m_sharedNotesNotice = nullptr;
    QLabel *m_refusalLine = nullptr;
    DorvikPrimaryButton *m_saveButton = nullptr;
    QPointer<EditorPopup> m_datePopup;
    QPointer<EditorPopup> m_listPopup;
    QPointer<EditorPopup> m_parentPopup;
};
