/*
 * Tests how requests to capture a task or an event, handed to a ContentView as maps of values,
 * turn into an open capture panel, a refusal or a waiting request. Tests get their window from a
 * CalendarEditFixture, push requests through the window's two notification handlers, then read the
 * result back from the open sheet, the waiting queue, the refusal alert and the fixture's row
 * counts. The cases cover launch before sign-in is decided, forms that already hold typed text,
 * repeated confirmation and calendars that turn read-only. A last group renders the panel in
 * several scenes, checks its layout and saves pictures.
 */
#include "CalendarEditFixture.h"

#include "ui/base/DorvikOverlayScrollView.h"
#include "ui/capture/CapturePanel.h"
#include "ui/capture/QuickCreationSheet.h"
#include "ui/window/QuickCapturePresenter.h"
#include "ui/window/QuickCaptureRequests.h"
#include "ui/window/TaskEditorPresenter.h"
#include "ui/window/WindowPresentations.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>

using namespace Qt::Literals::StringLiterals;

// Qt Test runs each private slot as a test and pairs it by name with the slot ending in _data, so
// a renamed test must take its data slot along. init and cleanup run around every data row, not
// just around every function.
class tst_QuickCaptureRequests : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void requests_data();
    void requests();
    void unreadableStartIsRefused_data();
    void unreadableStartIsRefused();
    void unreadableDueIsRefused_data();
    void unreadableDueIsRefused();
    void linkOpensFocusedPanelAndCreatesOnce();
    void coldStartLinkOpensOnceAfterRestore();
    void coldStartLinkIsDroppedAfterFailedRestore();
    void typedFormIsKeptAndUntouchedIsReplaced_data();
    void typedFormIsKeptAndUntouchedIsReplaced();
    void refusedSaveKeepsPanelAndText();
    void everyRequestBehindATypedPanelOpensInTurn();
    void screenshots_data();
    void screenshots();

private:
    // Null when no capture sheet is open, which several tests rely on as their check. It reads the
    // fixture's view, so a window must have been made first.
    QuickCreationSheet *openSheet() const { return m_f->view->quickCapture().openSheet(); }
    QLineEdit *visibleTitle() const;
    void verifyNothingClipped(const CapturePanel &panel) const;

    // Rebuilt for every row, so rows, settings and waiting requests can't leak from one case into
    // the next.
    std::unique_ptr<CalendarEditFixture> m_f;
};

void tst_QuickCaptureRequests::initTestCase()
{
    // Fixed before any fixture exists, because the expected times below are partly written as
    // local times and day keys depend on the zone.
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    DorvikTheme::installApplicationLook();
}

void tst_QuickCaptureRequests::init()
{
    m_f = std::make_unique<CalendarEditFixture>();
}

void tst_QuickCaptureRequests::cleanup()
{
    // The window goes first, then the colour scheme is put back, so a dark screenshot row doesn't
    // colour the tests after it.
    m_f.reset();
    DorvikTheme::applyColorScheme(std::nullopt);
}

QLineEdit *tst_QuickCaptureRequests::visibleTitle() const
{
    // The sheet holds a task editor and an event editor at once, each with its own title field, so
    // the kind decides which one the user sees. The result is null when no sheet is open or the
    // field isn't found.
    QuickCreationSheet *sheet = openSheet();
    if (!sheet)
        return nullptr;
    const bool event = sheet->kind() == QuickCaptureKind::event;
    return sheet->findChild<QLineEdit *>(event ? u"eventEditorTitle"_s : u"taskEditorTitle"_s);
}

