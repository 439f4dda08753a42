// Measures the event editor over a busy account (50,000 events in 3
// calendars over two years, 200 pending calendar rows, one occurrence of a
// recurring series with 2 KB of notes and one single event) in the real main
// window, offscreen: opening, typing a time, saving and closing, typing into
// the notes editors, and an input method's questions to the plain notes. The task editor's notes
// field, opened in the same window, is typed into as the event's plain notes are, so that the two
// editors' figures stand side by side. Prints "name: value unit" lines; the figures are medians of
// 20, the save's of 10, and the opening of the rich editor on a log paragraph is timed once.

#include "BenchSupport.h"
#include "BusyCalendar.h"
#include "WindowFixture.h"

#include "model/PendingCalendarKind.h"
#include "model/PendingCalendarMutation.h"
#include "model/TaskListRecord.h"
#include "model/TaskRecord.h"
#include "platform/SettingsKeys.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/EventNotesEditingSession.h"
#include "ui/events/EventRichNotesEditor.h"
#include "ui/events/EventRichNotesInput.h"
#include "ui/events/EventTimeInput.h"
#include "ui/events/SeriesNotesField.h"
#include "ui/tasks/TaskEditorSheet.h"
#include "ui/window/EventEditorPresenter.h"
#include "ui/window/TaskEditorPresenter.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

constexpr int runs = 20;
constexpr int saveRuns = 10;
constexpr int pendingRows = 200;

// Rows of other events, of every kind the editor looks for.
void addPendingRows(ModelContext &context)
{
    const QStringList kinds{PendingCalendarKind::update, PendingCalendarKind::move,
                            PendingCalendarKind::accessReview, PendingCalendarKind::seriesTrim,
                            PendingCalendarKind::timeZoneChange};
    const QDateTime start(BusyCalendar::firstDay, QTime(9, 0));
    for (int i = 0; i < pendingRows; ++i) {
        const QString calendar = BusyCalendar::calendars.at(i % 3);
        const QString id = QStringLiteral("pending%1").arg(i);
        context.insert(std::make_shared<PendingCalendarMutation>(
            kinds.at(i % kinds.size()), calendar, calendar + u'|' + id, id, QStringLiteral("保留"),
            start, start.addSecs(3600), false, std::nullopt, start));
    }
    context.save();
}

std::shared_ptr<CalendarEventRecord> addOccurrence(ModelContext &context)
{
    const QString calendar = BusyCalendar::calendars.first();
    const QDateTime start(QDate(2025, 6, 4), QTime(10, 0));
    auto event = std::make_shared<CalendarEventRecord>(
        calendar + QStringLiteral("|weekly_20250604"), calendar, QStringLiteral("weekly_20250604"),
        QStringLiteral("週次定例ミーティング"), start, start.addSecs(3600), std::nullopt,
        std::nullopt, false, false, std::nullopt, std::nullopt, std::nullopt);
    event->setRecurringEventID(QStringLiteral("weekly"));
    event->setRecurrenceSynced(true);
    event->setDetailsSynced(true);
    event->setOptionsSynced(true);
    event->setNotes(QStringLiteral("<b>議題</b><br>") + QString(2000, u'メ'));
    context.insert(event);
    context.save();
    return event;
}

std::shared_ptr<CalendarEventRecord> addSingle(ModelContext &context)
{
    const QString calendar = BusyCalendar::calendars.first();
    const QDateTime start(QDate(2025, 6, 5), QTime(14, 0));
    auto event = std::make_shared<CalendarEventRecord>(
        calendar + QStringLiteral("|single"), calendar, QStringLiteral("single"),
        QStringLiteral("打ち合わせ"), start, start.addSecs(3600), std::nullopt, std::nullopt, false,
        false, std::nullopt, std::nullopt, std::nullopt);
    event->setRecurrenceSynced(true);
    event->setDetailsSynced(true);
    event->setOptionsSynced(true);
    event->setNotes(QStringLiteral("<b>議題</b><br>") + QString(2000, u'メ'));
    context.insert(event);
    context.save();
    return event;
}

// About 20 KB of styled notes: paragraphs with bold, italic, underline and links.
QString styledNotes()
{
    const QString paragraph =
        QStringLiteral("<p><b>議題</b>: 来期の<i>計画</i>と<u>予算</u>の確認。資料は "
                       "<a href=\"https://docs.example.com/plan\">こちら</a>。"
                       "担当者は各自の進捗を共有し、課題と次の一手をまとめてください。</p>");
    QString notes;
    while (notes.size() < 20 * 1024)
        notes += paragraph;
    return notes;
}

