#include "EventDeleteConfirmation.h"

#include "model/CalendarEventRecord.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

const char *const answerProperty = "answer";

bool isRecurring(const CalendarEventRecord &event)
{
    return event.recurringEventID().has_value();
}

QPushButton *addAnswer(QMessageBox &box, const QString &text, QMessageBox::ButtonRole role,
                       EventDeleteConfirmation::Answer answer)
{
    QPushButton *button = box.addButton(text, role);
    button->setProperty(answerProperty, int(answer));
    return button;
}

} // namespace

QString EventDeleteConfirmation::title(const CalendarEventRecord &event)
{
    return isRecurring(event) ? recurringTitle : singleTitle;
}

QString EventDeleteConfirmation::message(const CalendarEventRecord &event)
{
    return isRecurring(event) ? event.title() + u'\n' + recurringNote : event.title();
}

QMessageBox *EventDeleteConfirmation::make(const CalendarEventRecord &event, QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("eventDeleteConfirmation"));
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title(event));
    box->setText(title(event));
    box->setInformativeText(message(event));
    if (isRecurring(event)) {
        addAnswer(*box, trimText, QMessageBox::ActionRole, trimSeries);
        addAnswer(*box, seriesText, QMessageBox::ActionRole, deleteSeries);
    }
    addAnswer(*box, isRecurring(event) ? deleteOccurrenceText : deleteText,
              QMessageBox::DestructiveRole, deleteEvent);
    // Return must not delete: the harmless answer is the default.
    box->setDefaultButton(addAnswer(*box, cancelText, QMessageBox::RejectRole, cancel));
    // The title comes from whoever wrote the event: every label of the box,
    // the informative one included, shows its text verbatim.
    box->setTextFormat(Qt::PlainText);
    for (QLabel *label : box->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    return box;
}

EventDeleteConfirmation::Answer EventDeleteConfirmation::answerOf(const QObject *button)
{
    const QVariant answer = button ? button->property(answerProperty) : QVariant();
    return answer.isValid() ? Answer(answer.toInt()) : cancel;
}
