/*
 * Builds the event editor's sheet over many kinds of event and checks what its widgets show, allow
 * and tell a screen reader. A test fills a fixture with events, calendars and pending work, turns
 * them into a state with editing() or creating(), hands that to a sheet and finds the widgets by
 * object name. Where a change must reach other widgets, refresh() or a turn of the event loop
 * comes before they are read. Tests about focus and keys also need the sheet to be the active
 * window. The system zone is set to Tokyo before each row, the zone in which tokyo() makes its
 * times.
 */
#include "EventEditorFixture.h"
#include "HeardEvents.h"

#include "model/PendingCalendarKind.h"
#include "ui/base/DetailLinkButton.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorEscape.h"
#include "ui/base/EditorPopup.h"
#include "ui/base/PopupChoiceList.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/EventSeriesBanner.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// These expected notices are spelled out and not taken from the editor, so a change of wording
// there fails elementsAndNotices() until the text here is changed as well.
const QString recurrenceSyncing = u"繰り返し情報を同期中です。同期後に開き直してください。"_s;
const QString accessReview =
    u"Google側の状態を確認できないため、公開範囲・空き時間を含む編集を停止しています。入力は端末に保持しています。取り消す場合、この予定の未送信の編集全体を破棄し、Googleの現在値を再取得します。"_s;
const QString refusedWrite =
    u"Googleがこの予定の変更を受け付けなかったため、送信を停止しています。入力は端末に保持しています。取り消す場合、この予定の未送信の編集全体を破棄し、Googleの現在値を再取得します。"_s;
const QString unsaved = u"移動する前に、編集中の内容を保存してください。"_s;
const QString pendingMove = u"移動結果を確認するまで、この予定の編集・削除は停止しています。"_s;
const QString pendingSeries =
    u"シリーズ全体操作の結果を先に確認してください。画面を閉じると上部に結果確認が表示されます。"_s;
const QString optionsSyncing =
    u"色・通知を同期中です。変更する場合は同期後に開き直してください。未変更の設定は保持します。"_s;
const QString detailsSyncing =
    u"既存のメモ・場所を同期中です。一度閉じ、同期後に開き直してください。"_s;

// A full hour in March 2025: tokyo(5, 10) is 10:00 on the 5th. Tokyo does not change its clocks,
// so no hour given here is skipped or repeated.
QDateTime tokyo(int day, int hour)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0), QTimeZone("Asia/Tokyo"));
}

} // namespace

// The event form as a whole: which elements and notices a state shows, and
// in which order; the locks; the calendar choices; focus and keys.
class tst_EventEditorForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init() { EventEditorFixture::setSystemZone("Asia/Tokyo"); }
    void elementsAndNotices_data();
    void elementsAndNotices();
    void bannerLocks();
    void firstChangeMovesNothing_data();
    void firstChangeMovesNothing();
    void allDayMovesNothing_data();
    void allDayMovesNothing();
    void calendarChoices_data();
    void calendarChoices();
    void calendarRowUnderTheKeysReadsOnItsHighlight();
    void calendarButtonLocks_data();
    void calendarButtonLocks();
    void titleTakesTheFocus();
    void escape_data();
    void escape();
    void compositionKeysCloseNothing();
    void remoteTextShowsVerbatim();
    void returnKeepsAStoppedAccessChange();
    void editsRenameOnlyWhatTheyChange_data();
    void editsRenameOnlyWhatTheyChange();
    void fitsTheScreen_data();
    void fitsTheScreen();

private:
    // A new event's state, made on 5 March at 10:00 in Tokyo.
    static EventEditorState creatingOnTheFifth()
    {
        EventEditorEnvironment environment;
        environment.now = tokyo(5, 10);
        // The callback accepts any arguments and returns an empty optional. elementsAndNotices()
        // expects the repeat row for the state made here.
        return EventEditorFixture::creating(environment, {}, {},
                                            [](auto &&...) { return std::optional<QString>(); });
    }
    static EventEditorSheet::Services services(EventEditorFixture &fixture)
    {
        // The first empty service is the discard callback, which returnKeepsAStoppedAccessChange()
        // fills in. The context belongs to the fixture, which tests declare before the sheet so
        // that the sheet is destroyed first.
        return {*fixture.context, {}, {}};
    }
    // Asks for activation and waits until the window has it, since focus checks mean nothing in an
    // inactive window. A failing QVERIFY returns from this helper only; the failure is recorded
    // and the calling test goes on to its own checks.
    static void showActive(QWidget &widget)
    {
        widget.show();
        QApplication::setActiveWindow(&widget);
        QVERIFY(QTest::qWaitForWindowActive(&widget));
    }
};

