#include "EventEditorFixture.h"
#include "HeardEvents.h"

#include "model/PendingCalendarKind.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikPrimaryButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorPopup.h"
#include "ui/events/EventAccessPanel.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/EventEditorSubmission.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A full hour in March 2025 with the zone spelled out, so tokyo(5, 10) is 5 March 10:00 in Tokyo
// whatever zone the machine runs in.
QDateTime tokyo(int day, int hour)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0), QTimeZone("Asia/Tokyo"));
}

// What the form handed over, and what the presenter answers.
struct Presenter
{
    // One entry for each call of either callback, refused calls included, so its size counts
    // attempts rather than stored changes.
    QList<EventEditorSaveValues> saves;
    // Grows only through saveSeries(), in step with saves.
    QList<CalendarSeriesDraft> series;
    // Empty means the change was stored; a text is the refusal that the sheet is expected to show
    // word for word.
    std::optional<QString> refusal;

    // The callback captures this, so the Presenter must neither move nor die while a sheet holds
    // it. The refusal is read at the time of the call, which lets a test change the answer between
    // two submits.
    EventEditorState::Save save()
    {
        return [this](const EventEditorSaveValues &values) {
            saves.append(values);
            return refusal;
        };
    }
    EventEditorState::SaveSeries saveSeries()
    {
        return [this](const EventEditorSaveValues &values, const CalendarSeriesDraft &draft) {
            // Recorded in saves as well, so an empty saves proves that neither callback ran.
            saves.append(values);
            series.append(draft);
            return refusal;
        };
    }
};

} // namespace

// The event form's save: when it may save, every check of a save and its
// message, what it hands the presenter, and that it closes only on a
// stored change.
class tst_EventEditorSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    // Runs before each data row, and so also undoes the Santiago zone that
    // allDayWithoutMidnightSaves() sets.
    void init() { EventEditorFixture::setSystemZone("Asia/Tokyo"); }
    // Runs after a failed row too, so a scheme forced by messageLineColours() does not reach the
    // next case.
    void cleanup() { DorvikTheme::applyColorScheme(std::nullopt); }
    void canSave_data();
    void canSave();
    void submitChecks_data();
    void submitChecks();
    void accessRefusalOpensItsPanel();
    void returnTwiceSavesOnce();
    void handedOverValues();
    void zoneArgument_data();
    void zoneArgument();
    void primaryTitle_data();
    void primaryTitle();
    void refusalKeepsTheFormOpen();
    void thePressedPrimaryKeepsTheKeys_data();
    void thePressedPrimaryKeepsTheKeys();
    void returnInNotesAddsALine();
    void notesEditKeepsWhatWasNotTyped_data();
    void notesEditKeepsWhatWasNotTyped();
    void allDayWithoutMidnightSaves();
    void messageLineColours_data();
    void messageLineColours();

private:
    // A new event that can be saved as it stands: titled, in a known calendar, 5 March 10:00 to
    // 11:00 Tokyo time. Tests start here and break one thing. Without series the state gets an
    // empty SaveSeries, which is what the "noSeries" row of submitChecks() relies on.
    EventEditorState newEvent(Presenter &presenter, bool series = false) const
    {
        EventEditorEnvironment environment;
        environment.now = tokyo(5, 9);
        environment.defaultEventTimeZone = QTimeZone("Asia/Tokyo");
        EventEditorState state = EventEditorFixture::creating(
            environment, tokyo(5, 10), {m_calendar},
            series ? presenter.saveSeries() : EventEditorState::SaveSeries());
        state.save = presenter.save();
        state.title = u"定例会議"_s;
        return state;
    }
    // The sheet gets the fixture's context by reference; the other two services stay at their
    // defaults.
    EventEditorSheet::Services services() { return {*m_f.context, {}, {}}; }
    // Each case's event under an ID of its own: the cache lives as long as
    // the program.
    std::shared_ptr<CalendarEventRecord> addEvent()
    {
        // Counts up before use, giving e1, e2 and so on across all tests of the run. The times are
        // those of newEvent().
        return m_f.addTimed(u"e"_s + QString::number(++m_events), u"定例会議"_s, tokyo(5, 10),
                            tokyo(5, 11));
    }

    // Must stay declared above m_calendar, whose initializer already calls into it; members are
    // initialized in order of declaration.
    EventEditorFixture m_f;
    std::shared_ptr<CalendarRecord> m_calendar = m_f.addCalendar(u"cal"_s, u"仕事"_s);
    int m_events = 0;
};

