// Styled editing of an event's notes: the editing session, the rich input,
// the rich notes editor sheet and the series sheets' notes field, on real
// widgets offscreen, hostile notes included.

#include "HeardEvents.h"

#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/EditorEscape.h"
#include "ui/base/TextLinkButton.h"
#include "ui/events/EventNotesEditingSession.h"
#include "ui/events/EventNotesReadOnlyView.h"
#include "ui/events/EventNotesWindow.h"
#include "ui/events/EventRichNotesEditor.h"
#include "ui/events/EventRichNotesInput.h"
#include "ui/events/SeriesNotesField.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

using namespace Qt::StringLiterals;
using Style = EventNotesEditingSession::Style;

namespace {

// 204,800 / 3 rounds down to 68,266 openers, so the string is 204,798 characters long. It holds no
// ">" at all: a test adds one itself where it wants the text to become a tag.
const QString hostileOpeners = u"<a "_s.repeated(200 * 1024 / 3);

// A shown editor over a new session of `source`, recording what it hands back.
struct EditorFixture
{
    // Both callbacks capture this, so a fixture has to stay where it was built; a copied or moved
    // one would go on reporting into the old object. The editor is shown here because the tests
    // send it real key and mouse events.
    explicit EditorFixture(const QString &source)
        : session(std::make_shared<EventNotesEditingSession>(source)),
          editor(
              session, [this] { ++cancelled; }, [this](const QString &notes) { applied = notes; })
    {
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
    }

    // Looked up by type, with no name, so this relies on the editor holding one rich input. The
    // result is dereferenced at once, as in child(): a widget that does not exist ends the run
    // with a crash, not a failed check.
    EventRichNotesInput &input() const { return *editor.findChild<EventRichNotesInput *>(); }
    template<typename W> W &child(const QString &name) const
    {
        return *editor.findChild<W *>(name);
    }
    // Sets the selection through the widget, as a user's drag would, so the session learns of it
    // in the usual way. Positions are document positions, in which a line break takes one place:
    // "a<br>b" is 3 long.
    void select(int start, int length) const
    {
        QTextCursor cursor = input().textCursor();
        cursor.setPosition(start);
        cursor.setPosition(start + length, QTextCursor::KeepAnchor);
        input().setTextCursor(cursor);
    }
    // Takes the length from the draft, not the widget, and so leans on the two counting positions
    // alike.
    void selectAll() const { select(0, int(session->draft().text().size())); }
    bool applyEnabled() const { return child<QPushButton>(u"applyNotesButton"_s).isEnabled(); }

    // Declared before the editor, because members are initialised in the order they are declared
    // and the editor's initialiser is handed this session.
    std::shared_ptr<EventNotesEditingSession> session;
    EventRichNotesEditor editor;
    int cancelled = 0;
    // Empty until the editor applies, which tells "nothing was applied" from "empty notes were
    // applied".
    std::optional<QString> applied;
};

} // namespace

// Qt Test runs the slots in the order they are declared and pairs a test with its rows by name, so
// a slot and its _data twin have to be renamed together. The tests build their own widgets, but
// the clipboard, the colour scheme and the input focus belong to the application and carry over
// from one test to the next.
class tst_EventNotesEditing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test, so that the widgets are built with the application's own
    // fonts and palette, which some of the tests measure.
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void newSessionStartsClean();
    void typeAndDeleteIsNoChange();
    void styleCommands_data();
    void styleCommands();
    void styleIsOneUndoStep();
    void pastedAndDroppedMarkupArrivesAsText_data();
    void pastedAndDroppedMarkupArrivesAsText();
    void applyNeedsChangeAndAcknowledgement();
    void unchangedApplyReturnsTheSource();
    void changedPlainNotesComeBackAsHtml();
    void cancelHandsNothingBack();
    void escapeKeepsWhatWasTyped_data();
    void escapeKeepsWhatWasTyped();
    void linkField_data();
    void linkField();
    void linkRowWithoutSelectionOnlyHides();
    void committedInputMethodTextLandsInTheDraft();
    void undoShortcutsActOnTheNotes();
    void styleKeysActOnAKeyboardSelection_data();
    void styleKeysActOnAKeyboardSelection();
    void linkRowClosingKeepsTheHeadingInPlace();
    void seriesFieldShowsPreviewOrSource();
    void seriesFieldKeepsTheSourceWhenATagIsTyped_data();
    void seriesFieldKeepsTheSourceWhenATagIsTyped();
    void seriesFieldKeepsUntouchedCharacters_data();
    void seriesFieldKeepsUntouchedCharacters();
    void pastedMarkdownArrivesAsItsText_data();
    void pastedMarkdownArrivesAsItsText();
    void tabLeavesTheNotes_data();
    void tabLeavesTheNotes();
    void seriesFieldApplyAndCancel_data();
    void seriesFieldApplyAndCancel();
    void tabMeetsTheSwitchAfterApplying();
    void seriesFieldNotEditable();
    void hostileNotesLoadNothingAndOpenNothing_data();
    void hostileNotesLoadNothingAndOpenNothing();
    void seriesFieldOpensLongNotesWhole_data();
    void seriesFieldOpensLongNotesWhole();
    void hostileOpenersKeepTheFieldTypable();
    void sourceFieldSkipsShaping();
    void sourceFieldKeepsItsLayouts();
    void richInputBreaksAnywherePastALongParagraph_data();
    void richInputBreaksAnywherePastALongParagraph();
    void richInputWrapFollowsTyping();
    void notesWindowIsTitledAfterTheEvent_data();
    void notesWindowIsTitledAfterTheEvent();
    void notesWindowKeysReachBothEnds_data();
    void notesWindowKeysReachBothEnds();
    void notesWindowScrollerDragsTheText();
    void notesWindowTextStartsInsideTheRing_data();
    void notesWindowTextStartsInsideTheRing();
};

// A new session hands back its source untouched, while draft and initial are the parsed form and
// start out equal. The second session, with other notes, shows that the id tells sessions apart.
void tst_EventNotesEditing::newSessionStartsClean()
{
    EventNotesEditingSession session(u"<b>持ち物</b> 名刺"_s);
    QVERIFY(!session.changed());
    QVERIFY(!session.selectionAvailable());
    QVERIFY(!session.canUndo());
    QVERIFY(!session.canRedo());
    QCOMPARE(session.draft(), session.initial());
    QCOMPARE(session.source(), u"<b>持ち物</b> 名刺"_s);
    QVERIFY(session.id() != EventNotesEditingSession(u"x"_s).id());
}

// changed() compares contents and does not count edits: after x and Backspace the draft equals the
// initial one again, though there is still history to undo.
void tst_EventNotesEditing::typeAndDeleteIsNoChange()
{
    EditorFixture f(u"<p><b>会議</b></p><p><a href=\"https://a.example/\">資料</a></p>"_s);
    QSignalSpy changed(f.session.get(), &EventNotesEditingSession::changedChanged);
    f.input().moveCursor(QTextCursor::End);
    QTest::keyClick(&f.input(), Qt::Key_X);
    QVERIFY(f.session->changed());
    QTest::keyClick(&f.input(), Qt::Key_Backspace);
    QVERIFY(!f.session->changed());
    QVERIFY(f.session->canUndo());
    // One signal when x makes the draft differ and one when Backspace makes it equal again; the
    // notes' link and paragraphs take no part in it.
    QCOMPARE(changed.count(), 2);
}

