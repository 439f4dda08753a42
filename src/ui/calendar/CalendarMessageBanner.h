#pragma once

#include <QWidget>

#include <optional>

class DetailDisclosure;
class QHBoxLayout;
class QLabel;
class QPushButton;

// One message banner of the calendar screen: a warning symbol and the
// message's sentences, plain, in orange (at most three lines, the last
// ending in 「…」 when more would be needed, all of them in the tooltip),
// then its retry button and, when one is set, a button that opens what the
// message is about; the message's technical detail, if any, under a
// collapsed 「詳細」. Shown while a message is present, an empty one included.
class CalendarMessageBanner : public QWidget
{
    Q_OBJECT

public:
    CalendarMessageBanner(const QString &name, const QString &buttonTitle,
                          QWidget *parent = nullptr);

    void setMessage(const std::optional<QString> &message);
    // Whether the retry button shows; it does until told otherwise.
    void setRetryOffered(bool offered);
    void setButtonTitle(const QString &title);
    // The title of the button that opens what the message is about; none
    // hides it.
    void setOpenTitle(const QString &title);
    const QWidget &retryButton() const { return *m_button; }
    // The whole message, detail included.
    QString message() const { return m_message; }

Q_SIGNALS:
    void retryRequested();
    void openRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitText();

    QHBoxLayout *m_row = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_button = nullptr;
    QPushButton *m_openButton = nullptr;
    DetailDisclosure *m_details = nullptr;
    QString m_message;
    // The message's sentences, as the tooltip and a reader give them whole.
    QString m_sentences;
};
