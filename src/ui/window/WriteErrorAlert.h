#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QWidget;

// The alert of a calendar save that failed. One at most shows; a new
// message replaces the text of the one open, and dismissing it clears it.
class WriteErrorAlert : public QObject
{
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("予定を保存できませんでした");

    // The alert shows window-modal over `window`.
    explicit WriteErrorAlert(QWidget &window);

    const std::optional<QString> &message() const { return m_message; }
    // Shows `message`; none closes the alert.
    void setMessage(const std::optional<QString> &message);

private:
    QWidget &m_window;
    std::optional<QString> m_message;
    QPointer<QMessageBox> m_alert;
};
