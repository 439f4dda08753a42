/*
 * Drives a real event editor sheet through its widgets and compares what they show with what the
 * sheet's state holds. A typical test takes a stored event or a new one, wraps it in a sheet,
 * shows it, finds controls by object name, sends clicks or keys, and then reads both the widgets
 * and the state. After an action, refresh() is called before the labels of the sheet's own buttons
 * are read. The fixture, its calendar and the event counter belong to the test object, so stored
 * events pile up over the run and each needs an ID of its own. Accessibility events are recorded
 * from just before the key press under test, so that setup is not counted.
 */
#include "EventEditorFixture.h"
#include "HeardEvents.h"
#include "PixelInk.h"

#include "model/EventAccessSettings.h"
#include "model/EventOptionsError.h"
#include "model/PendingCalendarKind.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorPopup.h"
#include "ui/events/EventAccessPanel.h"
#include "ui/events/EventColorPalettePanel.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/EventRecurrencePanel.h"
#include "ui/events/EventRemindersPanel.h"
#include "ui/events/EventRichNotesEditor.h"
#include "ui/events/EventRichNotesInput.h"
#include "ui/events/NotesTagPattern.h"
#include "ui/events/SeriesNotesField.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <functional>

using namespace Qt::Literals::StringLiterals;
using Mode = EventAccessRules::Mode;

namespace {

// Times fall on one fixed day in an explicitly named zone, so no test depends on the clock. The
// hour must be 0 to 23, as QTime is invalid outside that. The tests use 9 as the present, 10 as a
// start and 11 as an end, so the event always lies ahead.
QDateTime tokyo(int hour)
{
    return QDateTime(QDate(2025, 3, 5), QTime(hour, 0), QTimeZone("Asia/Tokyo"));
}

// The markup test as the notes' own definition words it, to hold the
// field's one-pass scanner to the same answers.
bool matchesTagExpression(const QString &text)
{
    // Compiled once and kept for all rows. The \b ends the tag name: "<br/>" matches because "/"
    // is no word character, while "<brx>" fails for both br and b, each being followed by a
    // letter. [^>]* also runs over line breaks, and the final ">" must be there for a match.
    static const QRegularExpression tag(
        u"</?(?:p|br|div|b|strong|i|em|u|a|ul|ol|li|h[1-6]|span)\\b[^>]*>"_s,
        QRegularExpression::CaseInsensitiveOption);
    return tag.match(text).hasMatch();
}

// Keeps the order of the entries, so a comparison with the result checks their positions as well
// as their wording.
QStringList comboTexts(const QComboBox &combo)
{
    QStringList texts;
    for (int index = 0; index < combo.count(); ++index)
        texts.append(combo.itemText(index));
    return texts;
}

QString collaboration(const QString &organizerSelf, bool guest)
{
    QString json = u"{\"organizer\":{\"email\":\"org@example.com\""_s;
    if (!organizerSelf.isEmpty())
        json += u",\"self\":"_s + organizerSelf;
    json += u"}"_s;
    if (guest)
        json += u",\"attendees\":[{\"email\":\"guest@example.com\"}]"_s;
    return json + u"}"_s;
}

} // namespace

// The editor's notes card and its three option popovers: when notes show
// styled or as source, the colour palette, the reminders and the visibility
// with its modes; on a real sheet over a cache in a SQLite file.
class tst_EventEditorOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    // Qt Test calls this before each test and again before each data row, whereas initTestCase
    // runs once for the whole object. The zone is therefore set afresh even if an earlier row
    // changed it.
    void init() { EventEditorFixture::setSystemZone("Asia/Tokyo"); }

    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once per row;
    // a slot without such a partner runs once. A renamed test must have its table renamed with it.
    void markupTest_data();
    void markupTest();
    void swatchTickReadsOnItsColour_data();
    void swatchTickReadsOnItsColour();
    void notesView_data();
    void notesView();
    void applyWhileTheSourceShows_data();
    void applyWhileTheSourceShows();
    void richEditingWaitsForTheDetails();
    void longNotesShowFromTheirStart();

    void paletteOrder_data();
    void paletteOrder();
    void emptyPaletteCaption_data();
    void emptyPaletteCaption();
    void choosingAColourClosesThePalette();

    void remindersUpToFiveRows();
    void remindersStayInsideTheEditor();
    void reminderRowsAreReachedInReadingOrder_data();
    void reminderRowsAreReachedInReadingOrder();
    void anAddedReminderTakesTheKeysOnItsMinutes_data();
    void anAddedReminderTakesTheKeysOnItsMinutes();
    void reminderMinutes_data();
    void reminderMinutes();
    void reminderMinutesStepWithTheArrows_data();
    void reminderMinutesStepWithTheArrows();
    void popoversTakeTheKeysAndAreHeard_data();
    void popoversTakeTheKeysAndAreHeard();
    void otherMethodShowsAsCurrentMethod();
    void defaultDropsTheRows();
    void optionButtonsWaitForOptions();

    void accessModes_data();
    void accessModes();
    void legacyChoiceStaysOffered_data();
    void legacyChoiceStaysOffered();
    void acknowledgementFollowsTheValues();

private:
    // The record is handed over directly, so a test can change it after addEvent and the sheet is
    // built from the changed record. Without a palette argument the raw palette is an empty
    // object, which gives a palette without swatches.
    EventEditorState editing(const std::shared_ptr<CalendarEventRecord> &event,
                             const QString &paletteRaw = u"{}"_s) const
    {
        EventEditorEnvironment environment;
        environment.now = tokyo(9);
        environment.paletteRaw = paletteRaw;
        return EventEditorFixture::editing(event, {m_calendar}, environment);
    }
    // State for an event that is not stored yet. The reminder tests lean on it because such a form
    // starts with the default reminders ticked and no rows of its own.
    EventEditorState creating() const
    {
        EventEditorEnvironment environment;
        environment.now = tokyo(9);
        environment.defaultEventTimeZone = QTimeZone("Asia/Tokyo");
        return EventEditorFixture::creating(environment, tokyo(10), {m_calendar});
    }
    // Every sheet gets the context that addEvent saves into; the other two services stay empty.
    EventEditorSheet::Services services() { return {*m_f.context, {}, {}}; }
    // The baseline is an event whose visibility can be edited: organised by the user, without
    // guests, collaboration synced and readable settings stored. Tests for other situations spoil
    // one of these points afterwards. The counter is raised before use, so the first ID is "e1",
    // and since it is never reset, no two events of a run share one.
    std::shared_ptr<CalendarEventRecord> addEvent(const QString &notes = QString())
    {
        auto event =
            m_f.addTimed(u"e"_s + QString::number(++m_events), u"定例会議"_s, tokyo(10), tokyo(11));
        event->setNotes(notes);
        event->setAccessSettingsJSON(EventAccessSettings::jsonString(u"default"_s, u"opaque"_s));
        event->setCollaborationSynced(true);
        event->setCollaborationJSON(collaboration(u"true"_s, false));
        m_f.context->save();
        return event;
    }
    // Searches the panel anew on each call. A list taken earlier does not follow rows that are
    // added or removed, so callers ask again after each change instead of keeping the result.
    static QList<QWidget *> reminderRows(const EventRemindersPanel &panel)
    {
        return panel.findChildren<QWidget *>(u"eventReminderRow"_s);
    }
    // Shows `sheet`, opens its reminders from their button and turns to the
    // event's own, then adds `added` rows by Space on 通知を追加, the keys put
    // back on it before each. Null when the sheet or the panel never showed.
    static EventRemindersPanel *openOwnReminders(EventEditorSheet &sheet, int added)
    {
        sheet.show();
        if (!QTest::qWaitForWindowActive(&sheet))
            return nullptr;
        QTest::mouseClick(sheet.findChild<QPushButton *>(u"eventEditorRemindersButton"_s),
                          Qt::LeftButton);
        EventRemindersPanel *panel = sheet.options().remindersPanel();
        if (!panel)
            return nullptr;
        // The click toggles the box, so it leads to the event's own reminders only when the sheet
        // opened with the default ticked. On an event that already has its own list it would do
        // the reverse.
        QTest::mouseClick(panel->findChild<QCheckBox *>(u"eventRemindersUseDefault"_s),
                          Qt::LeftButton);
        sheet.refresh();
        auto *add = panel->findChild<QPushButton *>(u"eventRemindersAdd"_s);
        for (int row = 0; row < added; ++row) {
            // Each added row draws the focus to its minutes field, so the button has to get it
            // back before the next Space. The button turns off at five rows, which makes five the
            // highest useful count.
            add->setFocus(Qt::TabFocusReason);
            QTest::keyClick(add, Qt::Key_Space);
        }
        return panel;
    }

    // Must stay declared above m_calendar: members are initialised in the order of declaration,
    // and the calendar's initialiser already calls addCalendar on the fixture.
    EventEditorFixture m_f;
    std::shared_ptr<CalendarRecord> m_calendar =
        m_f.addCalendar(u"cal"_s, u"仕事"_s, u"owner"_s, u"#1685FF"_s);
    int m_events = 0;
};