void tst_EventEditorForm::elementsAndNotices_data()
{
    // The kind is a key that elementsAndNotices() turns into a set-up. For the pending rows it is
    // the pending kind itself, so one value both names the row's case and goes into the fixture.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("pill");
    QTest::addColumn<bool>("banner");
    QTest::addColumn<bool>("repeatRow");
    QTest::addColumn<QStringList>("notices");
    QTest::newRow("new") << u"new"_s << u"予定"_s << false << true << QStringList{};
    QTest::newRow("one-off") << u"one-off"_s << u"予定を編集"_s << false << false << QStringList{};
    // This event names a series but its recurrence is not synced, so it gets a notice in place of
    // the banner. Its three unsynced flags give the three notices, in this order.
    QTest::newRow("unsynced series")
        << u"unsynced"_s << u"予定を編集"_s << false << false
        << QStringList{recurrenceSyncing, optionsSyncing, detailsSyncing};
    QTest::newRow("occurrence") << u"occurrence"_s << u"予定を編集"_s << true << false
                                << QStringList{};
    QTest::newRow("series master")
        << u"master"_s << u"予定を編集"_s << true << false << QStringList{};
    QTest::newRow("all-day") << u"all-day"_s << u"予定を編集"_s << false << false << QStringList{};
    QTest::newRow("access review") << PendingCalendarKind::accessReview << u"予定を編集"_s << false
                                   << false << QStringList{accessReview};
    QTest::newRow("refused write") << PendingCalendarKind::refusedWrite << u"予定を編集"_s << false
                                   << false << QStringList{refusedWrite};
    QTest::newRow("move") << PendingCalendarKind::move << u"予定を編集"_s << false << false
                          << QStringList{pendingMove};
    QTest::newRow("series trim") << PendingCalendarKind::seriesTrim << u"予定を編集"_s << false
                                 << false << QStringList{pendingSeries};
    QTest::newRow("typed title") << u"typed"_s << u"予定を編集"_s << false << false
                                 << QStringList{unsaved};
    // The two pending changes exist before the title is typed, yet the unsaved notice stands
    // between theirs. The order is thus fixed by the form and not by when each cause came up.
    QTest::newRow("several at once, in order") << u"several"_s << u"予定を編集"_s << false << false
                                               << QStringList{accessReview, unsaved, pendingMove};
}

void tst_EventEditorForm::elementsAndNotices()
{
    QFETCH(QString, kind);
    QFETCH(QString, pill);
    QFETCH(bool, banner);
    QFETCH(bool, repeatRow);
    QFETCH(QStringList, notices);
    EventEditorFixture fixture;
    std::optional<EventEditorState> state;
    if (kind == u"new") {
        state = creatingOnTheFifth();
    } else {
        const auto event =
            kind == u"all-day"
                ? fixture.addAllDay(u"e"_s, u"休み"_s, u"2025-03-05"_s, u"2025-03-06"_s)
                : fixture.addTimed(u"e"_s, u"会議"_s, tokyo(5, 10), tokyo(5, 11));
        if (kind == u"unsynced") {
            event->setRecurringEventID(u"series"_s);
            event->setRecurrenceSynced(false);
            event->setOptionsSynced(false);
            event->setDetailsSynced(false);
        }
        if (kind == u"occurrence")
            event->setRecurringEventID(u"series"_s);
        // A series master carries the rule itself, while an occurrence carries only the ID of its
        // series. Either one is enough for the banner.
        if (kind == u"master")
            event->setRecurrenceJSON(u"[\"RRULE:FREQ=WEEKLY\"]"_s);
        const QStringList pendingKinds{PendingCalendarKind::accessReview,
                                       PendingCalendarKind::refusedWrite, PendingCalendarKind::move,
                                       PendingCalendarKind::seriesTrim};
        // The event is its own series here: its ID names the series.
        if (pendingKinds.contains(kind))
            fixture.addPending(kind, *event, event->remoteID());
        if (kind == u"several")
            fixture.addPending(PendingCalendarKind::accessReview, *event, event->remoteID());
        if (kind == u"several")
            fixture.addPending(PendingCalendarKind::move, *event, event->remoteID());
        // The state is made last, once the flags and the pending work are in place, so that it
        // starts from the finished event.
        state = EventEditorFixture::editing(event);
    }
    EventEditorSheet sheet(std::move(*state), services(fixture));
    if (kind == u"typed" || kind == u"several")
        sheet.findChild<QLineEdit *>(u"eventEditorTitle"_s)->insert(u"!"_s);
    sheet.refresh();

    QCOMPARE(sheet.findChild<QLabel *>(u"eventEditorHeaderTitle"_s)->text(), pill);
    // findChild() also finds hidden widgets, so a null result means that the banner, or the repeat
    // row below, was not built at all.
    QCOMPARE(bool(sheet.findChild<EventSeriesBanner *>()), banner);
    QCOMPARE(bool(sheet.findChild<QPushButton *>(u"eventEditorRepeatButton"_s)), repeatRow);
    QCOMPARE(sheet.notices(), notices);
    // The width stays the same however many notices the form shows.
    QCOMPARE(sheet.width(), EventEditorSheet::sheetWidth);
}