// Each row names one change to an otherwise savable form; the empty name changes nothing and
// proves the starting point.
void tst_EventEditorSave::canSave_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("expected");
    QTest::newRow("a new event") << QString() << true;
    QTest::newRow("recurrence not loaded") << u"recurrence"_s << false;
    QTest::newRow("details not loaded") << u"details"_s << false;
    QTest::newRow("options not loaded") << u"options"_s << false;
    QTest::newRow("blank title") << u"blank"_s << false;
    QTest::newRow("unknown calendar") << u"calendar"_s << false;
    QTest::newRow("reader calendar") << u"reader"_s << false;
    QTest::newRow("start time unreadable") << u"startTime"_s << false;
    // The same unreadable start time as the row above, but an all-day event has no use for it, so
    // it must not block the save.
    QTest::newRow("unreadable times, all day") << u"allDayTimes"_s << true;
    QTest::newRow("a series master") << u"master"_s << false;
    QTest::newRow("an existing single event") << u"existing"_s << true;
    QTest::newRow("a pending move") << u"move"_s << false;
    QTest::newRow("a pending zone change") << u"zone"_s << false;
    QTest::newRow("a pending access review") << u"review"_s << false;
    // A new edit would only wait behind the write Google refused.
    QTest::newRow("a refused write") << u"refused"_s << false;
}

void tst_EventEditorSave::canSave()
{
    QFETCH(QString, change);
    QFETCH(bool, expected);
    Presenter presenter;
    EventEditorState state = newEvent(presenter);
    // These rows need a stored event, so the new event's state is replaced as a whole further
    // down. The changes after this block apply to whichever state is left.
    if (change == u"master" || change == u"existing" || change == u"move" || change == u"zone" ||
        change == u"review" || change == u"refused") {
        auto event = addEvent();
        if (change == u"master")
            event->setRecurrenceJSON(u"[\"RRULE:FREQ=WEEKLY\"]"_s);
        m_f.context->save();
        // "master" and "existing" are missing here on purpose: they get no pending entry, so only
        // the recurrence tells the two apart.
        const QMap<QString, QString> kinds{{u"move"_s, PendingCalendarKind::move},
                                           {u"zone"_s, PendingCalendarKind::timeZoneChange},
                                           {u"review"_s, PendingCalendarKind::accessReview},
                                           {u"refused"_s, PendingCalendarKind::refusedWrite}};
        if (kinds.contains(change))
            m_f.addPending(kinds.value(change), *event, event->remoteID());
        state = EventEditorFixture::editing(event, {m_calendar});
    }
    if (change == u"recurrence")
        state.recurrenceWasLoaded = false;
    if (change == u"details")
        state.detailsWereLoaded = false;
    if (change == u"options")
        state.optionsWereLoaded = false;
    // Spaces and a line break alone count as no title.
    if (change == u"blank")
        state.title = u"  \n "_s;
    // Matches no ID in the state's calendars, which hold only "cal".
    if (change == u"calendar")
        state.selectedCalendarID = u"other"_s;
    // Keeps the ID "cal", so the selection still finds its calendar and the role is what blocks
    // the save.
    if (change == u"reader")
        state.calendars = {std::make_shared<CalendarRecord>(u"cal"_s, u"閲覧"_s, std::nullopt,
                                                            false, true, u"reader"_s, false, true,
                                                            std::nullopt, std::nullopt)};
    // Both rows spoil the start time; just one of them then turns the event into an all-day one.
    if (change == u"startTime" || change == u"allDayTimes")
        state.startTimeIsValid = false;
    if (change == u"allDayTimes")
        state.isAllDay = true;

    // The state is moved in, so every change to it has to come before this line.
    EventEditorSheet sheet(std::move(state), services());

    QCOMPARE(sheet.canSave(), expected);
    // The button must agree with canSave(), or the user could press a save that the form rules
    // out.
    QCOMPARE(sheet.primaryButton()->isEnabled(), expected);
}

