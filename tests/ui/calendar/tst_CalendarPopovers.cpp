/*
 * Exercises the popovers a calendar opens for an event, a task or a crowded day: their texts,
 * buttons and links, their size and place on the screen, and the way the keyboard moves through
 * them. Small builders make records around one fixed Monday; a test then either constructs a
 * popover straight from its inputs or gives the records to a week view, month grid or day panel
 * and opens the popover there by mouse, key or menu. What buttons and links ask for is collected
 * in lists that the tests compare with the expected calls. Footer actions run on a later turn of
 * the event loop, so a test has to process events between the press and the check. Several tests
 * also save pictures beside the test program.
 */
#include "CalendarTestDays.h"
#include "TabStopRings.h"

#include "model/CalendarEventRecord.h"
#include "model/TaskRecord.h"
#include "platform/ManualClock.h"
#include "platform/Settings.h"
#include "ui/base/DetailBodyHeight.h"
#include "ui/base/DetailLinkButton.h"
#include "ui/base/DetailLinkOpener.h"
#include "ui/base/DisclosureGroup.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/TextLinkButton.h"
#include "ui/calendar/DayItems.h"
#include "ui/calendar/DayTaskPanel.h"
#include "ui/calendar/EventCollaborationDetails.h"
#include "ui/calendar/EventDetailPopover.h"
#include "ui/calendar/GridKeyboardFocus.h"
#include "ui/calendar/MonthCalendarGrid.h"
#include "ui/calendar/WeekHeader.h"
#include "ui/calendar/WeekTimeGridCanvas.h"
#include "ui/events/CalendarWebLink.h"
#include "ui/events/EventNotesReadOnlyView.h"
#include "ui/events/EventNotesWindow.h"
#include "ui/events/EventSeriesBanner.h"
#include "ui/tasks/TaskDetailPopover.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

using TaskPointer = CalendarGridData::TaskPointer;
using EventPointer = CalendarGridData::EventPointer;

namespace {

// The day the builders below put their records on by default. Their date strings spell it out as
// 2025-05-05, so changing this constant alone would leave the records on another day than the one
// tests look up.
const QDate monday(2025, 5, 5);

// What the event is to a series.
enum class Recurrence { none, series, occurrence };

// Builds an event with date keys in place of start and end times. The end key is the day after the
// start key. The first argument joins calendar and id, so "e1" in "mine" becomes "mine|e1", and
// equal ids in two calendars stay distinct. Passing a calendar other than "mine" gives an event
// outside the writable calendars that weekData lists.
EventPointer allDayEvent(const QString &id, const QString &title,
                         const QString &calendar = u"mine"_s)
{
    return std::make_shared<CalendarEventRecord>(
        calendar + u'|' + id, calendar, id, title, std::nullopt, std::nullopt, u"2025-05-05"_s,
        u"2025-05-06"_s, true, false, std::nullopt, std::nullopt, u"#3366CC"_s);
}

// Builds an event from 09:00 to 10:30 on the fixed Monday, with the two date keys left empty, the
// reverse of allDayEvent. The record is shared and can still be changed, so tests set notes,
// recurrence or other times on it after this call, before handing it to a popover.
EventPointer timedEvent(const QString &id, const QString &title,
                        const QString &calendar = u"mine"_s)
{
    return std::make_shared<CalendarEventRecord>(
        calendar + u'|' + id, calendar, id, title, at(u"2025-05-05"_s, u"09:00"_s),
        at(u"2025-05-05"_s, u"10:30"_s), std::nullopt, std::nullopt, false, false, std::nullopt,
        std::nullopt, u"#33AA66"_s);
}

// Builds an open task in the list "list". The due day is an ISO date string, not a QDate, and it
// decides which day's cell or column the task falls in; CornerMonth passes its own key to move
// tasks off the Monday.
TaskPointer task(const QString &id, const QString &title,
                 std::optional<QString> due = u"2025-05-05"_s)
{
    return std::make_shared<TaskRecord>(id, u"list"_s, title, std::nullopt, u"needsAction"_s, due,
                                        std::nullopt, false, std::nullopt, std::nullopt);
}

// One attendee in the JSON shape that EventCollaboration::fromJson reads. There is an address and
// no display name, and the index keeps the addresses apart.
QJsonObject guest(int index)
{
    return {{u"email"_s, u"guest%1@example.com"_s.arg(index)},
            {u"responseStatus"_s, u"accepted"_s}};
}

// Event records take their collaboration details as JSON text, while EventCollaboration::fromJson
// takes the object itself. Tests that go through a whole event popover need this step; those that
// build EventCollaborationDetails directly do not.
QString collaborationText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// With a count of 0 the "attendees" array is present but empty, which is not the same input as an
// object without that key.
QJsonObject withGuests(int count)
{
    QJsonArray guests;
    for (int i = 0; i < count; ++i)
        guests.append(guest(i));
    return {{u"attendees"_s, guests}};
}

// Wraps records into the data a week view takes. Only the calendar "mine" is writable, so events
// built with the default calendar can be edited and those from "other" cannot.
CalendarGridData weekData(const QList<TaskPointer> &tasks, const QList<EventPointer> &events)
{
    CalendarGridData data;
    // Starting at -1 makes the week run from Sunday 4 May to Saturday 10 May. Monday therefore has
    // index 1, which is why the tests on the week header read columns().at(1).
    for (int i = -1; i < 6; ++i)
        data.days.append(monday.addDays(i));
    data.tasks = tasks;
    data.events = events;
    data.writableCalendarIDs = {u"mine"_s};
    return data;
}

// The notes window is a top-level widget that the popover does not return to the test, so it is
// looked up among the application's windows. It gives null while none is shown, which lets a
// caller poll until the window has opened.
EventNotesWindow *wholeNotesWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // A closed window may still be in the list of top-level widgets, so the visibility check
        // keeps one from an earlier row from being taken for the new one.
        if (auto *window = qobject_cast<EventNotesWindow *>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

// The least a popover needs: an event and whether it can be edited. Actions, deletion and screen
// height keep their defaults, so a test that presses buttons or depends on the screen has to fill
// those in itself.
EventDetailPopover::Inputs inputsFor(const EventPointer &event, bool isEditable = true)
{
    EventDetailPopover::Inputs inputs;
    inputs.event = event;
    inputs.isEditable = isEditable;
    return inputs;
}

// Collects the texts of labels with this object name that would show if the root were shown. An
// empty list can mean that no such label exists or that it is hidden, for example inside a
// collapsed group.
QStringList visibleTexts(const QWidget &root, const QString &name)
{
    QStringList texts;
    for (const QLabel *label : root.findChildren<QLabel *>(name)) {
        // Many tests never show the widget they inspect, so isVisible() would be false for each
        // label in it. isVisibleTo looks only at what is hidden between the label and the root.
        if (label->isVisibleTo(&root))
            texts.append(label->text());
    }
    return texts;
}

// Counts widgets of any class with this name, by the same rule as visibleTexts: rows in a
// collapsed group do not count, and the root itself need not be on screen. Tests call expandAll
// first when the rows sit in a group.
int visibleCount(const QWidget &root, const QString &name)
{
    int count = 0;
    for (const QWidget *widget : root.findChildren<QWidget *>(name))
        count += widget->isVisibleTo(&root) ? 1 : 0;
    return count;
}

// Opens the disclosure groups so that visibility checks and clicks reach what is inside them. The
// list is taken once before the loop, so a group that is created by expanding another one would
// not be opened.
void expandAll(QWidget &root)
{
    for (DisclosureGroup *group : root.findChildren<DisclosureGroup *>())
        group->setExpanded(true);
}

// Records what a view asks for, as text such as "edit t1" or "deleteEvent e", so that a test can
// compare order and number of calls in one go. The actions capture this object by address: it has
// to stay in place, uncopied and unmoved, for as long as a view may call them.
struct Calls
{
    QStringList log;
    CalendarGridActions actions()
    {
        CalendarGridActions made;
        made.edit = [this](const TaskPointer &t) { log.append(u"edit "_s + t->remoteID()); };
        made.deleteTask = [this](const TaskPointer &t) {
            log.append(u"delete "_s + t->remoteID());
        };
        made.toggle = [this](const TaskPointer &t) { log.append(u"toggle "_s + t->remoteID()); };
        made.editEvent = [this](const EventPointer &e) {
            log.append(u"editEvent "_s + e->remoteID());
        };
        made.deleteEvent = [this](const EventPointer &e) {
            log.append(u"deleteEvent "_s + e->remoteID());
        };
        return made;
    }
};

// The month grid as a window of `size` with eight tasks and an event on
// each corner day, so that each corner cell has rows and a "ほか" button.
struct CornerMonth
{
    // Members are built in the order they are declared and destroyed in reverse, so the clock is
    // there before the grid that is made with it and goes after it. Swapping the two lines would
    // hand the grid a clock that does not exist yet.
    ManualClock clock{at(u"2025-05-05"_s, u"08:00"_s)};
    MonthCalendarGrid grid{clock};
    CalendarGridData data;

    CornerMonth()
    {
        // The Sunday on or before 1 May 2025, where a six-week grid for that month begins. The 42
        // days run up to 7 June, and index 8 is Monday 5 May.
        const QDate first(2025, 4, 27);
        for (int i = 0; i < 42; ++i)
            data.days.append(first.addDays(i));
        // With seven days to a row and six rows, these are the first and last cell of the first
        // and the last row: 27 April, 3 May, 1 June and 7 June.
        for (const int cell : {0, 6, 35, 41}) {
            // One ISO key serves both kinds of record: as the due day of the tasks and as the date
            // part of the event's times. That is what puts them into the same cell.
            const QString key = first.addDays(cell).toString(Qt::ISODate);
            for (int i = 0; i < 8; ++i)
                data.tasks.append(task(u"t%1-%2"_s.arg(cell).arg(i), u"タスク%1"_s.arg(i), key));
            auto event = timedEvent(u"e%1"_s.arg(cell), u"打ち合わせ"_s);
            event->setStartAt(at(key, u"09:00"_s));
            event->setEndAt(at(key, u"10:00"_s));
            data.events.append(event);
        }
        data.writableCalendarIDs = {u"mine"_s};
        grid.setData(data);
        grid.setMonth(at(u"2025-05-05"_s, u"08:00"_s));
    }

    // Finds the corner event of a day, or null for a day without one. It reads startAt() without
    // checking, which holds here because the constructor puts only timed events into the data; an
    // all-day event added there has no start time to read.
    EventPointer eventOn(QDate day) const
    {
        for (const EventPointer &event : data.events) {
            if (event->startAt()->date() == day)
                return event;
        }
        return {};
    }
    // Gives the first of the eight tasks due that day, so for cell 6 the one with id "t6-0", or
    // null for a day that is not a corner. Days are compared as ISO text, the form in which tasks
    // keep them.
    TaskPointer taskOn(QDate day) const
    {
        for (const TaskPointer &task : data.tasks) {
            if (task->dueDateKey() == day.toString(Qt::ISODate))
                return task;
        }
        return {};
    }
};

// The sides of `stop`, focused in `window`, along whose middle half the
// ring does not show: in the four pixels outside its edge or, where it has
// no room there, the four inside.
QStringList sidesWithoutRing(QWidget &window, QWidget &stop)
{
    // Grabbing the window, not the stop alone, gets what surrounds the stop into the picture, and
    // with it any clipping or painting over of the ring. RGB32 drops transparency, so that colours
    // can be compared directly.
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = shown.devicePixelRatio();
    // Pixels are matched by colour name, so only the exact ring colour counts. A pixel blended
    // with its background by smoothing does not, and a ring needs at least one full-strength pixel
    // across its width.
    const QString ring = DorvikPalette::focusRing(QApplication::palette()).name();
    const QRect control(stop.mapTo(&window, QPoint()), stop.size());
    // Tells whether at least one pixel of the band has the ring's colour. Coordinates are in the
    // window's logical pixels and are multiplied by the scale for the image, so at scale 2 the
    // point (10, 5) reads image pixel (20, 10). Points outside the image are passed over, which is
    // how a stop flush with the window's edge is judged by its inner pixels alone.
    const auto ringIn = [&](const QRect &band) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x) {
                const QPoint pixel(int(x * scale), int(y * scale));
                if (shown.rect().contains(pixel) && QColor(shown.pixel(pixel)).name() == ring)
                    return true;
            }
        }
        return false;
    };
    // Walks along a side one pixel at a time and fails at the first place without ring colour, so
    // a ring with a gap counts as missing. An empty stretch passes: a control less than four
    // pixels high has no rows to test on its left and right.
    const auto along = [&](int from, int to, auto band) {
        for (int at = from; at < to; ++at) {
            if (!ringIn(band(at)))
                return false;
        }
        return true;
    };
    // A quarter of the length to either side of the middle gives the middle half, leaving out the
    // corners, where a rounded ring curves away. For a control 40 pixels high, 20 rows are tested.
    const QPoint middle = control.center();
    const int rows = control.height() / 4;
    const int columns = control.width() / 4;
    // Each band is eight pixels deep, four outside and four inside the edge. QRect's right() and
    // bottom() name the last pixel that belongs to the control, so those bands start at minus 3:
    // with right() at 99 the band covers 96 to 103, that is 96 to 99 inside and 100 to 103
    // outside.
    const std::pair<const char *, bool> sides[] = {
        {"left", along(middle.y() - rows, middle.y() + rows,
                       [&](int y) { return QRect(control.left() - 4, y, 8, 1); })},
        {"right", along(middle.y() - rows, middle.y() + rows,
                        [&](int y) { return QRect(control.right() - 3, y, 8, 1); })},
        {"top", along(middle.x() - columns, middle.x() + columns,
                      [&](int x) { return QRect(x, control.top() - 4, 1, 8); })},
        {"bottom", along(middle.x() - columns, middle.x() + columns,
                         [&](int x) { return QRect(x, control.bottom() - 3, 1, 8); })}};
    QStringList missing;
    for (const auto &[name, shows] : sides) {
        if (!shows)
            missing.append(QString::fromLatin1(name));
    }
    return missing;
}