void tst_EventEditorForm::bannerLocks()
{
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(u"series_1"_s, u"定例"_s, tokyo(5, 10), tokyo(5, 11));
    event->setRecurringEventID(u"series"_s);
    event->setWebURL(u"https://calendar.google.com/calendar/event?eid=x"_s);
    fixture.context->save();
    EventEditorSheet sheet(EventEditorFixture::editing(event), services(fixture));
    sheet.refresh();
    auto *whole = sheet.findChild<QPushButton *>(u"eventSeriesWholeButton"_s);
    auto *following = sheet.findChild<QPushButton *>(u"eventSeriesFollowingButton"_s);
    auto *refusal = sheet.findChild<QLabel *>(u"eventSeriesRefusal"_s);
    auto *link = sheet.findChild<DetailLinkButton *>(u"eventSeriesWebLink"_s);
    // With nothing typed and nothing pending both series buttons work. The checks that follow lock
    // them in two ways, first by an edit and then by pending work, while the web link stays
    // enabled in both.
    QVERIFY(whole->isEnabled() && following->isEnabled());
    QVERIFY(!refusal->isVisibleTo(&sheet));

    auto *title = sheet.findChild<QLineEdit *>(u"eventEditorTitle"_s);
    title->insert(u"（変更）"_s);
    sheet.refresh();
    // An unsaved edit locks both buttons and shows the refusal that explains it.
    QVERIFY(!whole->isEnabled() && !following->isEnabled());
    QVERIFY(refusal->isVisibleTo(&sheet));
    QVERIFY(link->isEnabled());

    // Typing the old title back unlocks the buttons. The lock therefore compares the form with
    // what it opened with, and does not just remember that something was typed.
    title->setText(u"定例"_s);
    sheet.refresh();
    QVERIFY(whole->isEnabled());

    // Pending work locks without the refusal; the cache's change reaches the form.
    fixture.addPending(PendingCalendarKind::move, *event, event->remoteID());
    // There is no refresh() here on purpose: one turn of the event loop must be enough for the
    // form to notice the pending move by itself.
    QCoreApplication::processEvents();
    QVERIFY(!whole->isEnabled() && !following->isEnabled());
    QVERIFY(!refusal->isVisibleTo(&sheet));
    QVERIFY(link->isEnabled());
    // click() does nothing on a disabled button, so the button is enabled by hand to reach what
    // lies behind it. The click then opens the series view although the move is still pending.
    whole->setEnabled(true);
    whole->click();
    QVERIFY(sheet.state().showingSeriesMetadata);
}

void tst_EventEditorForm::firstChangeMovesNothing_data()
{
    // The shown column lists the widgets that must be hidden on opening and visible after the
    // first change. Events of a series have the banner's refusal in addition to the unsaved
    // notice.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("one-off") << u"one-off"_s << QStringList{u"eventEditorUnsavedNotice"_s};
    QTest::newRow("occurrence") << u"occurrence"_s
                                << QStringList{u"eventSeriesRefusal"_s,
                                               u"eventEditorUnsavedNotice"_s};
    QTest::newRow("series master")
        << u"master"_s << QStringList{u"eventSeriesRefusal"_s, u"eventEditorUnsavedNotice"_s};
}

// The first change of an existing event shows its notices without moving
// anything the next click may aim at.
void tst_EventEditorForm::firstChangeMovesNothing()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, shown);
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(u"e"_s, u"定例"_s, tokyo(5, 10), tokyo(5, 11));
    if (kind == u"occurrence")
        event->setRecurringEventID(u"series"_s);
    if (kind == u"master")
        event->setRecurrenceJSON(u"[\"RRULE:FREQ=WEEKLY\"]"_s);
    fixture.context->save();
    EventEditorSheet sheet(EventEditorFixture::editing(event), services(fixture));
    sheet.show();
    // These are the controls a user is likely to click after typing a title. If one moved as the
    // notices appeared, the click would land on something else.
    const QStringList targets{u"eventEditorDateRow"_s, u"eventEditorAllDay"_s,
                              u"eventEditorMoveButton"_s, u"eventEditorPrimary"_s,
                              u"eventEditorCancel"_s};
    // Events are processed first so that a pending layout is done before anything is measured. The
    // rectangles are in the sheet's coordinates, so both a shift and a change of size count, but a
    // move of the whole window does not.
    const auto positions = [&] {
        QCoreApplication::processEvents();
        QList<QRect> rects;
        for (const QString &name : targets) {
            const auto *widget = sheet.findChild<QWidget *>(name);
            rects.append(QRect(widget->mapTo(&sheet, QPoint(0, 0)), widget->size()));
        }
        return rects;
    };
    const QList<QRect> before = positions();
    const QSize size = sheet.size();
    // The notices must already exist as hidden children at this point; a missing one would be a
    // null pointer here.
    for (const QString &name : shown)
        QVERIFY(!sheet.findChild<QWidget *>(name)->isVisibleTo(&sheet));

    sheet.findChild<QLineEdit *>(u"eventEditorTitle"_s)->insert(u"!"_s);
    sheet.refresh();
    for (const QString &name : shown)
        QVERIFY2(sheet.findChild<QWidget *>(name)->isVisibleTo(&sheet), qPrintable(name));
    // Equal rectangles and an equal sheet size together mean that the notices fill room the form
    // had set aside before the change.
    QCOMPARE(positions(), before);
    QCOMPARE(sheet.size(), size);
    // The notice about moving follows the move button.
    QVERIFY(sheet.findChild<QWidget *>(u"eventEditorUnsavedNotice"_s)->y() >
            sheet.findChild<QWidget *>(u"eventEditorMoveButton"_s)->parentWidget()->y());
}