void tst_EventEditorSave::submitChecks_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("timed end equals start")
        << u"timedOrder"_s << EventEditorSubmission::timedOrderMessage;
    QTest::newRow("all-day end before start")
        << u"allDayOrder"_s << EventEditorSubmission::allDayOrderMessage;
    // The upper limit of 40,320 minutes is 28 days of 24 hours; the row tries 40,321.
    QTest::newRow("changed reminders out of range")
        << u"reminders"_s << u"通知は最大5件、0〜40,320分前で指定してください。"_s;
    QTest::newRow("visibility not acknowledged")
        << u"access"_s << EventEditorSubmission::accessMessage;
    // Acknowledged, unlike the row above, so here the value itself is what gets refused.
    QTest::newRow("unsupported visibility") << u"secret"_s << EventEditorSubmission::accessMessage;
    QTest::newRow("series not acknowledged")
        << u"seriesAck"_s << EventEditorSubmission::seriesMessage;
    QTest::newRow("series without a presenter")
        << u"noSeries"_s << EventEditorSubmission::seriesMessage;
    QTest::newRow("series dry run")
        << u"dryRun"_s
        << u"繰り返しの間隔・終了条件・曜日を確認してください。終了日は開始日以降、毎週の曜日には開始日の曜日を含めてください。"_s;
}

// Calls submit() directly and expects each check to stop the save before the presenter hears of
// it, leaving the message in the state and among the notices.
void tst_EventEditorSave::submitChecks()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    Presenter presenter;
    // True for "seriesAck" and "dryRun". "noSeries" does not begin with "series", so it gets no
    // series callback and must fail for that reason.
    const bool series = change.startsWith(u"series") || change == u"dryRun";
    EventEditorState state = newEvent(presenter, series);
    // An event of no length: the end must be later than the start, not merely no earlier.
    if (change == u"timedOrder")
        state.end = state.start;
    // Ends on 4 March, the day before it starts. The end's date counts here, as the event is all
    // day.
    if (change == u"allDayOrder") {
        state.isAllDay = true;
        state.end = state.start.addDays(-1);
    }
    // One minute past the limit, with a single reminder, so the count cannot be the cause.
    if (change == u"reminders")
        state.reminders = {false, QList<EventReminder>{{u"popup"_s, 40321}}};
    if (change == u"access")
        state.access.visibility = u"public"_s;
    if (change == u"secret") {
        state.access.visibility = u"secret"_s;
        state.accessAcknowledged = true;
    }
    if (series || change == u"noSeries") {
        state.repeats = true;
        // Acknowledged in "noSeries" and "dryRun", so those two fail on their own ground and not
        // on this check.
        state.seriesAcknowledged = change != u"seriesAck";
    }
    if (change == u"dryRun") {
        // Ending on a day before the first one makes no series.
        state.seriesEnding = CalendarSeriesDraft::Ending::until;
        // The series would end on 26 February for a first day of 5 March.
        state.seriesUntil = state.start.addDays(-7);
    }
    EventEditorSheet sheet(std::move(state), services());

    sheet.submit();

    QCOMPARE(sheet.state().validationMessage, std::optional(message));
    QVERIFY(presenter.saves.isEmpty());
    QVERIFY(!sheet.state().didSubmit);
    // Rejected is also the value a QDialog starts with, so this shows that the sheet was not
    // accepted.
    QCOMPARE(sheet.result(), int(QDialog::Rejected));
    QVERIFY(sheet.notices().contains(message));
}