// Whether a popup of `size` has room beside `anchor` inside `area`.
bool hasRoomBeside(const QRect &anchor, const QSize &size, const QRect &area)
{
    // The distance a popover keeps from its anchor is taken from the frame class, so this check
    // follows along if that distance changes.
    const int gap = DetailPopoverFrame::anchorGap;
    // Because right() is the last pixel inside, no correction by one is needed. With an anchor
    // ending at 149, an area ending at 1279 and a gap of 6, the room is 1279 - 149 - 6 = 1124
    // pixels.
    const bool roomRight = area.right() - anchor.right() - gap >= size.width();
    const bool roomLeft = anchor.left() - gap - area.left() >= size.width();
    // Height is compared with the whole area and not with the space below the anchor, since a
    // popover may be moved up to fit.
    return size.height() <= area.height() && (roomRight || roomLeft);
}

} // namespace

// Registers the enum with Qt's meta-type system, through which the rows of footnoteAndFooter carry
// it. The macro specialises a Qt template, so it stands in the global namespace, after the unnamed
// one has closed.
Q_DECLARE_METATYPE(Recurrence)

class CalendarPopoversTest : public QObject
{
    Q_OBJECT

    QList<QUrl> m_opened;

private Q_SLOTS:
    // Runs once before the tests. Zone and locale are fixed because the expected values depend on
    // them: record times are given as Tokyo wall-clock times, and a day's title is compared as
    // "5月5日 月曜日" whatever the machine is set to.
    void initTestCase()
    {
        useZone("Asia/Tokyo");
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        DorvikTheme::installApplicationLook();
        // Links a popover opens arrive in m_opened, where tests count and compare them. The sink
        // is set for the whole run and captures the test object, which lives as long as the run
        // does.
        DetailLinkOpener::setSink([this](const QUrl &url) { m_opened.append(url); });
    }

    // Called before each test function and again before each of its data rows, so that a row can
    // expect exactly one opened link without seeing those of the row before it.
    void init() { m_opened.clear(); }

    void bodyCapFollowsScreenAndEditing_data()
    {
        QTest::addColumn<double>("screenHeight");
        QTest::addColumn<bool>("isEditable");
        QTest::addColumn<double>("cap");
        // The rows pin three ranges. At 900 the cap follows the screen, at 2000 it has reached its
        // upper limit, and at 250 it rests on a floor of 160. In the first two an editable event
        // gets 70 less than a read-only one (780 against 710, 820 against 750); at the floor that
        // difference vanishes.
        QTest::newRow("900, editable") << 900.0 << true << 710.0;
        QTest::newRow("900, read-only") << 900.0 << false << 780.0;
        QTest::newRow("2000, editable") << 2000.0 << true << 750.0;
        QTest::newRow("2000, read-only") << 2000.0 << false << 820.0;
        QTest::newRow("250, editable") << 250.0 << true << 160.0;
        QTest::newRow("250, read-only") << 250.0 << false << 160.0;
    }

    void bodyCapFollowsScreenAndEditing()
    {
        QFETCH(double, screenHeight);
        QFETCH(bool, isEditable);
        QFETCH(double, cap);
        QCOMPARE(DetailBodyHeight::cap(screenHeight, isEditable), cap);
        // The same cap is checked twice, once from the function and once from a popover given that
        // screen height, so that a popover passing the wrong height or the wrong editable flag is
        // noticed.
        auto inputs = inputsFor(timedEvent(u"e"_s, u"会議"_s), isEditable);
        inputs.screenHeight = screenHeight;
        EventDetailPopover popover(inputs, nullptr);
        QCOMPARE(popover.bodyCap(), cap);
        // Reports content far taller than any of the caps, so that the body's height has to stop
        // at the cap and not follow the content.
        popover.applyMeasuredHeight(5000);
        QCOMPARE(popover.bodyHeight(), int(cap));
    }

    void measuredHeightIgnoresOnePixel_data()
    {
        QTest::addColumn<double>("reported");
        QTest::addColumn<double>("measured");
        // The starting height is 320. A report of 321 is only one pixel more and changes nothing,
        // while 321.5 passes that tolerance and is rounded up to 322. Rounding up keeps the last
        // fraction of a line in view: 200.2 becomes 201. A report of 0 means that nothing has been
        // measured, so the height stays.
        QTest::newRow("exactly 1 more") << 321.0 << 320.0;
        QTest::newRow("1.5 more, rounded up") << 321.5 << 322.0;
        QTest::newRow("nothing measured") << 0.0 << 320.0;
        QTest::newRow("smaller") << 200.2 << 201.0;
    }

    void measuredHeightIgnoresOnePixel()
    {
        QFETCH(double, reported);
        QFETCH(double, measured);
        // Computes one step from the initial height. Whether repeated reports settle is not tried
        // here, only how a single one is taken or ignored.
        QCOMPARE(DetailBodyHeight::next(DetailBodyHeight::initial, reported), measured);
    }

