#include "ui/events/EventNotesReadOnlyView.h"

#include "ui/base/LongParagraphWrapping.h"
#include "ui/base/ReaderEvents.h"
#include "ui/events/NotesLinkAccessible.h"
#include "ui/events/NotesLinkSafety.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>

#include <utility>

EventNotesReadOnlyView::EventNotesReadOnlyView(QWidget *parent)
    : QTextBrowser(parent), m_opener([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("eventNotesView"));
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    document()->setDocumentMargin(0);
    new LongParagraphWrapping(*document(),
                              [this](QTextOption::WrapMode mode) { setWordWrapMode(mode); });
    connect(this, &QTextBrowser::anchorClicked, this, &EventNotesReadOnlyView::openLink);
}

EventNotesReadOnlyView::~EventNotesReadOnlyView()
{
    forgetLink();
}

void EventNotesReadOnlyView::setNotes(const EventNotesDocument &notes)
{
    if (notes == m_notes)
        return;
    forgetLink();
    m_notes = notes;
    m_notes.writeTo(*document(), palette());
    // The view's cursor moved along with the writing to the end of the
    // notes; new notes are read from their start.
    moveCursor(QTextCursor::Start);
}

void EventNotesReadOnlyView::setLinkOpener(LinkOpener opener)
{
    m_opener = std::move(opener);
}

// The notes never name a resource; should anything ask, it gets nothing.
QVariant EventNotesReadOnlyView::loadResource(int, const QUrl &)
{
    return {};
}

void EventNotesReadOnlyView::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        m_notes.writeTo(*document(), palette());
}

void EventNotesReadOnlyView::keyPressEvent(QKeyEvent *event)
{
    const bool toStart = event->matches(QKeySequence::MoveToStartOfDocument);
    if (!toStart && !event->matches(QKeySequence::MoveToEndOfDocument)) {
        QTextBrowser::keyPressEvent(event);
        return;
    }
    event->accept();
    // The cursor goes along, so that Shift and the arrows carry on from
    // there; placing it lays the notes out up to it.
    moveCursor(toStart ? QTextCursor::Start : QTextCursor::End);
    if (!toStart)
        takeLaidOutHeight();
    verticalScrollBar()->triggerAction(toStart ? QAbstractSlider::SliderToMinimum
                                               : QAbstractSlider::SliderToMaximum);
}

// Tab and Shift+Tab walk the links of the notes before leaving the view.
// Qt's text control then moves its cursor onto the link without a word to
// assistive technology, so a reader would stay silent on every link; it is
// told as of any other selection in the text, and that the keys are on a
// link, which a reader reads as one.
bool EventNotesReadOnlyView::focusNextPrevChild(bool next)
{
    if (!QTextBrowser::focusNextPrevChild(next))
        return false;
    if (hasFocus() && textCursor().hasSelection())
        tellReaderOfSelectedLink();
    return true;
}

void EventNotesReadOnlyView::tellReaderOfSelectedLink()
{
    if (!ReaderEvents::isListening())
        return;
    const QTextCursor link = textCursor();
    QAccessibleTextSelectionEvent selection(this, link.selectionStart(), link.selectionEnd());
    ReaderEvents::send(selection);
    QAccessibleTextCursorEvent caret(this, link.position());
    ReaderEvents::send(caret);
    ReaderEvents::send(linkBetween(link.selectionStart(), link.selectionEnd()), QAccessible::Focus);
}

QAccessibleInterface *EventNotesReadOnlyView::linkBetween(int start, int end)
{
    auto *told = static_cast<NotesLinkAccessible *>(QAccessible::accessibleInterface(m_toldLink));
    if (told && told->startIndex() == start && told->endIndex() == end)
        return told;
    forgetLink();
    auto *link =
        new NotesLinkAccessible(this, start, end, [this](const QUrl &url) { openLink(url); });
    m_toldLink = QAccessible::registerAccessibleInterface(link);
    return link;
}

void EventNotesReadOnlyView::forgetLink()
{
    if (m_toldLink)
        QAccessible::deleteAccessibleInterface(std::exchange(m_toldLink, 0));
}

// The layout of long notes reports the height it has grown to on a timer of
// its own, after the key: until then the scroll range stops where the layout
// stood before, far short of an end just laid out. Reporting it at once lets
// the scroll reach the end on this key.
void EventNotesReadOnlyView::takeLaidOutHeight()
{
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    Q_EMIT layout->documentSizeChanged(layout->documentSize());
}

// The anchor's target comes back as text from the document; it is checked
// again rather than trusted.
void EventNotesReadOnlyView::openLink(const QUrl &url) const
{
    if (isSafeLink(url) && m_opener)
        m_opener(url);
}