void tst_QuickCaptureRequests::requests_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QVariant>("due");    // the draft's due key, or invalid for none
    QTest::addColumn<QDateTime>("start"); // the event tab's start, or invalid for now

    // The fixture's own start time serves as "now" in the rows that give no time, so the expected
    // value is fixed.
    const QDateTime now = CalendarEditFixture::start;
    // A due without a title is enough to open a task. The same day also feeds the event tab, which
    // is expected to propose 19:00 local time on 14 March.
    QTest::newRow("task with due, no title")
        << u"task"_s << QVariantMap{{u"due"_s, u"2025-03-14"_s}} << QString()
        << QVariant(u"2025-03-14"_s) << QDateTime(QDate(2025, 3, 14), QTime(19, 0));
    QTest::newRow("task with a title")
        << u"task"_s << QVariantMap{{u"title"_s, u"牛乳"_s}} << u"牛乳"_s << QVariant() << now;
    // One value that isn't text, here the number 3, makes the whole map count as empty: the title
    // is lost too, yet the panel still opens.
    QTest::newRow("not all text reads as empty")
        << u"task"_s << QVariantMap{{u"title"_s, u"牛乳"_s}, {u"n"_s, 3}} << QString() << QVariant()
        << now;
    // 09:30 UTC is 18:30 in Tokyo, still 14 March, so the due key stays on that day. QDateTime
    // compares instants, so the expected value may be written in UTC.
    QTest::newRow("event with a zoned start")
        << u"event"_s
        << QVariantMap{{u"title"_s, u"会議"_s}, {u"start"_s, u"2025-03-14T09:30:00Z"_s}}
        << u"会議"_s << QVariant(u"2025-03-14"_s)
        << QDateTime(QDate(2025, 3, 14), QTime(9, 30), Qt::UTC);
    // An empty start is treated as not given, unlike the unreadable texts further down, which are
    // refused.
    QTest::newRow("event with an empty start proposes now")
        << u"event"_s << QVariantMap{{u"start"_s, QString()}} << QString() << QVariant() << now;
}

void tst_QuickCaptureRequests::requests()
{
    QFETCH(QString, kind);
    QFETCH(QVariantMap, userInfo);
    QFETCH(QString, title);
    QFETCH(QVariant, due);
    QFETCH(QDateTime, start);

    m_f->addCalendar();
    ContentView &view = m_f->signedInWindow();
    if (kind == u"task")
        view.handleQuickTaskNotification(userInfo);
    else
        view.handleQuickEventNotification(userInfo);

    QuickCreationSheet *sheet = openSheet();
    QVERIFY(sheet);
    QCOMPARE(sheet->kind(), kind == u"task" ? QuickCaptureKind::task : QuickCaptureKind::event);
    QCOMPARE(sheet->title(), title);
    // Both editors are checked whatever the kind, since one request prepares the two tabs
    // together: a task's due shows up in the event start, and an event's start in the task's due.
    const auto &draft = sheet->taskEditor()->draft();
    QCOMPARE(draft.initialDueDateKey.has_value(), due.isValid());
    if (due.isValid())
        QCOMPARE(*draft.initialDueDateKey, due.toString());
    QCOMPARE(sheet->eventEditor()->state().start, start);
    // Nothing is created or queued until confirmed.
    QCOMPARE(m_f->taskRowCount(), 0);
    QCOMPARE(m_f->calendarRowCount(), 0);
}

void tst_QuickCaptureRequests::unreadableStartIsRefused_data()
{
    QTest::addColumn<QString>("start");
    // Both this and the next row could be read as a time only by guessing the hour or the zone;
    // the accepted row above has a full time with an offset.
    QTest::newRow("bare date") << u"2025-03-14"_s;
    QTest::newRow("no offset") << u"2025-03-14T09:30:00"_s;
    QTest::newRow("words") << u"明日の朝"_s;
}

// A start the window cannot read would become "now" without a word: the
// request is refused, the window says why, and the caller gets the reason.
void tst_QuickCaptureRequests::unreadableStartIsRefused()
{
    QFETCH(QString, start);
    m_f->addCalendar();
    ContentView &view = m_f->signedInWindow();

    // The title is valid, so the start alone can cause the refusal.
    const std::optional<QString> refusal =
        view.handleQuickEventNotification({{u"title"_s, u"会議"_s}, {u"start"_s, start}});

    // A refusal must leave nothing behind: no panel now, and at the end no waiting request that
    // could open one later. The returned text and the alert must be the same, and must quote what
    // the sender wrote.
    QVERIFY(!openSheet());
    QCOMPARE(refusal, QuickCaptureRequests::unreadableStartText(start));
    QVERIFY(refusal->contains(start));
    auto *alert = view.findChild<QMessageBox *>(u"quickCaptureRefusal"_s);
    QVERIFY(alert && alert->isVisible());
    QCOMPARE(alert->text(), *refusal);
    QVERIFY(!view.quickCaptureRequests().hasWaitingRequest());
}

void tst_QuickCaptureRequests::unreadableDueIsRefused_data()
{
    QTest::addColumn<QString>("due");
    // Only the written day itself is taken: read leniently, a day like
    // 2025-02-30 would silently become another one and be sent.
    QTest::newRow("task due read leniently") << u"2025-3-4"_s;
    QTest::newRow("task due without a day") << u"2025-03"_s;
    QTest::newRow("task due on no real day") << u"2025-02-30"_s;
}

