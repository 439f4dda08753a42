/*
 * Fills one account of the emulator with sample and bulk data by writing straight into its task
 * and calendar stores. Dates are computed from the one day given to the constructor, so the sample
 * moves with that day, while the New York series and the holidays depend only on its year. Small
 * helpers turn day offsets into the texts and JSON objects that the stores take. The calendars are
 * registered before events go into them, and the holidays rely on that order. The bulk generators
 * need none of the sample and can run with or without it.
 */
#include "FakeSampleData.h"

#include "fakegoogle/FakeCalendarStore.h"
#include "fakegoogle/FakeGoogle.h"
#include "fakegoogle/FakeTaskStore.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

namespace {

// Used both to register the calendar and to address its events, so the two uses cannot drift
// apart.
const QString familyCalendar = u"family.sample@group.calendar.google.com"_s;
// The '#' has to be percent-encoded when this ID goes into a URL path, or the rest would be taken
// as a fragment.
const QString holidayCalendar = u"ja.japanese#holiday@group.v.calendar.google.com"_s;

// The all-day form of an event's start or end. As an end it is exclusive: the day named there is
// the first one after the event.
QJsonObject day(const QDate &date)
{
    return QJsonObject{{u"date"_s, date.toString(Qt::ISODate)}};
}

// The timed form of a start or end. The text has no UTC offset, so the zone beside it decides the
// instant: 09:00 in the default zone is 00:00 UTC.
QJsonObject at(const QString &dateTime, const QString &zone = u"Asia/Tokyo"_s)
{
    return QJsonObject{{u"dateTime"_s, dateTime}, {u"timeZone"_s, zone}};
}

// The second Sunday of March, when New York leaves standard time.
QDate newYorkDstStart(int year)
{
    // Steps to the first Sunday, then adds a week. In 2025 March 1 is a Saturday, so the loop
    // stops at March 2 and the result is March 9; in 2026 March 1 is itself a Sunday, the loop
    // does not run and the result is March 8.
    QDate date(year, 3, 1);
    while (date.dayOfWeek() != Qt::Sunday)
        date = date.addDays(1);
    return date.addDays(7);
}

} // namespace

// Keeps a reference to the emulator, so `fake` must outlive this object. The day is stored once,
// so offsets in separate calls agree even if midnight passes in between.
FakeSampleData::FakeSampleData(FakeGoogle &fake, const QString &email, const QDate &today)
    : m_fake(fake), m_email(email), m_today(today)
{}

// A task's due date as midnight UTC of the wanted day. With today 2026-03-02, dueText(-1) gives
// 2026-03-01T00:00:00.000Z. Only the date part carries meaning in the Tasks API.
QString FakeSampleData::dueText(int daysFromToday) const
{
    return m_today.addDays(daysFromToday).toString(Qt::ISODate) + u"T00:00:00.000Z"_s;
}

// Wall-clock text without an offset, meant to be wrapped by at(), which adds the zone. With today
// 2026-03-02, dateTime(2, 18, 30) gives 2026-03-04T18:30:00.
QString FakeSampleData::dateTime(int daysFromToday, int hour, int minute) const
{
    return QDateTime(m_today.addDays(daysFromToday), QTime(hour, minute))
        .toString(u"yyyy-MM-ddTHH:mm:ss"_s);
}

// addCalendars() has to come before addHolidays(), which inserts into the holiday calendar
// registered there. addEditorEvents() is not called here because addPrimaryEvents() calls it.
void FakeSampleData::addSample()
{
    addTaskLists();
    addCalendars();
    addPrimaryEvents();
    addCrowdedWeek();
    addHolidays();
}

