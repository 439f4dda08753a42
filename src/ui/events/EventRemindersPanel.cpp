/*
 * Edits its own copy of an event's reminder settings and reports each change as a complete new
 * value. The setters alter a copy and hand it to write(), which stores it, brings the controls up
 * to date and emits remindersEdited(). A row's handlers carry the index the row was made with, so
 * adding or removing a reminder rebuilds the rows, while a change of minutes keeps them and
 * redraws only the status. updateStatus() decides which parts of the panel are visible.
 */
#include "ui/events/EventRemindersPanel.h"

#include "model/EventOptionsError.h"
#include "ui/base/DorvikPalette.h"
#include "ui/base/DorvikTheme.h"
#include "ui/base/NumberField.h"
#include "ui/base/StatusText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;
using TextStyle = DorvikTheme::TextStyle;

namespace {

// These are the values kept in a reminder's method and in the combo box data; the user sees the
// labels given in makeRow().
const QString popup = u"popup"_s;
const QString email = u"email"_s;

QString minutesText(qint64 minutes)
{
    QLocale locale;
    // Keeps the field easy to edit: 1440 shows as 1440, where a locale with grouping would give
    // 1,440.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(minutes);
}

} // namespace

EventRemindersPanel::EventRemindersPanel(const EventReminders &reminders, QWidget *parent)
    : QWidget(parent), m_reminders(reminders)
{
    setObjectName(u"eventRemindersPanel"_s);
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignTop);
    column->addWidget(DorvikTheme::plainLabel(title, TextStyle::headline, false, this));
    m_useDefault = new QCheckBox(u"カレンダーの標準設定を使う"_s, this);
    m_useDefault->setObjectName(u"eventRemindersUseDefault"_s);
    // clicked is not emitted by setChecked(), so updateStatus() can set the box without starting
    // another write.
    connect(m_useDefault, &QCheckBox::clicked, this, &EventRemindersPanel::setUseDefault);
    column->addWidget(m_useDefault);

    m_rows = new QWidget(this);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(12);
    column->addWidget(m_rows);
    m_add = new QPushButton(u"通知を追加"_s, this);
    m_add->setObjectName(u"eventRemindersAdd"_s);
    m_add->setAutoDefault(false);
    connect(m_add, &QPushButton::clicked, this, &EventRemindersPanel::addReminder);
    column->addWidget(m_add, 0, Qt::AlignLeft);
    m_empty =
        DorvikTheme::plainLabel(u"この予定の通知はありません。"_s, TextStyle::body, true, this);
    m_empty->setObjectName(u"eventRemindersEmpty"_s);
    column->addWidget(m_empty);

    column->addWidget(DorvikTheme::plainLabel(
        u"最大5件・0〜40,320分前。通知の配信はGoogle側の設定・端末に依存します。Dorvik独自の通知ではありません。"_s,
        TextStyle::caption, true, this));
    // The sentence is fixed; updateStatus() only shows or hides it.
    m_error = DorvikTheme::plainLabel(EventOptionsError::sentence(EventOptionsError::Case::invalid),
                                      TextStyle::caption, false, this);
    m_error->setObjectName(u"eventRemindersError"_s);
    StatusText::apply(*m_error, StatusText::Tone::error);
    column->addWidget(m_error);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    m_done = new QPushButton(u"完了"_s, this);
    m_done->setObjectName(u"eventRemindersDone"_s);
    m_done->setAutoDefault(false);
    connect(m_done, &QPushButton::clicked, this, &EventRemindersPanel::doneRequested);
    closeRow->addWidget(m_done);
    column->addLayout(closeRow);
    // Fills the panel for the first time without going through write(), so opening it reports no
    // edit.
    rebuildRows();
}

void EventRemindersPanel::setUseDefault(bool useDefault)
{
    // Either way the earlier rows are gone: the default has none of its own.
    write(useDefault ? EventReminders{true, std::nullopt}
                     : EventReminders{false, QList<EventReminder>()},
          Rows::rebuilt);
}

void EventRemindersPanel::addReminder()
{
    EventReminders next = m_reminders;
    // Settings without a list of their own start from an empty one.
    QList<EventReminder> overrides = next.overrides.value_or(QList<EventReminder>());
    if (overrides.size() >= maximumOverrides)
        return;
    // A new row starts as a popup 30 minutes ahead.
    overrides.append({popup, 30});
    next.overrides = overrides;
    write(next, Rows::rebuiltWithKeysOnTheLast);
}