// A refusal over access has to bring up the place where it can be answered; once acknowledged
// there, the same form saves.
void tst_EventEditorSave::accessRefusalOpensItsPanel()
{
    Presenter presenter;
    EventEditorState state = newEvent(presenter);
    state.access.visibility = u"private"_s;
    EventEditorSheet sheet(std::move(state), services());
    // The popup's isVisible() below can only be true while its parent window is shown.
    sheet.show();

    sheet.submit();

    QVERIFY(sheet.state().showsAccess);
    QVERIFY(sheet.options().accessPopup() && sheet.options().accessPopup()->isVisible());
    sheet.options().setAccessAcknowledged(true);
    sheet.submit();
    // One entry in all: the first submit was stopped before the presenter.
    QCOMPARE(presenter.saves.size(), 1);
    QCOMPARE(presenter.saves.first().accessSettingsJSON,
             std::optional(u"{\"visibility\":\"private\"}"_s));
}

// The second Return reaches a title field whose sheet has already closed. Keys are sent straight
// to the widget, so hiding the sheet does not hold them back; the form itself must ignore the
// repeat.
void tst_EventEditorSave::returnTwiceSavesOnce()
{
    Presenter presenter;
    EventEditorSheet sheet(newEvent(presenter), services());
    sheet.show();
    auto *title = sheet.findChild<QLineEdit *>(u"eventEditorTitle"_s);

    QTest::keyClick(title, Qt::Key_Return);
    QTest::keyClick(title, Qt::Key_Return);

    QCOMPARE(presenter.saves.size(), 1);
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    QVERIFY(!sheet.isVisible());
}

void tst_EventEditorSave::handedOverValues()
{
    Presenter presenter;
    EventEditorState state = newEvent(presenter);
    // Only the title is trimmed. Notes and location carry outer blanks as well, and must arrive
    // exactly as typed.
    state.title = u"  定例会議\n"_s;
    state.notes = u"  議題 \n"_s;
    state.location = u" 会議室A "_s;
    EventEditorSheet sheet(std::move(state), services());

    sheet.submit();

    QCOMPARE(presenter.saves.size(), 1);
    const EventEditorSaveValues &values = presenter.saves.first();
    QCOMPARE(values.edited.title, u"定例会議"_s);
    QCOMPARE(values.edited.notes, u"  議題 \n"_s);
    QCOMPARE(values.edited.location, u" 会議室A "_s);
    QCOMPARE(values.edited.start, tokyo(5, 10));
    QCOMPARE(values.edited.end, tokyo(5, 11));
    QCOMPARE(values.calendarID, u"cal"_s);
    // A new event names its colour, the calendar's too.
    QCOMPARE(values.eventColorID, std::optional(QString()));
    QCOMPARE(values.remindersJSON, std::optional(u"{\"useDefault\":true}"_s));
    // Access was left alone, so nothing is handed over for it, while the reminders of a new event
    // are named even at their default.
    QCOMPARE(values.accessSettingsJSON, std::nullopt);
}

// Only a new timed event names its zone; nullopt is the expected answer for the other two.
void tst_EventEditorSave::zoneArgument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<std::optional<QString>>("zone");
    QTest::newRow("new timed event") << u"timed"_s << std::optional(u"Asia/Tokyo"_s);
    QTest::newRow("new all-day event") << u"allDay"_s << std::optional<QString>();
    QTest::newRow("existing event") << u"existing"_s << std::optional<QString>();
}