// The first selected character decides: if it has the style, the whole selection loses it,
// otherwise the whole selection gains it. The expected html also pins how runs are written:
// neighbours with equal styles join in one element, and text without a style stands in a span.
void tst_EventNotesEditing::styleCommands_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("style");
    // A null string stands for "no link given"; styleCommands() turns it into nullopt.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("html");

    // The first character, a, is bold, so bold goes from all 4 characters. What remains is alike
    // and comes out as one span.
    QTest::newRow("bold first character: all lose bold")
        << u"<b>ab</b>cd"_s << 0 << 4 << int(Style::bold) << QString() << u"<span>abcd</span>"_s;
    // The first character is plain, so all 4 become bold. "cd" keeps its italic and therefore
    // stays a run of its own, with the bold inside the italic.
    QTest::newRow("plain first character: all gain bold, italic kept")
        << u"ab<i>cd</i>"_s << 0 << 4 << int(Style::bold) << QString()
        << u"<b>ab</b><i><b>cd</b></i>"_s;
    QTest::newRow("italic by the first character")
        << u"a<i>b</i>"_s << 0 << 2 << int(Style::italic) << QString() << u"<i>ab</i>"_s;
    QTest::newRow("underline off first: all underlined")
        << u"a<u>b</u>c"_s << 0 << 2 << int(Style::underline) << QString() << u"<u>ab</u>c"_s;
    // The selection covers "ab" and takes the underline off a. The unselected c was plain already,
    // so the three characters join in one span.
    QTest::newRow("underline on first: all lose it")
        << u"<u>a</u>bc"_s << 0 << 2 << int(Style::underline) << QString() << u"<span>abc</span>"_s;
    // A link's own look does not count as underline: the first character is taken as not
    // underlined, so the command adds a real u element inside the link.
    QTest::newRow("underline of a link is its own")
        << u"<a href=\"https://a.example/\">ab</a>"_s << 0 << 2 << int(Style::underline)
        << QString() << u"<a href=\"https://a.example/\"><u>ab</u></a>"_s;
    QTest::newRow("safe link set")
        << u"ab"_s << 0 << 1 << int(Style::link) << u"https://b.example/"_s
        << u"<a href=\"https://b.example/\">a</a>b"_s;
    // A javascript: address counts as no link at all, so the command takes away the link that was
    // there instead of replacing or keeping it.
    QTest::newRow("unsafe link removes links")
        << u"<a href=\"https://a.example/\">ab</a>"_s << 0 << 2 << int(Style::link)
        << u"javascript:alert(1)"_s << u"<span>ab</span>"_s;
    // Selects b alone, from position 1 for 1 character. The link is split: a keeps it and b
    // becomes plain text.
    QTest::newRow("no link removes links")
        << u"<a href=\"https://a.example/\">ab</a>"_s << 1 << 1 << int(Style::link) << QString()
        << u"<a href=\"https://a.example/\">a</a>b"_s;
    // Positions 0 to 3 are a, the break and b. The break takes the style with its neighbours, so
    // the result is one b element and not two.
    QTest::newRow("bold across a line break")
        << u"a<br>b"_s << 0 << 3 << int(Style::bold) << QString() << u"<b>a<br>b</b>"_s;
}

void tst_EventNotesEditing::styleCommands()
{
    QFETCH(QString, source);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, style);
    QFETCH(QString, link);
    QFETCH(QString, html);
    EditorFixture f(source);
    f.select(start, length);
    QVERIFY(f.session->selectionAvailable());

    // Called on the session directly, past the buttons and their keys, which other tests cover.
    // The selection it acts on is the one made in the widget above.
    f.session->applyStyle(Style(style),
                          link.isNull() ? std::nullopt : std::optional<QUrl>(QUrl(link)));

    QCOMPARE(f.session->draft().html(), html);
    QVERIFY(f.session->changed());
    // The selection has to outlive the command, so that a second style can be put on the same text
    // without selecting it again.
    QCOMPARE(f.input().textCursor().selectionStart(), start);
    QCOMPARE(f.input().textCursor().selectionEnd(), start + length);
}

// Italic is laid over three runs with different styles, and a single undo has to bring all of them
// back. Were it a step per run, canUndo() would still be true after the first undo.
void tst_EventNotesEditing::styleIsOneUndoStep()
{
    EditorFixture f(u"<b>ab</b>cd<u>ef</u>"_s);
    f.selectAll();
    f.session->applyStyle(Style::italic);
    const QString styled = f.session->draft().html();
    QVERIFY(f.session->canUndo());

    f.session->undo();
    QVERIFY(!f.session->changed());
    QVERIFY(!f.session->canUndo());
    QVERIFY(f.session->canRedo());
    QVERIFY(!f.applyEnabled());

    f.session->redo();
    QCOMPARE(f.session->draft().html(), styled);
    QVERIFY(!f.session->canRedo());

    // Removing links where there are none still makes a step of its own.
    f.selectAll();
    // Takes the redone italic back and leaves no step to undo, as the first half has shown. The
    // canUndo() below can then come from the link command alone.
    f.session->undo();
    f.selectAll();
    // Without a link argument this is "remove links". The draft stays equal to the initial one, so
    // changed() remains false although a step was recorded.
    f.session->applyStyle(Style::link);
    QVERIFY(f.session->canUndo());
    QVERIFY(!f.session->changed());
}

void tst_EventNotesEditing::pastedAndDroppedMarkupArrivesAsText_data()
{
    QTest::addColumn<bool>("drop");
    QTest::newRow("paste") << false;
    QTest::newRow("drop") << true;
}

