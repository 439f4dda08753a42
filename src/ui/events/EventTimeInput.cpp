#include "ui/events/EventTimeInput.h"

#include "model/EventTimeZone.h"
#include "model/TimeText.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/ReaderEvents.h"
#include "ui/events/EventTimeChoicesWindow.h"

#include <QAccessible>
#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

EventTimeInput::EventTimeInput(const QDateTime &date, bool integrated, const QString &timeZoneID,
                               QWidget *choicesHost, QWidget *parent)
    : QLineEdit(parent), m_date(date), m_timeZoneID(timeZoneID), m_choicesHost(choicesHost)
{
    setPlaceholderText(u"HH:mm"_s);
    QFont digits = DorvikTheme::font(DorvikTheme::TextStyle::body);
    digits.setPixelSize(14);
    setFont(digits);
    setFixedSize(integrated ? integratedWidth : standaloneWidth, fieldHeight);
    setTextMargins(integrated ? 0 : 4, 0, 0, 0);
    setFrame(!integrated);
    if (integrated) {
        // Inside the date row the field shows the row's own background.
        QPalette clear = palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        setPalette(clear);
    }
    setText(formattedTime(m_date));
    // Only committed text: an input method's composition is not a time yet.
    connect(this, &QLineEdit::textEdited, this, &EventTimeInput::followTypedText);
}

EventTimeInput::~EventTimeInput()
{
    delete m_choices;
}

QTimeZone EventTimeInput::timeZone() const
{
    return resolvedTimeZone(m_timeZoneID, QTimeZone::systemTimeZone());
}

QString EventTimeInput::formattedTime(const QDateTime &date) const
{
    const QTime time = date.toTimeZone(timeZone()).time();
    return QString::asprintf("%02d:%02d", time.hour(), time.minute());
}

int EventTimeInput::choiceIndex() const
{
    const QTime time = m_date.toTimeZone(timeZone()).time();
    return time.hour() * 4 + time.minute() / 15;
}

// A clock change that skips an hour skips its quarters from the list too,
// as it does from typed text.
QList<int> EventTimeInput::existingQuarters() const
{
    QList<int> quarters;
    for (int index = 0; index < EventTimeChoicesWindow::choiceCount; ++index) {
        if (parseTimeOfDay(EventTimeChoicesWindow::label(index), m_date, timeZone()))
            quarters.append(index);
    }
    return quarters;
}

void EventTimeInput::setDate(const QDateTime &date)
{
    if (date == m_date)
        return;
    m_date = date;
    // The user's text stays while they type; the next edit applies to the new day.
    if (hasFocus())
        return;
    setText(formattedTime(m_date));
    setValid(true);
}

void EventTimeInput::setTimeZoneID(const QString &timeZoneID)
{
    if (timeZoneID == m_timeZoneID)
        return;
    m_timeZoneID = timeZoneID;
    endEditing();
    setText(formattedTime(m_date));
    setValid(true);
}

void EventTimeInput::applyText(const QString &text)
{
    const std::optional<QDateTime> instant = parseTimeOfDay(text, m_date, timeZone());
    if (!instant) {
        // UTC skips no time of day: text it reads is a real time that this day lacks.
        setValid(false, parseTimeOfDay(text, m_date, QTimeZone::utc()).has_value());
        return;
    }
    setValid(true);
    if (*instant != m_date)
        writeDate(*instant);
}

// An open list follows the typing: its marked row and the row the first
// arrow starts on are the typed time's, not the time it opened with.
void EventTimeInput::followTypedText(const QString &text)
{
    applyText(text);
    if (!showsChoices())
        return;
    setShowsChoices(false);
    setShowsChoices(true);
}

// A clicked row closes the list and leaves the keys in the field, where a
// reader hears them again.
void EventTimeInput::selectChoice(int index)
{
    applyChoice(index);
    closeChoices();
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
}