void tst_EventEditorSave::zoneArgument()
{
    QFETCH(QString, kind);
    QFETCH(std::optional<QString>, zone);
    Presenter presenter;
    EventEditorState state = newEvent(presenter);
    if (kind == u"existing") {
        // Replaces the whole state, callback included, so save has to be set again.
        state = EventEditorFixture::editing(addEvent(), {m_calendar});
        state.save = presenter.save();
        // Untouched options of an existing event are not handed over.
    }
    // Set for all three kinds; for the existing event, which is timed, this changes nothing.
    state.isAllDay = kind == u"allDay";
    EventEditorSheet sheet(std::move(state), services());

    sheet.submit();

    QCOMPARE(presenter.saves.size(), 1);
    QCOMPARE(presenter.saves.first().timeZoneID, zone);
    if (kind == u"existing") {
        QCOMPARE(presenter.saves.first().eventColorID, std::nullopt);
        QCOMPARE(presenter.saves.first().remindersJSON, std::nullopt);
        QCOMPARE(presenter.saves.first().accessSettingsJSON, std::nullopt);
    }
}

void tst_EventEditorSave::primaryTitle_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("new") << u"new"_s << u"作成"_s;
    QTest::newRow("single") << u"single"_s << u"保存"_s;
    QTest::newRow("occurrence") << u"occurrence"_s << u"今回だけ保存"_s;
}

void tst_EventEditorSave::primaryTitle()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    Presenter presenter;
    EventEditorState state = newEvent(presenter);
    if (kind != u"new") {
        auto event = addEvent();
        // A recurring event ID is all that makes the stored event an occurrence of a series here.
        if (kind == u"occurrence")
            event->setRecurringEventID(u"series"_s);
        state = EventEditorFixture::editing(event, {m_calendar});
    }
    EventEditorSheet sheet(std::move(state), services());
    QCOMPARE(sheet.primaryButton()->text(), text);
    // findChild gives null when there is no such button, and a new event must have none, as it has
    // nothing to move yet.
    auto *move = sheet.findChild<QPushButton *>(u"eventEditorMoveButton"_s);
    QCOMPARE(move != nullptr, kind != u"new");
    if (move) {
        QCOMPARE(move->text(), u"別のカレンダーへ移動…"_s);
        QVERIFY(move->isEnabled());
        // With an unsaved title the move is no longer on offer. The button is read only after
        // refresh(), which brings it in line with the changed state.
        sheet.setTitle(u"週次定例"_s);
        sheet.refresh();
        QVERIFY(!move->isEnabled());
    }
}

// After a refusal the typed values stay, the reason is shown and the button works, so that a
// second try from the same sheet can succeed.
void tst_EventEditorSave::refusalKeepsTheFormOpen()
{
    Presenter presenter;
    presenter.refusal = u"選択したカレンダーへの書き込み権限がありません。"_s;
    EventEditorSheet sheet(newEvent(presenter), services());
    sheet.show();

    sheet.submit();

    QCOMPARE(presenter.saves.size(), 1);
    QVERIFY(sheet.isVisible());
    QVERIFY(!sheet.state().didSubmit);
    QVERIFY(sheet.primaryButton()->isEnabled());
    QCOMPARE(sheet.state().validationMessage, presenter.refusal);
    QCOMPARE(sheet.findChild<QLabel *>(u"eventEditorValidation"_s)->text(), *presenter.refusal);
    QCOMPARE(sheet.findChild<QLineEdit *>(u"eventEditorTitle"_s)->text(), u"定例会議"_s);

    // The callback looks at refusal on each call, so the next submit is answered as stored.
    presenter.refusal.reset();
    sheet.submit();
    // The refused attempt counts too, hence two.
    QCOMPARE(presenter.saves.size(), 2);
    QVERIFY(!sheet.isVisible());
}

void tst_EventEditorSave::thePressedPrimaryKeepsTheKeys_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("stored") << false;
    QTest::newRow("refused") << true;
}