void tst_EventEditorForm::allDayMovesNothing_data()
{
    // The event starts at 10:00 on 5 March and ends at 11:00 on the given day, so the second row
    // spans a midnight.
    QTest::addColumn<int>("endDay");
    QTest::newRow("same day") << 5;
    QTest::newRow("over two days") << 6;
}

// Ticking 終日 and back moves nothing the pointer may aim at next, its own
// check box first.
void tst_EventEditorForm::allDayMovesNothing()
{
    QFETCH(int, endDay);
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(u"e"_s, u"定例"_s, tokyo(5, 10), tokyo(endDay, 11));
    EventEditorSheet sheet(EventEditorFixture::editing(event), services(fixture));
    sheet.show();
    const QStringList targets{u"eventEditorAllDay"_s, u"eventEditorCalendarButton"_s,
                              u"eventEditorPrimary"_s, u"eventEditorCancel"_s};
    const auto positions = [&] {
        QCoreApplication::processEvents();
        QList<QRect> rects;
        for (const QString &name : targets) {
            const auto *widget = sheet.findChild<QWidget *>(name);
            rects.append(QRect(widget->mapTo(&sheet, QPoint(0, 0)), widget->size()));
        }
        return rects;
    };
    // Measured once, before the first tick. Both passes of the loop compare with it, so unticking
    // must bring back exactly the opening layout and not merely something close to it.
    const QList<QRect> before = positions();
    const QSize size = sheet.size();
    auto *allDay = sheet.findChild<QCheckBox *>(u"eventEditorAllDay"_s);
    for (const bool ticked : {true, false}) {
        // The click is aimed 8 pixels from the left edge, at the box itself. QTest would otherwise
        // click the middle of the widget, which a wide check box may not count as a hit.
        QTest::mouseClick(allDay, Qt::LeftButton, {}, QPoint(8, allDay->height() / 2));
        QCOMPARE(allDay->isChecked(), ticked);
        sheet.refresh();
        QCOMPARE(positions(), before);
        QCOMPARE(sheet.size(), size);
    }
}

void tst_EventEditorForm::calendarChoices_data()
{
    // Three calendars take 124 pixels, about 41 a row with margins. Seven more add only 156, about
    // 22 a row, so the popup does not grow in step with the list and the rest is reached by
    // scrolling.
    QTest::addColumn<int>("writable");
    QTest::addColumn<int>("height");
    QTest::newRow("three") << 3 << 124;
    QTest::newRow("ten scroll") << 10 << 280;
}

void tst_EventEditorForm::calendarChoices()
{
    QFETCH(int, writable);
    QFETCH(int, height);
    EventEditorFixture fixture;
    QList<std::shared_ptr<CalendarRecord>> calendars;
    // This calendar can only be read. It is put first so that offering it by mistake would upset
    // both the count and the first row checked below.
    calendars.append(fixture.addCalendar(u"reader"_s, u"祝日"_s, u"reader"_s));
    for (int i = 0; i < writable; ++i) {
        // Even numbers are owned and odd ones only writable, and both kinds must be offered: with
        // three calendars, cal0 and cal2 are owned and cal1 is writable.
        auto calendar = fixture.addCalendar(u"cal%1"_s.arg(i), u"カレンダー%1"_s.arg(i),
                                            i % 2 ? u"writer"_s : u"owner"_s, u"#33AA55"_s);
        // Hidden calendars are offered too.
        calendar->setVisible(i != 1);
        calendars.append(calendar);
    }
    EventEditorEnvironment environment;
    environment.now = tokyo(5, 10);
    EventEditorState state = EventEditorFixture::creating(environment, {}, calendars);
    state.selectedCalendarID = u"cal0"_s;
    EventEditorSheet sheet(std::move(state), services(fixture));
    sheet.refresh();
    auto *button = sheet.findChild<QPushButton *>(u"eventEditorCalendarButton"_s);
    QVERIFY(button->text().startsWith(u"カレンダー0"_s));
    QCOMPARE(button->toolTip(), u"この予定の保存先を選択。既定設定は変更しません"_s);

    button->click();
    QVERIFY(sheet.state().showingCalendarChoices);
    // The popup is fetched after the click that opens it. calendarButtonLocks() shows that popup()
    // is null while no choices have been opened.
    EditorPopup *popup = sheet.calendarChoices().popup();
    QCOMPARE(popup->height(), height);
    QCOMPARE(popup->width(), EventCalendarChoices::width);
    auto *list = popup->findChild<PopupChoiceList *>(u"eventCalendarChoiceList"_s);
    QVERIFY(list);
    // The count equals the writable calendars alone, so the read-only one is left out and the
    // hidden one is in.
    QCOMPARE(list->count(), writable);
    QCOMPARE(PopupChoiceList::idOf(*list->item(0)), u"cal0"_s);
    // The first row holds a check mark and the whole list holds just one, so the selected calendar
    // is marked and no other.
    QVERIFY(list->itemWidget(list->item(0))->findChild<QLabel *>(u"eventCalendarChoiceCheck"_s));
    QCOMPARE(list->findChildren<QLabel *>(u"eventCalendarChoiceCheck"_s).size(), 1);
    // The signal is emitted directly because the last of ten rows may be scrolled out of reach of
    // a mouse click. A choice stores the calendar's ID and closes the list.
    Q_EMIT list->itemClicked(list->item(writable - 1));
    QCOMPARE(sheet.state().selectedCalendarID, u"cal%1"_s.arg(writable - 1));
    QVERIFY(!sheet.state().showingCalendarChoices);
}