// A task in a list of its own, for the task editor.
std::shared_ptr<TaskRecord> addTask(ModelContext &context)
{
    const QString list = QStringLiteral("bench-list");
    context.insert(std::make_shared<TaskListRecord>(list, QStringLiteral("議事録"), true,
                                                    std::nullopt, std::nullopt));
    auto task = std::make_shared<TaskRecord>(
        QStringLiteral("bench-task"), list, QStringLiteral("議事録の整理"), std::nullopt,
        TaskRecord::statusNeedsAction, std::nullopt, QStringLiteral("2025-01-01T00:00:00.000Z"),
        false, std::nullopt, std::nullopt);
    task->setOrganizationMetadataSynced(true);
    context.insert(task);
    context.save();
    return task;
}

struct BenchWindow
{
    WindowFixture fixture;
    std::shared_ptr<CalendarEventRecord> occurrence;
    std::shared_ptr<CalendarEventRecord> single;
    std::shared_ptr<TaskRecord> task;

    BenchWindow()
    {
        fixture.session->setApplicationActive(false);
        fixture.settings->setValue(SettingsKeys::cachedGoogleAccountEmail, WindowFixture::accountA);
        BusyCalendar::addCalendars(*fixture.context);
        BusyCalendar::fill(*fixture.context);
        addPendingRows(*fixture.context);
        occurrence = addOccurrence(*fixture.context);
        single = addSingle(*fixture.context);
        task = addTask(*fixture.context);
        fixture.restore(WindowFixture::accountA);
        check(fixture.waitForState(GoogleSignInService::State::Case::signedIn), "no sign-in");
        fixture.show();
        QCoreApplication::processEvents();
        fixture.calendarMutations->stop();
        // The saves' writes stay unanswered: the figure is the editor's and the cache's.
        fixture.fake->injectFault(QStringLiteral("calendar.events.patch"), FakeFault::hold(), 1,
                                  1000);
    }
};

// A closed editor goes with deleteLater, which the application's event loop
// runs at once but this benchmark never reaches; left alive, every closed
// editor would go on refreshing itself on each change of the cache below.
void deleteClosedEditors()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double editorOpen(ContentView &view, const std::shared_ptr<CalendarEventRecord> &event)
{
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        times.append(millisecondsOf([&] {
            view.openEventEditor(event);
            EventEditorSheet *sheet = view.eventEditor().sheet();
            check(sheet && sheet->isVisible(), "no editor");
            sheet->repaint();
        }));
        view.eventEditor().sheet()->reject();
        QCoreApplication::processEvents();
        deleteClosedEditors();
    }
    return median(times);
}

double timeKeystroke(ContentView &view, const std::shared_ptr<CalendarEventRecord> &event)
{
    view.openEventEditor(event);
    EventEditorSheet *sheet = view.eventEditor().sheet();
    auto *start = sheet->findChild<EventTimeInput *>(QStringLiteral("eventStartTime"));
    auto *row = sheet->findChild<QWidget *>(QStringLiteral("eventEditorDateRow"));
    auto *duration = sheet->findChild<QLabel *>(QStringLiteral("eventEditorDuration"));
    check(start && row && duration, "no date row");
    start->setFocus();
    start->selectAll();
    // Types 11:30, deletes back to 1, and again: every key changes the start or its validity.
    const QList<Qt::Key> keys{
        Qt::Key_1,         Qt::Key_1,         Qt::Key_Colon,     Qt::Key_3,         Qt::Key_0,
        Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_2};
    QList<double> times;
    for (int run = 0; run < runs; ++run) {
        const Qt::Key key = keys.at(run % keys.size());
        times.append(millisecondsOf([&] {
            QTest::keyClick(start, key);
            sheet->refresh();
            row->repaint();
            duration->repaint();
        }));
        if (run == 4)
            check(sheet->state().start.time() == QTime(11, 30), "typing did not reach the start");
    }
    sheet->reject();
    deleteClosedEditors();
    return median(times);
}

struct SaveFigures
{
    double closed = 0;
    double painted = 0;
};

