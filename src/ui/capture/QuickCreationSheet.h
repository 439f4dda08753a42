#pragma once

#include "ui/base/DorvikThemeAccent.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/EventEditorState.h"
#include "ui/events/QuickCaptureKind.h"
#include "ui/events/QuickCaptureNotesDraft.h"
#include "ui/tasks/TaskEditorDraft.h"
#include "ui/tasks/TaskEditorSheet.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CalendarRecord;
class Clock;
class ModelContext;
class TaskListRecord;

// The quick-capture form: a new event or a new task, on two tabs that share
// one title and one notes draft. Both editors are built at once and keep
// their state while the other tab shows; the hidden one takes no room, no
// click and no focus, so the form is as tall as its visible tab. Notes typed
// as markup on the event tab reach the task tab as plain text with a notice;
// the event tab keeps the markup until the task tab changes the notes.
//
// Without a calendar the account may write to, the event tab only says so;
// the task tab still works. Saving is the editors' own, through the given
// closures; whichever saves or cancels closes the capture. Escape and
// Ctrl+. are not the editors' own here: they pass to the capture panel,
// which closes only while the form is untouched (isTouched), on either tab.
class QuickCreationSheet : public QWidget
{
    Q_OBJECT

public:
    static inline const QString noWritableCalendarText =
        QStringLiteral("書き込み可能なカレンダーがありません");
    static inline const QString formattedNotesNotice = QStringLiteral(
        "タスクは書式なしで保存します。本文を編集すると、予定の書式は引き継ぎません。");
    static constexpr int sheetWidth = 390;

    struct Inputs
    {
        // The calendars of the event tab, in the window's order.
        QList<std::shared_ptr<CalendarRecord>> calendars;
        QList<std::shared_ptr<TaskListRecord>> taskLists;
        // None: the event tab proposes now.
        std::optional<QDateTime> initialStart;
        TaskEditorDraft taskDraft;
        EventEditorState::Save saveEvent;
        TaskEditorSheet::Save saveTask;
        EventEditorState::SaveSeries saveSeries;
        QuickCaptureKind kind = QuickCaptureKind::task;
        QString title;
        QuickCaptureNotesDraft notes;
        DorvikThemeAccent accent = DorvikThemeAccent::standard();
        Qt::DayOfWeek firstWeekday = Qt::Sunday;
        // The time, zone and palette the event tab opens with.
        EventEditorEnvironment eventEnvironment;
    };

    // The context and the clock must outlive the sheet.
    QuickCreationSheet(Inputs inputs, const ModelContext &context, const Clock &clock,
                       QWidget *parent = nullptr);
    ~QuickCreationSheet() override;

    // The calendar a new event starts on: the first writable default write
    // target, else the first writable calendar; none without one.
    static std::optional<QString>
    initialCalendarID(const QList<std::shared_ptr<CalendarRecord>> &calendars);

    QuickCaptureKind kind() const { return m_kind; }
    void setKind(QuickCaptureKind kind);
    const QString &title() const { return m_title; }
    const QuickCaptureNotesDraft &notesDraft() const { return m_notes; }
    // The notes as each tab reads them.
    QString eventNotes() const;
    QString taskNotes() const { return m_notes.plainText; }
    std::optional<QString> taskNotesNotice() const;
    // Whether anything was typed or chosen since the form opened.
    bool isTouched() const;

    // Null while no writable calendar exists.
    EventEditorSheet *eventEditor() const { return m_eventEditor; }
    TaskEditorSheet *taskEditor() const { return m_taskEditor; }
    // Null while a writable calendar exists.
    QWidget *noWritableCalendarView() const { return m_noCalendarView; }
    QWidget *eventLayer() const { return m_eventLayer; }
    QWidget *taskLayer() const { return m_taskLayer; }

    // What closes the capture; the form falls back to hiding itself.
    void setCaptureDismiss(std::function<void()> dismiss) { m_captureDismiss = std::move(dismiss); }

Q_SIGNALS:
    void kindChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildEventLayer(const Inputs &inputs, const ModelContext &context);
    void buildNoWritableCalendarView();
    void buildTaskLayer(Inputs &inputs, const ModelContext &context, const Clock &clock);
    EditorBinding<QuickCaptureKind> kindBinding();
    void embed(QDialog *editor, QWidget *layer);
    void showKind();
    void refocusTitle();
    void closeAction();

    QuickCaptureKind m_kind;
    QString m_title;
    QuickCaptureNotesDraft m_notes;
    const QString m_openingTitle;
    const QuickCaptureNotesDraft m_openingNotes;
    DorvikThemeAccent m_accent;
    std::function<void()> m_captureDismiss;
    QWidget *m_eventLayer = nullptr;
    QWidget *m_taskLayer = nullptr;
    QPointer<EventEditorSheet> m_eventEditor;
    QPointer<TaskEditorSheet> m_taskEditor;
    QWidget *m_noCalendarView = nullptr;
};
