#include "app/FirstCalendarPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// The month grid and the week's hour grid: either is the calendar a start-up
// opens on.
bool isCalendarGrid(const QObject *object)
{
    const QString name = object->objectName();
    return name == u"monthCalendarGrid"_s || name == u"weekTimeGridCanvas"_s;
}

} // namespace

FirstCalendarPaint::FirstCalendarPaint(QObject *parent) : QObject(parent)
{}

void FirstCalendarPaint::installIfAsked()
{
    if (qEnvironmentVariableIsEmpty(variable))
        return;
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new FirstCalendarPaint(application));
}

bool FirstCalendarPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_seen && event->type() == QEvent::Paint && isCalendarGrid(watched)) {
        m_seen = true;
        // Said once the grid's paint is done and the window has been flushed.
        QMetaObject::invokeMethod(this, &FirstCalendarPaint::report, Qt::QueuedConnection);
    }
    return false;
}

void FirstCalendarPaint::report()
{
    std::printf("%s\n", line);
    std::fflush(stdout);
    QCoreApplication::instance()->removeEventFilter(this);
}
