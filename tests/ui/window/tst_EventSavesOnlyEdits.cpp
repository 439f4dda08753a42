// A save of an existing event writes on Google only the fields the user
// changed: what another device wrote meanwhile in any other field survives,
// and showing a value never counts as changing it. Through the window's
// editor and actions, on a real store with FakeGoogle on loopback.

#include "CalendarEditFixture.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "model/EventReminders.h"
#include "ui/calendar/WeekCalendarView.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/window/EventEditorActions.h"
#include "ui/window/EventEditorPresenter.h"

#include <QJsonDocument>
#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace {

const QString eventID = u"meeting01"_s;
const QString patchRoute = u"calendar.events.patch"_s;
const QDateTime eventStart(QDate(2025, 3, 1), QTime(20, 0));
// What the other device writes while the editor is open.
const QJsonObject elsewhere{{u"location"_s, u"第二会議室"_s},
                            {u"description"_s, u"別の端末で書いた議題"_s}};

QJsonObject googleTime(const QDateTime &at)
{
    return {{u"dateTime"_s, at.toUTC().toString(Qt::ISODate)}, {u"timeZone"_s, u"Asia/Tokyo"_s}};
}

EventEditorSaveValues::Fields openingFields(const QString &notes)
{
    return {u"定例会議"_s, notes, u"本社"_s, false, eventStart, eventStart.addSecs(3600)};
}

} // namespace

class tst_EventSavesOnlyEdits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup();

    void titleTypedInTheEditorKeepsAnotherDevicesFields_data();
    void titleTypedInTheEditorKeepsAnotherDevicesFields();
    void eachEditWritesOnlyItsOwnFields_data();
    void eachEditWritesOnlyItsOwnFields();
    void foldedEditsAddUpTheirFields();

private:
    void addSyncedEvent(const QString &notes);
    EventEditorSheet *openEditor();
    // The members of every PATCH of the event, in the order sent.
    QList<QStringList> patchedMembers() const;
    void releaseWrites();
    QJsonObject onGoogle() { return store().event(CalendarEditFixture::calendarID, eventID); }
    FakeCalendarStore &store() { return m_f->fake->calendar(CalendarEditFixture::accountA); }

    std::unique_ptr<CalendarEditFixture> m_f;
    std::shared_ptr<CalendarEventRecord> m_event;
};

void tst_EventSavesOnlyEdits::init()
{
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->signedInWindow();
}

void tst_EventSavesOnlyEdits::cleanup()
{
    m_event.reset();
    m_f.reset();
}

void tst_EventSavesOnlyEdits::addSyncedEvent(const QString &notes)
{
    m_event = m_f->addSyncedEvent({{u"id"_s, eventID},
                                   {u"summary"_s, u"定例会議"_s},
                                   {u"description"_s, notes},
                                   {u"location"_s, u"本社"_s},
                                   {u"start"_s, googleTime(eventStart)},
                                   {u"end"_s, googleTime(eventStart.addSecs(3600))}});
    QVERIFY(m_event);
    QCOMPARE(m_event->notes(), std::optional(notes));
}

EventEditorSheet *tst_EventSavesOnlyEdits::openEditor()
{
    m_f->view->weekCalendarView()->inputs().editEvent(m_event);
    return m_f->view->eventEditor().sheet();
}

QList<QStringList> tst_EventSavesOnlyEdits::patchedMembers() const
{
    QList<QStringList> members;
    for (const auto &request : m_f->fake->requests(patchRoute)) {
        if (request.rawPath().endsWith(eventID.toUtf8()))
            members.append(QJsonDocument::fromJson(request.body()).object().keys());
    }
    return members;
}

void tst_EventSavesOnlyEdits::releaseWrites()
{
    m_f->fake->clearFaults();
    m_f->fake->releaseHeld();
    QTRY_COMPARE(m_f->calendarRowCount(), 0);
}

void tst_EventSavesOnlyEdits::titleTypedInTheEditorKeepsAnotherDevicesFields_data()
{
    QTest::addColumn<QString>("notes");
    QTest::newRow("plain notes") << u"議題"_s;
    // Text a plain text field stores otherwise: shown, it must stay as it is.
    QTest::newRow("CR LF, line separator, no-break space")
        << u"持ち物\r\n名刺\u2028予備\u00a02枚"_s;
}

// Another client changes the location and the description after the editor
// opened and before the next poll; the user types only a new title.
void tst_EventSavesOnlyEdits::titleTypedInTheEditorKeepsAnotherDevicesFields()
{
    QFETCH(QString, notes);
    addSyncedEvent(notes);
    EventEditorSheet *sheet = openEditor();
    QVERIFY(sheet);
    store().patchEvent(CalendarEditFixture::calendarID, eventID, elsewhere);

    auto *title = sheet->findChild<QLineEdit *>(u"eventEditorTitle"_s);
    title->setFocus();
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClicks(title, u" 2"_s);
    QTest::keyClick(title, Qt::Key_Return);
    QCOMPARE(m_event->title(), u"定例会議 2"_s);
    QCOMPARE(m_event->notes(), std::optional(notes));
    releaseWrites();

    QCOMPARE(patchedMembers(), QList<QStringList>{{u"summary"_s}});
    QCOMPARE(onGoogle().value(u"summary"_s).toString(), u"定例会議 2"_s);
    QCOMPARE(onGoogle().value(u"location"_s), elsewhere.value(u"location"_s));
    QCOMPARE(onGoogle().value(u"description"_s), elsewhere.value(u"description"_s));
}