// --- Notes card -----------------------------------------------------------------------

void tst_EventEditorOptions::markupTest_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("markup");
    QTest::newRow("plain") << u"資料を持参"_s << false;
    QTest::newRow("bold") << u"<b>持参</b>"_s << true;
    QTest::newRow("capitals") << u"<STRONG>持参</STRONG>"_s << true;
    QTest::newRow("end tag alone") << u"持参</li>"_s << true;
    QTest::newRow("space before the name") << u"< b>持参"_s << false;
    QTest::newRow("name runs on") << u"<brx>持参"_s << false;
    QTest::newRow("p with attributes") << u"<p class=\"a\" id=x>持参"_s << true;
    QTest::newRow("self-closing br") << u"一<br/>二"_s << true;
    QTest::newRow("heading 6") << u"<h6>見出し"_s << true;
    QTest::newRow("heading 7") << u"<h7>見出し"_s << false;
    QTest::newRow("span") << u"<span style=\"x\">色</span>"_s << true;
    QTest::newRow("other tag") << u"<table><tr>"_s << false;
    // Everything after the name is free except that a ">" has to follow somewhere. None does here,
    // so the text stays plain.
    QTest::newRow("opener never closed") << u"<a href=\"x\" 続き"_s << false;
    // Prose can count as markup: "<b" is followed by a space, which ends the name, and the text up
    // to the later ">" passes as attributes. The scanner has to give this same answer, odd as it
    // reads.
    QTest::newRow("comparison") << u"a<b and c>d"_s << true;
    QTest::newRow("line break inside") << u"<p\nclass=x>本文"_s << true;
}

void tst_EventEditorOptions::markupTest()
{
    // Three answers are held to each row: the expression, the one-pass scanner and the field of a
    // real sheet. The expression comes first, so a wrong expectation in the table shows up before
    // the scanner is blamed.
    QFETCH(QString, notes);
    QFETCH(bool, markup);
    QCOMPARE(matchesTagExpression(notes), markup);
    QCOMPARE(containsNotesTag(notes), markup);
    EventEditorSheet sheet(editing(addEvent(notes)), services());
    QCOMPARE(sheet.notesField()->hasTags(), markup);
}

void tst_EventEditorOptions::notesView_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<bool>("askForSource");
    QTest::addColumn<bool>("toggleShown");
    QTest::addColumn<QString>("toggleText");
    QTest::addColumn<bool>("preview");
    QTest::newRow("plain") << u"持ち物: 名刺"_s << false << false << QString() << false;
    // With no tag in the notes there is nothing to switch, so the toggle hides and the plain field
    // shows, whatever was chosen before.
    QTest::newRow("plain, source asked earlier")
        << u"持ち物: 名刺"_s << true << false << QString() << false;
    QTest::newRow("markup") << u"<b>持ち物</b>: 名刺"_s << false << true << u"元の形式"_s << true;
    // The choice of source outlives a change of notes as long as the new ones hold a tag. The
    // toggle names the view a click leads to, so it reads プレビュー while the source shows and 元の形式
    // while the preview does.
    QTest::newRow("markup, source")
        << u"<b>持ち物</b>: 名刺"_s << true << true << u"プレビュー"_s << false;
}

void tst_EventEditorOptions::notesView()
{
    // The sheet opens on tagged notes in every row, since the toggle could not be clicked
    // otherwise. Only then do the row's notes replace them, which is how the plain rows can have a
    // source request behind them.
    QFETCH(QString, notes);
    QFETCH(bool, askForSource);
    QFETCH(bool, toggleShown);
    QFETCH(QString, toggleText);
    QFETCH(bool, preview);
    // The source is asked for while a tag shows; the notes then become
    // what the row says.
    EventEditorSheet sheet(editing(addEvent(u"<i>前</i>"_s)), services());
    sheet.show();
    auto *toggle = sheet.findChild<QToolButton *>(u"notesSourceToggle"_s);
    if (askForSource)
        QTest::mouseClick(toggle, Qt::LeftButton);
    sheet.setNotes(notes);
    sheet.refresh();

    SeriesNotesField *field = sheet.notesField();
    QCOMPARE(toggle->isVisible(), toggleShown);
    if (toggleShown) {
        QCOMPARE(toggle->text(), toggleText);
        QCOMPARE(toggle->toolTip(), u"元のHTMLをそのまま編集する表示と切り替えます"_s);
    }
    QCOMPARE(field->showsPreview(), preview);
    if (preview) {
        auto *shown = field->findChild<QWidget *>(u"notesPreview"_s);
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->accessibleName(), u"予定のメモのプレビュー"_s);
    }
    auto *source = field->findChild<QPlainTextEdit *>(u"notesSource"_s);
    if (!preview) {
        QVERIFY(source->isVisible());
        QCOMPARE(source->toPlainText(), notes);
        QCOMPARE(source->accessibleName(), u"予定のメモ"_s);
    }
}

void tst_EventEditorOptions::applyWhileTheSourceShows_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("preview");
    // An empty typed text is the sign to delete everything instead of typing, so the second row
    // covers notes that lose their tag.
    QTest::newRow("styled text stays styled") << u" 2"_s << true;
    QTest::newRow("emptied notes show the plain field") << QString() << false;
}