void FakeSampleData::addTaskLists()
{
    FakeTaskStore &tasks = m_fake.tasks(m_email);
    // The default list is not created here; its real ID is looked up through the alias, and the
    // tasks below are seeded under that ID.
    const QString mine = tasks.taskList(FakeTaskStore::defaultListAlias).id;
    tasks.seedTask(mine, {{u"title"_s, u"牛乳を買う"_s}, {u"due"_s, dueText(0)}});
    tasks.seedTask(
        mine,
        {{u"title"_s, u"電気代を払う"_s}, {u"due"_s, dueText(3)}, {u"notes"_s, u"コンビニ払い"_s}});
    tasks.seedTask(mine, {{u"title"_s, u"部屋の掃除"_s}, {u"status"_s, u"completed"_s}});
    // The ID is kept because the next two tasks name this one as their parent. One of them is open
    // and one completed, so the parent has subtasks in both states.
    const QString trip =
        tasks.seedTask(mine, {{u"title"_s, u"旅行の準備"_s}, {u"due"_s, dueText(10)}}).id;
    tasks.seedTask(mine, {{u"title"_s, u"パスポートを確認"_s}}, trip);
    tasks.seedTask(mine, {{u"title"_s, u"ホテルを予約"_s}, {u"status"_s, u"completed"_s}}, trip);

    const QString work = tasks.insertList(u"仕事"_s).id;
    tasks.seedTask(work, {{u"title"_s, u"週報を書く"_s}, {u"due"_s, dueText(1)}});
    // Due yesterday and not completed, which makes it the overdue task of the sample.
    tasks.seedTask(
        work,
        {{u"title"_s, u"資料のレビュー"_s}, {u"notes"_s, u"第3章まで"_s}, {u"due"_s, dueText(-1)}});
    tasks.seedTask(work, {{u"title"_s, u"議事録の共有"_s}, {u"status"_s, u"completed"_s}});
    // Assigned from a shared document, with the document as its related link.
    const QString document = u"https://docs.google.com/document/d/1sampleDoc/edit"_s;
    // The same address serves as the related link and as the assignment's link, and the drive file
    // ID repeats the ID inside that address. Change the three together.
    tasks.seedTask(
        work,
        {{u"title"_s, u"見積書の数字を確認する"_s},
         {u"due"_s, dueText(2)},
         {u"notes"_s, u"第2版の表3"_s},
         {u"links"_s, QJsonArray{QJsonObject{{u"type"_s, u"related"_s},
                                             {u"description"_s, u"見積書（第2版）"_s},
                                             {u"link"_s, document}}}},
         {u"assignmentInfo"_s, QJsonObject{{u"linkToTask"_s, document},
                                           {u"surfaceType"_s, u"DOCUMENT"_s},
                                           {u"driveResourceInfo"_s,
                                            QJsonObject{{u"driveFileId"_s, u"1sampleDoc"_s}}}}}});

    // These tasks have neither a due date nor notes, so the sample also holds a list of bare
    // titles.
    const QString shopping = tasks.insertList(u"買い物リスト"_s).id;
    tasks.seedTask(shopping, {{u"title"_s, u"卵"_s}});
    tasks.seedTask(shopping, {{u"title"_s, u"食パン"_s}});
}

void FakeSampleData::addCalendars()
{
    // Both extra calendars have the reader role, so a client has to treat them as read-only. Their
    // events can still be added here because this code writes to the store directly and not
    // through the served API.
    FakeCalendar family;
    family.id = familyCalendar;
    family.summary = u"家族の予定"_s;
    family.accessRole = u"reader"_s;
    family.backgroundColor = u"#ffad46"_s;
    family.colorId = u"6"_s;
    family.ownerEmail = u"family.owner@example.com"_s;
    FakeCalendar holidays;
    holidays.id = holidayCalendar;
    holidays.summary = u"日本の祝日"_s;
    holidays.accessRole = u"reader"_s;
    holidays.backgroundColor = u"#16a765"_s;
    holidays.colorId = u"8"_s;
    FakeCalendarStore &calendar = m_fake.calendar(m_email);
    // Both are registered before the first insertEvent() that names them, here and later in
    // addHolidays().
    calendar.addCalendar(family);
    calendar.addCalendar(holidays);

    calendar.insertEvent(familyCalendar, {{u"summary"_s, u"家族で夕食"_s},
                                          {u"start"_s, at(dateTime(2, 18, 30))},
                                          {u"end"_s, at(dateTime(2, 20, 30))}});
    // Organised by the family calendar's owner: its visibility is shown, not edited.
    calendar.insertEvent(familyCalendar, {{u"summary"_s, u"町内会の集まり"_s},
                                          {u"location"_s, u"公民館 2階"_s},
                                          {u"start"_s, at(dateTime(3, 10))},
                                          {u"end"_s, at(dateTime(3, 11, 30))}});
}

