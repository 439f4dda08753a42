#pragma once

#include "ui/events/EventNotesDocument.h"

#include <QAccessible>
#include <QTextBrowser>

#include <functional>

// Shows an event's notes, selectable but not editable. It opens nothing by
// itself and loads no resource: a click on a link is checked against the
// link filter again and only then handed to the opener (the desktop's by
// default). The view does not size itself; its holder gives it the height
// of EventNotesDocument::height.
class EventNotesReadOnlyView : public QTextBrowser
{
    Q_OBJECT

public:
    using LinkOpener = std::function<void(const QUrl &)>;

    // How much of an event's notes a view shows (EventNotesDocument::
    // beginningOf): some hundreds of lines at the popover's width, more than
    // notes people write. Laying text out takes time in proportion to its
    // length, and notes of a megabyte would hold the window for seconds.
    // Longer notes are read whole in an EventNotesWindow.
    static constexpr qsizetype shownLength = 10'000;

    explicit EventNotesReadOnlyView(QWidget *parent = nullptr);
    ~EventNotesReadOnlyView() override;

    // A window that shows the notes alone keeps the scroller beside the text.
    using QTextBrowser::setViewportMargins;

    // Replaces the text only when the notes differ, so that a redraw with the
    // same notes keeps the selection.
    void setNotes(const EventNotesDocument &notes);
    const EventNotesDocument &notes() const { return m_notes; }
    void setLinkOpener(LinkOpener opener);

    QVariant loadResource(int type, const QUrl &name) override;

protected:
    void changeEvent(QEvent *event) override;
    // Ctrl+Home and Ctrl+End go to the start and the end of the notes, as in
    // any text; a read-only view of Qt's leaves them to its cursor, which
    // here takes no keys.
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void openLink(const QUrl &url) const;
    void takeLaidOutHeight();
    void tellReaderOfSelectedLink();
    // The link object a reader is told has the keys, made anew for another
    // link; the one made before goes.
    QAccessibleInterface *linkBetween(int start, int end);
    void forgetLink();

    EventNotesDocument m_notes;
    LinkOpener m_opener;
    QAccessible::Id m_toldLink = 0;
};
