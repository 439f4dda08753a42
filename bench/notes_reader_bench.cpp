#include "BenchSupport.h"

#include "ui/events/EventNotesDocument.h"

#include <QGuiApplication>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qsizetype hostileSize = 200 * 1024;

// The median of a few readings of `notes`, in milliseconds.
double readingMilliseconds(const QString &notes)
{
    QList<double> runs;
    for (int run = 0; run < 7; ++run) {
        runs.append(millisecondsOf([&] {
            const EventNotesDocument document(notes);
            Q_UNUSED(document);
        }));
    }
    return median(runs);
}

} // namespace

// Hostile notes from an invitation: 200 KB of unclosed anchor openers and of
// unterminated comment openers, each read as a whole.
int main(int argc, char *argv[])
{
    // Fonts lay the document out; no window is shown, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const double anchors = readingMilliseconds(u"<a "_s.repeated(hostileSize / 3));
    const double comments = readingMilliseconds(u"<!--"_s.repeated(hostileSize / 4));
    print("notes_read_anchor_openers_200k_ms", anchors, "ms");
    print("notes_read_comment_openers_200k_ms", comments, "ms");
    print("notes_read_200k_ms", std::max(anchors, comments), "ms");
    return 0;
}