void FakeSampleData::addPrimaryEvents()
{
    // The account's email address doubles as the ID of its primary calendar, hence m_email as the
    // first argument of insertEvent().
    FakeCalendarStore &calendar = m_fake.calendar(m_email);
    calendar.insertEvent(m_email, {{u"summary"_s, u"チーム定例"_s},
                                   {u"location"_s, u"会議室A"_s},
                                   {u"start"_s, at(dateTime(0, 10))},
                                   {u"end"_s, at(dateTime(0, 11))}});
    // Has a colour of its own, so a client must prefer it to the calendar's colour.
    calendar.insertEvent(m_email, {{u"summary"_s, u"歯医者"_s},
                                   {u"colorId"_s, u"11"_s},
                                   {u"start"_s, at(dateTime(1, 15))},
                                   {u"end"_s, at(dateTime(1, 16))}});
    // An invitation with everything the details show: guests and their
    // answers, a join link, attachments, a place and formatted notes.
    const auto guest = [](const QString &name, const QString &email, const QString &answer) {
        QJsonObject attendee{{u"email"_s, email}, {u"responseStatus"_s, answer}};
        if (!name.isEmpty())
            attendee.insert(u"displayName"_s, name);
        return attendee;
    };
    // The account's own entry among the guests is marked with `self`, which is how a client finds
    // the user's own answer.
    QJsonObject self = guest(u"わたし"_s, m_email, u"accepted"_s);
    self.insert(u"self"_s, true);
    QJsonObject optional = guest(u"鈴木 一郎"_s, u"suzuki@example.com"_s, u"tentative"_s);
    optional.insert(u"optional"_s, true);
    // The five guests cover all four response states: accepted (twice), tentative from an optional
    // guest, needsAction and declined. The description mixes a linked address, a bare one and an
    // escaped ampersand, and the attachments use one https and one http address, so each form gets
    // displayed.
    calendar.insertEvent(
        m_email,
        {{u"summary"_s, u"新製品の企画会議（オンライン）"_s},
         {u"location"_s, u"本社 12階 大会議室 / オンライン"_s},
         {u"description"_s,
          u"<p><b>議題</b></p><ul><li>発売日の確認</li><li>価格の<u>最終決定</u></li></ul>"
          "<p>資料: <a href=\"https://example.com/plan\">企画書</a> &amp; "
          "https://example.com/budget</p><p><i>遅れる方は連絡を</i></p>"_s},
         {u"conferenceData"_s,
          QJsonObject{
              {u"entryPoints"_s,
               QJsonArray{QJsonObject{{u"entryPointType"_s, u"video"_s},
                                      {u"uri"_s, u"https://meet.google.com/abc-defg-hij"_s}}}}}},
         {u"attendees"_s,
          QJsonArray{self, guest(u"田中 花子"_s, u"tanaka@example.com"_s, u"accepted"_s), optional,
                     guest(QString(), u"sato@example.com"_s, u"needsAction"_s),
                     guest(u"高橋 美咲"_s, u"takahashi@example.com"_s, u"declined"_s)}},
         {u"attachments"_s,
          QJsonArray{QJsonObject{{u"title"_s, u"企画書.pdf"_s},
                                 {u"fileUrl"_s, u"https://example.com/files/plan.pdf"_s}},
                     QJsonObject{{u"title"_s, u"議事録メモ"_s},
                                 {u"fileUrl"_s, u"http://example.com/notes"_s}}}},
         {u"start"_s, at(dateTime(1, 13))},
         {u"end"_s, at(dateTime(1, 14))}});
    addEditorEvents();
    // A single all-day event: it starts on day 4, and the exclusive end is day 5.
    calendar.insertEvent(m_email, {{u"summary"_s, u"有給休暇"_s},
                                   {u"start"_s, day(m_today.addDays(4))},
                                   {u"end"_s, day(m_today.addDays(5))}});
    // Covers three days, 6, 7 and 8, since the end on day 9 is exclusive.
    calendar.insertEvent(m_email, {{u"summary"_s, u"出張（大阪）"_s},
                                   {u"start"_s, day(m_today.addDays(6))},
                                   {u"end"_s, day(m_today.addDays(9))}});
    // The rule names no weekday, so it follows that of the start. Ten weekly occurrences from
    // today put the last one on day 63.
    calendar.insertEvent(m_email, {{u"summary"_s, u"ヨガ教室"_s},
                                   {u"start"_s, at(dateTime(0, 19))},
                                   {u"end"_s, at(dateTime(0, 20))},
                                   {u"recurrence"_s, QJsonArray{u"RRULE:FREQ=WEEKLY;COUNT=10"_s}}});

    // Weekly at 09:00 New York time, from two weeks before the change to
    // daylight time: the UTC hour of the occurrences moves by one.
    const QDate firstMonday = newYorkDstStart(m_today.year()).addDays(-13);
    const QString start = firstMonday.toString(Qt::ISODate);
    // Thirteen days before a Sunday is a Monday, which keeps the start in step with BYDAY=MO. For
    // 2026 the change is on March 8 and the series starts on February 23: two occurrences fall at
    // 14:00 UTC, then four from March 9 at 13:00 UTC. The series depends on the year alone, so it
    // may lie wholly before or after today.
    calendar.insertEvent(m_email,
                         {{u"summary"_s, u"ニューヨーク本社との定例"_s},
                          {u"start"_s, at(start + u"T09:00:00"_s, u"America/New_York"_s)},
                          {u"end"_s, at(start + u"T09:30:00"_s, u"America/New_York"_s)},
                          {u"recurrence"_s, QJsonArray{u"RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=6"_s}}});
}

