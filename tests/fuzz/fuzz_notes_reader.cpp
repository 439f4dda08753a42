#include "FuzzCheck.h"

#include "ui/events/EventNotesDocument.h"
#include "ui/events/HtmlEntities.h"
#include "ui/events/NotesLinkSafety.h"
#include "ui/events/QuickCaptureNotesDraft.h"

#include <QCoreApplication>

// Notes come from whoever invites the user. Whatever they hold, the reader
// gives a bounded text, styled runs that cover it exactly, and only links
// that pass the link filter.

namespace {

using namespace Qt::Literals::StringLiterals;

// The widest expansion the reader has is a list item at the deepest indent
// (33 characters from the 4 of "<li>"); anything near 10 per source
// character means the output grows with something other than the source.
constexpr qsizetype widestExpansion = 10;

void checkDocument(const QString &notes)
{
    const EventNotesDocument document(notes);
    QString text = document.text();
    if (fuzz::planted("bounded-text"))
        text += QString(widestExpansion * notes.size() + 1, u'x');
    FUZZ_CHECK(text.size() <= widestExpansion * notes.size(), "bounded-text");

    QList<NotesRun> runs = document.runs();
    if (fuzz::planted("runs-cover-text") && !runs.isEmpty())
        runs.removeLast();
    qsizetype covered = 0;
    for (const NotesRun &run : runs) {
        FUZZ_CHECK(run.start == covered && run.length > 0, "runs-cover-text");
        covered += run.length;
    }
    FUZZ_CHECK(covered == document.text().size(), "runs-cover-text");

    for (NotesRun run : runs) {
        if (fuzz::planted("safe-links"))
            run.style.link = QUrl(u"javascript:alert(1)"_s);
        if (run.style.link)
            FUZZ_CHECK(isSafeLink(*run.style.link), "safe-links");
    }
}

void checkEntities(const QString &text)
{
    // A reference is at least four characters and gives at most two.
    FUZZ_CHECK(decodeHTMLEntities(text).size() <= text.size(), "bounded-text");
}

void checkHref(const QString &text)
{
    const std::optional<QUrl> target = safeHref(u"<a "_s + text + u">"_s);
    if (target)
        FUZZ_CHECK(isSafeLink(*target), "safe-links");
}

// The capture form keeps formatted notes as they came, and shows exactly the
// characters the reader gives for them.
void checkCaptureDraft(const QString &notes)
{
    QuickCaptureNotesDraft draft;
    draft.update(notes);
    if (fuzz::planted("capture-draft"))
        draft.plainText += u'x';
    if (draft.formattedSource) {
        FUZZ_CHECK(draft.formattedText && *draft.formattedText == EventNotesDocument(notes).text(),
                   "capture-draft");
        FUZZ_CHECK(draft.plainText == *draft.formattedText, "capture-draft");
        FUZZ_CHECK(draft.textToSave() == notes, "capture-draft");
    } else {
        FUZZ_CHECK(draft.plainText == notes && !draft.formattedText, "capture-draft");
        FUZZ_CHECK(draft.textToSave() == notes, "capture-draft");
    }
}

void checkAll(const QString &notes)
{
    checkDocument(notes);
    checkEntities(notes);
    checkHref(notes);
    checkCaptureDraft(notes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::pinLocaleAndZone();
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    checkAll(fuzz::utf8Text(input));
    checkAll(fuzz::utf16Units(input));
    return 0;
}