// The row under the keys is filled with the highlight, and its title is
// drawn in the highlight's text colour: in the window's text colour it
// could not be read on some accents (dark red on dark red, white on pale
// yellow). The other rows keep the window's text colour.
void tst_EventEditorForm::calendarRowUnderTheKeysReadsOnItsHighlight()
{
    EventEditorFixture fixture;
    QList<std::shared_ptr<CalendarRecord>> calendars;
    for (int i = 0; i < 3; ++i)
        calendars.append(fixture.addCalendar(u"cal%1"_s.arg(i), u"カレンダー%1"_s.arg(i),
                                             u"owner"_s, u"#33AA55"_s));
    EventEditorEnvironment environment;
    environment.now = tokyo(5, 10);
    EventEditorState state = EventEditorFixture::creating(environment, {}, calendars);
    state.selectedCalendarID = u"cal0"_s;
    EventEditorSheet sheet(std::move(state), services(fixture));
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    sheet.findChild<QPushButton *>(u"eventEditorCalendarButton"_s)->click();
    auto *list =
        sheet.calendarChoices().popup()->findChild<PopupChoiceList *>(u"eventCalendarChoiceList"_s);
    QVERIFY(list);
    // The colour is looked up through the title's own palette and foreground role. A title may
    // change colour by switching its role or by getting another palette, and this finds both.
    const auto titleColour = [list](int row) {
        const auto *title =
            list->itemWidget(list->item(row))->findChild<QLabel *>(u"eventCalendarChoiceTitle"_s);
        return title->palette().color(title->foregroundRole());
    };
    const QColor highlighted = list->palette().color(QPalette::HighlightedText);
    // Row 1 serves as the plain sample because the list opens with the keys on row 0.
    const QColor plain = titleColour(1);
    // If the two colours were equal, the comparisons below would pass without proving anything.
    QVERIFY(highlighted != plain);

    // The first pass looks at the list as it opened, the second after one press of Down. All rows
    // are checked each time, so row 0 must also return to the plain colour once the highlight has
    // left it.
    for (const int keyRow : {0, 1}) {
        if (keyRow > 0)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), keyRow);
        for (int row = 0; row < list->count(); ++row)
            QCOMPARE(titleColour(row), row == keyRow ? highlighted : plain);
    }
}

void tst_EventEditorForm::calendarButtonLocks_data()
{
    QTest::addColumn<QString>("pending");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("tooltip");
    const QString move = u"別のカレンダーへの移動画面を開きます"_s;
    const QString save = u"編集中の内容を保存してから、カレンダーを移動できます"_s;
    // In these rows the tooltip depends on unsaved edits alone: with edits it asks to save first,
    // without them it offers the move. Whether the button is enabled also depends on the pending
    // work.
    QTest::newRow("nothing") << QString() << false << true << move;
    QTest::newRow("unsaved edits") << QString() << true << false << save;
    // Edits alone disable the button, but a pending move keeps it enabled so that the move screen
    // can still be reached. The tooltip goes on asking to save.
    QTest::newRow("pending move with edits") << PendingCalendarKind::move << true << true << save;
    // A pending zone change or series deletion disables the button without any edits, and the
    // tooltip stays the one for moving.
    QTest::newRow("pending zone change")
        << PendingCalendarKind::timeZoneChange << false << false << move;
    QTest::newRow("pending series delete")
        << PendingCalendarKind::seriesDelete << false << false << move;
}

void tst_EventEditorForm::calendarButtonLocks()
{
    QFETCH(QString, pending);
    QFETCH(bool, typed);
    QFETCH(bool, enabled);
    QFETCH(QString, tooltip);
    EventEditorFixture fixture;
    // The calendar's name matters: the button's accessible name below must end in it.
    const QList<std::shared_ptr<CalendarRecord>> calendars{
        fixture.addCalendar(u"cal"_s, u"仕事"_s)};
    const auto event = fixture.addTimed(u"e"_s, u"会議"_s, tokyo(5, 10), tokyo(5, 11));
    if (!pending.isEmpty())
        fixture.addPending(pending, *event, event->remoteID());
    EventEditorSheet sheet(EventEditorFixture::editing(event, calendars), services(fixture));
    if (typed)
        sheet.setTitle(u"会議（変更）"_s);
    sheet.refresh();
    auto *button = sheet.findChild<QPushButton *>(u"eventEditorCalendarButton"_s);
    QCOMPARE(button->isEnabled(), enabled);
    QCOMPARE(button->toolTip(), tooltip);
    // The button reads what it is for and the calendar it holds.
    QCOMPARE(button->accessibleName(), u"書き込み先、仕事"_s);
    // The button for the stored time zone appears only while a zone change is pending.
    auto *zone = sheet.findChild<QPushButton *>(u"eventEditorStoredTimeZoneButton"_s);
    QCOMPARE(zone->isVisibleTo(&sheet), pending == PendingCalendarKind::timeZoneChange);
    // For an existing event this button opens the move screen. The choice popup belongs to new
    // events and must not even be created here.
    if (enabled) {
        button->click();
        QVERIFY(sheet.state().showingMove);
        QVERIFY(!sheet.calendarChoices().popup());
    }
}