// A due the window cannot take as one real day is refused as it comes, the
// window says why, and the caller gets the reason.
void tst_QuickCaptureRequests::unreadableDueIsRefused()
{
    QFETCH(QString, due);
    m_f->addCalendar();
    ContentView &view = m_f->signedInWindow();

    // The title is fine here, so only the due can be what is refused.
    const std::optional<QString> refusal =
        view.handleQuickTaskNotification({{u"title"_s, u"牛乳"_s}, {u"due"_s, due}});

    QVERIFY(!openSheet());
    QCOMPARE(refusal, QuickCaptureRequests::unreadableDueText(due));
    QVERIFY(refusal->contains(due));
    auto *alert = view.findChild<QMessageBox *>(u"quickCaptureRefusal"_s);
    QVERIFY(alert && alert->isVisible());
    QCOMPARE(alert->text(), *refusal);
    QVERIFY(!view.quickCaptureRequests().hasWaitingRequest());
    QCOMPARE(m_f->taskRowCount(), 0);
}

void tst_QuickCaptureRequests::linkOpensFocusedPanelAndCreatesOnce()
{
    m_f->addCalendar();
    ContentView &view = m_f->signedInWindow();
    view.handleQuickTaskNotification({{u"title"_s, u"牛乳"_s}});
    QLineEdit *title = visibleTitle();
    QVERIFY(title);
    QCOMPARE(title->text(), u"牛乳"_s);
    // Focus arrives through the event loop, so it is waited for; the key presses below then act on
    // a field that really has it.
    QTRY_COMPARE(QApplication::focusWidget(), title);
    QCOMPARE(m_f->taskRowCount(), 0);

    // Fetched before the first confirmation, because the sheet may no longer be reachable through
    // openSheet() once saving begins.
    auto *save = openSheet()->taskEditor()->findChild<QPushButton *>(u"taskEditorSave"_s);
    // Three confirmations in a row, two by key and one by mouse, with no wait between them. Only
    // the first may create a row.
    QTest::keyClick(title, Qt::Key_Return);
    QTest::keyClick(title, Qt::Key_Return);
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(m_f->taskRowCount(), 1);
    // Closing finishes later than the save. After it, the presentation slot must be free and the
    // dimming layer gone, or the window would stay blocked for the next panel.
    QTRY_VERIFY(!openSheet());
    QVERIFY(!view.presentations().presentedIdentity(PresentationSlot::newTaskCapturePanel));
    QVERIFY(view.findChildren<CaptureDimming *>().isEmpty());
}

void tst_QuickCaptureRequests::coldStartLinkOpensOnceAfterRestore()
{
    m_f->addCalendar();
    // The remembered account is what sets this launch apart from the failed one in the next test.
    // show() is used instead of signedInWindow() so that the sign-in state is still open when the
    // links come.
    m_f->settings->setValue(SettingsKeys::cachedGoogleAccountEmail, CalendarEditFixture::accountA);
    ContentView &view = m_f->show();
    // The links arrive before the launch restore has decided anything.
    view.handleQuickTaskNotification({{u"title"_s, u"古い"_s}});
    view.handleQuickTaskNotification({{u"title"_s, u"牛乳"_s}});
    QVERIFY(!openSheet());
    QVERIFY(view.quickCaptureRequests().hasWaitingRequest());
    // The client needs a current user before the restore is asked for, so that the restore can end
    // signed in.
    m_f->client->setCurrent(m_f->user(CalendarEditFixture::accountA));
    m_f->signIn->restorePreviousSignIn();

    QVERIFY(m_f->waitForState(CalendarEditFixture::Case::signedIn));
    // Both senders were told their link was taken: each opens, in turn.
    QTRY_VERIFY(openSheet());
    QCOMPARE(openSheet()->title(), u"古い"_s);
    QVERIFY(view.quickCaptureRequests().hasWaitingRequest());
    // A QPointer turns null if the panel is destroyed, so comparing after the events have run also
    // catches a panel that was closed and replaced by the waiting link.
    const QPointer<CapturePanel> first = view.quickCapture().openPanel();
    QCoreApplication::processEvents();
    QCOMPARE(view.quickCapture().openPanel(), first.data());
    first->closeCapture();
    QTRY_VERIFY(openSheet() && openSheet()->title() == u"牛乳"_s);
    QVERIFY(!view.quickCaptureRequests().hasWaitingRequest());
    const QPointer<CapturePanel> second = view.quickCapture().openPanel();
    QCoreApplication::processEvents();
    QCOMPARE(view.quickCapture().openPanel(), second.data());
}

