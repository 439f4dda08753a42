#include "ui/events/EventNotesWindow.h"

#include "ui/base/DorvikTaskScroller.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

EventNotesWindow *EventNotesWindow::open(const QString &notes, QWidget *parent,
                                         EventNotesReadOnlyView::LinkOpener opener)
{
    auto *window = new EventNotesWindow(notes, parent ? parent->window() : nullptr);
    if (opener)
        window->view()->setLinkOpener(std::move(opener));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

EventNotesWindow::EventNotesWindow(const QString &notes, QWidget *parent) : QDialog(parent)
{
    setObjectName(u"eventNotesWindow"_s);
    setWindowTitle(u"メモ"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    resize(defaultWidth, defaultHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    m_view = new EventNotesReadOnlyView(this);
    m_view->setObjectName(u"wholeNotesView"_s);
    m_view->setAccessibleName(u"予定のメモ"_s);
    DorvikTaskScroller::configure(*m_view);
    m_view->setNotes(EventNotesDocument(notes));
    layout->addWidget(m_view);
}
