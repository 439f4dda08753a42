/*
 * Maps an optional message onto one reusable message box, built on first need.
 */
#include "WriteErrorAlert.h"

WriteErrorAlert::WriteErrorAlert(QWidget &window) : QObject(&window), m_window(window)
{}

void WriteErrorAlert::setMessage(const std::optional<QString> &message)
{
    m_message = message;
    if (!message) {
        if (m_alert)
            m_alert->done(QMessageBox::Ok);
        return;
    }
    if (!m_alert) {
        m_alert = new QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::NoButton,
                                  &m_window);
        m_alert->setObjectName(QStringLiteral("calendarWriteErrorAlert"));
        m_alert->setWindowModality(Qt::WindowModal);
        m_alert->setTextFormat(Qt::PlainText);
        m_alert->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        // Once the closed box is deleted, m_alert reads null and a later message builds a new one.
        m_alert->setAttribute(Qt::WA_DeleteOnClose);
        // Closing by hand must clear the message too, or message() would keep reporting it.
        connect(m_alert, &QMessageBox::finished, this, [this] { m_message.reset(); });
    }
    m_alert->setText(*message);
    m_alert->open();
}