// The clipboard data offers both HTML and plain text. The notes have to take the plain text: no
// bold, and no trace of the image.
void tst_EventNotesEditing::pastedAndDroppedMarkupArrivesAsText()
{
    QFETCH(bool, drop);
    EditorFixture f(u"メモ"_s);
    // The cursor goes to the end for both rows: paste inserts at the cursor, and the drop point
    // below is taken from it.
    f.input().moveCursor(QTextCursor::End);
    auto *mime = new QMimeData;
    mime->setHtml(u"<b>太字</b><img src=\"https://evil.example/x.png\">"_s);
    mime->setText(u"太字"_s);
    if (drop) {
        // cursorRect() is in viewport coordinates, and in a scroll area the viewport receives the
        // drag events, so the point can be used as it is.
        const QPoint at = f.input().cursorRect().center();
        // Enter, move and drop are sent in the order of a real drag, so that the widget has gone
        // through its usual drag handling before the drop arrives.
        QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(f.input().viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(f.input().viewport(), &move);
        QDropEvent dropped(at, Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(f.input().viewport(), &dropped);
        // The drag events merely point to the data, so it has to outlive the drop event and is
        // freed here. In the other branch the clipboard takes ownership, and a delete there would
        // free it twice.
        delete mime;
    } else {
        QGuiApplication::clipboard()->setMimeData(mime);
        f.input().paste();
    }
    QCOMPARE(f.session->draft().text(), u"メモ太字"_s);
    // One span round the whole text shows that the pasted part has the same plain style as the
    // part before it; bold would have split the run.
    QCOMPARE(f.session->draft().html(), u"<span>メモ太字</span>"_s);
}

// Steps through the combinations: neither condition, the tick alone, a change alone, then both.
// Apply is enabled in the last case alone.
void tst_EventNotesEditing::applyNeedsChangeAndAcknowledgement()
{
    EditorFixture f(u"メモ"_s);
    auto &acknowledged = f.child<QCheckBox>(u"notesAcknowledged"_s);
    QVERIFY(!f.applyEnabled());
    acknowledged.setChecked(true);
    QVERIFY(!f.applyEnabled());
    acknowledged.setChecked(false);
    QTest::keyClick(&f.input(), Qt::Key_A);
    QVERIFY(!f.applyEnabled());
    acknowledged.setChecked(true);
    QVERIFY(f.applyEnabled());
    // The box stays ticked, but the undo makes the draft equal to the initial one, and that is
    // enough to disable the button again.
    f.session->undo();
    QVERIFY(!f.applyEnabled());
}

// An unchanged draft gives back the source string itself, not HTML written anew from the draft.
// Capitals, an unquoted attribute, a table and an entity are all things that a rewrite could
// alter.
void tst_EventNotesEditing::unchangedApplyReturnsTheSource()
{
    const QString source = u"<P CLASS=x>持ち物</P><table><tr><td>名刺</td></tr></table>&amp;"_s;
    EditorFixture f(source);
    // Called directly, because the button stays disabled as long as nothing has changed.
    f.editor.applyNotes();
    QCOMPARE(f.applied, std::optional(source));
}

// The notes start as plain text, in which "<" is just a character. Once changed they come back as
// HTML, so the "<" has to be escaped: "a < b" with "!" typed after it becomes <span>a &lt;
// b!</span>.
void tst_EventNotesEditing::changedPlainNotesComeBackAsHtml()
{
    EditorFixture f(u"a < b"_s);
    f.input().moveCursor(QTextCursor::End);
    QTest::keyClicks(&f.input(), u"!"_s);
    f.child<QCheckBox>(u"notesAcknowledged"_s).setChecked(true);
    QTest::mouseClick(&f.child<QPushButton>(u"applyNotesButton"_s), Qt::LeftButton);
    QCOMPARE(f.applied, std::optional(u"<span>a &lt; b!</span>"_s));
    QCOMPARE(f.cancelled, 0);
    QVERIFY(!f.editor.isVisible());
}

// There is an unapplied change when Cancel is pressed. It is dropped: the cancel callback runs
// once, the apply callback does not run, and the editor closes.
void tst_EventNotesEditing::cancelHandsNothingBack()
{
    EditorFixture f(u"メモ"_s);
    QTest::keyClicks(&f.input(), u"x"_s);
    QTest::mouseClick(&f.child<QPushButton>(u"notesCancelButton"_s), Qt::LeftButton);
    QCOMPARE(f.cancelled, 1);
    QCOMPARE(f.applied, std::nullopt);
    QVERIFY(!f.editor.isVisible());
}

// The typed column goes either to the notes or, with inLink, to the link field; an empty one
// leaves the editor untouched.
void tst_EventNotesEditing::escapeKeepsWhatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("inLink");
    QTest::newRow("nothing") << QString() << false;
    // Typed as keys, which QTest sends for Latin-1 only.
    QTest::newRow("notes") << u" memo"_s << false;
    QTest::newRow("a link to set") << u"https://a.example/"_s << true;
}

// Escape drops nothing typed: it closes an untouched editor, and otherwise
// keeps it open with the text and tells a reader why.
void tst_EventNotesEditing::escapeKeepsWhatWasTyped()
{
    QFETCH(QString, typed);
    QFETCH(bool, inLink);
    // Set up before the editor, so that it is there already when the editor raises its first
    // accessibility event.
    HeardEvents heard;
    EditorFixture f(u"会議"_s);
    QWidget *keys = &f.input();
    f.input().moveCursor(QTextCursor::End);
    // The link button needs a selection, so the text is selected before the click that opens the
    // row with the field.
    if (inLink) {
        f.selectAll();
        QTest::mouseClick(&f.child<QToolButton>(u"linkButton"_s), Qt::LeftButton);
        keys = &f.child<QLineEdit>(u"notesLinkField"_s);
    }
    // An empty string sends no key at all, which gives the untouched case.
    QTest::keyClicks(keys, typed);
    QTest::keyClick(keys, Qt::Key_Escape);

    // Text in the link field counts as typed even though the notes themselves have not changed
    // yet; the decision cannot rest on the session's changed() alone.
    const bool closes = typed.isEmpty();
    QCOMPARE(f.editor.isVisible(), !closes);
    QCOMPARE(f.cancelled, closes ? 1 : 0);
    const auto shows = heard.about(&f.editor, QAccessible::ObjectShow);
    QCOMPARE(shows.size(), closes ? 0 : 1);
    if (closes)
        return;
    // The refusal reaches a screen reader as one shown object with the Notification role, whose
    // name is the text to be read out.
    QCOMPARE(shows.first().name, EditorEscape::refusedText);
    QCOMPARE(shows.first().role, QAccessible::Notification);
    // The text has to be where it was typed: still in the link field, or still at the end of the
    // draft.
    if (inLink)
        QCOMPARE(f.child<QLineEdit>(u"notesLinkField"_s).text(), typed);
    else
        QCOMPARE(f.session->draft().text(), u"会議"_s + typed);
}

// Accepted are web addresses with a host and without a user name, and mailto with an address after
// it. A relative path is turned down, as is a script.
void tst_EventNotesEditing::linkField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("only spaces") << u"   "_s << false;
    QTest::newRow("relative") << u"/docs/a"_s << false;
    QTest::newRow("user name") << u"https://user@a.example/"_s << false;
    QTest::newRow("bare mailto") << u"mailto:"_s << false;
    QTest::newRow("script") << u"javascript:alert(1)"_s << false;
    QTest::newRow("https host, spaces around") << u"  https://a.example/x  "_s << true;
    QTest::newRow("http host") << u"http://a.example"_s << true;
    QTest::newRow("mail address") << u"mailto:taro@example.com"_s << true;
}

// The button and validLink() are asked about the same text and have to agree; otherwise the button
// could offer a link that is then not set.
void tst_EventNotesEditing::linkField()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    EditorFixture f(u"資料"_s);
    f.selectAll();
    QTest::mouseClick(&f.child<QToolButton>(u"linkButton"_s), Qt::LeftButton);
    QVERIFY(f.child<QWidget>(u"notesLinkRow"_s).isVisible());
    f.child<QLineEdit>(u"notesLinkField"_s).setText(text);
    auto &set = f.child<QPushButton>(u"setLinkButton"_s);
    QCOMPARE(set.isEnabled(), valid);
    QCOMPARE(EventRichNotesEditor::validLink(text).has_value(), valid);
    // The rows that are turned down end here: their button is disabled, and there is nothing to
    // click.
    if (!valid)
        return;
    QTest::mouseClick(&set, Qt::LeftButton);
    QVERIFY(!f.child<QWidget>(u"notesLinkRow"_s).isVisible());
    // The whole text was selected and has one style, so its first run stands for all of it.
    QVERIFY(f.session->draft().runs().first().style.link);
    QCOMPARE(f.child<QLineEdit>(u"notesLinkField"_s).text(), text);
}

// The row is opened with a selection, which then goes away while a valid address waits in the
// field. Setting the link now has no text to act on, so it closes the row and records no step.
// With a selection even a removal that changes nothing records one, as styleIsOneUndoStep() shows.
void tst_EventNotesEditing::linkRowWithoutSelectionOnlyHides()
{
    EditorFixture f(u"資料"_s);
    f.selectAll();
    QTest::mouseClick(&f.child<QToolButton>(u"linkButton"_s), Qt::LeftButton);
    f.child<QLineEdit>(u"notesLinkField"_s).setText(u"https://a.example/"_s);
    // Moving the cursor without keeping the anchor drops the selection. The disabled bold button
    // confirms that the editor has noticed.
    f.input().moveCursor(QTextCursor::End);
    QVERIFY(!f.child<QToolButton>(u"boldButton"_s).isEnabled());
    QTest::mouseClick(&f.child<QPushButton>(u"setLinkButton"_s), Qt::LeftButton);
    QVERIFY(!f.child<QWidget>(u"notesLinkRow"_s).isVisible());
    QVERIFY(!f.session->canUndo());
    QVERIFY(!f.session->changed());
}

// Plays the two stages of typing Japanese: first the reading in composition, then the commit of
// the converted word. The draft may end up with the committed word alone.
void tst_EventNotesEditing::committedInputMethodTextLandsInTheDraft()
{
    EditorFixture f(u"明日の"_s);
    f.input().moveCursor(QTextCursor::End);
    // Composition text is drawn at the cursor but is not part of the document, so it leaves
    // nothing behind in the draft.
    QInputMethodEvent composing(u"かいぎ"_s, {});
    QApplication::sendEvent(&f.input(), &composing);
    // An event without composition text clears the composition as it commits, so 会議 takes the
    // place of かいぎ and does not follow it.
    QInputMethodEvent committed;
    committed.setCommitString(u"会議"_s);
    QApplication::sendEvent(&f.input(), &committed);
    QCOMPARE(f.session->draft().text(), u"明日の会議"_s);
    QVERIFY(f.session->changed());
}

