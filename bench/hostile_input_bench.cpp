#include "BenchSupport.h"
#include "EventEditorFixture.h"

#include "sync/series/SeriesRecurrence.h"
#include "ui/base/DorvikTheme.h"
#include "ui/calendar/EventDetailPopover.h"
#include "ui/events/EventEditorSheet.h"
#include "ui/events/EventNotesDocument.h"
#include "ui/events/NotesTagPattern.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

// Hostile input of growing size for the readers of outside text: each shape
// is read at 100 KB and at 1 MB. A linear reader takes ten times as long for
// the larger one; the scaling figure is that ratio. The event's detail
// popover and its editor are opened on such notes too, offscreen.

namespace {

constexpr qsizetype smallSize = 100 * 1000;
constexpr qsizetype largeSize = 1000 * 1000;

// `unit` repeated to fill `size` characters.
QString filled(const QString &unit, qsizetype size)
{
    return unit.repeated(std::max<qsizetype>(1, size / unit.size()));
}

// Half of `size` from each of two units, one after the other.
QString halves(const QString &first, const QString &second, qsizetype size)
{
    return filled(first, size / 2) + filled(second, size / 2);
}

struct Shape
{
    const char *name;
    std::function<QString(qsizetype)> build;
};

const QList<Shape> &notesShapes()
{
    static const QList<Shape> shapes{
        {"lists", [](qsizetype size) { return halves(u"<ul>"_s, u"<li>x"_s, size); }},
        {"inline",
         [](qsizetype size) {
             return filled(u"<b><i><u><a href=\"https://a.example/p\">x"_s, size);
         }},
        {"open_tag", [](qsizetype size) { return filled(u"<a "_s, size); }},
        {"open_comment", [](qsizetype size) { return filled(u"<!--"_s, size); }},
        {"open_quote", [](qsizetype size) { return filled(u"<a href=\""_s, size); }},
        {"entities", [](qsizetype size) { return halves(u"&#x"_s, u"&amp"_s, size); }},
        {"skipped", [](qsizetype size) { return filled(u"<svg><math></svg></b>x"_s, size); }},
        {"links", [](qsizetype size) { return halves(u"a."_s, u"x@y"_s, size); }},
    };
    return shapes;
}

// The median of five timings of `work` on `input`, in milliseconds per call.
// Each timing repeats the call `repeats` times, so that a call of well under
// a millisecond is not lost in the timer's and the scheduler's noise.
template<typename Input>
double medianMilliseconds(const Input &input, const std::function<void(const Input &)> &work,
                          int repeats)
{
    QList<double> runs;
    for (int run = 0; run < 5; ++run) {
        runs.append(millisecondsOf([&] {
                        for (int repeat = 0; repeat < repeats; ++repeat)
                            work(input);
                    }) /
                    repeats);
    }
    return median(runs);
}

// Prints "<name>_1mb_ms" and "<name>_scaling" for `work` over inputs built by `build`.
template<typename Input>
void measure(const QByteArray &name, const std::function<Input(qsizetype)> &build,
             const std::function<void(const Input &)> &work)
{
    const double small = medianMilliseconds(build(smallSize), work, largeSize / smallSize);
    const double large = medianMilliseconds(build(largeSize), work, 1);
    print(QByteArray(name + "_1mb_ms").constData(), large, "ms");
    print(QByteArray(name + "_scaling").constData(), large / std::max(small, 1e-3), "x", 1);
}

void readNotes(const QString &notes)
{
    const EventNotesDocument document(notes);
    volatile bool tagged = containsNotesTag(notes);
    Q_UNUSED(document);
    Q_UNUSED(tagged);
}

struct StyledNotes
{
    QString text;
    QList<NotesRun> runs;
};

// Notes of `size` characters whose style changes every three of them:
// plain, bold, italic, underlined, all three, linked; now and then a line.
StyledNotes styledNotes(qsizetype size)
{
    static const QList<NotesRunStyle> styles{
        {},
        {true, false, false, {}},
        {false, true, false, {}},
        {false, false, true, {}},
        {true, true, true, {}},
        {false, false, false, QUrl(u"https://a.example/p?q=1&r=2"_s)},
    };
    StyledNotes notes;
    for (qsizetype at = 0; at < size; at += 3) {
        notes.runs.append(NotesRun{at, 3, styles[(at / 3) % styles.size()]});
        notes.text += at % 90 == 87 ? u"予定\n"_s : u"a<&"_s;
    }
    return notes;
}

void writeNotes(const StyledNotes &notes)
{
    volatile qsizetype written = EventNotesDocument::html(notes.text, notes.runs).size();
    Q_UNUSED(written);
}

// A rule whose BYDAY list fills `size` characters, ten to a value.
QString longRule(qsizetype size)
{
    QStringList values;
    for (qsizetype i = 0; i < size / 10; ++i)
        values.append(QString::number((i * 7919) % 10000000).rightJustified(7, u'0') + u"MO"_s);
    return u"RRULE:FREQ=WEEKLY;BYDAY="_s + values.join(u',');
}

void normaliseRule(const QString &rule)
{
    volatile bool read = SeriesRecurrence::normalizedRecurrence({rule}).has_value();
    Q_UNUSED(read);
}

// Notes as an invitation's HTML may hold them: short paragraphs of bold and
// linked words, or one long paragraph of them without a break.
const QList<Shape> &eventNotesShapes()
{
    static const QList<Shape> shapes{
        {"paragraphs",
         [](qsizetype size) {
             return filled(
                 u"<p>会議の<b>議題</b>は<a href=\"https://a.example/p\">資料</a>です。</p>"_s,
                 size);
         }},
        {"one_paragraph",
         [](qsizetype size) {
             return filled(u"議題 <b>資料</b> <i>確認</i> <u>予定</u> "_s, size);
         }},
    };
    return shapes;
}

// One timed event with `notes`, in a cache of its own.
struct NotesEvent
{
    std::shared_ptr<EventEditorFixture> fixture = std::make_shared<EventEditorFixture>();
    std::shared_ptr<CalendarEventRecord> event;
};

NotesEvent notesEvent(const QString &notes)
{
    NotesEvent made;
    const QDateTime start(QDate(2025, 6, 4), QTime(10, 0), QTimeZone("Asia/Tokyo"));
    made.event = made.fixture->addTimed(u"e"_s, u"招待"_s, start, start.addSecs(3600));
    made.event->setNotes(notes);
    return made;
}

// Builds the popover and shows it, laid out and painted, as a click opens it.
void openPopover(const NotesEvent &made)
{
    EventDetailPopover::Inputs inputs;
    inputs.event = made.event;
    inputs.isEditable = true;
    inputs.edit = [] {};
    inputs.remove = [] {};
    EventDetailPopover popover(inputs, nullptr);
    popover.show();
    QCoreApplication::processEvents();
    check(!popover.grab().isNull(), "the popover did not paint");
}

// Builds the editor on the event and shows it, laid out and painted.
void openEditor(const NotesEvent &made)
{
    EventEditorSheet sheet(EventEditorFixture::editing(made.event),
                           {*made.fixture->context, {}, {}});
    sheet.show();
    QCoreApplication::processEvents();
    check(!sheet.grab().isNull(), "the editor did not paint");
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    DorvikTheme::installApplicationLook();
    for (const Shape &shape : notesShapes())
        measure<QString>("notes_"_ba + shape.name, shape.build, readNotes);
    measure<StyledNotes>("writer", styledNotes, writeNotes);
    measure<QString>("rrule", longRule, normaliseRule);
    for (const Shape &shape : eventNotesShapes()) {
        const auto build = [&shape](qsizetype size) { return notesEvent(shape.build(size)); };
        measure<NotesEvent>("popover_"_ba + shape.name, build, openPopover);
        measure<NotesEvent>("editor_"_ba + shape.name, build, openEditor);
    }
    return 0;
}