void tst_QuickCaptureRequests::coldStartLinkIsDroppedAfterFailedRestore()
{
    m_f->addCalendar();
    ContentView &view = m_f->show();
    // Nothing to restore: the launch ends signed out.
    view.handleQuickTaskNotification({{u"title"_s, u"牛乳"_s}});
    QVERIFY(view.quickCaptureRequests().hasWaitingRequest());
    // No account was remembered and the client was given no user, so this restore ends signed out
    // and the waiting link is given up.
    m_f->signIn->restorePreviousSignIn();
    QVERIFY(m_f->waitForState(CalendarEditFixture::Case::signedOut));
    QVERIFY(!view.quickCaptureRequests().hasWaitingRequest());
    // Not without a word: the window says why.
    auto *alert = view.findChild<QMessageBox *>(u"quickCaptureRefusal"_s);
    QVERIFY(alert && alert->isVisible());
    QCOMPARE(alert->text(), QuickCaptureRequests::signedOutText);

    // Signing in later does not bring the old link back.
    m_f->client->next = m_f->user(CalendarEditFixture::accountA);
    view.connectAccount();
    QVERIFY(m_f->waitForState(CalendarEditFixture::Case::signedIn));
    QCoreApplication::processEvents();
    QVERIFY(!openSheet());
}

void tst_QuickCaptureRequests::typedFormIsKeptAndUntouchedIsReplaced_data()
{
    QTest::addColumn<QString>("open"); // what is open when the request comes
    QTest::addColumn<bool>("typed");   // whether the user typed into it
    QTest::addColumn<bool>("replaced");

    // Replacement depends on whether the form was touched, not on its kind: in each pair the typed
    // form stays and the untouched one gives way.
    QTest::newRow("task panel, typed") << u"taskPanel"_s << true << false;
    QTest::newRow("task panel, untouched") << u"taskPanel"_s << false << true;
    QTest::newRow("event panel, typed") << u"eventPanel"_s << true << false;
    QTest::newRow("event panel, untouched") << u"eventPanel"_s << false << true;
    QTest::newRow("task editor, edited") << u"taskEditor"_s << true << false;
    QTest::newRow("task editor, untouched") << u"taskEditor"_s << false << true;
}

void tst_QuickCaptureRequests::typedFormIsKeptAndUntouchedIsReplaced()
{
    QFETCH(QString, open);
    QFETCH(bool, typed);
    QFETCH(bool, replaced);

    m_f->addCalendar();
    const auto task = m_f->addTask(std::nullopt);
    ContentView &view = m_f->signedInWindow();
    QLineEdit *title = nullptr;
    if (open == u"taskPanel") {
        view.handleQuickTaskNotification({{u"title"_s, u"最初"_s}});
        title = visibleTitle();
    } else if (open == u"eventPanel") {
        view.handleQuickEventNotification({{u"title"_s, u"最初"_s}});
        title = visibleTitle();
    } else {
        // The ordinary editor of an existing task sits in another presentation slot than the
        // capture panels, but must follow the same rule.
        view.taskEditor().openTaskEditor(task);
        title = view.taskEditor().sheet()->findChild<QLineEdit *>(u"taskEditorTitle"_s);
    }
    QVERIFY(title);
    if (typed)
        title->setText(title->text() + u"と追記"_s);
    const QString before = title->text();

    view.handleQuickTaskNotification({{u"title"_s, u"牛乳"_s}});
    QCoreApplication::processEvents();

    if (replaced) {
        QVERIFY(openSheet());
        QCOMPARE(openSheet()->title(), u"牛乳"_s);
        // The old form must be gone and not just covered: the editor's slot is empty, and a single
        // dimming layer remains for the new panel.
        QVERIFY(!view.presentations().presentedIdentity(PresentationSlot::taskEditorSheet));
        QCOMPARE(view.findChildren<CaptureDimming *>().size(), 1);
        // Ends here because the title field belonged to the form just replaced and must not be
        // read any more.
        return;
    }
    QVERIFY(title);
    QVERIFY(title->isVisible());
    // The kept form must be unchanged, text included, with the new request neither shown over it
    // nor written into it.
    QCOMPARE(title->text(), before);
    if (open == u"taskEditor")
        QVERIFY(!openSheet());
    else
        QVERIFY(openSheet()->title() != u"牛乳"_s);

    // The request was not dropped: it opens once the kept form closes.
    if (open == u"taskEditor")
        view.taskEditor().sheet()->reject();
    else
        view.quickCapture().openPanel()->closeCapture();
    QTRY_VERIFY(openSheet());
    QCOMPARE(openSheet()->title(), u"牛乳"_s);
    QCOMPARE(openSheet()->kind(), QuickCaptureKind::task);
}