    void guestListShowsTwentyThenAll_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rowsFirst");
        QTest::addColumn<QString>("button");
        // The two sides of the limit. Twenty guests fit with no button, which the row states as an
        // empty text; the twenty-first stays hidden and is counted on the button as "残り1名を表示".
        QTest::newRow("20 guests") << 20 << 20 << QString();
        QTest::newRow("21 guests") << 21 << 20 << u"残り1名を表示"_s;
    }

    void guestListShowsTwentyThenAll()
    {
        QFETCH(int, count);
        QFETCH(int, rowsFirst);
        QFETCH(QString, button);
        EventCollaborationDetails details(EventCollaboration::fromJson(withGuests(count)));
        // Guest rows sit inside a group, and visibleCount does not count rows of a collapsed one,
        // so the group is opened before counting.
        expandAll(details);
        QCOMPARE(details.findChild<DisclosureGroup *>(u"guestGroup"_s)->toggleButton()->text(),
                 u"参加者（取得分%1名）"_s.arg(count));
        QCOMPARE(visibleCount(details, u"guestRow"_s), rowsFirst);
        auto *more = details.findChild<QPushButton *>(u"moreGuestsButton"_s);
        // A missing button is turned into an empty text, so one comparison covers both that the
        // button is absent and what it says.
        QCOMPARE(more ? more->text() : QString(), button);
        if (!more)
            return;
        // After the click the remaining rows join the first twenty, and the button hides since it
        // has nothing left to offer. The group's title gives the full count from the start, also
        // while a row is still held back.
        QTest::mouseClick(more, Qt::LeftButton);
        QCOMPARE(visibleCount(details, u"guestRow"_s), count);
        QVERIFY(!more->isVisibleTo(&details));
    }

    void guestTagsInOrder()
    {
        // The flags are set in another order than the tags are expected in, and clearing the
        // middle one must close the gap without leaving a separator behind: organiser, optional,
        // this calendar becomes organiser, this calendar.
        RemoteEventAttendee attendee;
        attendee.isSelf = true;
        attendee.optional = true;
        attendee.organizer = true;
        QCOMPARE(EventCollaborationDetails::guestTags(attendee),
                 u"主催者・任意参加・このカレンダー"_s);
        attendee.optional = false;
        QCOMPARE(EventCollaborationDetails::guestTags(attendee), u"主催者・このカレンダー"_s);
    }

    void joinTitleByHost_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("title");
        QTest::newRow("meet") << u"https://meet.google.com/abc-defg-hij"_s
                              << u"Google Meetに参加"_s;
        // Host names do not depend on case, so this address has to be recognised as Google Meet as
        // well. The host under the button is then expected in small letters, because QUrl lowers
        // the host when it parses the address.
        QTest::newRow("meet in capitals")
            << u"https://MEET.GOOGLE.COM/abc"_s << u"Google Meetに参加"_s;
        QTest::newRow("other host")
            << u"https://zoom.example.com/j/1"_s << u"オンライン会議に参加"_s;
    }

    void joinTitleByHost()
    {
        QFETCH(QString, uri);
        QFETCH(QString, title);
        // The smallest conference that offers a join button: one entry point of type video with an
        // address.
        const QJsonObject entry{{u"entryPointType"_s, u"video"_s}, {u"uri"_s, uri}};
        const QJsonObject info{
            {u"conferenceData"_s, QJsonObject{{u"entryPoints"_s, QJsonArray{entry}}}}};
        EventCollaborationDetails details(EventCollaboration::fromJson(info));
        auto *join = details.findChild<QPushButton *>(u"joinButton"_s);
        QVERIFY(join);
        QCOMPARE(join->text(), title);
        QCOMPARE(details.findChild<QLabel *>(u"joinHost"_s)->text(), QUrl(uri).host());
        QTest::mouseClick(join, Qt::LeftButton);
        QCOMPARE(m_opened.size(), 1);
    }

    void attachmentWithoutSecureLinkCannotOpen_data()
    {
        QTest::addColumn<QJsonValue>("fileUrl");
        QTest::addColumn<bool>("opens");
        // Only an https address without a user name or password gives a link. The other rows fail
        // on the scheme, on the credentials before the host, or on there being no address at all.
        QTest::newRow("https") << QJsonValue(u"https://drive.google.com/file/1"_s) << true;
        QTest::newRow("http") << QJsonValue(u"http://drive.google.com/file/1"_s) << false;
        QTest::newRow("user and password")
            << QJsonValue(u"https://me:pw@drive.google.com/1"_s) << false;
        QTest::newRow("script") << QJsonValue(u"javascript:alert(1)"_s) << false;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
    }

    void attachmentWithoutSecureLinkCannotOpen()
    {
        QFETCH(QJsonValue, fileUrl);
        QFETCH(bool, opens);
        // The title holds a tag and an ampersand, so it would look different if it were read as
        // markup or if the ampersand were taken for a keyboard shortcut.
        QJsonObject attachment{{u"title"_s, u"<img src=x> & 資料"_s}};
        // The row "missing" leaves the key out of the object altogether, the way an attachment
        // without an address arrives, in place of storing an empty value.
        if (!fileUrl.isUndefined())
            attachment.insert(u"fileUrl"_s, fileUrl);
        EventCollaborationDetails details(
            EventCollaboration::fromJson(QJsonObject{{u"attachments"_s, QJsonArray{attachment}}}));
        expandAll(details);
        auto *link = details.findChild<DetailLinkButton *>(u"attachmentLink"_s);
        // Link and notice exclude each other: either the title is a link button, or it is a plain
        // label with the reason beside it. Checking both in every row catches an attachment that
        // shows neither or both.
        QCOMPARE(bool(link), opens);
        QCOMPARE(visibleTexts(details, u"attachmentNotice"_s),
                 opens ? QStringList() : QStringList{u"有効なHTTPSリンクがないため開けません"_s});
        if (link) {
            QCOMPARE(link->title(), u"<img src=x> & 資料"_s);
            QTest::mouseClick(link, Qt::LeftButton);
            QCOMPARE(m_opened, (QList<QUrl>{QUrl(fileUrl.toString())}));
        } else {
            QCOMPARE(visibleTexts(details, u"attachmentTitle"_s),
                     QStringList{u"<img src=x> & 資料"_s});
        }
    }

    void footnoteAndFooter_data()
    {
        QTest::addColumn<bool>("isEditable");
        QTest::addColumn<Recurrence>("recurrence");
        QTest::addColumn<QString>("footnote");
        QTest::addColumn<QString>("occurrenceNote");
        QTest::addColumn<bool>("footer");
        const QString none;
        const QString occurrenceEdit = EventSeriesBanner::occurrenceText;
        // Columns are the editable flag, the kind of event, the object name of the expected
        // footnote, the text of the occurrence note, and whether there is a footer. A whole series
        // has its own footnote and no footer even when it is editable; an occurrence behaves like
        // a single event, with a note added.
        QTest::newRow("editable single") << true << Recurrence::none << none << none << true;
        QTest::newRow("editable series")
            << true << Recurrence::series << u"seriesFootnote"_s << none << false;
        // "編集" changes this occurrence only, as the editor says.
        QTest::newRow("editable occurrence")
            << true << Recurrence::occurrence << none << occurrenceEdit << true;
        QTest::newRow("read-only single")
            << false << Recurrence::none << u"readOnlyFootnote"_s << none << false;
        QTest::newRow("read-only series")
            << false << Recurrence::series << u"seriesFootnote"_s << none << false;
        QTest::newRow("read-only occurrence")
            << false << Recurrence::occurrence << u"readOnlyFootnote"_s << u"繰り返し予定"_s
            << false;
    }

    void footnoteAndFooter()
    {
        QFETCH(bool, isEditable);
        QFETCH(Recurrence, recurrence);
        QFETCH(QString, footnote);
        QFETCH(QString, occurrenceNote);
        QFETCH(bool, footer);
        const auto event = timedEvent(u"e"_s, u"定例"_s);
        // What makes an event a series is a rule of its own; what makes it an occurrence is the id
        // of the series it belongs to. A single event has neither, and the two conditions are not
        // set together here.
        if (recurrence == Recurrence::series)
            event->setRecurrenceJSON(u"[\"RRULE:FREQ=WEEKLY\"]"_s);
        if (recurrence == Recurrence::occurrence)
            event->setRecurringEventID(u"series"_s);
        EventDetailPopover popover(inputsFor(event, isEditable), nullptr);
        QCOMPARE(popover.showsFooter(), footer);
        // Looks for the footer widget itself as well as asking showsFooter(), so that the answer
        // and what was really built cannot drift apart.
        QCOMPARE(bool(popover.findChild<QWidget *>(u"eventDetailFooter"_s)), footer);
        // Both footnotes are looked up in each row, so that a row expecting one also proves the
        // other absent, and a row with an empty name proves that there is none.
        QCOMPARE(bool(popover.findChild<QLabel *>(u"seriesFootnote"_s)),
                 footnote == u"seriesFootnote"_s);
        QCOMPARE(bool(popover.findChild<QLabel *>(u"readOnlyFootnote"_s)),
                 footnote == u"readOnlyFootnote"_s);
        const auto *note = popover.findChild<QLabel *>(u"occurrenceNote"_s);
        QCOMPARE(note ? note->text() : QString(), occurrenceNote);
        // The footer's room is kept whenever the event is editable.
        QCOMPARE(popover.bodyCap(), DetailBodyHeight::cap(800, isEditable));
    }

    void pendingDetailsHint_data()
    {
        QTest::addColumn<QString>("remoteID");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<bool>("hint");
        // All rows have the same empty details, "{}". What decides is therefore the id and the
        // synced flag: the hint appears only for an event that did not originate here and whose
        // details have not been fetched yet.
        QTest::newRow("made here, unconfirmed") << u"local-1"_s << false << false;
        QTest::newRow("synced event, details not fetched") << u"abc"_s << false << true;
        QTest::newRow("details fetched, none there") << u"abc"_s << true << false;
    }

    void pendingDetailsHint()
    {
        QFETCH(QString, remoteID);
        QFETCH(bool, synced);
        QFETCH(bool, hint);
        const auto event = timedEvent(remoteID, u"会議"_s);
        // An empty object is ambiguous by itself: it may mean that details have not arrived or
        // that there are none. The flag set here tells the two apart.
        event->setCollaborationSynced(synced);
        event->setCollaborationJSON(u"{}"_s);
        EventDetailPopover popover(inputsFor(event), nullptr);
        QCOMPARE(bool(popover.findChild<QLabel *>(u"pendingDetailsHint"_s)), hint);
    }

    void calendarWebLinkOnlyForExactHosts_data()
    {
        QTest::addColumn<QString>("webURL");
        QTest::addColumn<bool>("shown");
        QTest::newRow("calendar host")
            << u"https://calendar.google.com/calendar/event?eid=1"_s << true;
        QTest::newRow("main host") << u"https://www.google.com/calendar/event?eid=1"_s << true;
        // The comparison is exact, capitals included. QUrl turns scheme and host into small
        // letters while parsing, so a check made on the parsed address would let this row and the
        // next one through.
        QTest::newRow("scheme in capitals") << u"HTTPS://www.google.com/calendar/event"_s << false;
        QTest::newRow("host in capitals") << u"https://Calendar.google.com/x"_s << false;
        QTest::newRow("other host") << u"https://calendar.example.com/x"_s << false;
        QTest::newRow("sub host") << u"https://evil.calendar.google.com/x"_s << false;
        // What stands before the @ is a user name, not the host. The host of this address is
        // evil.com, although the text starts like a Google address.
        QTest::newRow("user before host") << u"https://www.google.com@evil.com/x"_s << false;
        QTest::newRow("http") << u"http://www.google.com/calendar"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
    }

    void calendarWebLinkOnlyForExactHosts()
    {
        QFETCH(QString, webURL);
        QFETCH(bool, shown);
        // The rule is tested alone first and then through the popover, so that a failure shows
        // whether the rule or its use is at fault.
        QCOMPARE(bool(CalendarWebLink::url(webURL)), shown);
        const auto event = timedEvent(u"e"_s, u"定例"_s);
        event->setRecurrenceJSON(u"[\"RRULE:FREQ=DAILY\"]"_s);
        event->setWebURL(webURL);
        EventDetailPopover popover(inputsFor(event), nullptr);
        auto *link = popover.findChild<DetailLinkButton *>(u"calendarWebLink"_s);
        QCOMPARE(bool(link), shown);
        if (!link)
            return;
        QTest::mouseClick(link, Qt::LeftButton);
        // Compares the address itself as well as the number of calls: the link must open unchanged
        // and once.
        QCOMPARE(m_opened, (QList<QUrl>{QUrl(webURL)}));
    }

    // The footer's buttons close the popover at once and act on the next turn, once.
    void footerClosesThenActsOnce_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("call");
        QTest::newRow("edit") << u"editButton"_s << u"editEvent e"_s;
        QTest::newRow("delete") << u"deleteButton"_s << u"deleteEvent e"_s;
    }

    void footerClosesThenActsOnce()
    {
        QFETCH(QString, button);
        QFETCH(QString, call);
        // Goes through a real canvas and not a bare popover, because the closing, the delayed
        // action and the release of the popover take place between the canvas and what it has
        // opened.
        ManualClock clock(at(u"2025-05-05"_s, u"08:00"_s));
        WeekTimeGridCanvas canvas(clock);
        Calls calls;
        canvas.setActions(calls.actions());
        canvas.setData(weekData({}, {timedEvent(u"e"_s, u"会議"_s)}));
        canvas.resize(800, 1400);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        // With one event there is one block, so first() below is that event's block, and its
        // centre is a point where the click is sure to meet it.
        QCOMPARE(canvas.blocks().size(), 1);
        QTest::mouseClick(&canvas, Qt::LeftButton, {},
                          canvas.blocks().first().rect().center().toPoint());
        EventDetailPopover *popover = canvas.popovers().eventPopover();
        QVERIFY(popover);
        QVERIFY(popover->isVisible());
        auto *pressed = popover->findChild<QPushButton *>(button);
        QTest::mouseClick(pressed, Qt::LeftButton);
        // Right after the press the popover is gone from the screen, but the action has not run
        // yet. That order lets an action open an editor without the popover still standing in
        // front of it.
        QVERIFY(!popover->isVisible());
        QVERIFY(calls.log.isEmpty());
        // Presses the hidden button again before events are processed, as a fast double click
        // would. The button still exists at this point because the popover is only hidden; the
        // second press must not queue a second call.
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(calls.log, QStringList{call});
        // Once the turn has passed, the canvas no longer holds the popover. Pointers to it or to
        // its buttons must not be used from here on.
        QVERIFY(!canvas.popovers().eventPopover());
        // A further turn gives a wrongly queued second call the chance to show up in the log.
        QCoreApplication::processEvents();
        QCOMPARE(calls.log.size(), 1);
    }

    // A footer button the keys stand on acts on Return and Enter as on Space,
    // as a focused button does in the editors.
    void focusedButtonActsOnReturn_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("call");
        // Three keys for two buttons make six rows. A QPushButton answers Space by itself, but
        // Return and Enter only when it is a default or auto-default button, so each key needs a
        // row of its own.
        for (const auto &[name, key] : {std::pair(u"Return"_s, int(Qt::Key_Return)),
                                        {u"Enter"_s, int(Qt::Key_Enter)},
                                        {u"Space"_s, int(Qt::Key_Space)}}) {
            QTest::newRow(qPrintable(u"edit, "_s + name)) << u"editButton"_s << key << u"edit"_s;
            QTest::newRow(qPrintable(u"delete, "_s + name))
                << u"deleteButton"_s << key << u"remove"_s;
        }
    }

    // A timed event's popover, shown, that records its edit and remove calls.
    std::unique_ptr<EventDetailPopover> shownRecordingPopover(QStringList &calls)
    {
        // Qt Test does not run this function as a test, although it stands among the private
        // slots, because it takes a parameter and returns a value.
        auto inputs = inputsFor(timedEvent(u"e"_s, u"会議"_s));
        inputs.allowsDeletion = true;
        // The actions write into the caller's list by reference, so that list has to outlive the
        // popover. Callers declare the list first, which makes the popover the first of the two to
        // be destroyed.
        inputs.edit = [&calls] { calls.append(u"edit"_s); };
        inputs.remove = [&calls] { calls.append(u"remove"_s); };
        auto popover = std::make_unique<EventDetailPopover>(inputs, nullptr);
        popover->showBeside(QRect(100, 100, 40, 20));
        // QVERIFY cannot be used here, as it leaves a function with a plain return. Failure is
        // handed back as null, and callers have to check for it before they go on.
        if (!QTest::qWaitForWindowExposed(popover.get()))
            return nullptr;
        QCoreApplication::processEvents();
        return popover;
    }

    void focusedButtonActsOnReturn()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(QString, call);
        QStringList calls;
        std::unique_ptr<EventDetailPopover> popover = shownRecordingPopover(calls);
        QVERIFY(popover);
        auto *pressed = popover->findChild<QPushButton *>(button);
        QVERIFY(pressed);
        // The key goes to the button itself, so focus is set first to match what a user has after
        // reaching it by Tab.
        pressed->setFocus(Qt::TabFocusReason);
        QTest::keyClick(pressed, Qt::Key(key));
        // The action runs on a later turn, so the comparison is retried while events are
        // processed. Comparing at once would find the list still empty.
        QTRY_COMPARE(calls, QStringList{call});
        QVERIFY(!popover->isVisible());
    }

    // The keyboard starts on the title, where a reader starts too: a text,
    // not a control, so that Space or Return acts on nothing; Tab then goes
    // on to the controls.
    void popoverOpensOnItsTitleWithNoControlFocused()
    {
        QStringList calls;
        std::unique_ptr<EventDetailPopover> popover = shownRecordingPopover(calls);
        QVERIFY(popover);
        // Focus is read from the application and not from the popover, which also shows that the
        // popover really received the keyboard when it opened.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QCOMPARE(focused->objectName(), u"eventTitle"_s);
        QVERIFY(qobject_cast<QLabel *>(focused));
        // Neither key may reach a footer button from the title. Events are processed before the
        // check because an action would be recorded only on a later turn; an immediate check would
        // pass even if one had been queued.
        QTest::keyClick(focused, Qt::Key_Space);
        QTest::keyClick(focused, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(calls.isEmpty());
        QVERIFY(popover->isVisible());
        QTest::keyClick(focused, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget());
        // Tab must neither leave the popover nor land on another text: the next stop has to be a
        // button inside it.
        QVERIFY(popover->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(qobject_cast<QAbstractButton *>(QApplication::focusWidget()));
    }

    void everyStopShowsItsWholeRing_data()
    {
        QTest::addColumn<QString>("popover");
        QTest::addColumn<DorvikTheme::ColorScheme>("scheme");
        // Three ways to open in two colour schemes make six rows. The refreshed row opens the same
        // task popover and then gives the grid its data again while it is open.
        for (const QString &popover : {u"event"_s, u"task"_s, u"refreshed task"_s}) {
            QTest::addRow("%s light", qPrintable(popover))
                << popover << DorvikTheme::ColorScheme::light;
            QTest::addRow("%s dark", qPrintable(popover))
                << popover << DorvikTheme::ColorScheme::dark;
        }
    }

    // Where the keyboard starts in a popover, the event's title or the
    // task's mark, and at every stop Tab reaches from there, the ring shows
    // on every side, not cut off by the popover's edges or by what lies
    // round the stop.
    void everyStopShowsItsWholeRing()
    {
        QFETCH(QString, popover);
        QFETCH(DorvikTheme::ColorScheme, scheme);
        DorvikTheme::applyColorScheme(scheme);
        // A failing check leaves the function early, so the light scheme is restored by a guard
        // and not by a last line. Otherwise one failure would make the tests after it run in dark
        // colours.
        const auto restore =
            qScopeGuard([] { DorvikTheme::applyColorScheme(DorvikTheme::ColorScheme::light); });
        // Opened by keys from the month grid, whose ring the popover takes over.
        Calls calls;
        ManualClock clock(at(u"2025-05-05"_s, u"08:00"_s));
        MonthCalendarGrid grid(clock);
        grid.setActions(calls.actions());
        CalendarGridData data;
        for (int i = 0; i < 42; ++i)
            data.days.append(QDate(2025, 4, 27).addDays(i));
        data.tasks = {task(u"t"_s, u"請求書を送る"_s)};
        data.events = {timedEvent(u"e"_s, u"会議"_s)};
        data.writableCalendarIDs = {u"mine"_s};
        grid.setData(data);
        grid.setMonth(at(u"2025-05-05"_s, u"08:00"_s));
        grid.resize(900, 700);
        grid.show();
        // Focus and key presses need an active window, being exposed is not enough. Without the
        // wait below, setFocus could come too early and the popover would not take over a visible
        // ring.
        QApplication::setActiveWindow(&grid);
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        grid.setFocus(Qt::TabFocusReason);
        // True for both "task" and "refreshed task".
        const bool wantsTask = popover.endsWith(u"task");
        DetailPopoverFrame *frame = nullptr;
        // Monday holds one task and one event, and the test does not assume which of them the keys
        // reach first. Each round presses Return and looks whether the wanted popover has opened;
        // if not, it closes what did open and moves down. After three rounds without success, the
        // check below the loop fails.
        for (int step = 0; step < 3 && !frame; ++step) {
            QTest::keyClick(&grid, Qt::Key_Return);
            // The two popovers are different classes, so one side is cast to their common base to
            // give the conditional expression a single type.
            frame = wantsTask ? static_cast<DetailPopoverFrame *>(grid.popovers().taskPopover())
                              : grid.popovers().eventPopover();
            if (!frame) {
                if (QWidget *other = QApplication::activePopupWidget())
                    QTest::keyClick(other, Qt::Key_Escape);
                // Lets the closing of the wrong popover finish before the next key, so that Down
                // goes to a grid that has the keyboard again.
                QCoreApplication::processEvents();
                QTest::keyClick(&grid, Qt::Key_Down);
            }
        }
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        // Handling one event can post another, for instance when a measured height leads to a new
        // layout. Several turns are given so that sizes and focus have settled before anything is
        // measured.
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        if (popover == u"refreshed task") {
            // The task changed while its popover is open: ticked from it, or
            // synced. The popover shows the new values around the same mark,
            // which keeps the keys.
            const QPointer<QWidget> mark = QApplication::focusWidget();
            QCOMPARE(mark->objectName(), u"taskCompletionMark"_s);
            // Passing data to the grid again is what makes it refresh an open popover. The repaint
            // and the turns after it let the refresh finish before the comparison.
            grid.setData(data);
            grid.repaint();
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            // The frame has to be the same object as before: closing it and opening another would
            // lose the place of the keys.
            QCOMPARE(static_cast<DetailPopoverFrame *>(grid.popovers().taskPopover()), frame);
            QVERIFY(mark);
            QCOMPARE(QApplication::focusWidget(), mark.data());
        }
        QWidget *first = QApplication::focusWidget();
        QVERIFY(first);
        QVERIFY(frame->isAncestorOf(first));
        const QString folder = QCoreApplication::applicationDirPath() + u"/popover-shots"_s;
        QDir().mkpath(folder);
        // The picture is named after the row with blanks replaced, for example
        // "first-stop-refreshed-task-light.png". Its result is not checked; the picture is there
        // to look at when the ring test fails.
        frame->grab().save(folder + u"/first-stop-"_s +
                           QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-') +
                           u".png"_s);
        // Then every stop Tab reaches in the popover, round to the first.
        QStringList unringed;
        QWidget *stop = first;
        // The limit keeps a tab order that never returns to its start from looping forever. If the
        // first stop has not come round within 20 presses, the comparison after the loop fails.
        for (int tab = 0; tab < 20; ++tab) {
            // The ring is drawn only for the widget that has the keyboard, so a stop is examined
            // before Tab moves on. Misses are collected instead of ending the test, and a failure
            // then names each stop with its sides.
            if (const QStringList sides = sidesWithoutRing(*frame, *stop); !sides.isEmpty())
                unringed.append(
                    u"%1 %2: %3"_s.arg(QString::fromLatin1(stop->metaObject()->className()),
                                       stop->objectName(), sides.join(u", "_s)));
            QTest::keyClick(stop, Qt::Key_Tab);
            QCoreApplication::processEvents();
            stop = QApplication::focusWidget();
            // Focus must stay within the popover on the whole way round; a stop outside it could
            // not be mapped into the picture of the frame.
            QVERIFY(stop && frame->isAncestorOf(stop));
            if (stop == first)
                break;
        }
        QCOMPARE(stop, first);
        QVERIFY2(unringed.isEmpty(), qPrintable(unringed.join(u"; "_s)));
    }

    void bodyIsAStopOnlyWhileItScrolls_data()
    {
        QTest::addColumn<QString>("popover");
        QTest::addColumn<int>("noteLines");
        QTest::addColumn<bool>("scrolls");
        for (const QString &popover : {u"event"_s, u"task"_s}) {
            // Two lines leave the body with nothing to scroll; 120 lines are more than it may grow
            // to, so it has to scroll.
            QTest::addRow("%s, all in view", qPrintable(popover)) << popover << 2 << false;
            QTest::addRow("%s, long notes", qPrintable(popover)) << popover << 120 << true;
        }
    }

    // Tab stops on a popover's body where the keys scroll it, and nowhere
    // else: with everything in view, the body was a stop after the last
    // control that did nothing with the keys.
    void bodyIsAStopOnlyWhileItScrolls()
    {
        QFETCH(QString, popover);
        QFETCH(int, noteLines);
        QFETCH(bool, scrolls);
        std::unique_ptr<DetailPopoverFrame> frame;
        QString bodyName;
        // Both popovers are held through their common base, so everything after this branch is
        // written once. Event notes are HTML and break lines with a tag, while task notes are
        // plain text and use line breaks.
        if (popover == u"event") {
            const auto event = timedEvent(u"e"_s, u"会議"_s);
            event->setNotes(u"議題<br>"_s.repeated(noteLines));
            auto inputs = inputsFor(event);
            inputs.edit = [] {};
            frame = std::make_unique<EventDetailPopover>(inputs, nullptr);
            bodyName = u"eventDetailBody"_s;
        } else {
            const auto made = task(u"t"_s, u"請求書を送る"_s);
            made->setNotes(u"メモ\n"_s.repeated(noteLines));
            frame = std::make_unique<TaskDetailPopover>(
                made, [] {}, [] {}, nullptr);
            bodyName = u"taskDetailBody"_s;
        }
        // The scroll range exists only after the popover has been laid out at its real size, so it
        // is shown and given some turns before the range is read.
        frame->showBeside(QRect(100, 100, 40, 20));
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QApplication::setActiveWindow(frame.get());
        for (int turn = 0; turn < 5; ++turn)
            QCoreApplication::processEvents();
        auto *body = frame->findChild<QScrollArea *>(bodyName);
        QVERIFY(body);
        // Confirms the premise of the row first. If the notes happened to fit or not to fit
        // against expectation, the tab check below would say nothing.
        QCOMPARE(body->verticalScrollBar()->maximum() > 0, scrolls);

        const QList<QWidget *> stops = tabChain(*frame);
        // More than one stop rules out an empty or broken chain, in which the absence of the body
        // would prove nothing.
        QVERIFY(stops.size() > 1);
        QCOMPARE(stops.contains(body), scrolls);
        QCOMPARE(idleStops(stops), QStringList());
    }

    void popoverStaysOnScreen()
    {
        const QRect screen(0, 0, 1280, 800);
        const QSize size(420, 500);
        // There is room on the right: the anchor covers x 100 to 149, so the popover starts at 100
        // + 50 + 6 = 156, level with the anchor's top.
        QCOMPARE(DetailPopoverFrame::placement(QRect(100, 100, 50, 20), size, screen),
                 QPoint(156, 100));
        // On the right only 1280 - 1156 = 124 pixels are left for a width of 420, so it goes to
        // the left, at 1100 - 6 - 420 = 674. A height of 500 from y 600 would end at 1100, so the
        // top moves up to 800 - 500 = 300.
        QCOMPARE(DetailPopoverFrame::placement(QRect(1100, 600, 50, 20), size, screen),
                 QPoint(1100 - 6 - 420, 300));
        // Without a known screen there is nothing to fit into, and the popover takes its place on
        // the right of the anchor.
        QCOMPARE(DetailPopoverFrame::placement(QRect(100, 100, 50, 20), size, std::nullopt),
                 QPoint(156, 100));
    }

    // A window at each corner of the screen, and one that leaves room on the
    // screen beyond its right edge: the event, task and day popovers of the
    // corner cell open beside it, whole on the screen, and inside the window
    // wherever a side of the cell has room there.
    void popoversAtTheScreensCorners_data()
    {
        QTest::addColumn<Qt::Corner>("corner");
        QTest::addColumn<QSize>("windowSize");
        QTest::addColumn<int>("cell");
        QTest::addColumn<DorvikTheme::ColorScheme>("scheme");
        const QSize window(600, 500);
        for (const auto scheme :
             {DorvikTheme::ColorScheme::light, DorvikTheme::ColorScheme::dark}) {
            const char *look = scheme == DorvikTheme::ColorScheme::light ? "light" : "dark";
            // addRow builds the row's name from the place and the scheme. The lambda returns a
            // reference, as the values streamed in after the call have to go into the stored row
            // and not into a copy.
            const auto row = [look](const char *where) -> QTestData & {
                return QTest::addRow("%s %s", where, look);
            };
            row("top left") << Qt::TopLeftCorner << window << 0 << scheme;
            row("top right") << Qt::TopRightCorner << window << 6 << scheme;
            row("bottom left") << Qt::BottomLeftCorner << window << 35 << scheme;
            row("bottom right") << Qt::BottomRightCorner << window << 41 << scheme;
            // The window stands at the left edge of the screen, and the cell is the last of its
            // first row. Beside that cell there may be room on the screen but not in the window,
            // which is what separates the two conditions checked at the end.
            row("right edge of a narrow window")
                << Qt::TopLeftCorner << QSize(480, 560) << 6 << scheme;
        }
    }

    void popoversAtTheScreensCorners()
    {
        QFETCH(Qt::Corner, corner);
        QFETCH(QSize, windowSize);
        QFETCH(int, cell);
        QFETCH(DorvikTheme::ColorScheme, scheme);
        DorvikTheme::applyColorScheme(scheme);
        // Restores the light scheme even when a check ends the function early, so that later tests
        // do not inherit the dark one.
        const auto lightAgain =
            qScopeGuard([] { DorvikTheme::applyColorScheme(DorvikTheme::ColorScheme::light); });
        CornerMonth month;
        const QRect available = month.grid.screen()->availableGeometry();
        // Built from the available area and not the full screen, so that panels or a menu bar are
        // left out. moveRight and moveBottom place the last pixel of the window on the last pixel
        // of that area.
        QRect window(QPoint(), windowSize);
        if (corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner)
            window.moveRight(available.right());
        else
            window.moveLeft(available.left());
        if (corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner)
            window.moveBottom(available.bottom());
        else
            window.moveTop(available.top());
        // Without a frame, the geometry that was asked for is the whole window. A title bar would
        // push the contents away from the corner and make the comparison below fail.
        month.grid.setWindowFlag(Qt::FramelessWindowHint);
        month.grid.setGeometry(window);
        month.grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&month.grid));
        QCOMPARE(month.grid.geometry(), window);
        const MonthGridLayout::Cell &shown = month.grid.layout().cells().at(cell);
        // The day popover is opened from the overflow button, which exists only if the cell could
        // not show everything.
        QVERIFY(shown.hiddenCount > 0);

        // Cell rectangles are fractional and relative to the grid, popover geometry is whole and
        // relative to the screen. The rectangle is rounded outwards first, so the anchor covers
        // the cell completely.
        const auto globalRect = [&](const QRectF &rect) {
            const QRect aligned = rect.toAlignedRect();
            return QRect(month.grid.mapToGlobal(aligned.topLeft()), aligned.size());
        };
        const QRect cellRect = month.grid.layout().cells().at(cell).rect.toAlignedRect();
        // The event and task popovers are opened by direct calls with the whole cell as their
        // anchor; the day popover comes from a click and is anchored to the button. The list of
        // pairs below keeps each popover with its own anchor.
        month.grid.popovers().openEvent(month.eventOn(shown.day), cellRect);
        month.grid.popovers().openTask(month.taskOn(shown.day), cellRect);
        QTest::mouseClick(&month.grid, Qt::LeftButton, {}, shown.overflowRect.center().toPoint());
        const QList<std::pair<QWidget *, QRect>> opened{
            {month.grid.popovers().eventPopover(), globalRect(shown.rect)},
            {month.grid.popovers().taskPopover(), globalRect(shown.rect)},
            {month.grid.popovers().dayPopover(), globalRect(shown.overflowRect)}};
        QCoreApplication::processEvents();
        const QString folder = QCoreApplication::applicationDirPath() + u"/popover-corners"_s;
        QDir().mkpath(folder);
        for (const auto &[popover, anchor] : opened) {
            QVERIFY(popover && popover->isVisible());
            const QRect placed = popover->geometry();
            const QString where = u"%1 at %2,%3 %4x%5"_s.arg(popover->objectName())
                                      .arg(placed.x())
                                      .arg(placed.y())
                                      .arg(placed.width())
                                      .arg(placed.height());
            // The one demand without a condition: the popover is whole on the screen. The two
            // after it apply only where hasRoomBeside says that they can be met.
            QVERIFY2(available.contains(placed), qPrintable(where));
            // Staying inside the window is expected if the popover fits beside its anchor there;
            // else it may reach beyond the window's edge.
            if (hasRoomBeside(anchor, placed.size(), window))
                QVERIFY2(window.contains(placed), qPrintable(where));
            // Where the screen has room on either side, the popover must not cover its anchor.
            // Where it has none, overlapping is accepted, since staying on the screen comes first.
            if (hasRoomBeside(anchor, placed.size(), available))
                QVERIFY2(!placed.intersects(anchor), qPrintable(where));
            // The screen as the user sees it: the window and the popover.
            QImage shot(available.size(), QImage::Format_RGB32);
            shot.fill(Qt::darkGray);
            QPainter painter(&shot);
            // Both parts are drawn relative to the corner of the available area, because that
            // corner need not be at 0,0 on the desktop.
            painter.drawPixmap(window.topLeft() - available.topLeft(), month.grid.grab());
            painter.drawPixmap(placed.topLeft() - available.topLeft(), popover->grab());
            // Ends the drawing before the image is read for saving.
            painter.end();
            const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
            // Passing the three values in one call of arg replaces them in a single pass, so a
            // percent sign in the folder's path is not taken for a further place to fill.
            QVERIFY(shot.save(u"%1/%2-%3.png"_s.arg(folder, tag, popover->objectName())));
        }
    }

    // However its size changes after opening, by its layout or by the
    // window system, the popover is placed again for the new size.
    void popoverResizedAfterOpeningStaysOnScreen()
    {
        DayOverflowPopover popover(monday, nullptr);
        const QList<TaskPointer> tasks{task(u"r"_s, u"報告書"_s)};
        popover.setItems(DayItems::dayItems(tasks, {}), weekData(tasks, {}),
                         DorvikThemeAccent::standard());
        const QRect available = popover.screen()->availableGeometry();
        // The anchor lies 200 pixels above the bottom of the screen. At a height of 400 a popover
        // level with it would reach about 200 pixels too far down, so the resize below forces it
        // to move up.
        popover.showBeside(QRect(available.left() + 40, available.bottom() - 200, 40, 20));
        QVERIFY(QTest::qWaitForWindowExposed(&popover));
        popover.resize(popover.width(), 400);
        // Makes sure that the size was really taken. A popover that refused to grow would stay on
        // the screen without having been placed again.
        QCOMPARE(popover.height(), 400);
        QVERIFY(available.contains(popover.geometry()));
    }

    void taskPopoverTexts_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<QString>("shownTitle");
        QTest::addColumn<bool>("deleteEnabled");
        QTest::addColumn<QString>("deleteTip");
        QTest::newRow("assigned")
            << u"資料確認"_s << true << u"資料確認"_s << false
            << u"割り当て元にも影響するため、元のDocs／Chatで確認してください"_s;
        QTest::newRow("untitled") << QString() << false << u"（無題）"_s << true
                                  << u"タスクを削除"_s;
        QTest::newRow("markup") << u"<b>太字</b> & co"_s << false << u"<b>太字</b> & co"_s << true
                                << u"タスクを削除"_s;
    }

    void taskPopoverTexts()
    {
        QFETCH(QString, title);
        QFETCH(bool, assigned);
        QFETCH(QString, shownTitle);
        QFETCH(bool, deleteEnabled);
        QFETCH(QString, deleteTip);
        ManualClock clock(at(u"2025-05-05"_s, u"08:00"_s));
        WeekHeader header(clock);
        Calls calls;
        header.setActions(calls.actions());
        // The title goes in as given, empty or with tags; the placeholder for an untitled task and
        // the plain display have to come from the popover.
        const auto shown = task(u"t"_s, title);
        shown->setAssigned(assigned);
        header.setData(weekData({shown}, {}));
        header.resize(65 + 7 * 120, 218);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        // Column 1 is Monday, and its one card is this task. The click aims at the title, because
        // the card's checkbox would toggle the task and not open its details.
        const WeekTaskCard *card = header.layout().columns().at(1).cards.first().taskCard();
        QTest::mouseClick(&header, Qt::LeftButton, {}, card->titleRect().center().toPoint());
        TaskDetailPopover *popover = header.popovers().taskPopover();
        QVERIFY(popover);
        auto *titleLabel = popover->findChild<QLabel *>(u"taskTitle"_s);
        QCOMPARE(titleLabel->text(), shownTitle);
        // A QLabel left at its default guesses the format from the text and would draw the markup
        // row in bold. The text alone compares equal in both cases, so the format is checked too.
        QCOMPARE(titleLabel->textFormat(), Qt::PlainText);
        auto *remove = popover->findChild<QPushButton *>(u"deleteButton"_s);
        QCOMPARE(remove->isEnabled(), deleteEnabled);
        QCOMPARE(remove->toolTip(), deleteTip);
        QCOMPARE(bool(popover->findChild<QWidget *>(u"taskAssignmentInfo"_s)), assigned);
        // Wrapped text gets its full height at the popover's width: the
        // body scrolls only what the screen cannot hold, and the buttons
        // sit below it.
        auto *body = popover->findChild<QScrollArea *>(u"taskDetailBody"_s);
        QVERIFY(body);
        QCOMPARE(body->height(),
                 body->widget()->layout()->totalHeightForWidth(TaskDetailPopover::popoverWidth));
        QCOMPARE(body->verticalScrollBar()->maximum(), 0);
        // The popover has exactly the height its layout asks for, with neither spare space nor
        // cut-off parts.
        QCOMPARE(popover->height(), popover->layout()->totalSizeHint().height());
        QTest::mouseClick(popover->findChild<QPushButton *>(u"editButton"_s), Qt::LeftButton);
        // The footer's action is delayed until the popover has closed, so the log is empty until
        // events have been processed.
        QCoreApplication::processEvents();
        QCOMPARE(calls.log, QStringList{u"edit t"_s});
    }

    void overflowListsTheWholeDay()
    {
        ManualClock clock(at(u"2025-05-05"_s, u"08:00"_s));
        WeekHeader header(clock);
        Calls calls;
        header.setActions(calls.actions());
        // Five items on one day: two tasks and three all-day events, one of them from a calendar
        // that is not writable.
        const QList<TaskPointer> tasks{task(u"t1"_s, u"報告書"_s), task(u"t2"_s, u"買い物"_s)};
        const QList<EventPointer> events{allDayEvent(u"e1"_s, u"会議資料"_s),
                                         allDayEvent(u"e2"_s, u"出張"_s),
                                         allDayEvent(u"e3"_s, u"祝日"_s, u"other"_s)};
        header.setData(weekData(tasks, events));
        header.resize(65 + 7 * 120, 218);
        header.show();
        QVERIFY(QTest::qWaitForWindowExposed(&header));
        const WeekHeaderLayout::Column &column = header.layout().columns().at(1);
        // At this height the column shows four of the five items, and the fifth is counted in the
        // overflow text. A change of card height or of the header's height above would alter both
        // figures.
        QCOMPARE(column.cards.size(), 4);
        QCOMPARE(column.overflowText, u"ほか 1 件"_s);
        QTest::mouseClick(&header, Qt::LeftButton, {}, column.overflowRect.center().toPoint());
        DayOverflowPopover *popover = header.popovers().dayPopover();
        QVERIFY(popover);
        QStringList listed;
        for (const WeekHeaderCard &card : popover->list()->cards())
            listed.append(card.item().id());
        QStringList expected;
        // The expected order comes from the function that sorts a day's items and is not written
        // out here, so the test asks that the popover lists the same items in the same order,
        // including those the column already shows.
        for (const DayCalendarItem &item : DayItems::dayItems(tasks, events))
            expected.append(item.id());
        QCOMPARE(listed, expected);
        QCOMPARE(popover->findChild<QLabel *>(u"dayOverflowTitle"_s)->text(), u"5月5日 月曜日"_s);

        // A task in the list toggles there and opens its details on top.
        const WeekHeaderCard &first = popover->list()->cards().at(0);
        QVERIFY(first.taskCard());
        // The list is clicked through its own function, with a point in its own coordinates. On
        // the checkbox, the click toggles at once and is in the log without events being
        // processed.
        popover->list()->click(first.taskCard()->checkboxRect().center());
        QCOMPARE(calls.log, QStringList{u"toggle t1"_s});
        popover->list()->click(first.taskCard()->titleRect().center());
        QVERIFY(header.popovers().taskPopover());
        // Opening a task from the list keeps the list open underneath, so closing the details
        // leads back to it.
        QVERIFY(header.popovers().dayPopover());

        // A record that leaves the store takes its details with it.
        header.setData(weekData({tasks.at(1)}, events));
        QVERIFY(!header.popovers().taskPopover());
        QCOMPARE(header.popovers().dayPopover()->list()->cards().size(), 4);
    }

    void monthCellOverflowOpensTheDay()
    {
        ManualClock clock(at(u"2025-05-05"_s, u"08:00"_s));
        MonthCalendarGrid grid(clock);
        CalendarGridData data;
        const QDate first(2025, 4, 27);
        for (int i = 0; i < 42; ++i)
            data.days.append(first.addDays(i));
        for (int i = 0; i < 6; ++i)
            data.tasks.append(task(u"t%1"_s.arg(i), u"タスク%1"_s.arg(i)));
        grid.setData(data);
        grid.setMonth(at(u"2025-05-05"_s, u"08:00"_s));
        grid.resize(840, 720);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Cell 8 counts from Sunday 27 April, eight days before Monday 5 May; the next line
        // confirms it.
        const MonthGridLayout::Cell &cell = grid.layout().cells().at(8);
        QCOMPARE(cell.day, monday);
        QVERIFY(cell.hiddenCount > 0);
        QTest::mouseClick(&grid, Qt::LeftButton, {}, cell.overflowRect.center().toPoint());
        QVERIFY(grid.popovers().dayPopover());
        // The list holds the day's six tasks, those visible in the cell as well as the hidden
        // ones.
        QCOMPARE(grid.popovers().dayPopover()->list()->cards().size(), 6);
        // A task row's details open beside the cell.
        QTest::mouseClick(&grid, Qt::LeftButton, {},
                          cell.rows.first().rect().center().toPoint() + QPoint(20, 0));
        QVERIFY(grid.popovers().taskPopover());
    }

    void overflowShowsItsLastRow_data()
    {
        QTest::addColumn<int>("taskCount");
        QTest::addColumn<int>("eventCount");
        // The rows give lists of 4, 6 and 16 cards. The first is the case of few cards, the last
        // one needs scrolling, so the end of the list is tried both with and without a scroll
        // range.
        QTest::newRow("ほか 2 件") << 4 << 0;
        QTest::newRow("tasks and events") << 3 << 3;
        QTest::newRow("more than the list shows") << 14 << 2;
    }

    // The day's list opened from a crowded month cell shows its last card
    // whole once scrolled to the end, clear of the ring the list draws
    // along its edges while it has the keys, as it has on opening.
    void overflowShowsItsLastRow()
    {
        QFETCH(int, taskCount);
        QFETCH(int, eventCount);
        ManualClock clock(at(u"2025-05-05"_s, u"08:00"_s));
        MonthCalendarGrid grid(clock);
        CalendarGridData data;
        const QDate first(2025, 4, 27);
        for (int i = 0; i < 42; ++i)
            data.days.append(first.addDays(i));
        for (int i = 0; i < taskCount; ++i)
            data.tasks.append(task(u"t%1"_s.arg(i), u"タスク%1"_s.arg(i)));
        for (int i = 0; i < eventCount; ++i)
            data.events.append(allDayEvent(u"e%1"_s.arg(i), u"予定%1"_s.arg(i)));
        grid.setData(data);
        grid.setMonth(at(u"2025-05-05"_s, u"08:00"_s));
        grid.resize(840, 560);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const MonthGridLayout::Cell &cell = grid.layout().cells().at(8);
        // Without a hidden item there would be no button to click, and the test would stop here
        // and not at a missing popover.
        QVERIFY(cell.hiddenCount > 0);
        QTest::mouseClick(&grid, Qt::LeftButton, {}, cell.overflowRect.center().toPoint());
        DayOverflowPopover *popover = grid.popovers().dayPopover();
        QVERIFY(popover);
        QVERIFY(QTest::qWaitForWindowExposed(popover));
        QCoreApplication::processEvents();
        auto *scroll = popover->findChild<QScrollArea *>(u"dayOverflowScroll"_s);
        // For a short list the maximum is 0 and the line changes nothing; for a long one it brings
        // the last card to the lower edge.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        const DayOverflowList *list = popover->list();
        QCOMPARE(list->cards().size(), taskCount + eventCount);
        const QRect last = list->cards().last().rect().toAlignedRect();
        // The ring shows only while the list has the keyboard, so without focus the check for
        // clearance would not test the real situation.
        QVERIFY(list->hasFocus());
        const int ring = GridKeyboardFocus::gridRingBand;
        // The ring lies along the edges of the visible part, so the card has to fit into the
        // viewport less the ring's width on all four sides.
        const QRect clear = scroll->viewport()->rect().adjusted(ring, ring, -ring, -ring);
        // Cards are laid out in the list's coordinates. The list moves within the viewport when
        // scrolled, so mapping from one to the other takes the scroll position into account.
        const QRect inViewport(list->mapTo(scroll->viewport(), last.topLeft()), last.size());
        QVERIFY2(
            clear.contains(inViewport),
            qPrintable(u"%1 in %2"_s.arg(QDebug::toString(inViewport), QDebug::toString(clear))));
        // Being inside the viewport is not enough if the viewport itself is cut off by the
        // popover, so the card is also checked against the popover's own area.
        const QRect inPopover(list->mapTo(popover, last.topLeft()), last.size());
        QVERIFY(popover->rect().contains(inPopover));
    }

    void hostileTextStaysPlain()
    {
        // This text comes with a tag, an ampersand and an image address. It is put into each field
        // that others can fill in: title, place, guest, attachment and organiser.
        const QString markup = u"<b>太字</b> & <img src=\"https://tracker.example/x.png\">"_s;
        const auto event = timedEvent(u"h"_s, markup);
        event->setLocation(markup);
        event->setNotes(
            u"<img src=\"https://tracker.example/y.png\"><script>alert(1)</script>"
            "<a href=\"javascript:alert(1)\">押す</a> <a href=\"https://ok.example/\">安全</a>"_s);
        const QJsonObject attendee{{u"displayName"_s, markup}, {u"email"_s, u"a@example.com"_s}};
        const QJsonObject attachment{{u"title"_s, markup},
                                     {u"fileUrl"_s, u"javascript:alert(1)"_s}};
        event->setCollaborationJSON(
            collaborationText({{u"attendees"_s, QJsonArray{attendee}},
                               {u"attachments"_s, QJsonArray{attachment}},
                               {u"organizer"_s, QJsonObject{{u"displayName"_s, markup}}}}));
        event->setCollaborationSynced(true);
        EventDetailPopover popover(inputsFor(event), nullptr);
        // Groups are opened so that the link buttons clicked at the end can be reached inside
        // them.
        expandAll(popover);
        for (const QLabel *label : popover.findChildren<QLabel *>()) {
            // Goes through the labels of the whole popover and not a list of names, so a label
            // added later is covered too. Empty ones are passed over because their format has no
            // effect.
            if (!label->text().isEmpty())
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QCOMPARE(popover.findChild<QLabel *>(u"eventTitle"_s)->text(), markup);
        QCOMPARE(popover.findChild<QLabel *>(u"eventLocation"_s)->text(), markup);
        QCOMPARE(popover.findChild<QLabel *>(u"organizerName"_s)->text(), markup);
        QCOMPARE(popover.findChild<QLabel *>(u"guestName"_s)->text(), markup);
        QCOMPARE(popover.findChild<QLabel *>(u"attachmentTitle"_s)->text(), markup);
        QVERIFY(!popover.findChild<DetailLinkButton *>(u"attachmentLink"_s));

        auto *notes = popover.findChild<EventNotesReadOnlyView *>();
        QVERIFY(notes);
        QVERIFY(!notes->toPlainText().contains(u"alert"_s));
        // The signal is sent directly, since these addresses may not survive as links in the shown
        // notes. It tests the last check before opening by itself: a script and a local file are
        // dropped, an https address goes through.
        Q_EMIT notes->anchorClicked(QUrl(u"javascript:alert(1)"_s));
        Q_EMIT notes->anchorClicked(QUrl(u"file:///etc/passwd"_s));
        QVERIFY(m_opened.isEmpty());
        Q_EMIT notes->anchorClicked(QUrl(u"https://ok.example/"_s));
        QCOMPARE(m_opened, (QList<QUrl>{QUrl(u"https://ok.example/"_s)}));
        // Last, whatever link buttons the popover offers are pressed, and nothing but https
        // addresses may have been opened.
        for (DetailLinkButton *link : popover.findChildren<DetailLinkButton *>())
            QTest::mouseClick(link, Qt::LeftButton);
        for (const QUrl &url : m_opened)
            QCOMPARE(url.scheme(), u"https"_s);
    }

    // Notes of hundreds of kilobytes show their beginning, so that the
    // popover opens at once; shorter notes show whole.
    void longNotesShowTheirBeginning_data()
    {
        QTest::addColumn<int>("repeats");
        QTest::addColumn<int>("shownLength");
        const int shown = int(EventNotesReadOnlyView::shownLength);
        // One repeat shows as six characters, "議題 資料 " with its blank at the end. Ten make 60, and
        // the final blank is dropped, which leaves 59.
        QTest::newRow("short") << 10 << 59;
        // Cut notes have the fixed number of characters and one more for the "…" that marks the
        // cut.
        QTest::newRow("long") << 50'000 << shown + 1;
    }

    void longNotesShowTheirBeginning()
    {
        QFETCH(int, repeats);
        QFETCH(int, shownLength);
        const auto event = timedEvent(u"e"_s, u"招待"_s);
        event->setNotes(u"<b>議題</b> 資料 "_s.repeated(repeats));
        EventDetailPopover popover(inputsFor(event), nullptr);
        const QString shown = popover.findChild<EventNotesReadOnlyView *>()->toPlainText();
        QCOMPARE(shown.size(), shownLength);
        QVERIFY(shown.startsWith(u"議題 資料 議題"_s));
        // The mark appears only where something was left out; the first row has 10 repeats, so the
        // condition separates the two rows.
        QCOMPARE(shown.endsWith(u"…"_s), repeats > 10);
    }

    // Uses the same two rows, of which the test below reads only the number of repeats.
    void longNotesOpenWhole_data() { longNotesShowTheirBeginning_data(); }

    // "すべて表示" under notes cut short closes the popover and shows them
    // whole in a window of their own.
    void longNotesOpenWhole()
    {
        QFETCH(int, repeats);
        const auto event = timedEvent(u"e"_s, u"招待"_s);
        // The closing word comes after the part that is repeated, so finding it at the end of the
        // window's text proves that nothing was cut there.
        event->setNotes(u"<b>議題</b> 資料 "_s.repeated(repeats) + u"<i>末尾</i>"_s);
        EventDetailPopover popover(inputsFor(event), nullptr);
        // The popover is shown first, as otherwise the later check that it is no longer visible
        // would hold without any click.
        popover.show();
        auto *button = popover.findChild<QToolButton *>(u"wholeNotesButton"_s);
        QCOMPARE(button != nullptr, repeats > 10);
        if (!button)
            return;
        QCOMPARE(button->text(), u"すべて表示"_s);
        // Drawn as a link to press, and reached by Tab.
        QVERIFY(qobject_cast<TextLinkButton *>(button));
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!popover.isVisible());
        EventNotesWindow *window = nullptr;
        // The window opens on a later turn, so the search is repeated until it is found. The
        // assignment in the condition keeps the window that ended the wait.
        QTRY_VERIFY((window = wholeNotesWindow()));
        QCOMPARE(window->windowTitle(), u"招待"_s);
        QCOMPARE(window->view()->toPlainText(), EventNotesDocument(*event->notes()).text());
        QVERIFY(window->view()->toPlainText().endsWith(u"資料 末尾"_s));
        // One paragraph of 350,000 characters: lines break anywhere, so that
        // each costs only its own length.
        QCOMPARE(window->view()->wordWrapMode(), QTextOption::WrapAnywhere);
        // wholeNotesWindow takes the first visible window it meets, so this one is closed to keep
        // it from being found by a later search.
        window->close();
    }

    void panelPopoverOffersNoDeletion()
    {
        // The panel's settings live in a temporary folder, apart from those of the user. The
        // folder is declared before the settings and so is removed after they are gone.
        QTemporaryDir folder;
        ManualClock clock(at(u"2025-05-05"_s, u"08:00"_s));
        Settings settings(folder.filePath(u"settings.ini"_s));
        DayTaskPanel panel(settings, clock);
        DayTaskPanelInputs in;
        in.day = monday;
        in.events = {timedEvent(u"mine1"_s, u"編集できる予定"_s)};
        in.writableCalendarIDs = {u"mine"_s};
        QStringList edits;
        // The list of edits is captured by reference and filled on a later turn, so it has to live
        // until events have been processed below.
        in.editEvent = [&](const EventPointer &e) { edits.append(e->remoteID()); };
        panel.setInputs(in);
        panel.resize(320, 600);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The menu is made without a parent, so the pointer here owns it. It is never shown: its
        // first action, which opens the event's details, is triggered directly.
        std::unique_ptr<QMenu> menu(panel.contextMenuForRow(1, nullptr));
        menu->actions().first()->trigger();
        EventDetailPopover *popover = panel.eventPopover();
        QVERIFY(popover);
        QVERIFY(panel.readOnlyEvent());
        // The event is editable, as its edit button shows, yet there is no way to delete it from
        // here.
        QVERIFY(!popover->findChild<QPushButton *>(u"deleteButton"_s));
        QTest::mouseClick(popover->findChild<QPushButton *>(u"editButton"_s), Qt::LeftButton);
        // The panel lets go of the event as soon as the popover closes, before the edit has run.
        // The edit therefore must carry its own event, which the comparison after the next turn
        // confirms.
        QVERIFY(!panel.readOnlyEvent());
        QCoreApplication::processEvents();
        QCOMPARE(edits, QStringList{u"mine1"_s});

        // Details of an event that leaves the panel's lists close.
        menu.reset(panel.contextMenuForRow(1, nullptr));
        menu->actions().first()->trigger();
        QVERIFY(panel.eventPopover());
        // The inputs are changed and set again as a whole. With the event gone from them, the
        // panel has to close the details by itself, without any click.
        in.events.clear();
        panel.setInputs(in);
        QVERIFY(!panel.eventPopover());
        QVERIFY(!panel.readOnlyEvent());
    }

    // Makes pictures for looking at and checks only that they could be saved. The texts are chosen
    // to be hard to lay out: titles that wrap, guests with and without a name, and an attachment
    // whose address is not https, so that its notice appears.
    void screenshots()
    {
        const QString folder = QCoreApplication::applicationDirPath() + u"/popover-shots"_s;
        QDir().mkpath(folder);
        const auto event = timedEvent(
            u"shot"_s,
            u"四半期レビュー：営業部と開発部の合同打ち合わせ（長いタイトルの折り返し確認）"_s);
        event->setLocation(u"東京都千代田区丸の内1-1-1 本社ビル 12階 大会議室"_s);
        event->setNotes(u"<p><b>議題</b></p><ul><li>売上報告</li><li>来期計画</li></ul>"
                        "<p>資料: https://docs.example.com/deck</p>"_s);
        QJsonArray guests;
        guests.append(QJsonObject{{u"displayName"_s, u"山田 太郎"_s},
                                  {u"email"_s, u"yamada@example.com"_s},
                                  {u"organizer"_s, true},
                                  {u"self"_s, true},
                                  {u"responseStatus"_s, u"accepted"_s}});
        guests.append(QJsonObject{{u"email"_s, u"sato@example.com"_s},
                                  {u"optional"_s, true},
                                  {u"responseStatus"_s, u"tentative"_s}});
        const QJsonObject entry{{u"entryPointType"_s, u"video"_s},
                                {u"uri"_s, u"https://meet.google.com/abc-defg-hij"_s}};
        event->setCollaborationJSON(collaborationText(
            {{u"attendees"_s, guests},
             {u"organizer"_s, QJsonObject{{u"displayName"_s, u"山田 太郎"_s},
                                          {u"email"_s, u"yamada@example.com"_s}}},
             {u"conferenceData"_s, QJsonObject{{u"entryPoints"_s, QJsonArray{entry}}}},
             {u"attachments"_s, QJsonArray{QJsonObject{{u"title"_s, u"議事録.pdf"_s},
                                                       {u"fileUrl"_s, u"http://x"_s}}}}}));
        event->setCollaborationSynced(true);
        const auto assigned = task(
            u"a"_s, u"ドキュメントのコメントに返信する（とても長いタイトルで折り返しを確認）"_s);
        assigned->setAssigned(true);
        assigned->setNotes(u"先方へ確認済み。\n次回までに修正版を共有。"_s);
        assigned->setAssignmentSurface(u"DOCUMENT"_s);
        for (const auto scheme :
             {DorvikTheme::ColorScheme::light, DorvikTheme::ColorScheme::dark}) {
            // The scheme is set before the popovers are built. They are local to the loop, so
            // those of the light round are destroyed before the dark round begins.
            DorvikTheme::applyColorScheme(scheme);
            const QString suffix =
                scheme == DorvikTheme::ColorScheme::light ? u"light"_s : u"dark"_s;
            EventDetailPopover popover(inputsFor(event), nullptr);
            expandAll(popover);
            popover.showBeside(QRect(10, 10, 10, 10));
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            QVERIFY(popover.grab().save(folder + u"/event-"_s + suffix + u".png"_s));
            // Empty actions are enough here because no button is pressed.
            TaskDetailPopover taskPopover(assigned, {}, {}, nullptr);
            taskPopover.showBeside(QRect(10, 10, 10, 10));
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            QVERIFY(taskPopover.grab().save(folder + u"/task-"_s + suffix + u".png"_s));
            DayOverflowPopover day(monday, nullptr);
            QList<TaskPointer> tasks;
            QList<EventPointer> events{allDayEvent(u"d1"_s, u"ゴールデンウィーク"_s)};
            // Twelve tasks and one event give a list of 13 cards, titled from 1 though their ids
            // start at 0.
            for (int i = 0; i < 12; ++i)
                tasks.append(task(u"o%1"_s.arg(i), u"タスク その%1"_s.arg(i + 1)));
            day.setItems(DayItems::dayItems(tasks, events), weekData(tasks, events),
                         DorvikThemeAccent::standard());
            day.showBeside(QRect(10, 10, 10, 10));
            for (int turn = 0; turn < 5; ++turn)
                QCoreApplication::processEvents();
            QVERIFY(day.grab().save(folder + u"/overflow-"_s + suffix + u".png"_s));
        }
        // Puts back the scheme that the other tests start from.
        DorvikTheme::applyColorScheme(DorvikTheme::ColorScheme::light);
    }
};

// Creates the application and runs the private slots as tests. The class is declared in a source
// file and not a header, so the code that moc generates for it is included after it.
QTEST_MAIN(CalendarPopoversTest)
#include "tst_CalendarPopovers.moc"