void tst_EventEditorOptions::applyWhileTheSourceShows()
{
    // Applying a rich edit ends the earlier choice of source: the toggle is clicked first and the
    // preview is confirmed gone, yet the styled row expects the preview back afterwards. Emptied
    // notes hold no tag and so fall to the plain field.
    QFETCH(QString, typed);
    QFETCH(bool, preview);
    EventEditorSheet sheet(editing(addEvent(u"<i>議題</i>"_s)), services());
    sheet.show();
    QTest::mouseClick(sheet.findChild<QToolButton *>(u"notesSourceToggle"_s), Qt::LeftButton);
    QVERIFY(!sheet.notesField()->showsPreview());
    QTest::mouseClick(sheet.findChild<QToolButton *>(u"richNotesEditButton"_s), Qt::LeftButton);
    EventRichNotesEditor *editor = sheet.notesField()->richEditor();
    QVERIFY(editor);
    auto *input = editor->findChild<EventRichNotesInput *>();
    if (typed.isEmpty()) {
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Delete);
    } else {
        // The cursor goes to the end so that the typed text joins the italic run. That is why the
        // expected result is <i>議題 2</i>, with the addition inside the tag and not after it.
        input->moveCursor(QTextCursor::End);
        QTest::keyClicks(input, typed);
    }
    // Found by type alone, so this relies on the editor's first check box being the one meant. The
    // button below is found by name.
    editor->findChild<QCheckBox *>()->setChecked(true);
    QTest::mouseClick(editor->findChild<QPushButton *>(u"applyNotesButton"_s), Qt::LeftButton);
    sheet.refresh();

    // QString compares null and empty as equal, so the emptied row passes with either.
    QCOMPARE(sheet.state().notes, typed.isEmpty() ? QString() : u"<i>議題 2</i>"_s);
    QCOMPARE(sheet.notesField()->showsPreview(), preview);
    QVERIFY(sheet.hasUnsavedChanges());
}

void tst_EventEditorOptions::richEditingWaitsForTheDetails()
{
    // A stored event whose details have not arrived keeps the button off, while a new event has
    // nothing to wait for. The flag is not saved, as the sheet takes this very record.
    const auto event = addEvent(u"メモ"_s);
    event->setDetailsSynced(false);
    EventEditorSheet waiting(editing(event), services());
    QVERIFY(!waiting.findChild<QToolButton *>(u"richNotesEditButton"_s)->isEnabled());
    EventEditorSheet created(creating(), services());
    QVERIFY(created.findChild<QToolButton *>(u"richNotesEditButton"_s)->isEnabled());
}

void tst_EventEditorOptions::longNotesShowFromTheirStart()
{
    QString notes = u"<p><b>確認すること</b></p>"_s;
    for (int line = 0; line < 20; ++line)
        notes += u"<p>長い日本語のメモが続きます。資料を読み、質問をまとめてください。</p>"_s;
    EventEditorSheet sheet(editing(addEvent(notes)), services());
    sheet.show();
    sheet.refresh();
    // Lets pending layout and scrolling work run first, so the position read below is the settled
    // one and not merely the starting value.
    QCoreApplication::processEvents();
    auto *preview = sheet.findChild<QTextBrowser *>(u"notesPreview"_s);
    QVERIFY(sheet.notesField()->showsPreview());
    // Guards the next two checks: if the 21 paragraphs fitted without scrolling, a position of 0
    // would prove nothing about where the notes open.
    QVERIFY(preview->verticalScrollBar()->maximum() > 0);
    QCOMPARE(preview->verticalScrollBar()->value(), 0);
    QCOMPARE(preview->textCursor().position(), 0);
}

// --- Colour --------------------------------------------------------------------------

void tst_EventEditorOptions::paletteOrder_data()
{
    QTest::addColumn<QString>("paletteRaw");
    QTest::addColumn<QStringList>("order");
    // Sorted as text, these IDs would come out as 1, 10, 2; the expected order shows they are
    // compared as numbers.
    QTest::newRow("numbers by value")
        << u"{\"10\":\"#111111\",\"2\":\"#222222\",\"1\":\"#333333\"}"_s
        << QStringList{u"1"_s, u"2"_s, u"10"_s};
    // "x" gets the value 0 and so stands before 1, but it is kept and shown like the others.
    QTest::newRow("a non-number counts as 0")
        << u"{\"2\":\"#222222\",\"x\":\"#444444\",\"1\":\"#333333\",\"10\":\"#111111\"}"_s
        << QStringList{u"x"_s, u"1"_s, u"2"_s, u"10"_s};
    // Signs are read as part of the number, giving -1, 2, 3. As text, "+3" would come first, then
    // "-1", then "2". The ID itself keeps its plus sign.
    QTest::newRow("signs") << u"{\"+3\":\"#111111\",\"-1\":\"#222222\",\"2\":\"#333333\"}"_s
                           << QStringList{u"-1"_s, u"2"_s, u"+3"_s};
}

void tst_EventEditorOptions::paletteOrder()
{
    QFETCH(QString, paletteRaw);
    QFETCH(QStringList, order);
    EventEditorSheet sheet(editing(addEvent(), paletteRaw), services());
    sheet.show();
    sheet.options().openColorPalette();
    QVERIFY(sheet.options().colorPalette());
    QStringList shown;
    // The ID travels on each button as the dynamic property colorID, and the accessible name ends
    // with it. The buttons are expected to be found in palette order, so the search result is
    // compared as it comes.
    for (const QToolButton *swatch :
         sheet.options().colorPalette()->findChildren<QToolButton *>(u"eventColorSwatch"_s)) {
        shown.append(swatch->property("colorID").toString());
        QCOMPARE(swatch->accessibleName(), u"予定の色 "_s + shown.last());
    }
    QCOMPARE(shown, order);
    // The sorting is checked on its own as well, which tells a wrong order from swatches laid out
    // wrongly.
    QCOMPARE(EventColorPalettePanel::order(sheet.state().palette()), order);
    QVERIFY(!sheet.options().colorPalette()->findChild<QLabel *>(u"eventColorPaletteEmpty"_s));
}

void tst_EventEditorOptions::emptyPaletteCaption_data()
{
    QTest::addColumn<QString>("paletteRaw");
    // Four inputs that yield no colour and must look alike to the user: nothing listed, text cut
    // off in the middle, a list where an object is needed, and an ID whose value is a number
    // instead of a colour string.
    QTest::newRow("empty object") << u"{}"_s;
    QTest::newRow("not JSON") << u"{\"1\":"_s;
    QTest::newRow("a list") << u"[\"#111111\"]"_s;
    QTest::newRow("a value that is no text") << u"{\"1\":7}"_s;
}

void tst_EventEditorOptions::emptyPaletteCaption()
{
    QFETCH(QString, paletteRaw);
    EventEditorSheet sheet(editing(addEvent(), paletteRaw), services());
    sheet.show();
    sheet.options().openColorPalette();
    EditorPopup *popover = sheet.options().colorPalette();
    QVERIFY(popover && popover->isVisible());
    QVERIFY(popover->findChildren<QToolButton *>(u"eventColorSwatch"_s).isEmpty());
    auto *caption = popover->findChild<QLabel *>(u"eventColorPaletteEmpty"_s);
    QVERIFY(caption && caption->isVisible());
    QCOMPARE(caption->text(), u"色の候補はGoogleとの同期後に表示されます。"_s);
    // Even without candidates the calendar's colour can still be chosen, and the panel keeps its
    // fixed width around the lone caption.
    QVERIFY(popover->findChild<QPushButton *>(u"eventCalendarColorChoice"_s)->isVisible());
    QCOMPARE(popover->findChild<EventColorPalettePanel *>()->width(),
             EventColorPalettePanel::panelWidth);
}