// From Return on the primary button to the editor closed and the edit in the
// cache file, and on until the window has painted the change; each run
// retitles the event, so that every save has a change.
SaveFigures saveClose(ContentView &view, ModelContext &context,
                      const std::shared_ptr<CalendarEventRecord> &event)
{
    QList<double> closed;
    QList<double> painted;
    for (int run = 0; run < saveRuns; ++run) {
        view.openEventEditor(event);
        EventEditorSheet *sheet = view.eventEditor().sheet();
        check(sheet && sheet->isVisible(), "no editor");
        const QString title = QStringLiteral("打ち合わせ %1").arg(run);
        sheet->setTitle(title);
        sheet->refresh();
        sheet->primaryButton()->setFocus();
        closed.append(millisecondsOf([&] {
            QTest::keyClick(sheet->primaryButton(), Qt::Key_Return);
            check(!sheet->isVisible(), "the editor stayed open");
        }));
        check(!context.hasChanges() && event->title() == title, "the edit was not stored");
        painted.append(closed.last() + millisecondsOf([] { QCoreApplication::processEvents(); }));
        deleteClosedEditors();
    }
    return {median(closed), median(painted)};
}

// The median of 20 keys typed into `target`, each until its repaint is done.
double keystrokeMilliseconds(QWidget &window, QWidget &target)
{
    QList<double> keys;
    for (int i = 0; i < runs; ++i) {
        keys.append(millisecondsOf([&] {
            QTest::keyClick(&target, Qt::Key_A);
            window.repaint();
        }));
    }
    return median(keys);
}

// The rich notes editor on 20 KB of styled notes.
double richNotesKeystroke()
{
    auto session = std::make_shared<EventNotesEditingSession>(styledNotes());
    EventRichNotesEditor editor(session, {}, {});
    editor.show();
    auto *input = editor.findChild<EventRichNotesInput *>();
    input->moveCursor(QTextCursor::End);
    return keystrokeMilliseconds(editor, *input);
}

struct OpenAndKey
{
    double open = 0;
    double key = 0;
};