// A reader hears that the list opened, by its name: the keys stay here and
// the first arrow only reaches the field's quarter.
void EventTimeInput::openChoicesFromKeys()
{
    setShowsChoices(true);
    if (!m_choices || !ReaderEvents::isListening())
        return;
    m_choicesTold = true;
    ReaderEvents::send(QAccessible::queryAccessibleInterface(m_choices), QAccessible::Focus);
}

void EventTimeInput::closeChoices()
{
    const bool readerWasInTheList = m_choices && (m_choicesTold || m_choices->keyRow() >= 0);
    setShowsChoices(false);
    if (readerWasInTheList && hasFocus() && ReaderEvents::isListening()) {
        QAccessibleEvent backHere(this, QAccessible::Focus);
        ReaderEvents::send(backHere);
    }
}

void EventTimeInput::applyChoice(int index)
{
    const QString label = EventTimeChoicesWindow::label(index);
    setText(label);
    applyText(label);
}

void EventTimeInput::writeDate(const QDateTime &date)
{
    m_date = date;
    Q_EMIT dateEdited(date);
}

void EventTimeInput::setValid(bool valid, bool skipped)
{
    const bool validityChanges = valid != m_isValid;
    const bool skipChanges = skipped != m_isSkippedTime;
    m_isValid = valid;
    m_isSkippedTime = skipped;
    if (validityChanges)
        Q_EMIT validityChanged(valid);
    if (skipChanges)
        Q_EMIT skippedTimeChanged(skipped);
}

void EventTimeInput::endEditing()
{
    setShowsChoices(false);
    clearFocus();
}

void EventTimeInput::setShowsChoices(bool shows)
{
    if (shows == showsChoices() || !m_choicesHost)
        return;
    if (!shows) {
        // A row's own click may be what closes the list.
        m_choices->hide();
        m_choices->deleteLater();
        m_choices = nullptr;
        m_choicesTold = false;
        return;
    }
    const QTime time = m_date.toTimeZone(timeZone()).time();
    m_choices = new EventTimeChoicesWindow(choiceIndex(), time.minute() % 15 != 0,
                                           existingQuarters(), m_choicesHost);
    m_choices->setAccessibleName(accessibleName().isEmpty() ? u"時刻の候補"_s
                                                            : accessibleName() + u"の候補"_s);
    connect(m_choices, &EventTimeChoicesWindow::chosen, this, &EventTimeInput::selectChoice);
    placeChoices();
    m_choices->show();
}

void EventTimeInput::placeChoices()
{
    if (m_choices)
        m_choices->placeAt(QRect(mapTo(m_choicesHost, QPoint(0, 0)), size()));
}

// The list opens only when asked, by Down (Alt+Down included) or a click:
// opened on every arrival, it hid the form under it and spoke over the
// field. While it is open, the arrows walk it and Return takes the row they
// reached (or, without one, what was typed); Return and Escape close it and
// leave the keys here, where they were. With the list closed the keys act
// as in any field of the form.
void EventTimeInput::keyPressEvent(QKeyEvent *event)
{
    const bool listOpen = showsChoices();
    switch (event->key()) {
    case Qt::Key_Down:
        if (listOpen)
            m_choices->moveKeyRow(1);
        else
            openChoicesFromKeys();
        return;
    case Qt::Key_Up:
        if (!listOpen)
            break;
        m_choices->moveKeyRow(-1);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!listOpen)
            break;
        if (m_choices->keyRow() >= 0)
            applyChoice(m_choices->quarterAt(m_choices->keyRow()));
        closeChoices();
        return;
    case Qt::Key_Escape:
        if (!listOpen)
            break;
        closeChoices();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void EventTimeInput::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    setShowsChoices(true);
}

void EventTimeInput::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A popup (the input method's, a menu) borrows the focus without ending the editing.
    if (event->reason() != Qt::PopupFocusReason)
        setShowsChoices(false);
}

void EventTimeInput::moveEvent(QMoveEvent *event)
{
    QLineEdit::moveEvent(event);
    placeChoices();
}