void tst_EventNotesEditing::styleKeysActOnAKeyboardSelection_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("html");
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << u"<b>メモ</b>"_s;
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << u"<i>メモ</i>"_s;
    QTest::newRow("Ctrl+U") << int(Qt::Key_U) << u"<u>メモ</u>"_s;
}

// The style buttons' keys act on a selection made with the keys too.
void tst_EventNotesEditing::styleKeysActOnAKeyboardSelection()
{
    QFETCH(int, key);
    QFETCH(QString, html);
    EditorFixture f(u"メモ"_s);
    f.input().setFocus();
    f.input().moveCursor(QTextCursor::Start);
    QTest::keyClick(&f.input(), Qt::Key_End, Qt::ShiftModifier);
    QVERIFY(f.session->selectionAvailable());

    QTest::keyClick(&f.input(), Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(f.session->draft().html(), html);
    QCOMPARE(f.input().textCursor().selectedText(), u"メモ"_s);
}

// Setting a link closes the link row; the sheet gives its room back instead
// of spreading it over the rows above.
void tst_EventNotesEditing::linkRowClosingKeepsTheHeadingInPlace()
{
    EditorFixture f(u"メモ"_s);
    // The bar has no name of its own to look up, so it is reached as the parent of a button in it.
    auto &toolbar = *f.child<QToolButton>(u"boldButton"_s).parentWidget();
    const auto *heading = f.editor.findChild<QLabel *>(u"notesEditorHeading"_s);
    QVERIFY(heading);
    const QRect headingBefore = heading->geometry();
    const QRect toolbarBefore = toolbar.geometry();
    const int heightBefore = f.editor.height();
    f.selectAll();
    QTest::mouseClick(&f.child<QToolButton>(u"linkButton"_s), Qt::LeftButton);
    QTRY_VERIFY(f.child<QWidget>(u"notesLinkRow"_s).isVisible());
    // The sheet first has to have grown; otherwise the equal height at the end would prove
    // nothing. It is awaited because layouts are worked out in the event loop, not at the click.
    QTRY_VERIFY(f.editor.height() > heightBefore);
    f.child<QLineEdit>(u"notesLinkField"_s).setText(u"https://a.example/"_s);
    QTest::mouseClick(&f.child<QPushButton>(u"setLinkButton"_s), Qt::LeftButton);
    QVERIFY(!f.child<QWidget>(u"notesLinkRow"_s).isVisible());

    // Awaited for the same reason. Once the height is back, the positions below can be compared
    // directly.
    QTRY_COMPARE(f.editor.height(), heightBefore);
    QCOMPARE(f.editor.size().width(), EventRichNotesEditor::width);
    QCOMPARE(heading->geometry(), headingBefore);
    QCOMPARE(toolbar.geometry(), toolbarBefore);
}

// The key goes to the tick box, which has the focus, and still acts on the notes: undo and redo
// belong to the whole editor, not just to the text input.
void tst_EventNotesEditing::undoShortcutsActOnTheNotes()
{
    EditorFixture f(u"メモ"_s);
    f.input().moveCursor(QTextCursor::End);
    QTest::keyClicks(&f.input(), u"x"_s);
    auto &acknowledged = f.child<QCheckBox>(u"notesAcknowledged"_s);
    acknowledged.setFocus();
    QTest::keyClick(&acknowledged, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(f.session->draft().text(), u"メモ"_s);
    QTest::keyClick(&acknowledged, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.session->draft().text(), u"メモx"_s);
}

// Plain notes show in the source field with no switch beside it; notes with tags open in the
// preview with the switch. The switch is labelled with the view it leads to, not the one that
// shows.
void tst_EventNotesEditing::seriesFieldShowsPreviewOrSource()
{
    SeriesNotesField field(100, u"シリーズのメモ"_s);
    field.setNotes(u"準備"_s);
    auto *toggle = field.findChild<QToolButton *>(u"notesSourceToggle"_s);
    QVERIFY(!field.showsPreview());
    // The field is not shown in this test, so isVisible() would be false in any case.
    // isVisibleTo() asks whether the switch would show if the field did.
    QVERIFY(!toggle->isVisibleTo(&field));

    const QString html = u"<b>持ち物</b>: 名刺"_s;
    field.setNotes(html);
    QVERIFY(field.showsPreview());
    QVERIFY(toggle->isVisibleTo(&field));
    QCOMPARE(toggle->text(), u"元の形式"_s);
    auto *preview = field.findChild<EventNotesReadOnlyView *>(u"notesPreview"_s);
    QCOMPARE(preview->toPlainText(), u"持ち物: 名刺"_s);

    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!field.showsPreview());
    QCOMPARE(toggle->text(), u"プレビュー"_s);
    // The source field shows the markup character for character, not the text the preview makes of
    // it.
    QCOMPARE(field.findChild<QPlainTextEdit *>(u"notesSource"_s)->toPlainText(), html);
}

// The rows complete a tag at different moments: in the middle of the text, right at the start, or
// after a comparison. "a<b and c> d" counts too, because "<b and c>" reads as a tag with
// attributes.
void tst_EventNotesEditing::seriesFieldKeepsTheSourceWhenATagIsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("bold") << u"<b>bold</b> and more"_s;
    QTest::newRow("line break") << u"<br> next line"_s;
    QTest::newRow("comparison") << u"a<b and c> d"_s;
    QTest::newRow("attributes") << u"<b class=x>bold"_s;
}

// The key that completes a tag must not hand the field to the preview: every
// later key reaches the notes, and undo takes them back.
void tst_EventNotesEditing::seriesFieldKeepsTheSourceWhenATagIsTyped()
{
    QFETCH(QString, typed);
    QWidget sheet;
    auto *field = new SeriesNotesField(100, u"シリーズのメモ"_s, &sheet);
    QSignalSpy edited(field, &SeriesNotesField::notesEdited);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    auto *source = field->findChild<QPlainTextEdit *>(u"notesSource"_s);
    source->setFocus();
    // Keys go one at a time to whatever has the focus, as a keyboard's would. Had the field
    // changed views on a ">", the rest of the text would miss the source field and the comparison
    // below would fail.
    for (QChar key : typed) {
        QTest::keyClicks(QApplication::focusWidget(), QString(key));
        QVERIFY(!field->showsPreview());
    }
    QCOMPARE(QApplication::focusWidget(), source);
    QCOMPARE(field->notes(), typed);
    QCOMPARE(edited.last().first().toString(), typed);
    QVERIFY(field->hasTags());
    auto *toggle = field->findChild<QToolButton *>(u"notesSourceToggle"_s);
    QVERIFY(toggle->isVisibleTo(field));
    QCOMPARE(toggle->text(), u"プレビュー"_s);

    // Keys typed in a row may share an undo step, so the loop runs until no step is left. The
    // bound of 50 ends it if undo should never run out.
    for (int step = 0; step < 50 && source->document()->isUndoAvailable(); ++step)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), source);
    // Undoing past the key that completed the tag has to work too, down to the empty field the
    // typing started from.
    QCOMPARE(field->notes(), QString());

    // The preview is one click away, and back.
    for (int step = 0; step < 50 && source->document()->isRedoAvailable(); ++step)
        QTest::keyClick(source, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(field->notes(), typed);
    // Now that the user asks for it, the same text does go to the preview; the second click brings
    // the source back.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(field->showsPreview());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!field->showsPreview());
}