// What the event editor offers: styled notes with reminders of their own,
// a private event, and one with a guest, whose visibility stays read-only.
void FakeSampleData::addEditorEvents()
{
    FakeCalendarStore &calendar = m_fake.calendar(m_email);
    const auto reminder = [](const QString &method, int minutes) {
        return QJsonObject{{u"method"_s, method}, {u"minutes"_s, minutes}};
    };
    // The overrides count only because useDefault is false: a popup 10 minutes before the start
    // and an email 60 minutes before.
    calendar.insertEvent(
        m_email,
        {{u"summary"_s, u"企画書レビュー"_s},
         {u"description"_s,
          u"<p><b>確認すること</b></p><ul><li>目次と<b>結論</b></li><li>数字の出典</li>"
          "<li>次回の日程</li></ul><p>最新版: <a href=\"https://example.com/review\">"
          "企画書（第3版）</a></p>"_s},
         {u"reminders"_s, QJsonObject{{u"useDefault"_s, false},
                                      {u"overrides"_s, QJsonArray{reminder(u"popup"_s, 10),
                                                                  reminder(u"email"_s, 60)}}}},
         {u"start"_s, at(dateTime(2, 10))},
         {u"end"_s, at(dateTime(2, 11))}});
    calendar.insertEvent(m_email, {{u"summary"_s, u"通院"_s},
                                   {u"visibility"_s, u"private"_s},
                                   {u"start"_s, at(dateTime(3, 15))},
                                   {u"end"_s, at(dateTime(3, 16))}});
    // The account itself is listed as a guest with `self`, beside one outside guest; both have
    // accepted.
    calendar.insertEvent(
        m_email, {{u"summary"_s, u"取引先との打ち合わせ"_s},
                  {u"location"_s, u"株式会社サンプル 本社"_s},
                  {u"attendees"_s, QJsonArray{QJsonObject{{u"email"_s, m_email},
                                                          {u"self"_s, true},
                                                          {u"responseStatus"_s, u"accepted"_s}},
                                              QJsonObject{{u"email"_s, u"yamamoto@example.com"_s},
                                                          {u"displayName"_s, u"山本 健太"_s},
                                                          {u"responseStatus"_s, u"accepted"_s}}}},
                  {u"start"_s, at(dateTime(3, 13))},
                  {u"end"_s, at(dateTime(3, 14))}});
}