void EventRemindersPanel::setMethod(int row, const QString &method)
{
    // The index comes from a row built earlier or from an outside caller, so it is checked against
    // the present list before use.
    if (!m_reminders.overrides || row < 0 || row >= m_reminders.overrides->size())
        return;
    EventReminders next = m_reminders;
    (*next.overrides)[row].method = method;
    // The rebuild also drops the extra entry for an unlisted method once a listed one has been
    // chosen.
    write(next, Rows::rebuilt);
}

void EventRemindersPanel::setMinutes(int row, qint64 minutes)
{
    if (!m_reminders.overrides || row < 0 || row >= m_reminders.overrides->size())
        return;
    EventReminders next = m_reminders;
    (*next.overrides)[row].minutes = minutes;
    // The row being typed in stays: rebuilding would take its focus.
    write(next, Rows::kept);
}

void EventRemindersPanel::removeReminder(int row)
{
    if (!m_reminders.overrides || row < 0 || row >= m_reminders.overrides->size())
        return;
    EventReminders next = m_reminders;
    next.overrides->removeAt(row);
    // The later rows move up by one and need new indexes. With three reminders and the first
    // removed, the old third row would go on reporting 2, past the end of a list of two.
    write(next, Rows::rebuilt);
}

// The value is stored before the rows are touched, as both redraws read it from m_reminders, and
// the signal goes last, when the panel already shows it.
void EventRemindersPanel::write(const EventReminders &reminders, Rows rows)
{
    m_reminders = reminders;
    if (rows == Rows::kept)
        updateStatus();
    else
        rebuildRows(rows == Rows::rebuiltWithKeysOnTheLast);
    Q_EMIT remindersEdited(m_reminders);
}

void EventRemindersPanel::rebuildRows(bool keysOnTheLast)
{
    // A row's own control may be the one reporting this change: rows leave
    // at once but are deleted only after the signal returns.
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        QWidget *old = item->widget();
        old->hide();
        // Taken out of m_rows at once, so a search among its children no longer finds the old row.
        old->setParent(nullptr);
        old->deleteLater();
        delete item;
    }
    if (!m_reminders.useDefault && m_reminders.overrides) {
        for (int row = 0; row < m_reminders.overrides->size(); ++row) {
            QWidget *line = makeRow(row, m_reminders.overrides->at(row));
            m_rowLayout->addWidget(line);
            // Shown now, not a turn later, so that it can take the keys.
            line->show();
        }
    }
    orderTabStops();
    // Runs after the tab order is set and before updateStatus(), which may disable the add button
    // that has the keys.
    if (keysOnTheLast)
        giveKeysToTheLastRow();
    updateStatus();
    // Comes after updateStatus(), because the parts it shows or hides change the size.
    adjustSize();
    if (QWidget *popover = window(); popover != this && popover->windowFlags() & Qt::Popup)
        popover->adjustSize();
}

// Rows are made after the buttons below them, and Tab would reach them
// last, after 完了: the keys go down the panel as it reads.
void EventRemindersPanel::orderTabStops()
{
    QList<QWidget *> stops{m_useDefault};
    for (int index = 0; index < m_rowLayout->count(); ++index) {
        const QWidget *row = m_rowLayout->itemAt(index)->widget();
        // Direct children only, which leaves out the inner widgets of a combo box. Two rows give
        // at most nine stops: the check box, three controls for each row, the add button and the
        // done button.
        for (auto *control : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (control->focusPolicy() & Qt::TabFocus)
                stops.append(control);
        }
    }
    stops << m_add << m_done;
    // setTabOrder() links one pair at a time, so the pairs are set from first to last to make one
    // chain.
    for (qsizetype at = 1; at < stops.size(); ++at)
        QWidget::setTabOrder(stops.at(at - 1), stops.at(at));
}

// A new row's minutes are what the user sets next. They take the keys
// before 通知を追加 may turn off, which would hand them on to 完了 first.
void EventRemindersPanel::giveKeysToTheLastRow()
{
    if (m_rowLayout->count() == 0)
        return;
    // Before the first reminder is added the row area is hidden, and updateStatus() has not run
    // yet. A field inside a hidden parent could not take the keys.
    m_rows->show();
    QWidget *row = m_rowLayout->itemAt(m_rowLayout->count() - 1)->widget();
    if (auto *minutes = row->findChild<NumberField *>())
        minutes->setFocus(Qt::TabFocusReason);
}