// Space on 作成: a reader hears no other stop of the form take the keys on
// the way, neither before the form closes nor when the save is refused and
// the keys are wanted for another try.
void tst_EventEditorSave::thePressedPrimaryKeepsTheKeys()
{
    QFETCH(bool, refused);
    Presenter presenter;
    if (refused)
        presenter.refusal = u"選択したカレンダーへの書き込み権限がありません。"_s;
    EventEditorSheet sheet(newEvent(presenter), services());
    sheet.show();
    // hasFocus() is true only in an active window, so wait for that before moving the focus.
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    QPushButton *primary = sheet.primaryButton();
    primary->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(primary->hasFocus());

    // Starts listening only once the button has the focus, so the button's own arrival is not
    // among the events heard.
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    // Press and release both: a push button clicks when Space is released.
    QTest::keyClick(primary, Qt::Key_Space);

    QCOMPARE(presenter.saves.size(), 1);
    QCOMPARE(sheet.isVisible(), refused);
    // Collects names rather than a count, so that a failure tells which stop took the focus.
    QStringList stops;
    for (const HeardEvents::Event &event : reader.about(&sheet, QAccessible::Focus))
        stops.append(event.name);
    QCOMPARE(stops, QStringList());
    if (refused) {
        QCOMPARE(QApplication::focusWidget(), primary);
        QVERIFY(primary->isEnabled());
    }
}

// Return saves from the title field, but in the notes it belongs to the text: the break arrives as
// \n and no save starts.
void tst_EventEditorSave::returnInNotesAddsALine()
{
    Presenter presenter;
    EventEditorSheet sheet(newEvent(presenter), services());
    sheet.show();
    auto *notes = sheet.findChild<QPlainTextEdit *>(u"notesSource"_s);
    notes->setFocus();
    QTest::keyClicks(notes, u"a"_s);
    QTest::keyClick(notes, Qt::Key_Return);
    QTest::keyClicks(notes, u"b"_s);

    QVERIFY(presenter.saves.isEmpty());
    QCOMPARE(sheet.state().notes, u"a\nb"_s);
    QVERIFY(sheet.isVisible());
}

void tst_EventEditorSave::notesEditKeepsWhatWasNotTyped_data()
{
    QTest::addColumn<bool>("undo");
    QTest::newRow("a key") << false;
    QTest::newRow("a key, undone") << true;
}