// Next week is crowded, so that the week grid shows events side by side in
// lanes, and one title is far longer than any lane is wide.
void FakeSampleData::addCrowdedWeek()
{
    FakeCalendarStore &calendar = m_fake.calendar(m_email);
    // Each entry is start hour, start minute, length in minutes and title. At 10:30 three meetings
    // overlap (9:30 to 11:00, 10:00 to 12:00, 10:30 to 11:00), and three more do from 13:15. The
    // last two only touch at 16:30, so they can share a lane.
    const QList<std::tuple<int, int, int, QString>> meetings{
        {9, 0, 60, u"朝会"_s},       {9, 30, 90, u"設計レビュー"_s}, {10, 0, 120, u"顧客訪問"_s},
        {10, 30, 30, u"電話"_s},     {13, 0, 60, u"ランチ会議"_s},   {13, 0, 60, u"面接"_s},
        {13, 15, 45, u"資料確認"_s}, {16, 0, 30, u"振り返り"_s},     {16, 30, 30, u"一対一面談"_s},
    };
    // Five days, offsets 7 to 11, counted from today's weekday: if today is a Monday they are next
    // Monday to Friday. Nine meetings a day make 45 events.
    for (int offset = 7; offset < 12; ++offset) {
        for (const auto &[hour, minute, minutes, title] : meetings) {
            // The end is computed on a full date and time so that minutes carry into the hour:
            // 9:30 plus 90 minutes gives 11:00.
            const QDateTime start(m_today.addDays(offset), QTime(hour, minute));
            const QString format = u"yyyy-MM-ddTHH:mm:ss"_s;
            calendar.insertEvent(m_email,
                                 {{u"summary"_s, title},
                                  {u"start"_s, at(start.toString(format))},
                                  {u"end"_s, at(start.addSecs(minutes * 60).toString(format))}});
        }
    }
    const QString longTitle =
        u"第三四半期の全社事業計画と各部門の予算配分および来期の採用計画についての最終確認"
        "会議（役員・部門長・プロジェクトリーダー全員出席）、資料は前日までに共有すること"_s;
    // Lies on day 8 between the 13:00 meetings, which end by 14:00, and the one at 16:00, so none
    // of the meetings above overlaps it.
    calendar.insertEvent(m_email, {{u"summary"_s, longTitle},
                                   {u"start"_s, at(dateTime(8, 14))},
                                   {u"end"_s, at(dateTime(8, 15, 30))}});
}

void FakeSampleData::addHolidays()
{
    // Month and day pairs, matched by index with `names` below. The loop runs over the dates, so a
    // date added without its name would read past the end of the names. Only holidays on a fixed
    // date are listed; those that move from year to year are not.
    const QList<std::pair<int, int>> dates{{1, 1}, {2, 11}, {2, 23}, {4, 29}, {5, 3},
                                           {5, 4}, {5, 5},  {8, 11}, {11, 3}, {11, 23}};
    const QStringList names{u"元日"_s,       u"建国記念の日"_s, u"天皇誕生日"_s, u"昭和の日"_s,
                            u"憲法記念日"_s, u"みどりの日"_s,   u"こどもの日"_s, u"山の日"_s,
                            u"文化の日"_s,   u"勤労感謝の日"_s};
    FakeCalendarStore &calendar = m_fake.calendar(m_email);
    for (qsizetype i = 0; i < dates.size(); ++i) {
        // Only the year of today is filled, so in December the coming January has no holidays. New
        // Year's Day 2026 runs from 2026-01-01 to the exclusive end 2026-01-02, and being
        // transparent it does not mark the day as busy.
        const QDate date(m_today.year(), dates[i].first, dates[i].second);
        calendar.insertEvent(holidayCalendar, {{u"summary"_s, names[i]},
                                               {u"transparency"_s, u"transparent"_s},
                                               {u"start"_s, day(date)},
                                               {u"end"_s, day(date.addDays(1))}});
    }
}

void FakeSampleData::addTasks(int count)
{
    // Returns before the list is created, so that a count of zero leaves no empty list behind.
    if (count == 0)
        return;
    FakeTaskStore &tasks = m_fake.tasks(m_email);
    const QString list = tasks.insertList(u"ベンチマーク"_s).id;
    for (int i = 1; i <= count; ++i) {
        // Due dates cycle through 60 days, from 30 days ago to 29 days ahead: task 1 is due at
        // -29, task 30 today, task 59 at 29 and task 60 at -30. Every fourth task is completed, so
        // 100 tasks include 25 completed ones.
        QJsonObject task{{u"title"_s, u"タスク %1"_s.arg(i)}, {u"due"_s, dueText(i % 60 - 30)}};
        if (i % 4 == 0)
            task.insert(u"status"_s, u"completed"_s);
        tasks.seedTask(list, task);
    }
}

void FakeSampleData::addEvents(int count)
{
    FakeCalendarStore &calendar = m_fake.calendar(m_email);
    for (int i = 0; i < count; ++i) {
        // Integer division puts four events on each day. With count 80 the days run from -10 to 9;
        // below 8 the shift is zero, so the events start today. A count of zero adds nothing.
        const int days = i / 4 - count / 8; // four a day, centred on today
        // Starts at 9, 11, 13 and 15 o'clock. Each event lasts one hour, so those of a day never
        // overlap.
        const int hour = 9 + (i % 4) * 2;
        calendar.insertEvent(m_email, {{u"summary"_s, u"予定 %1"_s.arg(i + 1)},
                                       {u"start"_s, at(dateTime(days, hour))},
                                       {u"end"_s, at(dateTime(days, hour + 1))}});
    }
}
