#include "ui/tasks/BusyLockedDialog.h"

#include <QCloseEvent>

BusyLockedDialog::BusyLockedDialog(QWidget *parent) : QDialog(parent)
{}

void BusyLockedDialog::setLocked(bool locked)
{
    m_locked = locked;
}

void BusyLockedDialog::reject()
{
    if (!m_locked)
        QDialog::reject();
}

void BusyLockedDialog::closeEvent(QCloseEvent *event)
{
    if (m_locked) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