// Characters that a Qt text document does not keep apart: line ends of several kinds become its
// own breaks, and its plain text gives a no-break space back as a space. Reading the notes from
// the widget alone would therefore rewrite text nobody touched.
void tst_EventNotesEditing::seriesFieldKeepsUntouchedCharacters_data()
{
    QTest::addColumn<QString>("notes");
    QTest::newRow("CR LF") << u"議題\r\n予算\r\n"_s;
    QTest::newRow("lone CR") << u"議題\r予算"_s;
    QTest::newRow("line separator") << u"議題\u2028予算"_s;
    QTest::newRow("paragraph separator") << u"議題\u2029予算"_s;
    QTest::newRow("no-break space") << u"議題\u00a0予算"_s;
    QTest::newRow("markup with CR LF") << u"<b>議題</b>\r\n予算\r\n"_s;
}

// Notes read back from the field change only where the user typed, and an
// undone key leaves them exactly as they were given.
void tst_EventNotesEditing::seriesFieldKeepsUntouchedCharacters()
{
    QFETCH(QString, notes);
    QWidget sheet;
    auto *field = new SeriesNotesField(100, u"予定のメモ"_s, &sheet);
    field->setNotes(notes);
    // Set up after setNotes(), so it sees what follows: showing the field and switching views must
    // not report an edit.
    QSignalSpy edited(field, &SeriesNotesField::notesEdited);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // The row with markup opens in the preview, and keys are needed in the source field.
    if (field->showsPreview())
        QTest::mouseClick(field->findChild<QToolButton *>(u"notesSourceToggle"_s), Qt::LeftButton);
    auto *source = field->findChild<QPlainTextEdit *>(u"notesSource"_s);
    QVERIFY(edited.isEmpty());
    source->moveCursor(QTextCursor::End);
    QTest::keyClicks(source, u"x"_s);
    QCOMPARE(field->notes(), notes + u"x"_s);
    QCOMPARE(edited.last().first().toString(), notes + u"x"_s);
    QTest::keyClick(source, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->notes(), notes);
    QCOMPARE(edited.last().first().toString(), notes);
}

void tst_EventNotesEditing::pastedMarkdownArrivesAsItsText_data()
{
    QTest::addColumn<bool>("rich");
    QTest::newRow("plain notes") << false;
    QTest::newRow("formatted notes") << true;
}

// A clipboard that offers Markdown first gives the notes its plain text:
// the link target and the markers stay.
void tst_EventNotesEditing::pastedMarkdownArrivesAsItsText()
{
    QFETCH(bool, rich);
    const QString markdown = u"# 議題\n\n- [資料](https://example.com/a)"_s;
    auto *mime = new QMimeData;
    // Set before the plain text, which makes Markdown the first format on offer. Qt's text widgets
    // would otherwise read such a clipboard as formatted Markdown and drop the markers.
    mime->setData(u"text/markdown"_s, markdown.toUtf8());
    mime->setText(markdown);
    // The clipboard owns the data from here on, so neither branch deletes it.
    QGuiApplication::clipboard()->setMimeData(mime);
    if (rich) {
        // With round brackets, f(QString()) would declare a function; the braces make it an
        // object, here with empty notes.
        EditorFixture f{QString()};
        QTest::keyClick(&f.input(), Qt::Key_V, Qt::ControlModifier);
        // The "#", the "-" and the link target are all in the draft as characters, and the blank
        // line survives as two line breaks.
        QCOMPARE(f.session->draft().text(), markdown);
        return;
    }
    SeriesNotesField field(100, u"予定のメモ"_s);
    field.show();
    auto *source = field.findChild<QPlainTextEdit *>(u"notesSource"_s);
    QTest::keyClick(source, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field.notes(), markdown);
}

void tst_EventNotesEditing::tabLeavesTheNotes_data()
{
    QTest::addColumn<bool>("rich");
    QTest::newRow("plain notes") << false;
    QTest::newRow("formatted notes") << true;
}

// Tab and Shift+Tab move through the form; no tab reaches the notes.
void tst_EventNotesEditing::tabLeavesTheNotes()
{
    QFETCH(bool, rich);
    QWidget sheet;
    auto *layout = new QVBoxLayout(&sheet);
    // Gives Shift+Tab a place to go before the notes.
    auto *before = new QLineEdit(&sheet);
    layout->addWidget(before);
    auto *field = new SeriesNotesField(100, u"予定のメモ"_s, &sheet);
    layout->addWidget(field);
    field->setNotes(u"議題"_s);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // Focus needs an active window; without one hasFocus() would stay false and the first check
    // would fail.
    sheet.activateWindow();
    QWidget *notes = field->findChild<QPlainTextEdit *>(u"notesSource"_s);
    if (rich) {
        QTest::mouseClick(field->findChild<QToolButton *>(u"richNotesEditButton"_s),
                          Qt::LeftButton);
        QVERIFY(field->richEditor());
        QVERIFY(QTest::qWaitForWindowExposed(field->richEditor()));
        notes = field->richEditor()->findChild<EventRichNotesInput *>();
    }
    notes->setFocus();
    QVERIFY(notes->hasFocus());
    QTest::keyClick(notes, Qt::Key_Tab);
    QVERIFY(!notes->hasFocus());
    notes->setFocus();
    // Qt reports Shift+Tab as a key of its own, Backtab, with Shift held.
    QTest::keyClick(notes, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(!notes->hasFocus());
    // Had a key been taken as text, a tab character would show up here.
    QCOMPARE(field->notes(), u"議題"_s);
    if (rich)
        QCOMPARE(field->richEditor()->findChild<EventRichNotesInput *>()->toPlainText(), u"議題"_s);
}

// Cancel has one row, as it ends in the same way from either view. Apply has two, because from the
// source it also has to change the view.
void tst_EventNotesEditing::seriesFieldApplyAndCancel_data()
{
    QTest::addColumn<bool>("apply");
    QTest::addColumn<bool>("fromSource");
    QTest::newRow("apply from the preview") << true << false;
    QTest::newRow("apply while the source shows") << true << true;
    QTest::newRow("cancel") << false << false;
}

void tst_EventNotesEditing::seriesFieldApplyAndCancel()
{
    QFETCH(bool, apply);
    QFETCH(bool, fromSource);
    QWidget sheet;
    auto *field = new SeriesNotesField(140, u"シリーズのメモ"_s, &sheet);
    int beforeEditing = 0;
    field->setBeforeEditing([&] { ++beforeEditing; });
    const QString notes = u"<i>議題</i>"_s;
    field->setNotes(notes);
    sheet.show();
    if (fromSource)
        QTest::mouseClick(field->findChild<QToolButton *>(u"notesSourceToggle"_s), Qt::LeftButton);
    QTest::mouseClick(field->findChild<QToolButton *>(u"richNotesEditButton"_s), Qt::LeftButton);
    EventRichNotesEditor *editor = field->richEditor();
    QVERIFY(editor);
    // The hook runs once per opening, before the user can type, so its owner gets one chance to
    // get ready.
    QCOMPARE(beforeEditing, 1);
    // Blocks the sheet under the editor but leaves the other windows of the application usable.
    QCOMPARE(editor->windowModality(), Qt::WindowModal);
    auto *input = editor->findChild<EventRichNotesInput *>();
    input->moveCursor(QTextCursor::End);
    QTest::keyClicks(input, u" 2"_s);
    if (apply) {
        editor->findChild<QCheckBox *>()->setChecked(true);
        QTest::mouseClick(editor->findChild<QPushButton *>(u"applyNotesButton"_s), Qt::LeftButton);
        // Text typed at the end of the italic run takes on its style, so " 2" lands inside the i
        // element.
        QCOMPARE(field->notes(), u"<i>議題 2</i>"_s);
        // Holds for the row that started in the source as well: applying formatted notes brings
        // the preview up.
        QVERIFY(field->showsPreview());
    } else {
        QTest::mouseClick(editor->findChild<QPushButton *>(u"notesCancelButton"_s), Qt::LeftButton);
        QCOMPARE(field->notes(), notes);
    }
    // The editor goes away in the event loop, not within the click, so its end is awaited.
    QTRY_VERIFY(!field->richEditor());
}

// Applying formatted notes brings 元の形式 before 書式付きで編集, which had
// the keys: Tab went on into the notes and never met the switch. The keys
// go to it, and Tab goes on along the row.
void tst_EventNotesEditing::tabMeetsTheSwitchAfterApplying()
{
    QWidget sheet;
    auto *layout = new QVBoxLayout(&sheet);
    layout->addWidget(new QLineEdit(&sheet));
    auto *field = new SeriesNotesField(100, u"予定のメモ"_s, &sheet);
    layout->addWidget(field);
    field->setNotes(u"議題"_s);
    sheet.show();
    sheet.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    auto *toggle = field->findChild<QToolButton *>(u"notesSourceToggle"_s);
    auto *richEdit = field->findChild<QToolButton *>(u"richNotesEditButton"_s);
    // Plain notes have no switch, so it is not in the Tab order until formatted notes are applied
    // below.
    QVERIFY(!toggle->isVisible());
    richEdit->setFocus(Qt::TabFocusReason);
    // Opens the editor from the keyboard, so that the button has the focus at the moment the
    // editor takes over.
    QTest::keyClick(richEdit, Qt::Key_Space);
    // A QPointer turns null when its object is destroyed. The wait further down relies on that; a
    // plain pointer would still hold the old address.
    QPointer<EventRichNotesEditor> editor = field->richEditor();
    QVERIFY(editor);
    auto *input = editor->findChild<EventRichNotesInput *>();
    input->selectAll();
    // Bold makes the notes formatted, and that is what brings the switch into the row when they
    // are applied.
    editor->session().applyStyle(EventNotesEditingSession::Style::bold);
    editor->findChild<QCheckBox *>()->setChecked(true);
    QTest::mouseClick(editor->findChild<QPushButton *>(u"applyNotesButton"_s), Qt::LeftButton);
    QTRY_VERIFY(!editor);
    sheet.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    QVERIFY(field->showsPreview());
    QVERIFY(toggle->isVisible());

    // Awaited, because the focus may settle after the sheet has become active again.
    QTRY_COMPARE(QApplication::focusWidget(), toggle);
    QTest::keyClick(toggle, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), richEdit);
}