// The rich notes editor on a log: a bold heading, then 300,000 characters
// without a break opportunity in one paragraph. Opening runs from reading
// the notes to the editor painted.
OpenAndKey richNotesLog()
{
    const QString notes = QStringLiteral("<b>ログ</b><br>") + QString(300'000, u'x');
    std::unique_ptr<EventRichNotesEditor> editor;
    OpenAndKey figures;
    figures.open = millisecondsOf([&] {
        auto session = std::make_shared<EventNotesEditingSession>(notes);
        editor = std::make_unique<EventRichNotesEditor>(
            session, [] {}, [](const QString &) {});
        editor->show();
        editor->repaint();
    });
    auto *input = editor->findChild<EventRichNotesInput *>();
    input->moveCursor(QTextCursor::End);
    figures.key = keystrokeMilliseconds(*editor, *input);
    return figures;
}

// 200 KB of anchor openers that no ">" closes.
QString unclosedOpeners()
{
    return QStringLiteral("<a ").repeated(200 * 1024 / 3);
}

// 200 KB without a break opportunity, as a long number or encoded data.
QString unbrokenDigits()
{
    QString notes;
    for (int i = 0; notes.size() < 200 * 1024; ++i)
        notes += QString::number(8 * i).rightJustified(7, u'0') + u';';
    return notes;
}

// 200 K characters of Japanese prose in one paragraph, as pasted minutes.
QString japaneseParagraph()
{
    const QString sentence =
        QStringLiteral("来期の計画と予算を確認し、担当者は各自の進捗と課題を共有してください。");
    QString notes;
    while (notes.size() < 200 * 1024)
        notes += sentence;
    return notes.left(200 * 1024);
}

// 8,192 characters (the most a task's notes hold) of Japanese prose with
// Latin words among it, as real notes have: each change of script is a run
// of its own to shape.
QString mixedJapaneseParagraph()
{
    const QString sentence = QStringLiteral(
        "来期の plan と budget を確認し、担当者は各自の進捗を Slack で共有してください。"
        "次回の review は Zoom で行い、資料は Google Drive に置きます。");
    QString notes;
    while (notes.size() < 8192)
        notes += sentence;
    return notes.left(8192);
}

// The plain notes field of an event's editor, showing `notes`.
struct NotesField
{
    explicit NotesField(const QString &notes)
        : field(EventEditorSheet::notesHeight, QStringLiteral("予定のメモ"))
    {
        field.resize(EventEditorSheet::sheetWidth - 2 * EventEditorSheet::padding - 20, 120);
        field.setNotes(notes);
        field.show();
        source = field.findChild<QPlainTextEdit *>(QStringLiteral("notesSource"));
    }

    SeriesNotesField field;
    QPlainTextEdit *source = nullptr;
};

// The plain notes field, which tests for tags on every key, holding `notes`
// in one paragraph, with keys typed at `offset` (-1: the end).
double notesFieldKeystroke(const QString &notes, int offset = -1)
{
    NotesField notesField(notes);
    QTextCursor cursor = notesField.source->textCursor();
    cursor.setPosition(offset < 0 ? int(notes.size()) : offset);
    notesField.source->setTextCursor(cursor);
    const double milliseconds = keystrokeMilliseconds(notesField.field, *notesField.source);
    check(notesField.field.notes().contains(QString(runs, u'a')), "typing did not reach the notes");
    return milliseconds;
}

// The task editor's notes field, opened in the window on `task` holding
// `notes` in one paragraph, with keys typed at `offset` (-1: the end).
double taskNotesKeystroke(ContentView &view, ModelContext &context,
                          const std::shared_ptr<TaskRecord> &task, const QString &notes,
                          int offset = -1)
{
    task->setNotes(notes);
    context.save();
    view.taskEditor().openTaskEditor(task);
    TaskEditorSheet *sheet = view.taskEditor().sheet();
    check(sheet && sheet->isVisible(), "no task editor");
    auto *field = sheet->findChild<QPlainTextEdit *>(QStringLiteral("taskEditorNotes"));
    check(field, "no task notes");
    QTextCursor cursor = field->textCursor();
    cursor.setPosition(offset < 0 ? int(notes.size()) : offset);
    field->setTextCursor(cursor);
    // The notes box, as the event's figure paints the event's notes field.
    const double milliseconds = keystrokeMilliseconds(*field->parentWidget(), *field);
    check(sheet->form().notes.contains(QString(runs, u'a')), "typing did not reach the task");
    sheet->reject();
    QCoreApplication::processEvents();
    deleteClosedEditors();
    return milliseconds;
}

// One round of the questions an input method asks the focused field after a
// key, with the cursor at the end of 100,000 short lines; the median of 200.
double notesFieldInputMethodRound()
{
    QString notes;
    for (int line = 0; line < 100'000; ++line)
        notes += QStringLiteral("持ち物 %1\n").arg(line);
    NotesField notesField(notes);
    notesField.source->setFocus();
    notesField.source->moveCursor(QTextCursor::End);
    const Qt::InputMethodQueries asked = Qt::ImSurroundingText | Qt::ImCursorPosition |
                                         Qt::ImAnchorPosition | Qt::ImTextBeforeCursor |
                                         Qt::ImTextAfterCursor;
    QList<double> rounds;
    qsizetype read = 0;
    for (int i = 0; i < 200; ++i) {
        rounds.append(millisecondsOf([&] {
            QInputMethodQueryEvent query(asked);
            QApplication::sendEvent(notesField.source, &query);
            read += query.value(Qt::ImTextBeforeCursor).toString().size();
        }));
    }
    check(read >= 200 * 1024, "the input method read too little before the cursor");
    return median(rounds);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("TZ", "Asia/Tokyo");
    tzset();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DorvikTheme::installApplicationLook();

    BenchWindow bench;
    ContentView &view = *bench.fixture.view;
    print("editor_open_ms", editorOpen(view, bench.occurrence), "ms");
    print("time_keystroke_ms", timeKeystroke(view, bench.occurrence), "ms");
    const SaveFigures save = saveClose(view, *bench.fixture.context, bench.single);
    print("save_close_ms", save.closed, "ms");
    print("save_painted_ms", save.painted, "ms");
    print("notes_keystroke_ms", richNotesKeystroke(), "ms");
    const OpenAndKey log = richNotesLog();
    print("notes_log_open_ms", log.open, "ms");
    print("notes_log_keystroke_ms", log.key, "ms");
    print("notes_field_keystroke_ms", notesFieldKeystroke(unclosedOpeners()), "ms");
    print("notes_field_unbroken_keystroke_ms", notesFieldKeystroke(unbrokenDigits()), "ms");
    print("notes_field_keystroke_japanese_ms", notesFieldKeystroke(japaneseParagraph()), "ms");
    print("notes_field_keystroke_japanese_8k_ms",
          notesFieldKeystroke(mixedJapaneseParagraph(), 4096), "ms");
    print("notes_field_input_method_round_ms", notesFieldInputMethodRound(), "ms");
    ModelContext &context = *bench.fixture.context;
    print("task_notes_field_keystroke_japanese_ms",
          taskNotesKeystroke(view, context, bench.task, japaneseParagraph()), "ms");
    print("task_notes_field_keystroke_japanese_8k_ms",
          taskNotesKeystroke(view, context, bench.task, mixedJapaneseParagraph(), 4096), "ms");
    return 0;
}
