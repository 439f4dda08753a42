#include "ui/events/CompositionKeyGuard.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

CompositionKeyGuard::CompositionKeyGuard(QObject *field) : QObject(field)
{}

void CompositionKeyGuard::install(QObject *field)
{
    field->installEventFilter(new CompositionKeyGuard(field));
}

bool CompositionKeyGuard::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::InputMethod:
        m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
        return false;
    case QEvent::FocusOut:
        m_composing = false;
        return false;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool composes =
            key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
        if (m_composing && composes) {
            event->accept();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}
