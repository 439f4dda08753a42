#include "ui/events/EventNotesWindow.h"

#include "model/DisplayTitle.h"
#include "ui/base/DorvikTaskScroller.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/FocusRing.h"
#include "ui/base/TextLinkButton.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

EventNotesWindow *EventNotesWindow::open(const QString &notes, const QString &title,
                                         QWidget *parent, EventNotesReadOnlyView::LinkOpener opener)
{
    auto *window = new EventNotesWindow(notes, title, parent ? parent->window() : nullptr);
    if (opener)
        window->view()->setLinkOpener(std::move(opener));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QToolButton *EventNotesWindow::makeOpenButton(QWidget *parent)
{
    auto *button = new TextLinkButton(u"すべて表示"_s, parent);
    button->setObjectName(u"wholeNotesButton"_s);
    button->setFont(DorvikTheme::font(DorvikTheme::TextStyle::caption));
    return button;
}

EventNotesWindow::EventNotesWindow(const QString &notes, const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"eventNotesWindow"_s);
    // A title is remote text: "[*]" in it would otherwise be taken for the
    // placeholder of unsaved changes and vanish. Qt shows "[*][*]" as one
    // literal "[*]".
    const QString shown = title.trimmed().isEmpty() ? DisplayTitle::untitled : title;
    setWindowTitle(QString(shown).replace(u"[*]"_s, u"[*][*]"_s));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(defaultWidth, defaultHeight);
    // The view reaches the window's right edge, so the focus ring runs just
    // inside its edges: the view starts where a ring outside it would, and
    // the text starts past the ring as a line edit's does past its edge.
    const int ring = FocusRing::margin();
    const int text = ring + textInset;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin - ring, margin - ring, 0, margin - ring);
    m_view = new EventNotesReadOnlyView(this);
    m_view->setObjectName(u"wholeNotesView"_s);
    m_view->setAccessibleName(u"予定のメモ"_s);
    DorvikTaskScroller::configure(*m_view, DorvikTaskScroller::Size::regular);
    // The scroller stands at the window's edge, beside the text, not over it.
    m_view->setViewportMargins(text, text, margin - DorvikTaskScroller::regularWidth / 2, text);
    m_view->setNotes(EventNotesDocument(notes));
    layout->addWidget(m_view);
    // The notes are all the window holds: they take the keys at once.
    m_view->setFocus();
}