// Read-only notes refuse keys in the source field and offer no way into the rich editor.
void tst_EventNotesEditing::seriesFieldNotEditable()
{
    QWidget sheet;
    auto *field = new SeriesNotesField(100, u"シリーズのメモ"_s, &sheet);
    field->setNotes(u"準備"_s);
    field->setEditable(false);
    sheet.show();
    auto *button = field->findChild<QToolButton *>(u"richNotesEditButton"_s);
    QVERIFY(!button->isEnabled());
    auto *source = field->findChild<QPlainTextEdit *>(u"notesSource"_s);
    QVERIFY(source->isReadOnly());
    QTest::keyClicks(source, u"x"_s);
    QCOMPARE(field->notes(), u"準備"_s);

    // An editor opened while the notes could be edited applies nothing now.
    field->setEditable(true);
    QTest::mouseClick(button, Qt::LeftButton);
    EventRichNotesEditor *editor = field->richEditor();
    QTest::keyClicks(editor->findChild<EventRichNotesInput *>(), u"y"_s);
    // Editing is switched off while the editor is open and already holds a change. Ticking the box
    // and pressing Apply must then leave the field's notes as they were.
    field->setEditable(false);
    editor->findChild<QCheckBox *>()->setChecked(true);
    QTest::mouseClick(editor->findChild<QPushButton *>(u"applyNotesButton"_s), Qt::LeftButton);
    QCOMPARE(field->notes(), u"準備"_s);
}

// The last row takes the long run of openers and adds the ">" that finally closes one, so it
// counts as markup and shows in the preview, unlike the bare openers in
// hostileOpenersKeepTheFieldTypable().
void tst_EventNotesEditing::hostileNotesLoadNothingAndOpenNothing_data()
{
    QTest::addColumn<QString>("notes");
    QTest::newRow("image") << u"<p>前<img src=\"https://evil.example/x.png\">後</p>"_s;
    QTest::newRow("script link") << u"<a href=\"javascript:alert(1)\">押す</a><br>"_s;
    QTest::newRow("data link") << u"<a href='data:text/html,x'>押す</a><br>"_s;
    QTest::newRow("openers, quote, close") << hostileOpeners + u"\">"_s;
}

// Goes through both places where the notes are shown, the preview and the rich input: neither may
// open a link of these kinds, fetch the image or keep a placeholder for it.
void tst_EventNotesEditing::hostileNotesLoadNothingAndOpenNothing()
{
    QFETCH(QString, notes);
    QWidget sheet;
    auto *field = new SeriesNotesField(100, u"シリーズのメモ"_s, &sheet);
    QList<QUrl> opened;
    auto *preview = field->findChild<EventNotesReadOnlyView *>(u"notesPreview"_s);
    // Takes the place of the real opener, so an address that got through would end up in the list
    // and not in a browser.
    preview->setLinkOpener([&](const QUrl &url) { opened.append(url); });
    field->setNotes(notes);
    sheet.show();
    QVERIFY(field->showsPreview());
    // Emitted by hand, so the check on opening is tested by itself, even for a link that the
    // preview would not have shown in the first place.
    Q_EMIT preview->anchorClicked(QUrl(u"javascript:alert(1)"_s));
    Q_EMIT preview->anchorClicked(QUrl(u"data:text/html,x"_s));
    QVERIFY(opened.isEmpty());

    QTest::mouseClick(field->findChild<QToolButton *>(u"richNotesEditButton"_s), Qt::LeftButton);
    auto *input = field->richEditor()->findChild<EventRichNotesInput *>();
    // A null value tells the document that there is no such resource, so the address is not turned
    // into a request.
    QVERIFY(input->loadResource(QTextDocument::ImageResource, QUrl(u"https://evil.example/x.png"_s))
                .isNull());
    // The script and data links are gone from the draft itself, so they cannot come back with the
    // notes when these are applied. The words they stood on stay as text.
    for (const NotesRun &run : field->richEditor()->session().draft().runs())
        QVERIFY(!run.style.link);
    // Qt marks the place of an image with this character; its absence shows that the image was
    // dropped before it became part of the document.
    QVERIFY(!input->toPlainText().contains(QChar::ObjectReplacementCharacter));
}

// One repeat shows 6 characters, "議題 資料 ", and the end adds 2: 62 characters for 10 repeats and
// 18,002 for 3000. The preview's limit lies between the two.
void tst_EventNotesEditing::seriesFieldOpensLongNotesWhole_data()
{
    QTest::addColumn<int>("repeats");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short") << 10 << false;
    QTest::newRow("longer than the preview shows") << 3000 << true;
}

