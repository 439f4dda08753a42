#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// One message banner of the calendar screen: a warning symbol and the
// message, verbatim and plain, in orange, then its retry button. Shown while
// a message is present, an empty one included.
class CalendarMessageBanner : public QWidget
{
    Q_OBJECT

public:
    CalendarMessageBanner(const QString &name, const QString &buttonTitle,
                          QWidget *parent = nullptr);

    void setMessage(const std::optional<QString> &message);
    QString message() const;

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *m_text = nullptr;
    QPushButton *m_button = nullptr;
};