void tst_EventEditorOptions::choosingAColourClosesThePalette()
{
    const QString palette = u"{\"1\":\"#a4bdfc\",\"2\":\"#7ae7bf\"}"_s;
    EventEditorSheet sheet(editing(addEvent(), palette), services());
    sheet.show();
    auto *button = sheet.findChild<QPushButton *>(u"eventEditorColorButton"_s);
    QCOMPARE(button->text(), u"カレンダーの色"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(sheet.state().showsColorPalette);
    // IDs 1 and 2 sort in that order, so index 1 is the swatch with ID 2 that the state is checked
    // for below.
    QToolButton *second =
        sheet.options().colorPalette()->findChildren<QToolButton *>(u"eventColorSwatch"_s).at(1);
    QTest::mouseClick(second, Qt::LeftButton);
    sheet.refresh();
    QCOMPARE(sheet.state().selectedColorID, u"2"_s);
    QVERIFY(!sheet.state().showsColorPalette);
    // A popover that is gone and one that is merely hidden both count as closed; the state flag
    // above has to agree either way.
    QVERIFY(!sheet.options().colorPalette() || !sheet.options().colorPalette()->isVisible());
    QCOMPARE(button->text(), u"予定の色 2"_s);

    // The way back starts from the colour chosen above: the calendar's entry carries no tick while
    // the event has a colour of its own, and choosing it clears the ID to empty, which the button
    // shows as カレンダーの色.
    sheet.options().openColorPalette();
    QVERIFY(!sheet.options().colorPalette()->findChild<QLabel *>(u"eventCalendarColorCheck"_s));
    QTest::mouseClick(
        sheet.options().colorPalette()->findChild<QPushButton *>(u"eventCalendarColorChoice"_s),
        Qt::LeftButton);
    sheet.refresh();
    QCOMPARE(sheet.state().selectedColorID, QString());
    QCOMPARE(button->text(), u"カレンダーの色"_s);
}

// --- Reminders -----------------------------------------------------------------------

void tst_EventEditorOptions::remindersUpToFiveRows()
{
    EventEditorSheet sheet(creating(), services());
    sheet.show();
    auto *summary = sheet.findChild<QPushButton *>(u"eventEditorRemindersButton"_s);
    QCOMPARE(summary->text(), u"標準の通知"_s);
    QTest::mouseClick(summary, Qt::LeftButton);
    EventRemindersPanel *panel = sheet.options().remindersPanel();
    QVERIFY(panel);
    auto *useDefault = panel->findChild<QCheckBox *>(u"eventRemindersUseDefault"_s);
    auto *add = panel->findChild<QPushButton *>(u"eventRemindersAdd"_s);
    auto *empty = panel->findChild<QLabel *>(u"eventRemindersEmpty"_s);
    QVERIFY(useDefault->isChecked());
    QVERIFY(reminderRows(*panel).isEmpty());
    QVERIFY(!add->isVisible());

    // Unticking the default starts an own list with nothing in it. That is a valid setting, summed
    // up as 0 items, and not an error or a return to the default.
    QTest::mouseClick(useDefault, Qt::LeftButton);
    sheet.refresh();
    QVERIFY(empty->isVisible());
    QVERIFY(add->isVisible() && add->isEnabled());
    QCOMPARE(summary->text(), u"通知 0件"_s);
    // One click makes one row up to the limit. The fifth turns the button off, so a sixth cannot
    // be asked for.
    for (int count = 1; count <= 5; ++count) {
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(reminderRows(*panel).size(), count);
    }
    QVERIFY(!add->isEnabled());
    QVERIFY(!empty->isVisible());
    const QWidget *first = reminderRows(*panel).first();
    QCOMPARE(first->findChild<QComboBox *>(u"eventReminderMethod"_s)->currentText(), u"通知"_s);
    QCOMPARE(first->findChild<QLineEdit *>(u"eventReminderMinutes"_s)->text(), u"30"_s);
    sheet.refresh();
    QCOMPARE(summary->text(), u"通知 5件"_s);
    QCOMPARE(sheet.state().reminders.overrides->size(), 5);

    // The third row goes; the rows after it move up.
    panel->setMinutes(3, 45);
    // Index 3 holds 45 while the other rows keep 30. Once index 2 is removed, 45 has to stand at
    // index 2; had that row or the last one been removed instead, 30 would be there.
    QTest::mouseClick(
        reminderRows(*panel).at(2)->findChild<QToolButton *>(u"eventReminderRemove"_s),
        Qt::LeftButton);
    QCOMPARE(reminderRows(*panel).size(), 4);
    QVERIFY(add->isEnabled());
    QCOMPARE(sheet.state().reminders.overrides->at(2).minutes, 45);
    // The rows are looked up again on each turn because every removal changes them. Taking the
    // first each time ends when none is left, and the hint for an empty list comes back.
    while (!reminderRows(*panel).isEmpty())
        QTest::mouseClick(
            reminderRows(*panel).first()->findChild<QToolButton *>(u"eventReminderRemove"_s),
            Qt::LeftButton);
    QVERIFY(empty->isVisible());

    QTest::mouseClick(panel->findChild<QPushButton *>(u"eventRemindersDone"_s), Qt::LeftButton);
    QVERIFY(!sheet.state().showsOptions);
    // The list is present but empty. This differs from the default, where there is no list at all,
    // so an event can deliberately have no reminders.
    QVERIFY(sheet.state().reminders.overrides && sheet.state().reminders.overrides->isEmpty());
}

// The reminders popover opens inside the editor's window, as the detail
// popovers keep to theirs, and stays inside as rows are added.
void tst_EventEditorOptions::remindersStayInsideTheEditor()
{
    EventEditorSheet sheet(creating(), services());
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    QTest::mouseClick(sheet.findChild<QPushButton *>(u"eventEditorRemindersButton"_s),
                      Qt::LeftButton);
    EventRemindersPanel *panel = sheet.options().remindersPanel();
    QVERIFY(panel);
    auto *popover = sheet.findChild<EditorPopup *>(u"eventRemindersPopover"_s);
    QVERIFY(popover && popover->isVisible());
    // Pending events run first so that a popover still growing has its final size. The two
    // rectangles can be compared directly because both belong to windows, whose geometry is in
    // screen coordinates; a child widget's would be relative to its parent.
    const auto inside = [&] {
        QCoreApplication::processEvents();
        return sheet.geometry().contains(popover->geometry());
    };
    // Text for a failed check, popover first and sheet second, each as position and size, for
    // example "120,80 300x400 in 100,50 600x700".
    const auto where = [&] {
        return u"%1,%2 %3x%4 in %5,%6 %7x%8"_s.arg(popover->x())
            .arg(popover->y())
            .arg(popover->width())
            .arg(popover->height())
            .arg(sheet.x())
            .arg(sheet.y())
            .arg(sheet.width())
            .arg(sheet.height());
    };
    QVERIFY2(inside(), qPrintable(where()));
    QTest::mouseClick(panel->findChild<QCheckBox *>(u"eventRemindersUseDefault"_s), Qt::LeftButton);
    auto *add = panel->findChild<QPushButton *>(u"eventRemindersAdd"_s);
    // Checked after every row and not just at the end, so a failure points to the number of rows
    // that pushed the popover out.
    for (int count = 1; count <= 5; ++count) {
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY2(inside(), qPrintable(where()));
    }
}

void tst_EventEditorOptions::reminderRowsAreReachedInReadingOrder_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("one row") << 1;
    QTest::newRow("three rows") << 3;
}