void tst_QuickCaptureRequests::refusedSaveKeepsPanelAndText()
{
    m_f->addCalendar();
    ContentView &view = m_f->signedInWindow();
    view.handleQuickEventNotification({{u"title"_s, u"会議"_s}});
    QuickCreationSheet *sheet = openSheet();
    QVERIFY(sheet && sheet->eventEditor());
    // A sync turns every calendar read-only while the panel is open.
    for (const auto &calendar : view.queries().calendars())
        calendar->setAccessRole(u"reader"_s);
    m_f->context->save();
    // Calls submit() directly, so the refusal has to come from the editor itself and doesn't
    // depend on a disabled button.
    sheet->eventEditor()->submit();
    QCoreApplication::processEvents();
    // The same sheet object must still be open. A fresh sheet with the same title would have lost
    // whatever else was entered.
    QCOMPARE(openSheet(), sheet);
    QCOMPARE(sheet->title(), u"会議"_s);
    QVERIFY(sheet->isVisible());
    // The form no longer offers to save into a read-only calendar.
    QVERIFY(!sheet->eventEditor()->canSave());
    QCOMPARE(m_f->calendarRowCount(), 0);
    // Nothing may have been sent either: the row count alone would miss a request that went
    // straight to the server.
    QCOMPARE(m_f->fake->requestCount(u"calendar.events.insert"_s), 0);
}

// Each sender was told its link was taken: none may be dropped for a later
// one, and none may overtake another.
void tst_QuickCaptureRequests::everyRequestBehindATypedPanelOpensInTurn()
{
    m_f->addCalendar();
    ContentView &view = m_f->signedInWindow();
    view.handleQuickTaskNotification({{u"title"_s, u"最初"_s}});
    QLineEdit *typed = visibleTitle();
    QVERIFY(typed);
    typed->setText(u"最初と追記"_s);

    // No value returned means the request was accepted, even though it can't open yet. The three
    // mix tasks and events to show that they share one order.
    QCOMPARE(view.handleQuickTaskNotification({{u"title"_s, u"牛乳"_s}}), std::nullopt);
    QCOMPARE(view.handleQuickEventNotification({{u"title"_s, u"会議"_s}}), std::nullopt);
    QCOMPARE(view.handleQuickTaskNotification({{u"title"_s, u"卵"_s}}), std::nullopt);
    QCoreApplication::processEvents();
    QCOMPARE(openSheet()->title(), u"最初と追記"_s);

    const QList<std::pair<QString, QuickCaptureKind>> expected{{u"牛乳"_s, QuickCaptureKind::task},
                                                               {u"会議"_s, QuickCaptureKind::event},
                                                               {u"卵"_s, QuickCaptureKind::task}};
    for (const auto &[title, kind] : expected) {
        view.quickCapture().openPanel()->closeCapture();
        // A closing panel can still be the open one for a while. From the second round on, its
        // title already differs from the typed text, so the isClosing() check is what keeps the
        // old sheet from being compared with the next expected title.
        QTRY_VERIFY(openSheet() && openSheet()->title() != u"最初と追記"_s &&
                    view.quickCapture().openPanel() &&
                    !view.quickCapture().openPanel()->isClosing());
        QCOMPARE(openSheet()->title(), title);
        QCOMPARE(openSheet()->kind(), kind);
        // The next waits for this one: an untouched panel is not replaced.
        const QPointer<QuickCreationSheet> shown = openSheet();
        // Requests already waiting stay in line behind an untouched panel, whereas a request that
        // newly arrives replaces one. Running the events gives a wrong replacement the chance to
        // show.
        QCoreApplication::processEvents();
        QCOMPARE(openSheet(), shown.data());
    }
    QVERIFY(!view.quickCaptureRequests().hasWaitingRequest());
    QCOMPARE(m_f->taskRowCount(), 0);
}

// --- Looks ------------------------------------------------------------------------