// Notes written elsewhere keep their line breaks, separators and no-break
// spaces through an edit; an undone key leaves nothing to save.
void tst_EventEditorSave::notesEditKeepsWhatWasNotTyped()
{
    QFETCH(bool, undo);
    // Mixes \r\n, a lone \r, U+2028, U+2029 and a no-break space. A QPlainTextEdit hands its plain
    // text back with \n for the breaks and ordinary spaces, so copying that text into the state
    // would alter parts nobody typed. Three copies put each kind at several places.
    const QString notes = u"議題\r\n予算\r案\u2028資料\u2029次回\u00a0まで\r\n"_s.repeated(3);
    auto event = addEvent();
    event->setNotes(notes);
    m_f.context->save();
    Presenter presenter;
    EventEditorState state = EventEditorFixture::editing(event, {m_calendar});
    state.save = presenter.save();
    EventEditorSheet sheet(std::move(state), services());
    sheet.show();
    // Loading such notes into the editor must not count as an edit.
    QVERIFY(!sheet.hasUnsavedChanges());
    auto *source = sheet.findChild<QPlainTextEdit *>(u"notesSource"_s);
    source->setFocus();
    // At the end, the expected text is simply the original plus x.
    source->moveCursor(QTextCursor::End);
    QTest::keyClicks(source, u"x"_s);
    QCOMPARE(sheet.state().notes, notes + u"x"_s);
    QVERIFY(sheet.hasUnsavedChanges());
    if (undo) {
        // Undo must bring back the original characters exactly, or the form would still see a
        // change.
        QTest::keyClick(source, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(sheet.state().notes, notes);
        QVERIFY(!sheet.hasUnsavedChanges());
    }

    // submit() reaches the presenter even after the undo; the values then show no difference
    // between opening and edited notes.
    sheet.submit();
    QCOMPARE(presenter.saves.size(), 1);
    QCOMPARE(presenter.saves.first().opening.notes, notes);
    QCOMPARE(presenter.saves.first().edited.notes, undo ? notes : notes + u"x"_s);
}

// Santiago's clocks skip from 00:00 to 01:00 on 8 September 2024: the day
// still starts, at one.
void tst_EventEditorSave::allDayWithoutMidnightSaves()
{
    // For this test alone; init() puts Tokyo back before the next one.
    EventEditorFixture::setSystemZone("America/Santiago");
    const QTimeZone santiago("America/Santiago");
    Presenter presenter;
    // Built by hand because newEvent() is tied to Tokyo and March 2025.
    EventEditorEnvironment environment;
    environment.now = QDateTime(QDate(2024, 9, 1), QTime(9, 0), santiago);
    environment.defaultEventTimeZone = santiago;
    const QDateTime noon(QDate(2024, 9, 8), QTime(12, 0), santiago);
    EventEditorState state = EventEditorFixture::creating(environment, noon, {m_calendar}, {});
    state.save = presenter.save();
    state.title = u"祝日"_s;
    state.isAllDay = true;
    // Start and end share the same noon, which for an all-day event means one day, 8 September.
    state.end = noon;
    EventEditorSheet sheet(std::move(state), services());

    sheet.submit();

    QCOMPARE(sheet.state().validationMessage, std::nullopt);
    QCOMPARE(presenter.saves.size(), 1);
    const EventEditorSaveValues::Fields &edited = presenter.saves.first().edited;
    // The start moves from noon to the first moment that exists on the day, 01:00. The end is
    // exclusive, the midnight that opens 9 September, so this day lasts 23 hours.
    QCOMPARE(edited.start, QDateTime(QDate(2024, 9, 8), QTime(1, 0), santiago));
    QCOMPARE(edited.end, QDateTime(QDate(2024, 9, 9), QTime(0, 0), santiago));
    QVERIFY(edited.isAllDay);
}

void tst_EventEditorSave::messageLineColours_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// A notice is secondary text in either scheme; only a refusal is red.
void tst_EventEditorSave::messageLineColours()
{
    QFETCH(bool, dark);
    // Chosen before either sheet is built, so both take their colours from this scheme.
    DorvikTheme::applyColorScheme(dark ? DorvikTheme::ColorScheme::dark
                                       : DorvikTheme::ColorScheme::light);
    // Reads the colour through the role the label really uses, so a label switched to another role
    // is judged by that one.
    const auto shownColour = [](const QLabel &label) {
        return label.palette().color(label.foregroundRole());
    };
    const auto event = addEvent();
    // Options not yet synced are what makes the sheet show its syncing notice.
    event->setOptionsSynced(false);
    EventEditorSheet syncing(EventEditorFixture::editing(event, {m_calendar}), services());
    syncing.show();
    const auto *notice = syncing.findChild<QLabel *>(u"eventEditorOptionsSyncing"_s);
    QVERIFY(notice && notice->isVisible());
    QCOMPARE(shownColour(*notice), QApplication::palette().color(QPalette::PlaceholderText));

    Presenter presenter;
    presenter.refusal = u"選択したカレンダーへの書き込み権限がありません。"_s;
    EventEditorSheet refused(newEvent(presenter), services());
    refused.show();
    refused.submit();
    const auto *line = refused.findChild<QLabel *>(u"eventEditorValidation"_s);
    QVERIFY(line->isVisible());
    // The error red as it reads on this scheme's window, not the raw red.
    const QPalette palette = QApplication::palette();
    QCOMPARE(shownColour(*line), DorvikPalette::errorText(palette));
    // Measured against the window colour of the scheme in force, so a red that reads well in light
    // but not in dark fails its row.
    const double reads =
        DorvikPalette::contrast(shownColour(*line), palette.color(QPalette::Window));
    QVERIFY2(reads >= DorvikPalette::minimumTextContrast,
             qPrintable(u"refusal reads %1 to 1"_s.arg(reads, 0, 'f', 2)));
}

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class lives in a .cpp and not in a header.
QTEST_MAIN(tst_EventEditorSave)
#include "tst_EventEditorSave.moc"