void tst_EventEditorForm::titleTakesTheFocus()
{
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(u"e"_s, u"会議"_s, tokyo(5, 10), tokyo(5, 11));
    EventEditorSheet sheet(EventEditorFixture::editing(event), services(fixture));
    showActive(sheet);
    auto *title = sheet.findChild<QLineEdit *>(u"eventEditorTitle"_s);
    QVERIFY(title->hasFocus());
    QVERIFY(sheet.state().titleIsFocused);

    // Activation brings the focus back to the title one turn later when no
    // control of the editor has the keys.
    auto *start = sheet.findChild<QWidget *>(u"eventStartTime"_s);
    // Giving the focus to another field and taking it away leaves no widget with the keys, which
    // the next check confirms. Only then does the activation have a reason to choose the title.
    start->setFocus();
    start->clearFocus();
    QVERIFY(!QApplication::focusWidget());
    // The activation is sent by hand, so the test does not depend on a window manager. Checking
    // the state both before and after processEvents() shows that the focus moves in a later turn
    // and not while the event is handled.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&sheet, &activate);
    QVERIFY(!sheet.state().titleIsFocused);
    QCoreApplication::processEvents();
    QVERIFY(sheet.state().titleIsFocused);
    QVERIFY(title->hasFocus());

    // Keys the window gave back to another control of the editor stay there.
    start->setFocus();
    QCoreApplication::sendEvent(&sheet, &activate);
    QCoreApplication::processEvents();
    QVERIFY(!sheet.state().titleIsFocused);
    QVERIFY(start->hasFocus());

    // Not while the stored-zone sheet is asked for.
    start->setFocus();
    start->clearFocus();
    // Again no control has the keys, as in the first case, so the request for the stored zones is
    // the only thing that can keep the focus off the title.
    sheet.openStoredTimeZones();
    QCoreApplication::sendEvent(&sheet, &activate);
    QCoreApplication::processEvents();
    QVERIFY(!title->hasFocus());
}

void tst_EventEditorForm::escape_data()
{
    // The before column says what happens ahead of Escape. The closes and title columns are what
    // must hold after it; the popover row returns early and makes its own checks.
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QString>("title");
    QTest::newRow("untouched closes") << QString() << true << u"会議"_s;
    QTest::newRow("typed stays with its input") << u"type"_s << false << u"会議メモ"_s;
    QTest::newRow("popover first") << u"popover"_s << false << u"会議"_s;
}

void tst_EventEditorForm::escape()
{
    QFETCH(QString, before);
    QFETCH(bool, closes);
    QFETCH(QString, title);
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(u"e"_s, u"会議"_s, tokyo(5, 10), tokyo(5, 11));
    EventEditorSheet sheet(EventEditorFixture::editing(event), services(fixture));
    showActive(sheet);
    // The count tells a dialog that finished once from one that did not finish, which visibility
    // alone would not.
    QSignalSpy finished(&sheet, &QDialog::finished);
    auto *titleField = sheet.findChild<QLineEdit *>(u"eventEditorTitle"_s);
    if (before == u"type") {
        // The cursor goes to the end without selecting, so the insertion adds to the title: 会議 and
        // メモ make 会議メモ. On a selected title it would replace the text.
        titleField->end(false);
        titleField->insert(u"メモ"_s);
    }
    if (before == u"popover") {
        sheet.openDateField(EventEditorState::startFieldTitle);
        QVERIFY(sheet.datePopover().popup()->isVisible());
        // The key goes to the popup, which has to use it up: the popover closes and its field is
        // no longer active, while the sheet stays open.
        QTest::keyClick(sheet.datePopover().popup(), Qt::Key_Escape);
        QVERIFY(!sheet.datePopover().popup() || !sheet.datePopover().popup()->isVisible());
        QVERIFY(!sheet.state().activeDateField);
        QVERIFY(sheet.isVisible());
        return;
    }
    // Listening starts right before the key, so that nothing the sheet told while opening is
    // counted.
    HeardEvents heard;
    QTest::keyClick(titleField, Qt::Key_Escape);
    QCOMPARE(finished.count(), closes ? 1 : 0);
    QCOMPARE(sheet.isVisible(), !closes);
    QCOMPARE(titleField->text(), title);
    // A reader hears why nothing closed.
    const auto told = heard.about(&sheet, QAccessible::ObjectShow);
    // A refused Escape is told exactly once, by a show event whose name is the refusal text. A
    // sheet that closes tells no such thing.
    QCOMPARE(told.size(), closes ? 0 : 1);
    if (!closes)
        QCOMPARE(told.first().name, EditorEscape::refusedText);
}