// Tab goes down the reminders as they read, each row's controls before the
// buttons below them: the rows, made after those buttons, came last.
void tst_EventEditorOptions::reminderRowsAreReachedInReadingOrder()
{
    QFETCH(int, rows);
    EventEditorSheet sheet(creating(), services());
    EventRemindersPanel *panel = openOwnReminders(sheet, rows);
    QVERIFY(panel);
    QCOMPARE(reminderRows(*panel).size(), rows);
    QTRY_VERIFY(reminderRows(*panel).last()->isVisible());
    auto *useDefault = panel->findChild<QCheckBox *>(u"eventRemindersUseDefault"_s);
    useDefault->setFocus(Qt::TabFocusReason);
    QVERIFY(useDefault->hasFocus());

    // One stop for the default box, three per row and two buttons at the end: 6 stops for one row,
    // 12 for three. 通知を追加 is among them because fewer than five rows leave it enabled; a disabled
    // button would be skipped by Tab.
    QStringList expected{u"eventRemindersUseDefault"_s};
    for (int row = 0; row < rows; ++row)
        expected << u"eventReminderMethod"_s << u"eventReminderMinutes"_s
                 << u"eventReminderRemove"_s;
    expected << u"eventRemindersAdd"_s << u"eventRemindersDone"_s;
    QStringList reached{QApplication::focusWidget()->objectName()};
    // Starts at 1 since the default box already has the focus and is in the list, so one row takes
    // 5 presses and three rows take 11. Each Tab goes to whichever control the last one reached.
    for (int tab = 1; tab < expected.size(); ++tab) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(reached, expected);
}

void tst_EventEditorOptions::anAddedReminderTakesTheKeysOnItsMinutes_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    // Qt Test insists that streamed data has exactly the column's type. Qt::NoModifier alone is a
    // single enum value and not the flags type, hence this constant, and the int casts on the keys
    // for the same reason.
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    QTest::newRow("the first, by Space") << 1 << int(Qt::Key_Space) << none;
    QTest::newRow("the first, by Return") << 1 << int(Qt::Key_Return) << none;
    QTest::newRow("the first, by keypad Enter")
        << 1 << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
    // Qt moves the focus on by itself when the focused widget is disabled, which happens to the
    // button at the fifth row. The minutes must still end up with the focus, and no control in
    // between may be announced.
    QTest::newRow("the fifth, which turns 通知を追加 off, by Space")
        << 5 << int(Qt::Key_Space) << none;
    QTest::newRow("the fifth, by Return") << 5 << int(Qt::Key_Return) << none;
}

// Space or Return on 通知を追加 leaves the keys on the new row's minutes, the
// value a user sets next, selected so that typing replaces it; a reader hears
// that field, not the row's delete button.
void tst_EventEditorOptions::anAddedReminderTakesTheKeysOnItsMinutes()
{
    QFETCH(int, rows);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    EventEditorSheet sheet(creating(), services());
    // One row short of the wanted number, so the key press under test makes the last one. For the
    // fifth, four rows are there and the button is still enabled.
    EventRemindersPanel *panel = openOwnReminders(sheet, rows - 1);
    QVERIFY(panel);
    auto *add = panel->findChild<QPushButton *>(u"eventRemindersAdd"_s);
    add->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(add->hasFocus());

    // Created after the button has the focus, so the recording holds only what the key press
    // causes. Any earlier and the button's own focus event would spoil the count of one.
    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    QTest::keyClick(add, Qt::Key(key), modifiers);
    QCOMPARE(reminderRows(*panel).size(), rows);
    auto *minutes = reminderRows(*panel).last()->findChild<QLineEdit *>(u"eventReminderMinutes"_s);
    // Waited for, as the focus may arrive from the event loop after the key press has returned.
    // The heard events are read only once it has.
    QTRY_COMPARE(QApplication::focusWidget(), minutes);
    QVERIFY(minutes->isVisible());
    QCOMPARE(minutes->selectedText(), u"30"_s);
    // Heard once, with no other stop on the way.
    const QList<HeardEvents::Event> told = reader.about(&sheet, QAccessible::Focus);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().owner, minutes);
    QCOMPARE(told.first().name, u"通知の分数"_s);
}

void tst_EventEditorOptions::reminderMinutes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<bool>("error");
    QTest::newRow("the largest allowed") << u"40320"_s << qint64(40320) << false;
    // A value outside the range is stored as typed and flagged, not cut back to the limit. The
    // same goes for -1 below.
    QTest::newRow("one minute more") << u"40321"_s << qint64(40321) << true;
    QTest::newRow("negative") << u"-1"_s << qint64(-1) << true;
    QTest::newRow("zero") << u"0"_s << qint64(0) << false;
    // The state follows each key: "1" stores 1, then "1." and "1.5" are no whole numbers and leave
    // it alone. The field keeps the typed text, so the two differ without an error.
    QTest::newRow("a fraction keeps the last whole number") << u"1.5"_s << qint64(1) << false;
    // None of the steps "a", "ab" and "abc" is a number, so the 30 that a new reminder starts with
    // remains.
    QTest::newRow("letters leave the value") << u"abc"_s << qint64(30) << false;
}

void tst_EventEditorOptions::reminderMinutes()
{
    QFETCH(QString, typed);
    QFETCH(qint64, stored);
    QFETCH(bool, error);
    EventEditorSheet sheet(creating(), services());
    sheet.show();
    sheet.options().openReminders();
    EventRemindersPanel *panel = sheet.options().remindersPanel();
    panel->setUseDefault(false);
    panel->addReminder();
    auto *minutes = reminderRows(*panel).first()->findChild<QLineEdit *>(u"eventReminderMinutes"_s);
    // Typing replaces the 30 only because it is selected; otherwise the row's text would be joined
    // to it. The keys go in singly, so the panel sees every intermediate text as a user would
    // produce it.
    minutes->selectAll();
    QTest::keyClicks(minutes, typed);

    QCOMPARE(minutes->text(), typed);
    QCOMPARE(sheet.state().reminders.overrides->first().minutes, stored);
    auto *line = panel->findChild<QLabel *>(u"eventRemindersError"_s);
    QCOMPARE(line->isVisible(), error);
    QCOMPARE(line->text(), u"通知は最大5件、0〜40,320分前で指定してください。"_s);
}