void tst_QuickCaptureRequests::verifyNothingClipped(const CapturePanel &panel) const
{
    // geometry() is in the coordinates of the panel's parent, so this comparison holds for a panel
    // placed directly in the view.
    QVERIFY(m_f->view->rect().contains(panel.geometry()));
    // Only the right edge is checked, since content that is too tall can be scrolled to. Scroll
    // bars are left out, as are widgets that would be hidden even with the panel shown.
    for (const QWidget *child : panel.findChildren<QWidget *>()) {
        if (!child->isVisibleTo(&panel) || qobject_cast<const QScrollBar *>(child))
            continue;
        const QPoint right = child->mapTo(&panel, QPoint(child->width(), 0));
        QVERIFY2(right.x() <= panel.width(), qPrintable(child->objectName()));
    }
    // A label that doesn't wrap needs the full width of its text on one line; a narrower one would
    // be cut. Wrapping labels can break their text, so they are skipped.
    for (const QLabel *label : panel.findChildren<QLabel *>()) {
        if (!label->isVisibleTo(&panel) || label->wordWrap() || label->text().isEmpty())
            continue;
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()),
                 qPrintable(label->text()));
    }
}

void tst_QuickCaptureRequests::screenshots_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<bool>("dark");
    // Four scenes in two appearances give eight rows, named like "notice-dark".
    for (const QString &scene :
         {u"long-title"_s, u"notice"_s, u"no-calendar"_s, u"small-window"_s}) {
        QTest::newRow(qPrintable(scene + u"-light"_s)) << scene << false;
        QTest::newRow(qPrintable(scene + u"-dark"_s)) << scene << true;
    }
}

// For a person to look at, under the build folder's "screenshots"; the
// checks keep the panel inside the window and every label whole.
void tst_QuickCaptureRequests::screenshots()
{
    QFETCH(QString, scene);
    QFETCH(bool, dark);
    // The window applies the appearance of its settings.
    m_f->settings->setValue(SettingsKeys::appearance, dark ? u"dark"_s : u"light"_s);
    m_f->addCalendar();
    ContentView &view = m_f->signedInWindow();
    if (scene == u"no-calendar") {
        // With each calendar read-only, the event tab has nowhere to save, which is what brings up
        // the view checked near the end.
        for (const auto &calendar : view.queries().calendars())
            calendar->setAccessRole(u"reader"_s);
        m_f->context->save();
    }
    if (scene == u"small-window")
        view.resize(760, 600);
    if (scene == u"long-title") {
        QString title;
        // The phrase has 18 characters, so eleven rounds give 198 and a twelfth 216; left(200)
        // then cuts the title to exactly 200.
        while (title.size() < 200)
            title += u"週末の買い物と来週の会議資料の準備、"_s;
        view.handleQuickTaskNotification({{u"title"_s, title.left(200)}});
    } else {
        view.handleQuickEventNotification({{u"title"_s, u"企画会議"_s}});
    }
    QuickCreationSheet *sheet = openSheet();
    QVERIFY(sheet);
    if (scene == u"notice") {
        // The notes, with markup in them, go in while the sheet is still an event; switching to
        // the task tab afterwards makes the scene.
        sheet->eventEditor()->setNotes(u"<b>議題</b><br>来期の計画と予算"_s);
        sheet->setKind(QuickCaptureKind::task);
    }
    QTRY_VERIFY(QApplication::focusWidget());
    QCoreApplication::processEvents(); // the queued size report
    CapturePanel *panel = view.quickCapture().openPanel();
    // A failed check in the helper returns only from the helper. The row is marked as failed, but
    // the picture is still taken, which helps to see what was cut.
    verifyNothingClipped(*panel);
    if (scene == u"no-calendar")
        QVERIFY(sheet->noWritableCalendarView());
    // A maximum above zero means the content is taller than the space at 760 by 600 and can be
    // scrolled; without it the scene would show nothing special.
    if (scene == u"small-window")
        QVERIFY(panel->scrollView()->verticalScrollBar()->maximum() > 0);
    const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
    // mkpath() also succeeds when the folder is already there, so repeated runs write over the
    // earlier pictures, for example capture-notice-dark.png.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(view.grab().save(
        u"%1/capture-%2-%3.png"_s.arg(folder, scene, dark ? u"dark"_s : u"light"_s)));
}

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(tst_QuickCaptureRequests)
#include "tst_QuickCaptureRequests.moc"