void tst_EventSavesOnlyEdits::eachEditWritesOnlyItsOwnFields_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QStringList>("members");
    QTest::newRow("drag to another time") << u"move"_s << QStringList{u"end"_s, u"start"_s};
    QTest::newRow("editor times") << u"times"_s << QStringList{u"end"_s, u"start"_s};
    QTest::newRow("editor notes") << u"notes"_s << QStringList{u"description"_s};
    QTest::newRow("editor location") << u"location"_s << QStringList{u"location"_s};
    QTest::newRow("editor colour") << u"color"_s << QStringList{u"colorId"_s};
    QTest::newRow("editor reminders") << u"reminders"_s << QStringList{u"reminders"_s};
    QTest::newRow("editor visibility") << u"visibility"_s << QStringList{u"visibility"_s};
}

// Each edit reaches Google as a PATCH of its own fields; the other device's
// location and description survive every edit that is not theirs.
void tst_EventSavesOnlyEdits::eachEditWritesOnlyItsOwnFields()
{
    QFETCH(QString, edit);
    QFETCH(QStringList, members);
    addSyncedEvent(u"議題"_s);
    store().patchEvent(CalendarEditFixture::calendarID, eventID, elsewhere);

    const QDateTime later = eventStart.addSecs(2 * 3600);
    EventEditorSaveValues values;
    values.opening = openingFields(u"議題"_s);
    values.edited = values.opening;
    values.calendarID = CalendarEditFixture::calendarID;
    if (edit == u"move") {
        m_f->view->eventActions().moveEvent(m_event, later);
    } else {
        if (edit == u"times") {
            values.edited.start = later;
            values.edited.end = later.addSecs(3600);
        }
        if (edit == u"notes")
            values.edited.notes = u"議題（改）"_s;
        if (edit == u"location")
            values.edited.location = u"支社"_s;
        if (edit == u"color")
            values.eventColorID = u"5"_s;
        if (edit == u"reminders")
            values.remindersJSON =
                EventReminders::jsonString(false, QList<EventReminder>{{u"popup"_s, 30}});
        if (edit == u"visibility")
            values.accessSettingsJSON = u"{\"visibility\":\"private\"}"_s;
        QCOMPARE(m_f->view->eventEditorActions().saveEventEditor(m_event, values), std::nullopt);
    }
    QCOMPARE(m_f->calendarRows(PendingCalendarKind::update).size(), 1);
    releaseWrites();

    QCOMPARE(patchedMembers(), QList<QStringList>{members});
    QCOMPARE(onGoogle().value(u"summary"_s).toString(), u"定例会議"_s);
    if (edit != u"location")
        QCOMPARE(onGoogle().value(u"location"_s), elsewhere.value(u"location"_s));
    if (edit != u"notes")
        QCOMPARE(onGoogle().value(u"description"_s), elsewhere.value(u"description"_s));
}

// Edits made before the first is sent go as one PATCH of every field any of
// them changed: a later drag keeps the reminders of the unsent edit.
void tst_EventSavesOnlyEdits::foldedEditsAddUpTheirFields()
{
    addSyncedEvent(u"議題"_s);
    // The first write is held unanswered, so that the next ones fold.
    EventEditorSaveValues values;
    values.opening = openingFields(u"議題"_s);
    values.edited = values.opening;
    values.edited.location = u"支社"_s;
    values.calendarID = CalendarEditFixture::calendarID;
    QCOMPARE(m_f->view->eventEditorActions().saveEventEditor(m_event, values), std::nullopt);
    QTRY_COMPARE(m_f->fake->requests(patchRoute).size(), 1);

    values.opening = values.edited;
    values.edited.title = u"週次定例"_s;
    values.remindersJSON =
        EventReminders::jsonString(false, QList<EventReminder>{{u"popup"_s, 30}});
    QCOMPARE(m_f->view->eventEditorActions().saveEventEditor(m_event, values), std::nullopt);
    m_f->view->eventActions().moveEvent(m_event, eventStart.addSecs(3600));
    QCOMPARE(m_f->calendarRows(PendingCalendarKind::update).size(), 2);
    releaseWrites();

    const QList<QStringList> expected{{u"location"_s},
                                      {u"end"_s, u"reminders"_s, u"start"_s, u"summary"_s}};
    QCOMPARE(patchedMembers(), expected);
    const QJsonObject reminders = onGoogle().value(u"reminders"_s).toObject();
    QCOMPARE(reminders.value(u"useDefault"_s).toBool(true), false);
    QCOMPARE(reminders.value(u"overrides"_s).toArray().size(), 1);
    QCOMPARE(onGoogle().value(u"description"_s).toString(), u"議題"_s);
}

QTEST_MAIN(tst_EventSavesOnlyEdits)
#include "tst_EventSavesOnlyEdits.moc"
