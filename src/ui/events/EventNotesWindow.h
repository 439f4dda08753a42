#pragma once

#include "ui/events/EventNotesReadOnlyView.h"

#include <QDialog>

class QToolButton;

// The whole of an event's notes in a window of their own, for notes longer
// than a popover or a preview shows, titled after the event. The view lays
// the text out as it is scrolled to, so notes of a megabyte open without
// holding the window. Not modal; Escape closes it, and it is deleted when
// closed.
class EventNotesWindow : public QDialog
{
    Q_OBJECT

public:
    static constexpr int defaultWidth = 560;
    static constexpr int defaultHeight = 640;
    // The window's margin round the text.
    static constexpr int margin = 18;
    // From the inner edge of the focus ring to the text, as in a line edit.
    static constexpr int textInset = 3;

    // Opens a window on `notes` of the event titled `title` over `parent`'s
    // window. An empty `opener` keeps the view's own.
    static EventNotesWindow *open(const QString &notes, const QString &title, QWidget *parent,
                                  EventNotesReadOnlyView::LinkOpener opener = {});
    // The "すべて表示" link under notes cut short; its holder opens the window.
    static QToolButton *makeOpenButton(QWidget *parent = nullptr);

    EventNotesWindow(const QString &notes, const QString &title, QWidget *parent);

    EventNotesReadOnlyView *view() const { return m_view; }

private:
    EventNotesReadOnlyView *m_view = nullptr;
};
