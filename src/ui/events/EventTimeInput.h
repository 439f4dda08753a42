#pragma once

#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QTimeZone>

#include "ui/events/EventTimeChoicesWindow.h"

// A typed time of day ("HH:mm") for a date the form owns. Every committed
// change of the text is applied at once to the date's day in the field's
// zone; text that is no time of that day only marks the field invalid. The
// text stays as typed until someone else changes the date or the zone. The
// quarter-hour list hangs under it when asked for, by Down or a click, and
// follows what is typed; closing it leaves the keys in the field.
class EventTimeInput : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int integratedWidth = 60;
    static constexpr int standaloneWidth = 76;
    static constexpr int fieldHeight = 32;

    // `choicesHost`: the window the list is shown in, above its other children.
    EventTimeInput(const QDateTime &date, bool integrated, const QString &timeZoneID,
                   QWidget *choicesHost, QWidget *parent = nullptr);
    ~EventTimeInput() override;

    const QDateTime &date() const { return m_date; }
    bool isValid() const { return m_isValid; }
    // The text is a well-formed time of day that the date's day skips (a
    // clock change), as opposed to text that is no time at all.
    bool isSkippedTime() const { return m_isSkippedTime; }
    // A change from outside: rewrites the text unless the user is typing.
    void setDate(const QDateTime &date);
    // Shows the same instant in another zone; ends the editing.
    void setTimeZoneID(const QString &timeZoneID);
    QTimeZone timeZone() const;

    // "HH:mm" of `date` in the field's zone, and its quarter hour.
    QString formattedTime(const QDateTime &date) const;
    int choiceIndex() const;
    QList<int> existingQuarters() const;

    bool showsChoices() const { return m_choices != nullptr; }
    void setShowsChoices(bool shows);
    EventTimeChoicesWindow *choices() const { return m_choices; }
    void selectChoice(int index);

Q_SIGNALS:
    void dateEdited(const QDateTime &date);
    void validityChanged(bool isValid);
    void skippedTimeChanged(bool isSkipped);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    void followTypedText(const QString &text);
    void applyText(const QString &text);
    void openChoicesFromKeys();
    void closeChoices();
    void applyChoice(int index);
    void setValid(bool valid, bool skipped = false);
    void writeDate(const QDateTime &date);
    void endEditing();
    void placeChoices();

    QDateTime m_date;
    QString m_timeZoneID;
    bool m_isValid = true;
    bool m_isSkippedTime = false;
    QPointer<QWidget> m_choicesHost;
    QPointer<EventTimeChoicesWindow> m_choices;
    // A reader was told the list opened.
    bool m_choicesTold = false;
};
