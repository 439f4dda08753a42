#include "BenchSupport.h"

#include "ui/events/EventNotesEditingSession.h"
#include "ui/events/EventRichNotesEditor.h"
#include "ui/events/EventRichNotesInput.h"
#include "ui/events/SeriesNotesField.h"
#include "ui/window/base/DorvikTheme.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// About 20 KB of styled notes: paragraphs with bold, italic, underline and links.
QString styledNotes()
{
    const QString paragraph =
        u"<p><b>議題</b>: 来期の<i>計画</i>と<u>予算</u>の確認。資料は "
        u"<a href=\"https://docs.example.com/plan\">こちら</a>。"
        u"担当者は各自の進捗を共有し、課題と次の一手をまとめてください。</p>"_s;
    QString notes;
    while (notes.size() < 20 * 1024)
        notes += paragraph;
    return notes;
}

// The median of 20 keys typed into `target`, each until its repaint is done.
double keystrokeMilliseconds(QWidget &window, QWidget &target)
{
    QList<double> keys;
    for (int i = 0; i < 20; ++i) {
        keys.append(millisecondsOf([&] {
            QTest::keyClick(&target, Qt::Key_A);
            window.repaint();
        }));
    }
    return median(keys);
}

} // namespace

// Typing into the notes: the rich notes editor on 20 KB of styled notes, and
// the plain notes field, which tests for tags on every key, holding 200 KB
// of unclosed anchor openers.
int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DorvikTheme::installApplicationLook();

    auto session = std::make_shared<EventNotesEditingSession>(styledNotes());
    EventRichNotesEditor editor(session, {}, {});
    editor.show();
    auto *input = editor.findChild<EventRichNotesInput *>();
    input->moveCursor(QTextCursor::End);
    print("notes_keystroke_ms", keystrokeMilliseconds(editor, *input), "ms");

    SeriesNotesField field(100, u"メモ"_s);
    field.resize(390, 160);
    field.setNotes(u"<a "_s.repeated(200 * 1024 / 3));
    field.show();
    auto *source = field.findChild<QPlainTextEdit *>(u"notesSource"_s);
    source->moveCursor(QTextCursor::End);
    print("notes_field_keystroke_ms", keystrokeMilliseconds(field, *source), "ms");
    return 0;
}
