#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

// One message banner of the calendar screen: a warning symbol and the
// message, verbatim and plain, in orange (at most three lines, all of it in
// the tooltip), then its retry button. Shown while a message is present, an
// empty one included.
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

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitText();

    QLabel *m_text = nullptr;
    QPushButton *m_button = nullptr;
};