void tst_EventEditorForm::compositionKeysCloseNothing()
{
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(u"e"_s, u"会議"_s, tokyo(5, 10), tokyo(5, 11));
    EventEditorSheet sheet(EventEditorFixture::editing(event), services(fixture));
    showActive(sheet);
    QSignalSpy finished(&sheet, &QDialog::finished);
    auto *title = sheet.findChild<QLineEdit *>(u"eventEditorTitle"_s);
    // The event carries text being composed and commits none, as when an input method still waits
    // for the user to choose the characters. Escape and Return belong to the input method at that
    // moment.
    QInputMethodEvent preedit(u"かいぎ"_s, {});
    QCoreApplication::sendEvent(title, &preedit);
    QTest::keyClick(title, Qt::Key_Escape);
    QTest::keyClick(title, Qt::Key_Return);
    QCOMPARE(finished.count(), 0);
    QVERIFY(title->hasFocus());
    // The composition itself is not the title yet.
    QCOMPARE(sheet.state().title, u"会議"_s);
    // Text still being composed does not count as an edit either, so the form equals its opening
    // state.
    QVERIFY(sheet.formEqualsOpening());

    auto *time = sheet.findChild<QLineEdit *>(u"eventStartTime"_s);
    // The time field gets the same treatment. Return must neither finish the dialog nor move the
    // focus while the composition is open.
    time->setFocus();
    QCoreApplication::sendEvent(time, &preedit);
    QTest::keyClick(time, Qt::Key_Return);
    QVERIFY(time->hasFocus());
    QCOMPARE(finished.count(), 0);
}

void tst_EventEditorForm::remoteTextShowsVerbatim()
{
    EventEditorFixture fixture;
    // The tags and the ampersand would show if any widget took the title for rich text or for a
    // mnemonic. The calendar's name is built the same way.
    const QString markup = u"<b>A&B</b> 打ち合わせ"_s;
    const QList<std::shared_ptr<CalendarRecord>> calendars{
        fixture.addCalendar(u"cal"_s, u"<i>R&D</i>"_s)};
    const auto event = fixture.addTimed(u"e"_s, markup, tokyo(5, 10), tokyo(5, 11));
    EventEditorSheet sheet(EventEditorFixture::editing(event, calendars), services(fixture));
    sheet.refresh();
    QCOMPARE(sheet.findChild<QLineEdit *>(u"eventEditorTitle"_s)->text(), markup);
    // "&" doubled so that it is not read as a mnemonic.
    QVERIFY(sheet.findChild<QPushButton *>(u"eventEditorCalendarButton"_s)
                ->text()
                .startsWith(u"<i>R&&D</i>"_s));
    // Doubling the ampersand is a matter of display only. It must not flow back into the form,
    // where it would look like an edit.
    QVERIFY(!sheet.hasUnsavedChanges());
}

// Return answers with the default button; throwing away unsent edits takes a
// deliberate click.
void tst_EventEditorForm::returnKeepsAStoppedAccessChange()
{
    EventEditorFixture fixture;
    const auto event = fixture.addTimed(u"e"_s, u"会議"_s, tokyo(5, 10), tokyo(5, 11));
    fixture.addPending(PendingCalendarKind::accessReview, *event, event->remoteID());
    // Counts the runs of the discard callback, which returns true each time it is called. It must
    // stay at zero to the end of the test.
    int discards = 0;
    EventEditorSheet sheet(EventEditorFixture::editing(event),
                           {*fixture.context, [&discards] { return ++discards > 0; }, {}});
    showActive(sheet);
    sheet.findChild<QPushButton *>(u"eventEditorDiscardAccessReview"_s)->click();
    // The question can be looked up right after the click, so opening it does not block: click()
    // returns while the box still waits for its answer.
    auto *box = sheet.findChild<QMessageBox *>(u"eventEditorDiscardQuestion"_s);
    QVERIFY(box);
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QVERIFY(box->defaultButton());
    QCOMPARE(box->defaultButton()->text(), u"入力を残す"_s);
    QTest::keyClick(box, Qt::Key_Return);
    // The box may close some turns after the key, so its visibility is polled before the results
    // are read.
    QTRY_VERIFY(!box->isVisible());
    QCOMPARE(discards, 0);
    QVERIFY(sheet.isVisible());
}

void tst_EventEditorForm::editsRenameOnlyWhatTheyChange_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("title") << u"eventEditorTitle"_s;
    QTest::newRow("place") << u"eventEditorLocation"_s;
}