QWidget *EventRemindersPanel::makeRow(int row, const EventReminder &reminder)
{
    auto *line = new QWidget(m_rows);
    line->setObjectName(u"eventReminderRow"_s);
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *method = new QComboBox(line);
    method->setObjectName(u"eventReminderMethod"_s);
    method->setAccessibleName(u"方法"_s);
    method->setFixedWidth(90);
    method->addItem(u"通知"_s, popup);
    method->addItem(u"メール"_s, email);
    // A method other than the two listed gets an entry of its own, so the row shows a selection
    // and the value stays as it is until the user picks another.
    if (reminder.method != popup && reminder.method != email)
        method->addItem(u"現在の方法"_s, reminder.method);
    method->setCurrentIndex(method->findData(reminder.method));
    connect(method, &QComboBox::activated, this,
            [this, row, method](int index) { setMethod(row, method->itemData(index).toString()); });
    layout->addWidget(method);
    auto *minutes = new NumberField(minutesText(reminder.minutes), line);
    minutes->setRange(0, EventReminder::maximumMinutes);
    minutes->setObjectName(u"eventReminderMinutes"_s);
    minutes->setAccessibleName(u"通知の分数"_s);
    minutes->setPlaceholderText(u"分"_s);
    minutes->setFixedWidth(80);
    minutes->setProperty("reminderRow", row);
    // The arrow keys are caught in eventFilter(), which finds the row through the property set
    // above.
    minutes->installEventFilter(this);
    connect(minutes, &QLineEdit::textEdited, this, [this, row](const QString &text) {
        bool ok = false;
        const qint64 value = QLocale().toLongLong(text, &ok);
        // Text that does not parse, such as an emptied field, writes nothing, so the last number
        // read stays stored. Range is not tested here; updateStatus() judges the stored value.
        if (ok)
            setMinutes(row, value);
    });
    layout->addWidget(minutes);
    layout->addWidget(new QLabel(u"分前"_s, line));
    auto *remove = new QToolButton(line);
    remove->setObjectName(u"eventReminderRemove"_s);
    remove->setAutoRaise(true);
    remove->setIcon(DorvikTheme::icon(u"minus.circle"_s));
    remove->setAccessibleName(u"通知を削除"_s);
    remove->setToolTip(u"通知を削除"_s);
    connect(remove, &QToolButton::clicked, this, [this, row] { removeReminder(row); });
    layout->addWidget(remove);
    layout->addStretch();
    return line;
}

bool EventRemindersPanel::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<NumberField *>(watched);
    if (field && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const int step = key->key() == Qt::Key_Up ? 1 : key->key() == Qt::Key_Down ? -1 : 0;
        // Arrow keys held with Shift, Ctrl or Alt go on to the field as usual. The keypad flag is
        // ignored because macOS sets it on ordinary arrow keys.
        if (step != 0 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            stepMinutes(*field, field->property("reminderRow").toInt(), step);
            // Stops the key here, so the field does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A text that is no number is left for the user to mend.
void EventRemindersPanel::stepMinutes(NumberField &field, int row, int step)
{
    const std::optional<qint64> value = field.value();
    if (!value)
        return;
    // Holds the step within the field's range: Down at 0 gives -1, which is brought back to 0.
    const qint64 next = std::clamp<qint64>(*value + step, field.minimum(), field.maximum());
    field.showStep(next);
    // Written here directly, since textEdited is meant for the user's own typing.
    setMinutes(row, next);
}

// Sets everything that depends on the settings but not on the rows' contents, so it can run while
// a field is being typed in. With the calendar's default in use, the rows, the add button and the
// empty notice are hidden; otherwise the notice stands in for the rows when there are none.
void EventRemindersPanel::updateStatus()
{
    const bool own = !m_reminders.useDefault;
    const qsizetype count = m_reminders.overrides ? m_reminders.overrides->size() : 0;
    m_useDefault->setChecked(m_reminders.useDefault);
    m_rows->setVisible(own && count > 0);
    m_add->setVisible(own);
    // At the limit the button stays visible but turned off; addReminder() makes the same test for
    // callers that do not use the button.
    m_add->setEnabled(count < maximumOverrides);
    m_empty->setVisible(own && count == 0);
    m_error->setVisible(!EventReminders::validate(m_reminders.useDefault, m_reminders.overrides));
}