// The preview shows the beginning of long notes; "すべて表示" opens them
// whole, and is there only while the preview leaves something out.
void tst_EventNotesEditing::seriesFieldOpensLongNotesWhole()
{
    QFETCH(int, repeats);
    QFETCH(bool, cut);
    QWidget sheet;
    auto *field = new SeriesNotesField(100, u"シリーズのメモ"_s, &sheet);
    const QString notes = u"<b>議題</b> 資料 "_s.repeated(repeats) + u"<i>末尾</i>"_s;
    field->setNotes(notes);
    sheet.show();
    auto *button = field->findChild<QToolButton *>(u"wholeNotesButton"_s);
    QVERIFY(button);
    QCOMPARE(button->isVisibleTo(field), cut);
    QCOMPARE(button->text(), u"すべて表示"_s);
    // The source shows the notes in full, so the button goes away with the preview and returns
    // with it on the next click.
    QTest::mouseClick(field->findChild<QToolButton *>(u"notesSourceToggle"_s), Qt::LeftButton);
    QVERIFY(!button->isVisibleTo(field));
    QTest::mouseClick(field->findChild<QToolButton *>(u"notesSourceToggle"_s), Qt::LeftButton);
    if (!cut)
        return;

    // A link to press, which Tab reaches.
    QVERIFY(qobject_cast<TextLinkButton *>(button));
    QVERIFY(button->focusPolicy() & Qt::TabFocus);
    QCOMPARE(button->palette().color(QPalette::ButtonText),
             button->palette().color(QPalette::Link));

    // Set after the notes and just before the click: the title is asked for when the window opens,
    // not when the notes are set.
    field->setTitleSource([] { return u"週次定例"_s; });
    QTest::mouseClick(button, Qt::LeftButton);
    // The window is a child of the sheet in the object tree, which is how it is found here, and
    // still a window of its own, as isWindow() confirms.
    auto *window = sheet.findChild<EventNotesWindow *>();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(window->isWindow());
    QCOMPARE(window->windowTitle(), u"週次定例"_s);
    // Compared with the parsed text of the complete notes, so a window fed from the shortened
    // preview would fail here.
    QCOMPARE(window->view()->toPlainText(), EventNotesDocument(notes).text());
    QVERIFY(window->view()->toPlainText().endsWith(u"資料 末尾"_s));
    QCOMPARE(window->view()->wordWrapMode(), QTextOption::WrapAnywhere);
    QCOMPARE(field->notes(), notes);
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!sheet.findChild<EventNotesWindow *>());
}

// 200 KB of openers without their ">" hold no tag: the field shows them as
// typed text and takes keys as usual.
void tst_EventNotesEditing::hostileOpenersKeepTheFieldTypable()
{
    SeriesNotesField field(100, u"シリーズのメモ"_s);
    field.setNotes(hostileOpeners);
    field.show();
    QVERIFY(!field.hasTags());
    auto *source = field.findChild<QPlainTextEdit *>(u"notesSource"_s);
    source->moveCursor(QTextCursor::End);
    // The ">" closes the last opener, so the text now has a tag. Even so the field stays in the
    // source, as for other typed tags, and the y after it still arrives.
    QTest::keyClicks(source, u"x\">y"_s);
    QVERIFY(field.hasTags());
    QVERIFY(!field.showsPreview());
    QCOMPARE(field.notes(), hostileOpeners + u"x\">y"_s);
}

// A key in one very long line must not send the whole line through the
// shaper again; the field keeps the notes' body font otherwise.
void tst_EventNotesEditing::sourceFieldSkipsShaping()
{
    SeriesNotesField field(100, u"シリーズのメモ"_s);
    const QFont font = field.findChild<QPlainTextEdit *>(u"notesSource"_s)->font();
    QVERIFY(font.styleStrategy() & QFont::PreferNoShaping);
    const QFont body = DorvikTheme::font(DorvikTheme::TextStyle::body);
    QCOMPARE(font.family(), body.family());
    QCOMPARE(font.pixelSize(), body.pixelSize());
}

