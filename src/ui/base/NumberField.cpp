/*
 * Implements a line edit for a whole number, and the accessible object that presents it to a
 * reader as a spin button with editable text. The constructor installs the factory through which
 * Qt builds that object when one is asked for. The object keeps no number or text of its own: its
 * methods read and write the field. The field in turn keeps only its text and range, and parses
 * the number out of the text on request. A value set by a reader is clamped to the range and goes
 * through showStep(), while edited text goes in as it is, number or not.
 */
#include "ui/base/NumberField.h"

#include "ui/base/ReaderEvents.h"

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLocale>

#include <algorithm>

namespace {

// Reads as a spin button, with the text of a line field: a reader speaks
// the value as it steps and still reads and edits the text as typed.
class NumberFieldAccessible : public QAccessibleWidget,
                              public QAccessibleValueInterface,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface
{
public:
    explicit NumberFieldAccessible(NumberField *field)
        : QAccessibleWidget(field, QAccessible::SpinBox)
    {}

    // Each interface is a separate base with its own address within the object, so the pointer is
    // cast to that base before it becomes a void *. A caller casts it straight back to the
    // interface type.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        switch (type) {
        case QAccessible::ValueInterface:
            return static_cast<QAccessibleValueInterface *>(this);
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface *>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface *>(this);
        default:
            return QAccessibleWidget::interface_cast(type);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !field()->isReadOnly();
        state.readOnly = field()->isReadOnly();
        state.focusable = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        // The raw text, so that a reader can still read a text that is no number, for which
        // currentValue() has nothing to give.
        if (kind == QAccessible::Value)
            return field()->text();
        return QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind == QAccessible::Value)
            field()->setText(text);
        else
            QAccessibleWidget::setText(kind, text);
    }

    // Value.
    QVariant currentValue() const override
    {
        const std::optional<qint64> value = field()->value();
        // An invalid variant, not 0, while the text is no number: 0 would read as a real value.
        return value ? QVariant(*value) : QVariant();
    }
    void setCurrentValue(const QVariant &value) override
    {
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        // What does not convert to a number is ignored, and the rest is held to the range: with 1
        // to 31, a request for 40 shows 31. The range must be set before this, as both bounds
        // start at 0.
        if (ok)
            field()->showStep(std::clamp(number, field()->minimum(), field()->maximum()));
    }
    QVariant maximumValue() const override { return field()->maximum(); }
    QVariant minimumValue() const override { return field()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

    // Text.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        // A line edit has at most one selection, at index 0; without it both offsets stay 0.
        if (selectionIndex != 0 || !field()->hasSelectedText())
            return;
        *startOffset = field()->selectionStart();
        *endOffset = *startOffset + field()->selectedText().size();
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            field()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        // The interface gives a start and an end, QLineEdit takes a start and a length: 2 to 5
        // becomes 2 and 3.
        if (selectionIndex == 0)
            field()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString shown = field()->text();
        const int start = std::clamp(startOffset, 0, int(shown.size()));
        // A negative end means the end of the text: in "12345", 1 to 3 gives "23" and 1 to -1
        // gives "2345". The start is clamped first, since it is the lower bound for the end and
        // keeps the length from going negative.
        const int end =
            endOffset < 0 ? int(shown.size()) : std::clamp(endOffset, start, int(shown.size()));
        return shown.mid(start, end - start);
    }
    int characterCount() const override { return int(field()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QString shown = field()->text();
        // The place after the last character is a valid cursor position but holds no character, so
        // it has no rectangle.
        if (offset < 0 || offset >= shown.size())
            return {};
        const QFontMetrics metrics(field()->font());
        const QRect inside = field()->contentsRect().marginsRemoved(field()->textMargins());
        const int left = inside.left() + metrics.horizontalAdvance(shown.left(offset));
        const QRect character(left, inside.top(), metrics.horizontalAdvance(shown.at(offset)),
                              inside.height());
        return QRect(field()->mapToGlobal(character.topLeft()), character.size());
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    // A line edit scrolls to keep its cursor in sight, so showing a place means moving the cursor
    // there.
    void scrollToSubstring(int startIndex, int) override { field()->setCursorPosition(startIndex); }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

    // Editable text.
    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        QString shown = field()->text();
        const int start = std::clamp(startOffset, 0, int(shown.size()));
        // Unlike in text(), a negative end is raised to the start here, so nothing is removed. In
        // "1250", replacing 1 to 3 with "9" gives "190".
        const int end = std::clamp(endOffset, start, int(shown.size()));
        field()->setText(shown.replace(start, end - start, text));
    }

private:
    NumberField *field() const { return static_cast<NumberField *>(widget()); }
};

QAccessibleInterface *numberFieldFactory(const QString &, QObject *object)
{
    // Qt offers the factory objects of other classes too; nullptr leaves them to the other
    // factories.
    if (auto *field = qobject_cast<NumberField *>(object))
        return new NumberFieldAccessible(field);
    return nullptr;
}

} // namespace

NumberField::NumberField(const QString &text, QWidget *parent) : QLineEdit(text, parent)
{
    // The static local installs the factory once, with the first field, before a reader can ask
    // about one.
    static const bool installed = [] {
        QAccessible::installFactory(numberFieldFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Only stores the bounds: the text shown is neither checked nor changed. `minimum` must not exceed
// `maximum`, as std::clamp needs them in order.
void NumberField::setRange(qint64 minimum, qint64 maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

std::optional<qint64> NumberField::value() const
{
    bool ok = false;
    // Group separators of the locale are accepted: in an English one "1,250" is 1250, while "12a"
    // and an empty text are none. The range is not checked here.
    const qint64 number = QLocale().toLongLong(text(), &ok);
    return ok ? std::optional(number) : std::nullopt;
}

void NumberField::showStep(qint64 value)
{
    // Compared before setText() overwrites the old text. A text that is no number differs from
    // every number, so leaving it counts as a change; "1,250" rewritten as "1250" does not.
    const bool changed = this->value() != value;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    setText(locale.toString(value));
    if (!changed || !ReaderEvents::isListening())
        return;
    QAccessibleValueChangeEvent event(this, value);
    ReaderEvents::send(event);
}
