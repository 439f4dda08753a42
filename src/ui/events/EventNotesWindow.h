#pragma once

#include "ui/events/EventNotesReadOnlyView.h"

#include <QDialog>

// The whole of an event's notes in a window of their own, for notes longer
// than a popover or a preview shows. The view lays the text out as it is
// scrolled to, so notes of a megabyte open without holding the window. Not
// modal; Escape closes it, and it is deleted when closed.
class EventNotesWindow : public QDialog
{
    Q_OBJECT

public:
    static constexpr int defaultWidth = 560;
    static constexpr int defaultHeight = 640;

    // Opens a window on `notes` over `parent`'s window. An empty `opener`
    // keeps the view's own.
    static EventNotesWindow *open(const QString &notes, QWidget *parent,
                                  EventNotesReadOnlyView::LinkOpener opener = {});

    EventNotesWindow(const QString &notes, QWidget *parent);

    EventNotesReadOnlyView *view() const { return m_view; }

private:
    EventNotesReadOnlyView *m_view = nullptr;
};