// A key lays out the paragraph it lands in once: the cursor and the paint
// that follow reuse that layout, in paragraphs set, typed and undone alike.
void tst_EventNotesEditing::sourceFieldKeepsItsLayouts()
{
    SeriesNotesField field(100, u"シリーズのメモ"_s);
    // A first paragraph of 1000 openers, 3000 characters, and a short second one; the keys below
    // work in the second and add a third.
    field.setNotes(hostileOpeners.left(3000) + u"\n準備"_s);
    field.show();
    auto *source = field.findChild<QPlainTextEdit *>(u"notesSource"_s);
    source->moveCursor(QTextCursor::End);
    QTest::keyClicks(source, u"x"_s);
    // Return creates a new paragraph, and undo and redo then take it through the history.
    // Paragraphs that come into being in this way need the setting as much as those made by
    // setNotes().
    QTest::keyClick(source, Qt::Key_Return);
    QTest::keyClicks(source, u"y"_s);
    QTest::keyClick(source, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(source, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(field.notes(), hostileOpeners.left(3000) + u"\n準備x\ny"_s);
    // Layout caching is a property of a single paragraph's layout, not of the document, so the
    // blocks are checked one by one.
    for (QTextBlock block = source->document()->begin(); block.isValid(); block = block.next())
        QVERIFY(block.layout()->cacheEnabled());
}

namespace {

// One paragraph of a log: no break opportunity in 300,000 characters.
const QString logNotes = u"<b>ログ</b><br>"_s + QString(300'000, u'x');

// Gives the wrap mode the last paragraph was really laid out with, which could lag behind the
// widget's setting. Asking for the block's rectangle first makes the document finish its layout
// that far.
QTextOption::WrapMode laidOutWrap(const QTextEdit &view)
{
    const QTextBlock last = view.document()->lastBlock();
    view.document()->documentLayout()->blockBoundingRect(last);
    return last.layout()->textOption().wrapMode();
}

// A notes window over `notes`, shown and active.
EventNotesWindow *shownWindow(const QString &notes, const QString &title = u"定例"_s)
{
    auto *window = EventNotesWindow::open(notes, title, nullptr);
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the notes window was not activated");
    return window;
}

// Along row `y` of `window` as drawn, from just left of `field`: how many
// pixels lie between the last of the focus ring and the first of the text.
// The ring is in the accent, the text near the text colour, a grey: they
// are told apart by hue, and the text from a field's edge by its ink.
int ringToText(QWidget &window, const QWidget &field, int y)
{
    QCoreApplication::processEvents();
    const QImage drawn = window.grab().toImage();
    const QColor ink = QApplication::palette().color(QPalette::Text);
    // Starts 8 pixels outside the field, since a ring may run round it. For a view at the window's
    // edge this is -8, and the loop then begins at 0.
    const int left = field.mapTo(&window, QPoint()).x() - 8;
    int lastRing = -1;
    for (int x = std::max(0, left); x < left + 60 && x < drawn.width(); ++x) {
        const QColor pixel = drawn.pixelColor(x, y);
        // Coloured enough to be the ring. Later ring pixels overwrite earlier ones, so a ring
        // several pixels wide counts by its inner edge.
        if (pixel.hsvSaturationF() > 0.35f)
            lastRing = x;
        else if (DorvikPalette::contrast(pixel, ink) < 2)
            return lastRing < 0 ? -1 : x - lastRing;
    }
    return -1;
}

} // namespace

// The limit is 4000 characters in one paragraph: 4000 still wraps at words, 4001 breaks anywhere.
void tst_EventNotesEditing::richInputBreaksAnywherePastALongParagraph_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QTextOption::WrapMode>("wrap");
    const auto words = QTextOption::WrapAtWordBoundaryOrAnywhere;
    QTest::newRow("short styled notes") << u"<b>議題</b> 資料"_s << words;
    QTest::newRow("a log paragraph") << logNotes << QTextOption::WrapAnywhere;
    QTest::newRow("a paragraph at the limit") << u"a"_s.repeated(4000) << words;
    QTest::newRow("one past the limit") << u"a"_s.repeated(4001) << QTextOption::WrapAnywhere;
}

// Lines of a paragraph without break opportunities would each cost the rest
// of the paragraph: a long one breaks anywhere from the moment it is shown.
void tst_EventNotesEditing::richInputBreaksAnywherePastALongParagraph()
{
    QFETCH(QString, notes);
    QFETCH(QTextOption::WrapMode, wrap);
    EditorFixture f(notes);
    // The first check reads the widget's setting, the second the mode its layout really used. The
    // text must come through whole however it is broken.
    QCOMPARE(f.input().wordWrapMode(), wrap);
    QCOMPARE(laidOutWrap(f.input()), wrap);
    QCOMPARE(f.session->draft().text(), EventNotesDocument(notes).text());
}

// Crosses the limit in both directions with single keys: b makes 4001 characters and Backspace
// makes 4000 again. The existing layout has to follow each time, not just the setting.
void tst_EventNotesEditing::richInputWrapFollowsTyping()
{
    EditorFixture f(u"a"_s.repeated(4000));
    EventRichNotesInput &input = f.input();
    input.setFocus();
    input.moveCursor(QTextCursor::End);
    QTest::keyClick(&input, Qt::Key_B);
    QCOMPARE(input.wordWrapMode(), QTextOption::WrapAnywhere);
    QCOMPARE(laidOutWrap(input), QTextOption::WrapAnywhere);
    QTest::keyClick(&input, Qt::Key_Backspace);
    QCOMPARE(input.wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QCOMPARE(laidOutWrap(input), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QCOMPARE(f.session->draft().text(), u"a"_s.repeated(4000));
}

// A missing title and one of blanks both get the placeholder （無題）. Qt reads "[*]" in a window
// title as the place for its modified mark, so titles that contain it have to be escaped to show
// as written.
void tst_EventNotesEditing::notesWindowIsTitledAfterTheEvent_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a title") << u"週次定例ミーティング"_s << u"週次定例ミーティング"_s;
    QTest::newRow("no title") << QString() << u"（無題）"_s;
    QTest::newRow("blanks") << u"  "_s << u"（無題）"_s;
    QTest::newRow("brackets round a star") << u"設計 [*] レビュー"_s << u"設計 [*] レビュー"_s;
    QTest::newRow("two starred brackets") << u"[*][*]確認[*]"_s << u"[*][*]確認[*]"_s;
}

void tst_EventNotesEditing::notesWindowIsTitledAfterTheEvent()
{
    QFETCH(QString, title);
    QFETCH(QString, shown);
    std::unique_ptr<EventNotesWindow> window(shownWindow(u"議題"_s, title));
    // Read from the window handle, which has the title as it went to the platform, after Qt has
    // dealt with any "[*]"; windowTitle() would give back the string before that.
    QCOMPARE(window->windowHandle()->title(), shown);
}

// Length comes in two shapes: 5000 paragraphs, and a single one of 300,000 characters without a
// place to break.
void tst_EventNotesEditing::notesWindowKeysReachBothEnds_data()
{
    QTest::addColumn<QString>("notes");
    QTest::newRow("many short paragraphs") << u"<p>議題 資料 担当</p>"_s.repeated(5000);
    QTest::newRow("one log paragraph") << logNotes;
}

// The notes have the keys when the window opens; Ctrl+End and Ctrl+Home
// reach their end and their start.
void tst_EventNotesEditing::notesWindowKeysReachBothEnds()
{
    QFETCH(QString, notes);
    std::unique_ptr<EventNotesWindow> window(shownWindow(notes));
    EventNotesReadOnlyView *view = window->view();
    QTRY_COMPARE(QApplication::focusWidget(), view);
    QScrollBar *bar = view->verticalScrollBar();
    QCOMPARE(bar->value(), 0);

    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(view->textCursor().atEnd());
    // Checked first, because with a maximum of 0 the comparison after it would hold without any
    // scrolling.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    const QRect end = view->cursorRect();
    // The bar being at its end is not enough: the cursor itself has to be on screen, which fails
    // if the height was reckoned too small.
    QVERIFY(view->viewport()->rect().contains(end.center()));

    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(view->textCursor().atStart());
    QCOMPARE(bar->value(), 0);
}

// A scroller wide enough to see and take, whose knob moves the text.
void tst_EventNotesEditing::notesWindowScrollerDragsTheText()
{
    std::unique_ptr<EventNotesWindow> window(
        shownWindow(u"<p>議題 資料 担当</p>"_s.repeated(2000)));
    EventNotesReadOnlyView *view = window->view();
    // The cast fails for an ordinary scroll bar, so it also shows that the view has been given the
    // application's own scroller.
    auto *scroller = qobject_cast<DorvikTaskScroller *>(view->verticalScrollBar());
    QVERIFY(scroller);
    QTRY_VERIFY(scroller->isVisible());
    QCOMPARE(scroller->width(), DorvikTaskScroller::regularWidth);
    QVERIFY(scroller->knobRect().width() >= 8);
    // The scroller sits beside the text, not over it (it stands in a
    // container of its own: compare in the view's coordinates).
    const int scrollerLeft = scroller->mapTo(view, QPoint(0, 0)).x();
    QVERIFY2(view->viewport()->geometry().right() < scrollerLeft,
             qPrintable(u"%1 %2"_s.arg(view->viewport()->geometry().right()).arg(scrollerLeft)));

    // The text position at the top left corner of the view. It has to grow after the drag, which
    // shows that the text moved and not just the knob.
    const int firstShown = view->cursorForPosition(QPoint(0, 0)).position();
    // Gripping the middle of the knob makes the press a drag; a press beside the knob would land
    // on the track instead.
    const QPoint grip = scroller->knobRect().center();
    QTest::mousePress(scroller, Qt::LeftButton, {}, grip);
    QTest::mouseMove(scroller, grip + QPoint(0, 200));
    QTest::mouseRelease(scroller, Qt::LeftButton, {}, grip + QPoint(0, 200));
    QVERIFY(scroller->value() > 0);
    QVERIFY(view->cursorForPosition(QPoint(0, 0)).position() > firstShown);
}

void tst_EventNotesEditing::notesWindowTextStartsInsideTheRing_data()
{
    QTest::addColumn<DorvikTheme::ColorScheme>("scheme");
    QTest::newRow("light") << DorvikTheme::ColorScheme::light;
    QTest::newRow("dark") << DorvikTheme::ColorScheme::dark;
}

// The ring round the notes runs inside the view, which reaches the window's
// edge; the text starts past it as far as a line edit's text starts past
// the ring round the line edit.
void tst_EventNotesEditing::notesWindowTextStartsInsideTheRing()
{
    QFETCH(DorvikTheme::ColorScheme, scheme);
    DorvikTheme::applyColorScheme(scheme);
    // Runs on each way out of the function, a failed check included, so a forced scheme does not
    // leak into later rows and tests.
    const auto restore = qScopeGuard([] { DorvikTheme::applyColorScheme(std::nullopt); });

    QWidget form;
    auto *column = new QVBoxLayout(&form);
    // The margin leaves room to the left of the line edit for a ring drawn outside it;
    // ringToText() starts 8 pixels before the field.
    column->setContentsMargins(20, 20, 20, 20);
    auto *line = new QLineEdit(u"Hello"_s, &form);
    column->addWidget(line);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    line->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), line);
    const int lineGap = ringToText(form, *line, line->mapTo(&form, line->rect().center()).y());
    // Turns away -1, meaning no ring or no text was found, before the number is used as the
    // measure.
    QVERIFY2(lineGap > 0, qPrintable(QString::number(lineGap)));
    form.hide();

    std::unique_ptr<EventNotesWindow> window(shownWindow(u"Hello"_s));
    EventNotesReadOnlyView *view = window->view();
    QTRY_COMPARE(QApplication::focusWidget(), view);
    // A key, so that the ring shows after the clicks of earlier tests.
    QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
    // A new cursor on the document stands at its start, so this is the first line. The rectangle
    // is in viewport coordinates, hence the mapping through the viewport and not the view.
    const QRect firstLine = view->cursorRect(QTextCursor(view->document()));
    const int y = view->viewport()->mapTo(window.get(), firstLine.center()).y();
    const int notesGap = ringToText(*window, *view, y);
    // One pixel is allowed for rounding. A notes gap of -1 cannot slip through: the line edit's
    // gap is at least 1, so the two would differ by at least 2. Both texts are "Hello", so the
    // first letter sets in alike.
    QVERIFY2(std::abs(notesGap - lineGap) <= 1,
             qPrintable(u"notes %1, line edit %2"_s.arg(notesGap).arg(lineGap)));
}

// Creates the QApplication that widgets need. The constants at the top are built before it, which
// works because they are plain strings.
QTEST_MAIN(tst_EventNotesEditing)
#include "tst_EventNotesEditing.moc"