void tst_EventEditorOptions::reminderMinutesStepWithTheArrows_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QVariantList>("heard");
    const int up = Qt::Key_Up;
    const int down = Qt::Key_Down;
    QTest::newRow("up") << u"30"_s << QList<int>{up} << u"31"_s << QVariantList{31};
    QTest::newRow("down twice") << u"30"_s << QList<int>{down, down} << u"28"_s
                                << QVariantList{29, 28};
    // At either end of the range a step changes nothing, so nothing may be announced either: the
    // list of heard values is empty, not a repeat of the old one.
    QTest::newRow("down at none") << u"0"_s << QList<int>{down} << u"0"_s << QVariantList{};
    QTest::newRow("up at four weeks")
        << u"40320"_s << QList<int>{up} << u"40320"_s << QVariantList{};
    // A step from outside the range lands on the nearest limit, so 50000 goes to 40320 and not to
    // 50001, even though the key was Up.
    QTest::newRow("beyond four weeks steps back in")
        << u"50000"_s << QList<int>{up} << u"40320"_s << QVariantList{40320};
    QTest::newRow("no number is left as typed")
        << u"abc"_s << QList<int>{up} << u"abc"_s << QVariantList{};
}

// 通知の分数 answers ↑ and ↓ as a number field does, a minute at a time
// within what Google accepts, and the reminder follows what it shows. A
// reader meets it as a spin button and hears each new value as it steps.
void tst_EventEditorOptions::reminderMinutesStepWithTheArrows()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    QFETCH(QString, shown);
    EventEditorSheet sheet(creating(), services());
    sheet.show();
    sheet.options().openReminders();
    EventRemindersPanel *panel = sheet.options().remindersPanel();
    panel->setUseDefault(false);
    panel->addReminder();
    auto *minutes = reminderRows(*panel).first()->findChild<QLineEdit *>(u"eventReminderMinutes"_s);
    minutes->selectAll();
    QTest::keyClicks(minutes, typed);
    // Needed for the row without a number: "abc" has no value to compare with, so the reminder
    // must still hold what it held before the arrows.
    const qint64 before = sheet.state().reminders.overrides->first().minutes;

    // Starts after the typing, whose own value changes would otherwise be counted among the steps.
    HeardEvents reader;
    for (const int key : std::as_const(keys))
        QTest::keyClick(minutes, Qt::Key(key));
    QCOMPARE(minutes->text(), shown);
    bool isNumber = false;
    const qint64 value = shown.toLongLong(&isNumber);
    QCOMPARE(sheet.state().reminders.overrides->first().minutes, isNumber ? value : before);

    QFETCH(QVariantList, heard);
    QList<qint64> values;
    for (const HeardEvents::Event &event : reader.about(minutes, QAccessible::ValueChanged))
        values.append(event.value.toLongLong());
    QList<qint64> expected;
    for (const QVariant &step : std::as_const(heard))
        expected.append(step.toLongLong());
    QCOMPARE(values, expected);
    // The field is a QLineEdit that has to present itself as a spin box: role, name, a value
    // interface and its text. Without a number the current value is an invalid QVariant, not 0, so
    // a reader is not told a value the field does not show.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(minutes);
    QCOMPARE(face->role(), QAccessible::SpinBox);
    QCOMPARE(face->text(QAccessible::Name), u"通知の分数"_s);
    QVERIFY(face->valueInterface());
    QCOMPARE(face->valueInterface()->currentValue(), isNumber ? QVariant(value) : QVariant());
    QVERIFY(face->textInterface());
    QCOMPARE(face->textInterface()->text(0, -1), shown);
}

void tst_EventEditorOptions::popoversTakeTheKeysAndAreHeard_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("reminders") << u"eventEditorRemindersButton"_s << EventRemindersPanel::title;
    QTest::newRow("repeat") << u"eventEditorRepeatButton"_s << EventRecurrencePanel::title;
}

// Opened from the keyboard, a popover takes the keys, so that a reader
// hears it by its name and its first control, and finds its controls in the
// tree; Escape gives the keys back to the button that opened it.
void tst_EventEditorOptions::popoversTakeTheKeysAndAreHeard()
{
    QFETCH(QString, button);
    QFETCH(QString, name);
    // A form that can save a series offers the repeat settings.
    EventEditorEnvironment environment;
    environment.now = tokyo(9);
    environment.defaultEventTimeZone = QTimeZone("Asia/Tokyo");
    EventEditorSheet sheet(EventEditorFixture::creating(
                               environment, tokyo(10), {m_calendar},
                               [](const EventEditorSaveValues &, const CalendarSeriesDraft &) {
                                   return std::optional<QString>();
                               }),
                           services());
    sheet.show();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    auto *opener = sheet.findChild<QAbstractButton *>(button);
    QVERIFY(opener && opener->isEnabled());
    opener->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(opener->hasFocus());

    HeardEvents reader(HeardEvents::Source::qtToo);
    QVERIFY(reader.isHearingQt());
    QTest::keyClick(opener, Qt::Key_Space);
    // The popover is found as the application's active popup, so the same test serves both buttons
    // without knowing which panel each opens.
    QWidget *popover = QApplication::activePopupWidget();
    QVERIFY(popover);
    QWidget *keys = QApplication::focusWidget();
    QVERIFY(keys && popover->isAncestorOf(keys));
    // A control, not the scroller that holds them.
    QVERIFY2(!qobject_cast<QScrollArea *>(keys), keys->metaObject()->className());
    // Exactly one focus event inside the popover, and it belongs to the control that really has
    // the focus. A second would mean the reader was first sent somewhere else.
    const auto told = reader.about(popover, QAccessible::Focus);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().owner, keys);

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(popover);
    QCOMPARE(face->text(QAccessible::Name), name);
    // The popover must hang directly under the application in the accessibility tree; having an
    // interface of its own is not enough for a reader to find it.
    QVERIFY(QAccessible::queryAccessibleInterface(qApp)->indexOfChild(face) >= 0);
    // The control with the keys is reached from the popover down.
    const std::function<bool(QAccessibleInterface *)> holds = [&](QAccessibleInterface *node) {
        // Searches depth first and compares the widget behind each node. It is a std::function
        // captured by reference so that it can call itself, and null children are passed over.
        if (node->object() == keys)
            return true;
        for (int index = 0; index < node->childCount(); ++index) {
            if (QAccessibleInterface *child = node->child(index); child && holds(child))
                return true;
        }
        return false;
    };
    QVERIFY(holds(face));

    QTest::keyClick(keys, Qt::Key_Escape);
    // Both the closing and the return of the focus may take a turn of the event loop, so each is
    // waited for.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTRY_COMPARE(QApplication::focusWidget(), opener);
}