// Typing in one field of a new repeatable event renames none of the other
// controls: a reader told a name again speaks it again, and the repeat
// row's long summary came on every key.
void tst_EventEditorForm::editsRenameOnlyWhatTheyChange()
{
    QFETCH(QString, field);
    EventEditorFixture fixture;
    EventEditorEnvironment environment;
    environment.now = tokyo(5, 9);
    // The event starts at 10:00, an hour after the environment's present. The callback with the
    // empty result is the same as in creatingOnTheFifth(), and the repeat row must be there, which
    // the check after showing confirms.
    EventEditorSheet sheet(
        EventEditorFixture::creating(environment, tokyo(5, 10), {},
                                     [](auto &&...) { return std::optional<QString>(); }),
        services(fixture));
    showActive(sheet);
    QVERIFY(sheet.findChild<QPushButton *>(u"eventEditorRepeatButton"_s));
    // Names that are still being set as the sheet appears must settle first, or they would be
    // taken for the result of typing.
    QCoreApplication::processEvents();
    // Holds for each widget the name a reader heard last, starting with the names on opening.
    QHash<QObject *, QString> known;
    for (QWidget *widget : sheet.findChildren<QWidget *>())
        known.insert(widget,
                     QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name));
    auto *typed = sheet.findChild<QLineEdit *>(field);
    QVERIFY(typed);
    // The focus is given before listening starts, so that only the typing lies in between.
    typed->setFocus();

    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    // Three keys make three edits, so a control that tells its name at every key is caught even if
    // its first telling was a real change.
    QTest::keyClicks(typed, u"abc"_s);
    QCoreApplication::processEvents();

    QStringList toldAgain;
    // A name is a fault only if it equals the one already known. If a control is known as A, being
    // told B is fine and B is stored; being told B once more puts it on the list.
    for (const HeardEvents::Event &event : reader.about(&sheet, QAccessible::NameChanged)) {
        if (known.value(event.owner) == event.name)
            toldAgain.append(event.name);
        known.insert(event.owner, event.name);
    }
    // Comparing lists instead of sizes makes a failure print the first name that was repeated.
    QCOMPARE(toldAgain, QStringList());
}

void tst_EventEditorForm::fitsTheScreen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("scrolls");
    // A form with every notice is taller than the test's screen leaves
    // room for; a new event's fits whole.
    QTest::newRow("occurrence, every notice") << u"occurrence"_s << true;
    QTest::newRow("new event") << u"new"_s << false;
}

// However small the screen, the buttons stay on it and the form scrolls to
// the field the keys reach.
void tst_EventEditorForm::fitsTheScreen()
{
    QFETCH(QString, kind);
    QFETCH(bool, scrolls);
    EventEditorFixture fixture;
    // Both branches fill the same optional, and the sheet then takes the state out of it.
    std::optional<EventEditorState> state;
    if (kind == u"new") {
        state = creatingOnTheFifth();
    } else {
        const auto event = fixture.addTimed(u"e"_s, u"定例"_s, tokyo(5, 10), tokyo(5, 11));
        event->setRecurringEventID(u"series"_s);
        event->setOptionsSynced(false);
        event->setDetailsSynced(false);
        fixture.addPending(PendingCalendarKind::accessReview, *event, event->remoteID());
        fixture.addPending(PendingCalendarKind::move, *event, event->remoteID());
        state = EventEditorFixture::editing(event);
    }
    EventEditorSheet sheet(std::move(*state), services(fixture));
    sheet.refresh();
    const QRect screen = sheet.screen()->availableGeometry();
    // With the sheet in the corner of the usable area before it is shown, the check on the button
    // depends on the sheet's size and not on where the window happened to open.
    sheet.move(screen.topLeft());
    showActive(sheet);
    QCoreApplication::processEvents();

    auto *primary = sheet.findChild<QPushButton *>(u"eventEditorPrimary"_s);
    QVERIFY(screen.contains(QRect(primary->mapToGlobal(QPoint()), primary->size())));
    // The frame includes the title bar, so the whole window has to fit and not just its contents.
    QVERIFY(sheet.frameGeometry().height() <= screen.height());

    auto *scroll = sheet.findChild<QScrollArea *>(u"eventEditorScroll"_s);
    QVERIFY(scroll);
    // The content is taller than its viewport exactly in the row that should scroll. The new event
    // must fit without scrolling.
    QCOMPARE(scroll->widget()->height() > scroll->viewport()->height(), scrolls);
    QList<QWidget *> fields;
    // The focus chain is a ring, so the walk starts after the sheet and ends when it comes round
    // to the sheet again. It collects the fields in the order in which Tab visits them.
    for (QWidget *at = sheet.nextInFocusChain(); at != &sheet; at = at->nextInFocusChain()) {
        // Only what Tab can really reach inside the scrolled form counts. The buttons stay outside
        // the scroll area and are left out here, as are hidden and disabled fields.
        if (scroll->widget()->isAncestorOf(at) && at->isVisibleTo(&sheet) && at->isEnabled() &&
            (at->focusPolicy() & Qt::TabFocus))
            fields.append(at);
    }
    // The test tabs from the last field but one to the last, so it needs two of them.
    QVERIFY(fields.size() >= 2);
    // The field's rectangle is mapped into the viewport and must lie wholly within it; a field cut
    // off at the edge counts as out of sight.
    const auto lastInSight = [&] {
        QWidget *last = fields.last();
        return scroll->viewport()->rect().contains(
            QRect(last->mapTo(scroll->viewport(), QPoint()), last->size()));
    };
    // A form that scrolls starts at its top, the last field below the view.
    QCOMPARE(lastInSight(), !scrolls);
    // Only the field before the last gets the focus directly. The last one is reached by a real
    // Tab key, since it is the keyboard's way through the form that has to bring a field into
    // view.
    fields.at(fields.size() - 2)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(fields.at(fields.size() - 2), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), fields.last());
    QVERIFY(lastInSight());
}

QTEST_MAIN(tst_EventEditorForm)
#include "tst_EventEditorForm.moc"
