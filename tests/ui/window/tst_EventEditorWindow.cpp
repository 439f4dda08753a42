#include "CalendarEditFixture.h"

#include "ui/events/EventEditorSheet.h"
#include "ui/window/EventEditorPresenter.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

// The event editor in the window: the calendar's "edit" presents it in its
// slot, and closing it in any way empties the slot.
class tst_EventEditorWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DorvikTheme::installApplicationLook(); }
    void init();
    void cleanup() { m_f.reset(); }
    void editPresentsTheEditorInItsSlot();
    void newRemoteKeyStillDismisses();
    void signOutClosesTheEditor();

private:
    EventEditorSheet *openEditor();

    std::unique_ptr<CalendarEditFixture> m_f;
    std::shared_ptr<CalendarEventRecord> m_event;
};

void tst_EventEditorWindow::init()
{
    CalendarEditFixture::useTimeZone("Asia/Tokyo");
    m_f = std::make_unique<CalendarEditFixture>();
    m_f->addCalendar();
    m_event = m_f->addEvent(CalendarEditFixture::local(2025, 3, 5, 10, 0),
                            CalendarEditFixture::local(2025, 3, 5, 11, 0));
    m_f->signedInWindow();
}

EventEditorSheet *tst_EventEditorWindow::openEditor()
{
    WeekCalendarView *screen = m_f->view->weekCalendarView();
    if (!screen)
        return nullptr;
    screen->inputs().editEvent(m_event);
    return m_f->view->eventEditor().sheet();
}

void tst_EventEditorWindow::editPresentsTheEditorInItsSlot()
{
    const QString key = m_event->remoteKey();
    EventEditorSheet *sheet = openEditor();
    QVERIFY(sheet);
    QVERIFY(sheet->isVisible());
    QCOMPARE(m_f->view->presentedIdentity(PresentationSlot::eventEditorSheet), key);
    QCOMPARE(m_f->view->calendarRequests().editingEvent, m_event);
    QCOMPARE(sheet->state().existingEvent, m_event);
    QCOMPARE(sheet->findChild<QLineEdit *>(u"eventEditorTitle"_s)->text(), m_event->title());
    QVERIFY(m_f->view->isEditorOpen());

    sheet->findChild<QToolButton *>(u"eventEditorClose"_s)->click();
    QVERIFY(!m_f->view->presentedIdentity(PresentationSlot::eventEditorSheet));
    QVERIFY(!m_f->view->calendarRequests().editingEvent);
}

void tst_EventEditorWindow::newRemoteKeyStillDismisses()
{
    const QString key = m_event->remoteKey();
    EventEditorSheet *sheet = openEditor();
    QVERIFY(sheet);
    // Google's key replaces the local one, as when a create is confirmed.
    m_event->setRemoteKey(CalendarEditFixture::calendarID + u"|confirmed"_s);
    m_f->context->save();
    QCOMPARE(m_f->view->presentedIdentity(PresentationSlot::eventEditorSheet), key);

    sheet->reject();
    QVERIFY(!m_f->view->presentedIdentity(PresentationSlot::eventEditorSheet));
    QVERIFY(!m_f->view->isEditorOpen());
}

void tst_EventEditorWindow::signOutClosesTheEditor()
{
    QPointer<EventEditorSheet> sheet = openEditor();
    QVERIFY(sheet);
    m_f->view->signOut();
    QVERIFY(m_f->waitForState(CalendarEditFixture::Case::signedOut));
    QVERIFY(!m_f->view->presentedIdentity(PresentationSlot::eventEditorSheet));
    QVERIFY(!sheet || !sheet->isVisible());
    QVERIFY(!m_f->view->calendarRequests().editingEvent);
}

QTEST_MAIN(tst_EventEditorWindow)
#include "tst_EventEditorWindow.moc"