void tst_EventEditorOptions::otherMethodShowsAsCurrentMethod()
{
    const auto event = addEvent();
    event->setRemindersJSON(
        EventReminders::jsonString(false, QList<EventReminder>{{u"sms"_s, 10}}));
    m_f.context->save();
    EventEditorSheet sheet(editing(event), services());
    sheet.show();
    QCOMPARE(sheet.findChild<QPushButton *>(u"eventEditorRemindersButton"_s)->text(),
             u"通知 1件"_s);
    sheet.options().openReminders();
    EventRemindersPanel *panel = sheet.options().remindersPanel();
    auto *method = reminderRows(*panel).first()->findChild<QComboBox *>(u"eventReminderMethod"_s);
    // The third entry exists only because the stored method, sms, is neither of the two on offer.
    // It keeps the row from showing a method the event does not have, while the error line stays
    // up until another is chosen.
    QCOMPARE(comboTexts(*method), (QStringList{u"通知"_s, u"メール"_s, u"現在の方法"_s}));
    QCOMPARE(method->currentText(), u"現在の方法"_s);
    QVERIFY(panel->findChild<QLabel *>(u"eventRemindersError"_s)->isVisible());

    // Emitted by hand because Qt sends activated only for a user's choice, not when the index is
    // set from code. The box is then looked up again, so the check does not depend on the old row
    // having survived the change.
    Q_EMIT method->activated(0);
    QCOMPARE(sheet.state().reminders.overrides->first().method, u"popup"_s);
    method = reminderRows(*panel).first()->findChild<QComboBox *>(u"eventReminderMethod"_s);
    QCOMPARE(comboTexts(*method), (QStringList{u"通知"_s, u"メール"_s}));
    QVERIFY(!panel->findChild<QLabel *>(u"eventRemindersError"_s)->isVisible());
}

void tst_EventEditorOptions::defaultDropsTheRows()
{
    EventEditorSheet sheet(creating(), services());
    sheet.show();
    sheet.options().openReminders();
    EventRemindersPanel *panel = sheet.options().remindersPanel();
    auto *useDefault = panel->findChild<QCheckBox *>(u"eventRemindersUseDefault"_s);
    QTest::mouseClick(useDefault, Qt::LeftButton);
    panel->addReminder();
    panel->addReminder();
    QTest::mouseClick(useDefault, Qt::LeftButton);
    QVERIFY(sheet.state().reminders.useDefault);
    // Ticking the default removes the list itself and does not just empty it.
    QVERIFY(!sheet.state().reminders.overrides);
    QTest::mouseClick(useDefault, Qt::LeftButton);
    // The two reminders do not come back when the default is unticked again. The event starts over
    // with an empty list, compared here as an optional that is set.
    QVERIFY(reminderRows(*panel).isEmpty());
    QCOMPARE(sheet.state().reminders.overrides, std::optional(QList<EventReminder>()));
}

void tst_EventEditorOptions::optionButtonsWaitForOptions()
{
    const auto event = addEvent();
    event->setOptionsSynced(false);
    EventEditorSheet sheet(editing(event), services());
    sheet.show();
    // Colour and reminders depend on the options being synced; visibility does not, so its button
    // stays on.
    QVERIFY(!sheet.findChild<QPushButton *>(u"eventEditorColorButton"_s)->isEnabled());
    QVERIFY(!sheet.findChild<QPushButton *>(u"eventEditorRemindersButton"_s)->isEnabled());
    QVERIFY(sheet.findChild<QPushButton *>(u"eventEditorAccessButton"_s)->isEnabled());
    // The open calls are tried directly too. With the options not synced they must create nothing,
    // so the rule does not rest on the disabled buttons alone.
    sheet.options().openReminders();
    sheet.options().openColorPalette();
    QVERIFY(!sheet.options().remindersPopup());
    QVERIFY(!sheet.options().colorPalette());
}

// --- Visibility and availability ------------------------------------------------------

void tst_EventEditorOptions::accessModes_data()
{
    // Apart from the new event, each situation starts from the addEvent baseline; "own" leaves it
    // as it is and the others alter one point. The mode is passed as an int in the table and
    // compared as one.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("mode");
    QTest::newRow("new event") << u"new"_s << int(Mode::editable);
    QTest::newRow("own single event without guests") << u"own"_s << int(Mode::editable);
    QTest::newRow("with a guest") << u"guest"_s << int(Mode::readOnly);
    QTest::newRow("another organiser") << u"other"_s << int(Mode::readOnly);
    // A missing self key is not taken as the user's own event; only an explicit true allows
    // editing.
    QTest::newRow("organiser's self unknown") << u"self unknown"_s << int(Mode::readOnly);
    QTest::newRow("guests omitted") << u"omitted"_s << int(Mode::readOnly);
    QTest::newRow("occurrence of a series") << u"occurrence"_s << int(Mode::readOnly);
    QTest::newRow("a series") << u"series"_s << int(Mode::readOnly);
    QTest::newRow("collaboration not synced") << u"unsynced"_s << int(Mode::readOnly);
    QTest::newRow("unsupported stored value") << u"unsupported"_s << int(Mode::readOnly);
    QTest::newRow("access review pending") << u"review"_s << int(Mode::readOnly);
    // Settings that are missing or do not parse mean waiting, whereas settings that parse but hold
    // a value not supported, like "secret" above, are shown read-only.
    QTest::newRow("settings not stored") << u"absent"_s << int(Mode::waiting);
    QTest::newRow("settings unreadable") << u"unreadable"_s << int(Mode::waiting);
}

void tst_EventEditorOptions::accessModes()
{
    QFETCH(QString, situation);
    QFETCH(int, mode);
    std::shared_ptr<CalendarEventRecord> event;
    // Stays null for a new event, and that situation matches none of the branches below, so none
    // of them touches the null pointer. It later selects creating() over editing().
    if (situation != u"new")
        event = addEvent();
    if (situation == u"guest")
        event->setCollaborationJSON(collaboration(u"true"_s, true));
    if (situation == u"other")
        event->setCollaborationJSON(collaboration(u"false"_s, false));
    if (situation == u"self unknown")
        event->setCollaborationJSON(collaboration(QString(), false));
    if (situation == u"omitted")
        event->setCollaborationJSON(u"{\"organizer\":{\"self\":true},\"attendeesOmitted\":true}"_s);
    if (situation == u"occurrence")
        event->setRecurringEventID(u"series"_s);
    if (situation == u"series")
        event->setRecurrenceJSON(u"[\"RRULE:FREQ=WEEKLY\"]"_s);
    if (situation == u"unsynced")
        event->setCollaborationSynced(false);
    if (situation == u"unsupported")
        event->setAccessSettingsJSON(u"{\"visibility\":\"secret\"}"_s);
    if (situation == u"review")
        m_f.addPending(PendingCalendarKind::accessReview, *event, event->remoteID());
    if (situation == u"absent")
        event->setAccessSettingsJSON(std::nullopt);
    if (situation == u"unreadable")
        event->setAccessSettingsJSON(u"{\"visibility\":"_s);
    if (event)
        m_f.context->save();

    EventEditorSheet sheet(event ? editing(event) : creating(), services());
    sheet.show();
    auto *button = sheet.findChild<QPushButton *>(u"eventEditorAccessButton"_s);
    QCOMPARE(button->text(), u"公開・空き時間"_s);
    QCOMPARE(button->accessibleName(), u"公開範囲・空き時間を設定"_s);
    QTest::mouseClick(button, Qt::LeftButton);
    EventAccessPanel *panel = sheet.options().accessPanel();
    QVERIFY(panel && panel->isVisible());
    QCOMPARE(int(panel->mode()), mode);
    QCOMPARE(panel->width(), EventAccessPanel::panelWidth);
    const auto *visibility = panel->findChild<QComboBox *>(u"eventAccessVisibility"_s);
    // The three views exclude one another. Each marker is tested for existence and not visibility,
    // so a view that does not apply must not be built at all.
    QCOMPARE(visibility != nullptr, mode == int(Mode::editable));
    QCOMPARE(panel->findChild<QLabel *>(u"eventAccessReadOnlyNote"_s) != nullptr,
             mode == int(Mode::readOnly));
    QCOMPARE(panel->findChild<QLabel *>(u"eventAccessWaiting"_s) != nullptr,
             mode == int(Mode::waiting));
    if (mode == int(Mode::editable)) {
        QCOMPARE(comboTexts(*visibility),
                 (QStringList{u"カレンダーの設定に従う"_s, u"非公開"_s, u"公開"_s}));
        QCOMPARE(comboTexts(*panel->findChild<QComboBox *>(u"eventAccessTransparency"_s)),
                 (QStringList{u"予定あり"_s, u"空き時間"_s}));
        QVERIFY(!panel->findChild<QCheckBox *>(u"eventAccessAcknowledgement"_s)->isVisible());
    }
    // The unknown value is still shown, through the same label function the panel's wording is
    // compared with, so the user sees that something is stored.
    if (situation == u"unsupported")
        QCOMPARE(panel->findChild<QLabel *>(u"eventAccessVisibilityValue"_s)->text(),
                 u"公開範囲："_s + EventAccessSettings::visibilityLabel(u"secret"_s));
    QTest::mouseClick(panel->findChild<QPushButton *>(u"eventAccessClose"_s), Qt::LeftButton);
    QVERIFY(!sheet.state().showsAccess);
}

void tst_EventEditorOptions::legacyChoiceStaysOffered_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("choices");
    // The usual three choices plus a compatibility entry at index 3, which appears only when the
    // event came with that value.
    QTest::newRow("stored as confidential") << u"confidential"_s << 4;
    QTest::newRow("stored as private") << u"private"_s << 3;
}

void tst_EventEditorOptions::legacyChoiceStaysOffered()
{
    QFETCH(QString, stored);
    QFETCH(int, choices);
    const auto event = addEvent();
    event->setAccessSettingsJSON(EventAccessSettings::jsonString(stored, u"opaque"_s));
    m_f.context->save();
    EventEditorSheet sheet(editing(event), services());
    sheet.show();
    sheet.options().openAccess();
    auto *visibility =
        sheet.options().accessPanel()->findChild<QComboBox *>(u"eventAccessVisibility"_s);
    QCOMPARE(visibility->count(), choices);
    if (choices == 4)
        QCOMPARE(visibility->itemText(3), u"非公開（互換設定）"_s);
    // Picks a value other than the stored one in both rows: private for confidential, public for
    // private. The count must not drop afterwards, so the user can still return to the
    // compatibility entry after leaving it.
    Q_EMIT visibility->activated(
        visibility->findData(stored == u"private" ? u"public"_s : u"private"_s));
    sheet.refresh();
    QCOMPARE(visibility->count(), choices);
}

void tst_EventEditorOptions::acknowledgementFollowsTheValues()
{
    EventEditorSheet sheet(editing(addEvent()), services());
    sheet.show();
    sheet.options().openAccess();
    EventAccessPanel *panel = sheet.options().accessPanel();
    auto *visibility = panel->findChild<QComboBox *>(u"eventAccessVisibility"_s);
    auto *transparency = panel->findChild<QComboBox *>(u"eventAccessTransparency"_s);
    auto *acknowledgement = panel->findChild<QCheckBox *>(u"eventAccessAcknowledgement"_s);

    // The check box for acknowledging appears with the first value that differs from the opening
    // ones. The signal is emitted by hand, as choosing an index from code would not send it.
    Q_EMIT visibility->activated(visibility->findData(u"public"_s));
    QCOMPARE(sheet.state().access.visibility, std::optional(u"public"_s));
    QVERIFY(acknowledgement->isVisible());
    QTest::mouseClick(acknowledgement, Qt::LeftButton);
    QVERIFY(sheet.state().accessAcknowledged);

    Q_EMIT transparency->activated(transparency->findData(u"transparent"_s));
    // A tick holds only for the values it was given for, so another change takes it back in the
    // state and in the box alike.
    QVERIFY(!sheet.state().accessAcknowledged);
    QVERIFY(!acknowledgement->isChecked());

    // Back to the opening values: nothing to acknowledge.
    Q_EMIT visibility->activated(visibility->findData(u"default"_s));
    // default and opaque are what addEvent stored. With both restored the sheet counts as
    // unchanged, although values were changed and a box was ticked in between.
    Q_EMIT transparency->activated(transparency->findData(u"opaque"_s));
    QVERIFY(!acknowledgement->isVisible());
    QVERIFY(!sheet.hasUnsavedChanges());
}

void tst_EventEditorOptions::swatchTickReadsOnItsColour_data()
{
    QTest::addColumn<QString>("colour");
    // Google's event colours, pale and deep.
    for (const char *colour : {"#a4bdfc", "#7ae7bf", "#dbadff", "#ff887c", "#fbd75b", "#ffb878",
                               "#46d6db", "#e1e1e1", "#5484ed", "#51b749", "#dc2127"})
        QTest::newRow(colour) << QString::fromLatin1(colour);
}

// The chosen colour's tick reads on the colour, pale or deep, as the ink
// of every other plate does.
void tst_EventEditorOptions::swatchTickReadsOnItsColour()
{
    QFETCH(QString, colour);
    // Built without a sheet, from a palette of two and the chosen ID. In the last row both entries
    // have the same colour, so the chosen swatch is found by its ID and not by how it looks.
    EventColorPalettePanel panel({{u"5"_s, colour}, {u"11"_s, u"#dc2127"_s}}, u"5"_s);
    QToolButton *chosen = nullptr;
    for (QToolButton *swatch : panel.findChildren<QToolButton *>(u"eventColorSwatch"_s))
        if (swatch->property("colorID").toString() == u"5"_s)
            chosen = swatch;
    QVERIFY(chosen);
    const QImage icon = chosen->icon().pixmap(chosen->iconSize()).toImage();
    // The middle of the swatch, all colour but for the tick.
    const QRect middle(icon.rect().center() - QPoint(6, 6), QSize(12, 12));
    const QImage tick = icon.copy(middle).convertToFormat(QImage::Format_RGB32);
    // Shows that the cut-out really is the plate before its contrast is measured. QColor::name()
    // gives lower-case letters, so the colours in the table must be written that way.
    QCOMPARE(commonestColor(tick).name(), colour);
    const double measured = inkContrast(tick);
    // The tick must reach a contrast of at least 4.5 to 1 against its plate, and a failure prints
    // the measured ratio with two decimals.
    QVERIFY2(measured >= 4.5, qPrintable(u"%1 to 1"_s.arg(measured, 0, 'f', 2)));
}

// Creates the QApplication and a single test object for all slots, which is why the members last
// for the whole run. The moc file is included below because the class with Q_OBJECT is defined in
// this source and not in a header.
QTEST_MAIN(tst_EventEditorOptions)
#include "tst_EventEditorOptions.moc"
